// Compiled values of the app-agent link, the bundled configuration check and the requirement texts.
#include <AppAgentIPC/AppAgentServiceConfiguration.hpp>
#include <CXPCBuildConfig/XPCBuildConfig.h>
#include <Platform/CodeIdentity/CodeRequirement.hpp>
#include <Platform/CodeIdentity/IdentityNote.hpp>
#include <Platform/Coding/PropertyListCoder.hpp>
#include <Platform/Posix/FileDescriptor.hpp>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvella {
namespace {

namespace fs = std::filesystem;

// The manifest's accessors never return null; a build that broke that is stopped at once.
std::string manifestValue(const char* value) {
    // Stopping at once keeps a missing manifest value from becoming an empty identifier that later
    // comparisons would accept.
    if (value == nullptr) {
        std::abort();
    }
    return std::string(value);
}

std::string anchoredPlaceholder(std::string_view peerIdentifier, const char* placeholder) {
    // The marker text stands in the team's place, so the resulting requirement itself records why
    // no real team was used.
    return CodeRequirement::anchored(std::string(peerIdentifier), placeholder).text();
}

// The whole file when it is a regular file of 1 to 16384 bytes. The size is that of the file actually
// opened (a link is followed first), and reading stops past the limit should the file grow meanwhile.
std::optional<std::vector<std::uint8_t>> readConfigurationFile(const fs::path& path) {
    // Non-blocking, so that a FIFO put in the file's place cannot hold the search up.
    const posix::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    // A missing or unreadable file is simply not found, and the search moves on to the next
    // directory.
    if (!file.valid()) {
        return std::nullopt;
    }
    struct stat status {};
    // fstat looks at the descriptor, so type and size are those of the file actually opened.
    // Example: an empty file, a directory or a 20000-byte file is skipped.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 1 ||
        static_cast<std::uintmax_t>(status.st_size) >
            AppAgentServiceConfiguration::maximumConfigurationBytes) {
        return std::nullopt;
    }
    // One byte beyond the limit lets growth after fstat show up: a file that grew reaches 16385
    // bytes and is rejected below.
    std::vector<std::uint8_t> bytes(AppAgentServiceConfiguration::maximumConfigurationBytes + 1);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        // An interrupted read is retried, not treated as a failure.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    // Catches a file that shrank to nothing or grew past the limit between fstat and the read.
    if (filled < 1 || filled > AppAgentServiceConfiguration::maximumConfigurationBytes) {
        return std::nullopt;
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace

const std::string& AppAgentServiceConfiguration::appBundleIdentifier() {
    // Each value is read from the manifest once, on first use, and kept for the life of the
    // process.
    static const std::string value = manifestValue(ov_xpc_app_bundle_identifier());
    return value;
}

const std::string& AppAgentServiceConfiguration::agentBundleIdentifier() {
    static const std::string value = manifestValue(ov_xpc_agent_bundle_identifier());
    return value;
}

const std::string& AppAgentServiceConfiguration::helperBundleIdentifier() {
    static const std::string value = manifestValue(ov_xpc_helper_bundle_identifier());
    return value;
}

const std::string& AppAgentServiceConfiguration::machServiceName() {
    static const std::string value = manifestValue(ov_xpc_mach_service_name());
    return value;
}

const std::string& AppAgentServiceConfiguration::compiledTrustMode() {
    static const std::string value = manifestValue(ov_xpc_compiled_trust_mode());
    return value;
}

const std::string& AppAgentServiceConfiguration::agentPlistName() {
    // Derived from the bundle identifier by appending ".plist".
    static const std::string value = agentBundleIdentifier() + ".plist";
    return value;
}

const std::string& AppAgentServiceConfiguration::helperPlistName() {
    static const std::string value = helperBundleIdentifier() + ".plist";
    return value;
}

const std::string& AppAgentServiceConfiguration::appSigningRequirement() {
    // Computed once per process, so the bundled configuration is searched at most once for this
    // value.
    static const std::string value = runtimeSigningRequirement(appBundleIdentifier());
    return value;
}

const std::string& AppAgentServiceConfiguration::agentSigningRequirement() {
    static const std::string value = runtimeSigningRequirement(agentBundleIdentifier());
    return value;
}

std::string
AppAgentServiceConfiguration::signingRequirement(std::string_view peerIdentifier,
                                                 const std::optional<std::string>& teamIdentifier) {
    // Uses the mode compiled into the build, not the one in the bundled file;
    // configurationMatchesCompiledValues requires the two to agree.
    return signingRequirement(peerIdentifier, compiledTrustMode(), teamIdentifier);
}

std::string
AppAgentServiceConfiguration::signingRequirement(std::string_view peerIdentifier, std::string_view trustMode,
                                                 const std::optional<std::string>& teamIdentifier) {
    // "local_ad_hoc" pins only the identifier. "team_pinned" anchors to the team, or to a marker
    // when the team is absent or empty. Any other mode text gets its own marker.
    if (trustMode == "local_ad_hoc") {
        return CodeRequirement::identifierOnly(std::string(peerIdentifier)).text();
    }
    if (trustMode == "team_pinned") {
        if (teamIdentifier && !teamIdentifier->empty()) {
            return CodeRequirement::anchored(std::string(peerIdentifier), *teamIdentifier).text();
        }
        return anchoredPlaceholder(peerIdentifier, "MISSING-TEAM-ID");
    }
    return anchoredPlaceholder(peerIdentifier, "INVALID-COMPILED-TRUST-MODE");
}

std::string AppAgentServiceConfiguration::runtimeSigningRequirement(
    std::string_view peerIdentifier, const std::optional<XPCSecurityConfiguration>& bundled,
    const std::function<std::optional<std::string>()>& teamIdentifier) {
    // When the bundled configuration is missing or disagrees, the team lookup is never called and
    // the requirement carries a marker.
    if (!bundled || !configurationMatchesCompiledValues(*bundled)) {
        return anchoredPlaceholder(peerIdentifier, "MISSING-BUILD-CONFIG");
    }
    return signingRequirement(peerIdentifier, teamIdentifier());
}

std::string AppAgentServiceConfiguration::runtimeSigningRequirement(std::string_view peerIdentifier) {
    return runtimeSigningRequirement(peerIdentifier, bundledSecurityConfiguration(),
                                     currentProcessTeamIdentifier);
}

std::optional<XPCSecurityConfiguration>
AppAgentServiceConfiguration::bundledSecurityConfiguration(const std::optional<fs::path>& executable) {
    // The search starts in the directory of the normalized executable path.
    const fs::path program = executable ? fs::absolute(*executable) : currentProcessExecutableURL();
    fs::path directory = program.lexically_normal().parent_path();
    // Example: for /a/b/c/prog it tries /a/b/c/Resources, then /a/b/Resources, and so on upwards.
    // It stops at the root, where the parent equals the directory, or after
    // maximumSearchedDirectories directories.
    for (int searched = 1;; ++searched) {
        const auto bytes = readConfigurationFile(directory / "Resources" / configurationFileName);
        if (bytes) {
            try {
                // Only runtime_error from decoding is swallowed; any other exception leaves the
                // search.
                return decodePropertyList<XPCSecurityConfiguration>(*bytes);
            } catch (const std::runtime_error&) {
                // Not a configuration: keep searching upwards.
            }
        }
        const fs::path parent = directory.parent_path();
        if (parent == directory || searched == maximumSearchedDirectories) {
            return std::nullopt;
        }
        directory = parent;
    }
}

bool AppAgentServiceConfiguration::configurationMatchesCompiledValues(
    const XPCSecurityConfiguration& configuration) {
    // All six fields must equal the compiled values. One difference makes the whole bundled file
    // count as missing.
    return configuration.schemaVersion == schemaVersion && configuration.trustMode == compiledTrustMode() &&
           configuration.appBundleIdentifier == appBundleIdentifier() &&
           configuration.agentBundleIdentifier == agentBundleIdentifier() &&
           configuration.helperBundleIdentifier == helperBundleIdentifier() &&
           configuration.machServiceName == machServiceName();
}

fs::path AppAgentServiceConfiguration::currentProcessExecutableURL() {
    std::error_code error;
    // The kernel's link to the running executable is preferred, and is taken only when it reads as
    // an absolute path.
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error && executable.is_absolute()) {
        return executable;
    }
    // Without /proc, the name the program was started by; every started process has one.
    const char* invocation = program_invocation_name;
    if (invocation == nullptr || *invocation == '\0') {
        std::abort();
    }
    // weakly_canonical resolves links in the part of the path that exists. If it fails, the
    // normalized absolute path is returned instead.
    executable = fs::absolute(invocation, error).lexically_normal();
    const fs::path resolved = fs::weakly_canonical(executable, error);
    return error ? executable : resolved;
}

std::optional<std::string> AppAgentServiceConfiguration::currentProcessTeamIdentifier() {
    // Without an identity note there is no team, so a team_pinned build gets the missing-team
    // marker.
    const auto note = codeidentity::ownIdentityNote();
    if (!note) {
        return std::nullopt;
    }
    return note->teamIdentifier;
}

} // namespace orvella
