#include <Platform/IPC/IpcServiceName.hpp>
#include <Platform/Paths/Paths.hpp>
#include <algorithm>

namespace orvella {
namespace {

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

} // namespace

std::optional<IpcServiceName> IpcServiceName::make(std::string_view name, IpcServiceScope scope) {
    if (name.empty() || name.size() > 100 || name.front() == '.' ||
        !std::all_of(name.begin(), name.end(), isNameCharacter)) {
        return std::nullopt;
    }
    return IpcServiceName{std::string{name}, scope};
}

std::filesystem::path IpcServiceName::socketDirectory() const {
    return scope_ == IpcServiceScope::privileged ? paths::systemServiceSocketDirectory()
                                                 : paths::userServiceSocketDirectory();
}

std::filesystem::path IpcServiceName::socketPath() const {
    return socketDirectory() / (name_ + ".sock");
}

} // namespace orvella
