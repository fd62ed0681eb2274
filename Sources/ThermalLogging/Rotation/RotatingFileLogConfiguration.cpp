// Validation of log configurations.
#include <ThermalLogging/Rotation/RotatingFileLogConfiguration.hpp>

namespace orvella {

namespace {

// Gives each error case the text the exception carries. The return after the switch covers a value
// outside the listed cases.
const char* describe(RotatingFileLogConfigurationError error) {
    switch (error) {
    case RotatingFileLogConfigurationError::directoryMustBeAbsoluteFileURL:
        return "log folder must be an absolute path";
    case RotatingFileLogConfigurationError::invalidFileName:
        return "invalid log file name";
    case RotatingFileLogConfigurationError::invalidComponent:
        return "invalid log component";
    case RotatingFileLogConfigurationError::invalidMaximumFileBytes:
        return "invalid maximum log file size";
    case RotatingFileLogConfigurationError::invalidArchiveCount:
        return "invalid log archive count";
    case RotatingFileLogConfigurationError::invalidPermissions:
        return "invalid log permissions";
    case RotatingFileLogConfigurationError::invalidGroupOwner:
        return "invalid log group owner";
    }
    return "invalid log configuration";
}

// A name that can go into a path component as it is: no separators, no "..", nothing unusual.
bool isSafeToken(const std::string& value) {
    // Any ".." substring is refused, so "a..b" fails as well as "..". The loop then limits bytes
    // to ASCII letters, digits, '.', '_' and '-', so "/" and spaces never pass.
    if (value.empty() || value.find("..") != std::string::npos) {
        return false;
    }
    for (const char byte : value) {
        const bool allowed = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                             (byte >= '0' && byte <= '9') || byte == '.' || byte == '_' || byte == '-';
        if (!allowed) {
            return false;
        }
    }
    // Only ASCII is left, so bytes and characters count alike.
    return value.size() <= 80;
}

// Lexical only, with nothing looked up on disk. "/var/log/app/" normalises to a path with an empty
// filename and is cut back to "/var/log/app", while "/var/log/app" stays as it is and "/" is
// returned unchanged because it is its own root.
std::filesystem::path standardized(const std::filesystem::path& directory) {
    auto normal = directory.lexically_normal();
    if (normal.has_filename() || normal == normal.root_path()) {
        return normal;
    }
    return normal.parent_path();
}

} // namespace

RotatingFileLogConfigurationException::RotatingFileLogConfigurationException(
    RotatingFileLogConfigurationError error)
    : std::runtime_error(describe(error)), error_(error) {}

RotatingFileLogConfiguration::RotatingFileLogConfiguration(
    const std::filesystem::path& directoryURL, std::string fileName, std::string component,
    std::int64_t maximumFileBytes, std::int64_t archiveCount, std::int64_t directoryPermissions,
    std::int64_t filePermissions, std::optional<std::string> groupOwnerAccountName) {
    using Error = RotatingFileLogConfigurationError;
    // Only the first character is checked, so an absolute POSIX path is required; a relative
    // "logs" or an empty path fails.
    if (directoryURL.native().empty() || directoryURL.native().front() != '/') {
        throw RotatingFileLogConfigurationException(Error::directoryMustBeAbsoluteFileURL);
    }
    // Beyond the token rules, a file name may not start with '.', so ".log" is refused; the
    // component has no such rule.
    if (!isSafeToken(fileName) || fileName.front() == '.') {
        throw RotatingFileLogConfigurationException(Error::invalidFileName);
    }
    if (!isSafeToken(component)) {
        throw RotatingFileLogConfigurationException(Error::invalidComponent);
    }
    // Both ends, minimumFileBytes and maximumFileBytesLimit, are inclusive.
    if (maximumFileBytes < minimumFileBytes || maximumFileBytes > maximumFileBytesLimit) {
        throw RotatingFileLogConfigurationException(Error::invalidMaximumFileBytes);
    }
    // Between 1 and 10 archives inclusive, so 0 is refused.
    if (archiveCount < 1 || archiveCount > 10) {
        throw RotatingFileLogConfigurationException(Error::invalidArchiveCount);
    }
    // Both modes must fit in the nine permission bits, 0 to 0777; modes with setuid, setgid or
    // sticky bits such as 04755 are refused.
    if (directoryPermissions < 0 || directoryPermissions > 0777 || filePermissions < 0 ||
        filePermissions > 0777) {
        throw RotatingFileLogConfigurationException(Error::invalidPermissions);
    }
    // Having no group owner is allowed; a given one must pass the same token rules as the
    // component.
    if (groupOwnerAccountName && !isSafeToken(*groupOwnerAccountName)) {
        throw RotatingFileLogConfigurationException(Error::invalidGroupOwner);
    }
    // Every check runs before any field is set, and a throw means no configuration object exists
    // at all.
    directoryURL_ = standardized(directoryURL);
    fileName_ = std::move(fileName);
    component_ = std::move(component);
    maximumFileBytes_ = maximumFileBytes;
    archiveCount_ = archiveCount;
    directoryPermissions_ = directoryPermissions;
    filePermissions_ = filePermissions;
    groupOwnerAccountName_ = std::move(groupOwnerAccountName);
}

} // namespace orvella
