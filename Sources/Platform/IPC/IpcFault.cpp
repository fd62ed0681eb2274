// Names of the IPC layer's faults.
#include <Platform/IPC/IpcFault.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>

namespace orvella {

std::string_view rawValue(IpcFaultKind kind) {
    return rawValueIn(ipcFaultKindCases, kind);
}

} // namespace orvella
