// Log set-up of the three programs.
#include <Platform/Paths/Paths.hpp>
#include <ThermalLogging/API/StandardErrorEventLogger.hpp>
#include <ThermalLogging/Rotation/RotatingFileLogger.hpp>
#include <ThermalLogging/Support/ThermalLogBootstrap.hpp>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace orvella::ThermalLogBootstrap {

namespace {

std::string typeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, which std::free releases.
    std::unique_ptr<char, void (*)(void*)> demangled{
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free};
    // A status of 0 means demangling succeeded. Otherwise the raw name from type_info is kept.
    return status == 0 && demangled ? std::string{demangled.get()} : std::string{type.name()};
}

} // namespace

RotatingFileLogConfiguration configuration(ThermalLogComponent component) {
    const std::string name{rawValue(component)};
    // The helper logs as helper.log in the system folder, with a folder of 0750, files of 0640 and
    // the group adm. Every other component logs as its raw value plus ".log" in the user folder,
    // with 0700 and 0600 and the group left as it is.
    if (component == ThermalLogComponent::helper) {
        return RotatingFileLogConfiguration{paths::systemLogsDirectory(),
                                            "helper.log",
                                            name,
                                            maximumFileBytes,
                                            archiveCount,
                                            0750,
                                            0640,
                                            std::string{"adm"}};
    }
    return RotatingFileLogConfiguration{paths::userLogsDirectory(),
                                        name + ".log",
                                        name,
                                        maximumFileBytes,
                                        archiveCount,
                                        0700,
                                        0600,
                                        std::nullopt};
}

std::shared_ptr<EventLogging> make(ThermalLogComponent component) {
    std::string errorType;
    try {
        // An exception from either the configuration or the logger's constructor lands below. Only
        // its type name is kept, never its message.
        return std::make_shared<RotatingFileLogger>(configuration(component));
    } catch (const std::exception& error) {
        errorType = typeName(typeid(error));
    } catch (...) {
        errorType = "unknown";
    }
    // The standard error logger is returned for the program's whole life, and its first line says
    // why the file is unavailable.
    auto fallback = std::make_shared<StandardErrorEventLogger>(component);
    fallback->record(ThermalLogLevel::error, "logging.file_unavailable",
                     EventMetadata{{"error_type", errorType}});
    return fallback;
}

} // namespace orvella::ThermalLogBootstrap
