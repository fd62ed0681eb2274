// Names of failure classes for the event log.
#include <AppAgentContracts/AgentFailure.hpp>
#include <AppAgentIPC/AgentXPCError.hpp>
#include <AppAgentIPC/WireCodecError.hpp>
#include <AppFeatures/Failures/ErrorTypeName.hpp>
#include <Platform/ServiceRegistry/ServiceRegistry.hpp>
#include <ThermalLogging/Diagnostics/DiagnosticsArchiveBuilder.hpp>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace orvella {

namespace {

// Readable name of a type from the ABI demangler; when demangling fails, it falls back to the raw
// name the type_info holds.
std::string demangled(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its buffer with malloc, so the buffer is released with std::free
    // when the pointer goes out of scope.
    const std::unique_ptr<char, void (*)(void*)> name{
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free};
    return status == 0 && name ? std::string{name.get()} : std::string{type.name()};
}

// Replaces every "::" with a dot, so "std::system_error" becomes "std.system_error"; each search
// restarts one past the dot just written.
std::string dotted(std::string name) {
    for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 1)) {
        name.replace(at, 2, ".");
    }
    return name;
}

// The class's own name, without its namespaces.
std::string unqualified(const std::type_info& type) {
    std::string name = demangled(type);
    // The last "::" marks the start of the class's own name, so "a::b::C" gives "C"; a name
    // without one is returned whole.
    const std::size_t at = name.rfind("::");
    return at == std::string::npos ? name : name.substr(at + 2);
}

} // namespace

std::string errorTypeName(const std::exception_ptr& error) {
    if (!error) {
        return "unknown";
    }
    // Rethrowing is the only way to inspect an exception_ptr; the catch clauses are tried in
    // order, so a class that derives from std::exception must stay above that clause to keep its
    // fixed name.
    try {
        std::rethrow_exception(error);
    } catch (const AgentXPCError&) {
        return "AppAgentIPC.AgentXPCError";
    } catch (const WireCodecError&) {
        return "AppAgentIPC.WireCodecError";
    } catch (const AgentFailure&) {
        return "AppAgentContracts.AgentFailure";
    } catch (const DiagnosticsArchiveBuilderError&) {
        return "ThermalLoggingDiagnostics.DiagnosticsArchiveBuilderError";
    } catch (const ServiceRegistryError& failure) {
        // When the class is polymorphic, typeid on the caught reference gives the dynamic type, so
        // each subclass keeps its own name.
        return "PlatformServiceRegistry." + unqualified(typeid(failure));
    } catch (const std::exception& other) {
        return dotted(demangled(typeid(other)));
    } catch (...) {
        // A thrown non-class value such as an int still reports the type being handled.
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type != nullptr ? dotted(demangled(*type)) : std::string{"unknown"};
    }
}

} // namespace orvella
