// A local service's name and scope, and where its socket lives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvella {

enum class IpcServiceScope {
    user,       // a per-user service: <user runtime>/orvella/<name>.sock, folder 0700
    privileged, // a system service run by root: /run/orvella/<name>.sock, folder writable by root only
};

class IpcServiceName {
public:
    // None unless the name is 1 to 100 characters of letters, digits, '.', '-' and '_' not starting with
    // '.', so that it always names one file inside the socket folder.
    static std::optional<IpcServiceName> make(std::string_view name, IpcServiceScope scope);

    const std::string& name() const { return name_; }
    IpcServiceScope scope() const { return scope_; }

    // The folder of the service's socket, from the paths module (movable for tests).
    std::filesystem::path socketDirectory() const;
    std::filesystem::path socketPath() const;

    bool operator==(const IpcServiceName&) const = default;

private:
    IpcServiceName(std::string name, IpcServiceScope scope) : name_(std::move(name)), scope_(scope) {}

    std::string name_;
    IpcServiceScope scope_;
};

} // namespace orvella
