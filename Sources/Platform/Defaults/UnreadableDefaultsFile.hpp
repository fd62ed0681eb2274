// What a defaults suite reports when its file cannot be read: the program wires the handler to its log.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orvella {

// A suite file that exists but cannot be read as a property-list dictionary. Its keys read as absent;
// before the suite is next written the file is renamed beside itself (and made 0600), so that no key in
// it is lost to the write.
struct UnreadableDefaultsFile {
    std::filesystem::path file;
    // "too_large", "malformed", "not_a_dictionary" or "read_failed".
    std::string reason;
    // Where the file now is; none when it could not be moved, in which case the write was refused.
    std::optional<std::filesystem::path> keptAs{};
    // The errno of the step that failed to move it; 0 when it was moved.
    int error = 0;
};

// Called with the suite's lock held, so it must not use the suite itself. A file that was moved aside is
// reported once, when it is moved; a file that cannot be moved once per suite object.
using UnreadableDefaultsFileHandler = std::function<void(const UnreadableDefaultsFile&)>;

} // namespace orvella
