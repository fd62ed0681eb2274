// Names of failure classes for the event log.
#include <AppAgentContracts/AgentFailure.hpp>
#include <AppAgentIPC/AgentXPCError.hpp>
#include <AppAgentIPC/WireCodecError.hpp>
#include <AppFeatures/AgentLink/ErrorTypeName.hpp>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace orvella {

namespace {

// Demangles the type's name and turns each "::" into ".", so std::system_error becomes
// "std.system_error"; when demangling fails, the raw name gets the same replacement.
std::string dottedName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the pointer is released with std::free.
    const std::unique_ptr<char, void (*)(void*)> demangled{
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free};
    std::string name = status == 0 && demangled ? std::string{demangled.get()} : std::string{type.name()};
    // The search resumes one past the new dot, which is one character shorter than the separator
    // it replaced.
    for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 1)) {
        name.replace(at, 2, ".");
    }
    return name;
}

} // namespace

std::string errorTypeName(const std::exception_ptr& error) {
    try {
        // A null pointer is not rethrown and falls through to "unknown".
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const AgentXPCError&) {
        return "AppAgentIPC.AgentXPCError";
    } catch (const WireCodecError&) {
        return "AppAgentIPC.WireCodecError";
    } catch (const AgentFailure&) {
        return "AppAgentContracts.AgentFailure";
    } catch (const std::exception& other) {
        return dottedName(typeid(other));
    } catch (...) {
    }
    return "unknown";
}

} // namespace orvella
