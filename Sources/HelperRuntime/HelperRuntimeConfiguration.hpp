// Where the helper keeps its recovery journal.
#pragma once

#include <filesystem>

namespace orvella {

class HelperRuntimeConfiguration {
public:
    HelperRuntimeConfiguration() = delete;

    // The system state folder's "helper-recovery", computed once on first use.
    static const std::filesystem::path& recoveryJournalURL();
};

} // namespace orvella
