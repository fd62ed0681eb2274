/*
 * Builds the layer's own errors from the table of error codes and recognises them by domain and
 * numeric code.
 */
#include <Platform/IPC/IpcError.hpp>

namespace orvella {

IpcError makeIpcError(IpcErrorCode code) {
    for (const auto& entry : ipcErrorCodeCases) {
        if (entry.code == code) {
            return IpcError{std::string{ipcErrorDomain}, entry.rawValue, std::string{entry.description}};
        }
    }
    return IpcError{std::string{ipcErrorDomain}, static_cast<std::int64_t>(code), "IPC error"};
}

// Only domain and code are compared, so the description may differ.
bool isIpcError(const IpcError& error, IpcErrorCode code) {
    return error.domain == ipcErrorDomain && error.code == static_cast<std::int64_t>(code);
}

} // namespace orvella
