// Asking the device's facts channel, or the host, for the machine's facts.
#include <Platform/Paths/Paths.hpp>
#include <Platform/PropertyList/XMLPropertyList.hpp>
#include <Platform/Text/Text.hpp>
#include <SMCWriteCandidate/HostMac165RuntimeEnvironment.hpp>
#include <SMCWriteCandidate/Mac165DeviceSocket.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sys/utsname.h>

namespace orvella {

namespace {

// Passed to the facts socket's connect; a failed connect sends currentSnapshot to the host's own
// facts.
constexpr std::chrono::milliseconds factsTimeout{2000};
// Far above any reply the facts channel gives; a larger one is not believed.
constexpr std::size_t maximumFactsReplyBytes = 65536;

// Gives a facts value the shape mac165SysctlText expects: text followed by a zero byte, so
// "Mac14,2" becomes 8 bytes.
std::vector<std::uint8_t> withTerminatingZero(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// One request line on the facts channel and the body of its "ok <count>" reply.
std::optional<std::string> askDevice(Mac165DeviceSocket& socket, std::string_view request) {
    const std::string line = std::string(request) + "\n";
    if (!socket.send({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()})) {
        return std::nullopt;
    }
    // The header is read one byte at a time so nothing past its newline is taken from the socket,
    // leaving the body for the single receive below. At most 64 bytes are collected.
    std::string header;
    std::array<std::uint8_t, 1> byte{};
    while (header.size() < 64) {
        if (!socket.receive(byte)) {
            return std::nullopt;
        }
        if (byte[0] == '\n') {
            break;
        }
        header.push_back(static_cast<char>(byte[0]));
    }
    // An empty header or any other reply such as an error line fails the request.
    if (!header.starts_with("ok ")) {
        return std::nullopt;
    }
    std::size_t count = 0;
    const auto digits = std::string_view(header).substr(3);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // The whole rest of the header must be decimal digits: "ok 12" gives 12, while "ok 12x" or "ok
    // " fails. Counts above 65536 are refused before the body is allocated.
    if (error != std::errc{} || end != digits.data() + digits.size() || count > maximumFactsReplyBytes) {
        return std::nullopt;
    }
    std::string body(count, '\0');
    if (!socket.receive({reinterpret_cast<std::uint8_t*>(body.data()), body.size()})) {
        return std::nullopt;
    }
    return body;
}

// Facts are newline-separated name=value lines. The first line whose text before its first '='
// equals name wins, and the value keeps everything after that '=', further '=' included; lines
// without '=' are passed over. "hw.model=Mac14,2\nos.version=14.1" asked for os.version gives
// "14.1".
std::optional<std::string> fact(std::string_view facts, std::string_view name) {
    while (!facts.empty()) {
        const auto end = facts.find('\n');
        const auto line = facts.substr(0, end);
        facts = end == std::string_view::npos ? std::string_view{} : facts.substr(end + 1);
        if (const auto equals = line.find('=');
            equals != std::string_view::npos && line.substr(0, equals) == name) {
            return std::string(line.substr(equals + 1));
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // Reads every byte in binary mode; only a bad stream counts as failure, since reaching end of
    // file is expected.
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

// The architecture this helper was built for.
constexpr Mac165Architecture builtArchitecture() {
#if defined(__aarch64__)
    return Mac165Architecture::arm64;
#elif defined(__x86_64__)
    return Mac165Architecture::x8664;
#else
    return Mac165Architecture::unknown;
#endif
}

} // namespace

std::string mac165SysctlText(const std::optional<std::vector<std::uint8_t>>& value) {
    // A missing value, or one shorter than a character plus its terminator, is sysctlFailed.
    if (!value || value->size() < 2) {
        throw Mac165RuntimeEnvironmentError(Mac165RuntimeEnvironmentError::Kind::sysctlFailed);
    }
    // The text ends at the first zero byte, so {'A', 0, 'B'} gives "A". A value whose first byte
    // is zero gives empty text and is invalidUTF8, not sysctlFailed.
    const auto end = std::find(value->begin(), value->end(), std::uint8_t{0});
    std::string text(value->begin(), end);
    if (text.empty() || !text::isValidUTF8(text)) {
        throw Mac165RuntimeEnvironmentError(Mac165RuntimeEnvironmentError::Kind::invalidUTF8);
    }
    return text;
}

Mac165OperatingSystemChannel
mac165OperatingSystemChannel(const std::optional<std::vector<std::uint8_t>>& file) {
    // No file, an unreadable property list or a root that is not a dictionary gives unknown. A
    // ProductVersionExtra that is absent, not a string or only whitespace gives stable; anything
    // else gives preview.
    if (!file) {
        return Mac165OperatingSystemChannel::unknown;
    }
    PropertyListValue document;
    try {
        document = readPropertyList(*file);
    } catch (const PropertyListError&) {
        return Mac165OperatingSystemChannel::unknown;
    }
    if (document.kind() != PropertyListValue::Kind::dictionary) {
        return Mac165OperatingSystemChannel::unknown;
    }
    const PropertyListValue* extra = document.find("ProductVersionExtra");
    if (extra == nullptr || extra->kind() != PropertyListValue::Kind::string ||
        text::trimmingWhitespaceAndNewlines(extra->string()).empty()) {
        return Mac165OperatingSystemChannel::stable;
    }
    return Mac165OperatingSystemChannel::preview;
}

// Takes up to three dot-separated pieces, each read from its leading digits. A missing,
// non-numeric or overflowing piece becomes 0, and pieces past the third are dropped: "14.2" gives
// "14.2.0", "6.5.0-generic" gives "6.5.0", and "" gives "0.0.0".
std::string mac165OperatingSystemVersionText(std::string_view version) {
    std::array<std::uint64_t, 3> numbers{};
    for (auto& number : numbers) {
        const auto end = version.find('.');
        const auto piece = version.substr(0, end);
        version = end == std::string_view::npos ? std::string_view{} : version.substr(end + 1);
        const auto digits =
            std::find_if(piece.begin(), piece.end(), [](char c) { return c < '0' || c > '9'; });
        if (std::from_chars(piece.data(), piece.data() + (digits - piece.begin()), number).ec !=
            std::errc{}) {
            number = 0;
        }
    }
    return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]);
}

Mac165RuntimeEnvironmentSnapshot
mac165SnapshotFromMachineFacts(std::string_view facts, const std::optional<std::vector<std::uint8_t>>& file) {
    // Presents each fact in sysctl form so that device facts and host facts pass the same checks
    // in mac165SysctlText.
    const auto asSysctl = [&](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
        if (const auto value = fact(facts, name)) {
            return withTerminatingZero(*value);
        }
        return std::nullopt;
    };
    Mac165RuntimeEnvironmentSnapshot snapshot;
    snapshot.operatingSystemChannel = mac165OperatingSystemChannel(file);
    // A missing hw.model or kern.osversion throws. A missing os.version becomes "0.0.0", and a
    // missing or unrecognised os.architecture becomes unknown.
    snapshot.modelIdentifier = mac165SysctlText(asSysctl("hw.model"));
    snapshot.operatingSystemVersion =
        mac165OperatingSystemVersionText(fact(facts, "os.version").value_or(""));
    snapshot.operatingSystemBuild = mac165SysctlText(asSysctl("kern.osversion"));
    snapshot.architecture = mac165ArchitectureFromRaw(fact(facts, "os.architecture").value_or(""))
                                .value_or(Mac165Architecture::unknown);
    return snapshot;
}

HostMac165RuntimeEnvironment::HostMac165RuntimeEnvironment()
    : HostMac165RuntimeEnvironment(paths::virtualMacDirectory(),
                                   "/System/Library/CoreServices/SystemVersion.plist") {}

HostMac165RuntimeEnvironment::HostMac165RuntimeEnvironment(std::filesystem::path deviceDirectory,
                                                           std::filesystem::path systemVersionFile)
    : deviceDirectory_(std::move(deviceDirectory)), systemVersionFile_(std::move(systemVersionFile)) {}

Mac165RuntimeEnvironmentSnapshot HostMac165RuntimeEnvironment::currentSnapshot() {
    // Only a failed connect falls back to the host. Once connected, a failed facts request throws
    // instead.
    auto socket = Mac165DeviceSocket::connect(deviceDirectory_ / "facts.sock", factsTimeout);
    if (!socket) {
        return hostSnapshot();
    }
    const auto facts = askDevice(*socket, "facts");
    if (!facts) {
        throw Mac165RuntimeEnvironmentError(Mac165RuntimeEnvironmentError::Kind::sysctlFailed);
    }
    std::optional<std::vector<std::uint8_t>> file;
    // Asked on the same socket after the facts; failure here only leaves the channel unknown.
    if (const auto plist = askDevice(*socket, "system-version-plist")) {
        file.emplace(plist->begin(), plist->end());
    }
    return mac165SnapshotFromMachineFacts(*facts, file);
}

Mac165RuntimeEnvironmentSnapshot HostMac165RuntimeEnvironment::hostSnapshot() const {
    Mac165RuntimeEnvironmentSnapshot snapshot;
    utsname names{};
    const bool named = ::uname(&names) == 0;
    // If uname fails, the version becomes "0.0.0", and the build line below then throws
    // sysctlFailed.
    snapshot.operatingSystemVersion = mac165OperatingSystemVersionText(named ? names.release : "");
    snapshot.operatingSystemChannel = mac165OperatingSystemChannel(readWholeFile(systemVersionFile_));
    // The firmware's product name stands where the model identifier stands; without its line break.
    auto model = readWholeFile("/sys/class/dmi/id/product_name");
    if (model) {
        // Strips trailing newlines and appends the terminator, so "Name\n" becomes "Name\0". An
        // empty file leaves a single zero byte and is sysctlFailed, as is a missing file.
        while (!model->empty() && model->back() == '\n') {
            model->pop_back();
        }
        model->push_back(0);
    }
    snapshot.modelIdentifier = mac165SysctlText(model);
    snapshot.operatingSystemBuild =
        mac165SysctlText(named ? std::optional(withTerminatingZero(names.version)) : std::nullopt);
    // The architecture is the one this helper was compiled for, not one asked of the host.
    snapshot.architecture = builtArchitecture();
    return snapshot;
}

} // namespace orvella
