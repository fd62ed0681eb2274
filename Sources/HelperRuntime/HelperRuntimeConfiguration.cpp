// The helper's fixed paths.
#include <HelperRuntime/HelperRuntimeConfiguration.hpp>
#include <Platform/Paths/Paths.hpp>

namespace orvella {

// Function-local static: the path is computed once, thread-safely, on the first call, and every
// later call returns the same object.
const std::filesystem::path& HelperRuntimeConfiguration::recoveryJournalURL() {
    static const std::filesystem::path value = paths::helperRecoveryJournal();
    return value;
}

} // namespace orvella
