// One connection to a socket of the virtual Mac16,5 device: the fan controller's 80-byte calls, or the
// line requests of its facts channel.
#pragma once

#include <SMCExchange/SMCCallStructure.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::bridge {

// The device's sockets, in the folder the paths module names (ORVELLA_VIRTUAL_MAC_DIR moves it).
std::filesystem::path deviceSocket(std::string_view name);

class DeviceLink {
public:
    // None when nothing listens there (the device does not run).
    static std::optional<DeviceLink> connect(const std::filesystem::path& socket);

    DeviceLink(DeviceLink&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    DeviceLink& operator=(DeviceLink&&) = delete;
    DeviceLink(const DeviceLink&) = delete;
    ~DeviceLink();

    // One controller call. False when the transport fails: a closed or stalled connection, a return code
    // other than success, or a reply that is not the 80-byte structure. The result byte is the caller's.
    bool call(const smc::SMCCallStructure& input, smc::SMCCallStructure& output);

    // One request line; the reply's body on "ok", none on "error" or any transport fault.
    std::optional<std::string> request(std::string_view line);

    // Writes a whole text; false on a fault.
    bool send(std::string_view text);
    int descriptor() const { return fd_; }

private:
    explicit DeviceLink(int fd) : fd_(fd) {}
    bool readExactly(void* data, std::size_t size);
    std::optional<std::string> readLine();

    int fd_;
};

// One request on the device's facts channel; none when the device does not run or refuses it.
std::optional<std::string> deviceRequest(std::string_view line);

// The value of "name=value" among the device's fact lines.
std::optional<std::string_view> factNamed(std::string_view facts, std::string_view name);

} // namespace orvella::bridge
