// A leaf page of the snapshot table damaged in a database file's bytes, as a failing disk would leave it: its
// page type is overwritten, so that every read or write that reaches the page fails as malformed.
#pragma once

#include <Support/TemporaryFolder.hpp>
#include <cstddef>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <sqlite3.h>
#include <string>

namespace orvella::test {

// The leftmost leaf holds a table's first rows, the rightmost its last, where new rows go.
enum class LeafPage { oldest, newest };
inline void PrintTo(LeafPage leaf, std::ostream* out) {
    *out << (leaf == LeafPage::oldest ? "oldest" : "newest");
}

inline std::size_t pageSizeOf(const std::string& bytes) {
    return (static_cast<std::size_t>(static_cast<unsigned char>(bytes.at(16))) << 8) |
           static_cast<unsigned char>(bytes.at(17));
}

// The page number of the leftmost or rightmost leaf of a table b-tree in the file's bytes.
inline std::size_t leafPage(const std::string& bytes, std::size_t rootPage, LeafPage which) {
    const auto byteAt = [&bytes](std::size_t offset) { return static_cast<unsigned char>(bytes.at(offset)); };
    const auto pageNumberAt = [&byteAt](std::size_t offset) {
        return (static_cast<std::size_t>(byteAt(offset)) << 24) |
               (static_cast<std::size_t>(byteAt(offset + 1)) << 16) |
               (static_cast<std::size_t>(byteAt(offset + 2)) << 8) | byteAt(offset + 3);
    };
    const std::size_t pageSize = pageSizeOf(bytes);
    std::size_t page = rootPage;
    for (;;) {
        const std::size_t start = (page - 1) * pageSize;
        const std::size_t header = start + (page == 1 ? 100 : 0);
        if (byteAt(header) == 0x0D) {
            return page;
        }
        EXPECT_EQ(byteAt(header), 0x05) << "not a table page: " << page;
        if (which == LeafPage::newest) {
            // An interior page's header ends with its rightmost child.
            page = pageNumberAt(header + 8);
        } else {
            // Its first cell begins with the leftmost child.
            page = pageNumberAt(start +
                                ((static_cast<std::size_t>(byteAt(header + 12)) << 8) | byteAt(header + 13)));
        }
    }
}

// Damages that leaf of the snapshot table in a file no connection holds open (so that its log was
// written back into it). Fails the test when the rows fit on the table's root page.
inline void damageLeaf(const std::filesystem::path& path, LeafPage which) {
    std::size_t rootPage = 0;
    {
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(database,
                                     "SELECT rootpage FROM sqlite_master WHERE name='dashboard_snapshots';",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            rootPage = static_cast<std::size_t>(sqlite3_column_int64(statement, 0));
        }
        sqlite3_finalize(statement);
        sqlite3_close(database);
    }
    ASSERT_NE(rootPage, 0u) << "no snapshot table in " << path;
    std::string bytes = readFile(path);
    const std::size_t leaf = leafPage(bytes, rootPage, which);
    ASSERT_NE(leaf, rootPage) << "the rows fit on one page";
    bytes.at((leaf - 1) * pageSizeOf(bytes)) = '\x00';
    writeFile(path, bytes);
}

} // namespace orvella::test
