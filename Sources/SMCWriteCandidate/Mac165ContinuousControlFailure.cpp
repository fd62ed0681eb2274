// Names of the session's failures.
#include <RuntimePrimitives/RawValueTable.hpp>
#include <SMCWriteCandidate/Mac165ContinuousControlFailure.hpp>

namespace orvella {

// Reads the kind's name from mac165ContinuousControlFailureCases; the static_assert beside that
// table requires each kind to be listed exactly once.
std::string_view rawValue(Mac165ContinuousControlFailure::Kind kind) {
    return rawValueIn(mac165ContinuousControlFailureCases, kind);
}

const char* Mac165ContinuousControlFailure::what() const noexcept {
    return rawValue(kind_).data();
}

} // namespace orvella
