// Log events for unreadable defaults suite files.
#include <AgentServices/UnreadableDefaultsFileLogging.hpp>
#include <string>
#include <utility>

namespace orvella {

// The handler owns the logger it was given. A null logger is checked on each call, so every report
// is then dropped silently.
UnreadableDefaultsFileHandler loggingUnreadableDefaultsFiles(std::shared_ptr<EventLogging> logger) {
    return [logger = std::move(logger)](const UnreadableDefaultsFile& report) {
        if (!logger) {
            return;
        }
        // The metadata is built once with the two fields common to both events. Each branch then
        // adds the one field it alone carries, and the error number is written in decimal.
        EventMetadata metadata{{"suite", report.file.filename().string()}, {"reason", report.reason}};
        if (report.keptAs) {
            metadata.emplace("kept_as", report.keptAs->filename().string());
            logger->record(ThermalLogLevel::warning, "defaults.unreadable_file_kept_aside", metadata);
        } else {
            metadata.emplace("errno", std::to_string(report.error));
            logger->record(ThermalLogLevel::error, "defaults.unreadable_file_not_moved", metadata);
        }
    };
}

} // namespace orvella
