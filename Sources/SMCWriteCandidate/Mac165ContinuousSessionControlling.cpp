// Readable forms of the session's results.
#include <RuntimePrimitives/Overloaded.hpp>
#include <SMCWriteCandidate/Mac165ContinuousSessionControlling.hpp>

namespace orvella {

namespace {

// An invalidContext rejection prints its reason's raw value in parentheses, and empty parentheses
// when no reason is attached.
std::string describe(const Mac165ContinuousControlRejection& rejection) {
    switch (rejection.kind) {
    case Mac165ContinuousControlRejection::Kind::invalidContext:
        return "invalidContext(" + std::string(rejection.reason ? rawValue(*rejection.reason) : "") + ")";
    case Mac165ContinuousControlRejection::Kind::appleOwnershipNotObserved:
        return "appleOwnershipNotObserved";
    case Mac165ContinuousControlRejection::Kind::sessionAlreadyActive:
        return "sessionAlreadyActive";
    case Mac165ContinuousControlRejection::Kind::sessionNotActive:
        return "sessionNotActive";
    }
    // Reached only when the kind holds a value outside its named enumerators.
    return "";
}

std::string describe(Mac165CandidateRestorationStatus status) {
    switch (status) {
    case Mac165CandidateRestorationStatus::notRequired:
        return "notRequired";
    case Mac165CandidateRestorationStatus::candidatePostconditionObserved:
        return "candidatePostconditionObserved";
    case Mac165CandidateRestorationStatus::unverified:
        return "unverified";
    }
    return "";
}

} // namespace

// The failure's kind name comes first, followed by the channel's raw value in parentheses for
// failures that carry a channel.
std::string describe(const Mac165ContinuousControlFailure& failure) {
    std::string text(rawValue(failure.kind()));
    if (const auto channel = failure.channel()) {
        text += "(" + std::string(rawValue(*channel)) + ")";
    }
    return text;
}

// Every lambda must return std::string for std::visit to accept them, which is why the plain cases
// build std::string explicitly instead of returning literals.
std::string describe(const Mac165ContinuousDemandResult& result) {
    return std::visit(Overloaded{
                          [](const Mac165ContinuousDemandResult::Rejected& r) {
                              return "rejected(" + describe(r.rejection) + ")";
                          },
                          [](const Mac165ContinuousDemandResult::Failed& f) {
                              // The output nests the failure and the restoration status, for
                              // example "failed(ioFailure, restoration: unverified)".
                              return "failed(" + describe(f.failure) +
                                     ", restoration: " + describe(f.restoration) + ")";
                          },
                          [](const Mac165ContinuousDemandResult::Applied&) { return std::string("applied"); },
                          [](const Mac165ContinuousDemandResult::RaisedToSafetyFloor&) {
                              return std::string("raisedToSafetyFloor");
                          },
                      },
                      result.value);
}

// Restore results carry no restoration status, so a failure prints only the failure itself.
std::string describe(const Mac165ContinuousRestoreResult& result) {
    return std::visit(
        Overloaded{
            [](const Mac165ContinuousRestoreResult::Rejected& r) {
                return "rejected(" + describe(r.rejection) + ")";
            },
            [](const Mac165ContinuousRestoreResult::Failed& f) {
                return "failed(" + describe(f.failure) + ")";
            },
            [](const Mac165ContinuousRestoreResult::Restored&) { return std::string("restored"); },
            [](const Mac165ContinuousRestoreResult::AlreadyAppleOwned&) {
                return std::string("alreadyAppleOwned");
            },
        },
        result.value);
}

std::string describe(const Mac165ContinuousReadinessResult& result) {
    return std::visit(Overloaded{
                          [](const Mac165ContinuousReadinessResult::Ready& r) {
                              // The readiness ownership is printed as one of two fixed forms; any
                              // value other than appleOwned prints as recoveryRequired.
                              return std::string(r.ownership == Mac165ContinuousReadinessOwnership::appleOwned
                                                     ? "ready(appleOwned)"
                                                     : "ready(recoveryRequired)");
                          },
                          [](const Mac165ContinuousReadinessResult::Rejected& r) {
                              return "rejected(" + describe(r.rejection) + ")";
                          },
                          [](const Mac165ContinuousReadinessResult::Failed& f) {
                              return "failed(" + describe(f.failure) + ")";
                          },
                      },
                      result.value);
}

} // namespace orvella
