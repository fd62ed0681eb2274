// A database file moved from its path the moment a connection has opened it, and back at the connection's
// next look for a file beside it, as another agent could (setting it aside, and undoing that): SQLite's
// own file system, with an open and a look that do so. It is the default file system while the object
// lives, so a store opened meanwhile cannot tell which file it holds, and still opens.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <system_error>

namespace orvella::test {

class FileMovedAtOpen {
public:
    FileMovedAtOpen(std::filesystem::path database, std::filesystem::path movedTo)
        : database_(std::move(database)), movedTo_(std::move(movedTo)), real_(sqlite3_vfs_find(nullptr)) {
        shim_ = *real_;
        shim_.zName = "file-moved-at-open";
        shim_.pNext = nullptr;
        shim_.xOpen = &FileMovedAtOpen::open;
        shim_.xAccess = &FileMovedAtOpen::access;
        active_ = this;
        EXPECT_EQ(sqlite3_vfs_register(&shim_, 1), SQLITE_OK);
    }
    ~FileMovedAtOpen() {
        sqlite3_vfs_unregister(&shim_);
        sqlite3_vfs_register(real_, 1);
        active_ = nullptr;
    }
    FileMovedAtOpen(const FileMovedAtOpen&) = delete;
    FileMovedAtOpen& operator=(const FileMovedAtOpen&) = delete;

    // Whether the file was moved, and back.
    bool movedAndBack() const { return moved_ && back_; }

private:
    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        FileMovedAtOpen& self = *active_;
        self.moveBack();
        const int result = self.real_->xOpen(self.real_, name, file, flags, outFlags);
        if (result == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB) != 0 && !self.moved_) {
            self.moved_ = self.move(self.database_, self.movedTo_);
        }
        return result;
    }
    static int access(sqlite3_vfs*, const char* name, int flags, int* result) {
        FileMovedAtOpen& self = *active_;
        self.moveBack();
        return self.real_->xAccess(self.real_, name, flags, result);
    }
    void moveBack() {
        if (moved_ && !back_) {
            back_ = move(movedTo_, database_);
        }
    }
    static bool move(const std::filesystem::path& from, const std::filesystem::path& to) {
        std::error_code error;
        std::filesystem::rename(from, to, error);
        EXPECT_FALSE(error) << error.message();
        return !error;
    }

    static inline FileMovedAtOpen* active_ = nullptr;
    std::filesystem::path database_;
    std::filesystem::path movedTo_;
    sqlite3_vfs* real_;
    sqlite3_vfs shim_{};
    bool moved_ = false;
    bool back_ = false;
};

} // namespace orvella::test
