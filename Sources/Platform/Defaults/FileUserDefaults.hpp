// A defaults suite kept as one binary property list, <defaults directory>/<suite>.plist (folder 0700,
// file 0600). Every change re-reads the file under a lock and replaces it atomically (temporary file,
// fsync, rename), so several objects and processes sharing a suite keep each other's keys. A file that cannot
// be read as a dictionary reads as empty and stays untouched until the next change replaces it; a symbolic
// link in its place is never followed and never replaced.
#pragma once

#include <Platform/Defaults/UserDefaults.hpp>
#include <filesystem>
#include <stdexcept>

namespace orvella {

class FileUserDefaults final : public UserDefaults {
public:
    // Throws std::invalid_argument for a suite name that is not a plain file name.
    explicit FileUserDefaults(const std::string& suiteName);
    FileUserDefaults(const std::string& suiteName, std::filesystem::path directory);

    std::optional<PropertyListValue> value(std::string_view key) const override;
    bool setValue(std::string_view key, PropertyListValue value) override;
    bool removeValue(std::string_view key) override;

    const std::filesystem::path& path() const { return path_; }

private:
    PropertyListValue::Dictionary load() const;
    bool store(const PropertyListValue::Dictionary& entries) const;

    std::filesystem::path directory_;
    std::filesystem::path path_;
};

} // namespace orvella
