// A defaults suite kept as one binary property list, <defaults directory>/<suite>.plist (folder 0700,
// file 0600). Every change re-reads the file under a lock and replaces it atomically (temporary file,
// fsync, rename), so several objects and processes sharing a suite keep each other's keys. A suite in the
// XML form is read as well and written back in the binary one. A file that cannot be read as a dictionary
// reads as empty; the next change first moves it aside (see UnreadableDefaultsFile) and is refused when
// that fails. A symbolic link in its place is never followed and never replaced.
#pragma once

#include <Platform/Defaults/UnreadableDefaultsFile.hpp>
#include <Platform/Defaults/UserDefaults.hpp>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace orvella {

class FileUserDefaults final : public UserDefaults {
public:
    // Throws std::invalid_argument for a suite name that is not a plain file name.
    explicit FileUserDefaults(const std::string& suiteName, UnreadableDefaultsFileHandler onUnreadable = {});
    FileUserDefaults(const std::string& suiteName, std::filesystem::path directory,
                     UnreadableDefaultsFileHandler onUnreadable = {});
    // The suite `suiteName`, or `fallbackSuiteName` when the first is not a plain file name (throws
    // std::invalid_argument when neither is).
    static std::shared_ptr<FileUserDefaults> openingSuite(const std::string& suiteName,
                                                          const std::string& fallbackSuiteName,
                                                          UnreadableDefaultsFileHandler onUnreadable = {});

    std::optional<PropertyListValue> value(std::string_view key) const override;
    bool setValue(std::string_view key, PropertyListValue value) override;
    bool removeValue(std::string_view key) override;

    const std::filesystem::path& path() const { return path_; }

private:
    struct Contents {
        PropertyListValue::Dictionary entries{};
        // Set when a file is there that could not be read: why.
        std::optional<std::string> unreadable{};
    };
    Contents load() const;
    bool store(const PropertyListValue::Dictionary& entries) const;
    // Moves an unreadable file out of the way before a write; false when it is still in place.
    bool keepAside(const std::string& reason);

    std::filesystem::path directory_;
    std::filesystem::path path_;
    UnreadableDefaultsFileHandler onUnreadable_;
    bool reportedStuckFile_ = false; // guarded by the suites' lock
};

} // namespace orvella
