// Cross-check with an independent implementation: Python's plistlib reads what we write, and we read what
// it wrote (Fixtures/python-*.plist, made by Fixtures/crosscheck.py generate).
#include <Platform/PropertyList/BinaryPropertyList.hpp>
#include <Platform/PropertyList/XMLPropertyList.hpp>
#include <Support/TemporaryFolder.hpp>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

namespace orvella {
namespace {

using Value = PropertyListValue;
namespace fs = std::filesystem;

// Builds an array value from signed 64-bit numbers, keeping their order; used for the top-level
// integer list and for a one-element array deep in "nested".
Value integers(std::initializer_list<std::int64_t> values) {
    Value::Array array;
    for (const auto value : values) {
        array.emplace_back(value);
    }
    return Value(std::move(array));
}

// The same document as crosscheck.py's document(); XML keeps whole seconds only.
Value fixtureDocument(bool fractionalDates) {
    // Each pair straddles a width boundary where a writer needs one more byte: 255/256,
    // 65535/65536 and 2^32-1/2^32. The signed extremes and small negatives cover the remaining
    // ranges.
    Value numbers =
        integers({0, 1, 255, 256, 65535, 65536, 4294967295, 4294967296, -1, -255,
                  std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()});
    // Added as unsigned so that the largest 64-bit value, which no int64 can hold, goes through
    // the unsigned integer path.
    numbers.array().emplace_back(std::numeric_limits<std::uint64_t>::max());
    const double infinity = std::numeric_limits<double>::infinity();
    Value::Array reals;
    // Covers both signs, fractions, very small and largest finite magnitudes, and both infinities,
    // so a writer that narrows or formats reals lossily shows up.
    for (const double real : {0.0, 1.5, -2.25, 1e-300, 1.7976931348623157e308, infinity, -infinity}) {
        reals.emplace_back(real);
    }
    Value::Array dates;
    // Zero is the reference date itself, and -978307200 is 1970-01-01 (the XML test reads that
    // date as this number).
    for (const double seconds : {0.0, -978307200.0, -3187250985.0, 3139775999.0}) {
        dates.emplace_back(PropertyListDate{seconds});
    }
    // True only for the binary comparisons; the XML fixture is compared with this half-second date
    // left out.
    if (fractionalDates) {
        dates.emplace_back(PropertyListDate{818791200.5});
    }
    // The 15-character string sits where the binary format's inline length nibble runs out, and
    // the 300-character one needs a length wider than one byte. The middle entries are non-ASCII
    // UTF-8.
    Value::Array strings{Value(""),
                         Value("ascii"),
                         Value("fifteen chars!!"),
                         Value("\xC3\xA9t\xC3\xA9"),
                         Value("\xE6\x97\xA5\xE6\x9C\xAC"),
                         Value("\xF0\x9F\x98\x80"),
                         Value(std::string(300, 'x'))};
    // Every byte value appears once, so any byte that an encoding drops or alters breaks equality.
    Value::Data every(256);
    for (int i = 0; i < 256; ++i) {
        every[i] = static_cast<std::uint8_t>(i);
    }
    Value::Array data{Value(Value::Data{}), Value(Value::Data{0x00, 0xFF}), Value(every)};
    // Empty containers and arrays three levels deep check that nesting and emptiness survive in
    // both directions.
    Value nested(Value::Dictionary{
        {"array", Value(Value::Array{
                      Value(Value::Array{}), Value(Value::Dictionary{}),
                      Value(Value::Array{Value(std::int64_t{1}),
                                         Value(Value::Array{Value(std::int64_t{2}), integers({3})})})})},
        {"dict", Value(Value::Dictionary{{"key", Value("value")}, {"empty", Value("")}})}});
    // Equal values repeated in several places: a binary writer may store such objects once and
    // refer to them, and reading must still give each place its value.
    Value shared(
        Value::Array{Value("same"), Value("same"), Value(Value::Dictionary{{"same", Value("same")}})});
    return Value(Value::Dictionary{{"integers", numbers},
                                   {"reals", Value(reals)},
                                   {"dates", Value(dates)},
                                   {"strings", Value(strings)},
                                   {"data", Value(data)},
                                   {"booleans", Value(Value::Array{Value(true), Value(false)})},
                                   {"nested", nested},
                                   {"shared", shared}});
}

// Dictionaries compared by key, whatever order their writer chose.
Value keysSorted(Value value) {
    // Arrays keep their order, because order is part of their value; only dictionary entries are
    // sorted. The recursion runs first, so dictionaries inside arrays and inside other
    // dictionaries are normalised too.
    if (value.kind() == Value::Kind::array) {
        for (auto& element : value.array()) {
            element = keysSorted(std::move(element));
        }
    } else if (value.kind() == Value::Kind::dictionary) {
        auto& entries = value.dictionary();
        for (auto& entry : entries) {
            entry.second = keysSorted(std::move(entry.second));
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    return value;
}

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> fileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The build-supplied macro names the folder holding the python-*.plist fixtures and crosscheck.py.
const fs::path fixtures = ORVELLA_TEST_FIXTURES;

TEST(PythonCrossCheck, WeReadWhatPlistlibWrote) {
    // readPropertyList picks the format from the header, so both fixtures go through the same
    // entry point. Only the binary one is compared with the half-second date.
    EXPECT_EQ(keysSorted(readPropertyList(fileBytes(fixtures / "python-binary.plist"))),
              keysSorted(fixtureDocument(true)));
    EXPECT_EQ(keysSorted(readPropertyList(fileBytes(fixtures / "python-xml.plist"))),
              keysSorted(fixtureDocument(false)));
}

TEST(PythonCrossCheck, PlistlibReadsWhatWeWrite) {
    // A non-zero status means python3 or plistlib is missing, and the test is skipped instead of
    // failed on such machines.
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 with plistlib is not available";
    }
    const test::TemporaryFolder folder;
    const fs::path file = folder.path() / "crosscheck.plist";
    // Only the binary form is handed to Python here.
    const auto bytes = writeBinaryPropertyList(fixtureDocument(true));
    test::writeFile(file, std::string(bytes.begin(), bytes.end()));
    // The paths are single-quoted for the shell. The script's verify mode is expected to exit with
    // 0 when the file matches its own document.
    const std::string command =
        "python3 '" + (fixtures / "crosscheck.py").string() + "' verify '" + file.string() + "'";
    const int status = std::system(command.c_str());
    // WEXITSTATUS is only meaningful when the process exited normally; a death by signal fails
    // here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace orvella
