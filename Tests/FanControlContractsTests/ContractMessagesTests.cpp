/*
 * Checks the contract enumerations, result equality and the unavailable helper client.
 * RawValueTable wraps each raw-valued enumeration in two type-erased functions so one loop can
 * test them all. The raw values must be the exact case names, in the order of each enumeration's
 * all-cases array. The remaining tests check that result cases stay distinct even with equal
 * payloads, that HelperControlClientError compares and hashes by case, and that every
 * UnavailableHelperControlClient operation fails with serviceUnavailable, driven through an asio
 * io_context.
 */
#include <FanControlContracts/ControlUpdate.hpp>
#include <FanControlContracts/HelperControlClient.hpp>
#include <FanControlContracts/SessionAcquisition.hpp>
#include <FanControlContracts/SessionRelease.hpp>
#include <FanControlContracts/SystemControlRestoration.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvella::contract_messages_tests {
namespace {

// One row per raw-valued enumeration: its case names in order, and a round trip through its functions.
struct RawValueTable {
    // Used only as the SCOPED_TRACE label, so a failure names the enumeration.
    std::string name;
    std::vector<std::string> caseNames;
    // Returns the raw value of each case, in the order of the enumeration's all-cases array.
    std::function<std::vector<std::string>()> rawValuesOfAllCases;
    // Parses a raw string and returns the index of the result in the all-cases array, or nullopt
    // if parsing fails.
    std::function<std::optional<std::size_t>(std::string_view)> positionFromRaw;
};

// Copies the all-cases array and the parser into the lambdas, so the table stays valid after the
// call. Reporting a position instead of a value lets tables for different enumeration types share
// one type.
template <typename Enumeration, std::size_t count>
RawValueTable table(std::string name, std::vector<std::string> caseNames,
                    const std::array<Enumeration, count>& all,
                    std::optional<Enumeration> (*fromRaw)(std::string_view)) {
    return RawValueTable{std::move(name), std::move(caseNames),
                         [all] {
                             std::vector<std::string> raws;
                             for (const auto value : all) {
                                 raws.emplace_back(rawValue(value));
                             }
                             return raws;
                         },
                         [all, fromRaw](std::string_view raw) -> std::optional<std::size_t> {
                             const auto value = fromRaw(raw);
                             if (!value) {
                                 return std::nullopt;
                             }
                             // If the parsed value is missing from all, find returns end and the
                             // position equals count, which never matches any index checked by the
                             // caller.
                             return static_cast<std::size_t>(std::find(all.begin(), all.end(), *value) -
                                                             all.begin());
                         }};
}

std::vector<RawValueTable> rawValueTables() {
    return {
        table("SessionAcquisitionRejection",
              {"deadlineOverflow", "helperNotAppleOwned", "operationInProgress", "requestIDCollision",
               "sessionExpired", "sessionAlreadyActive"},
              allSessionAcquisitionRejections, sessionAcquisitionRejectionFromRaw),
        table("ReleaseSessionRejection", {"noActiveSession", "operationInProgress", "wrongSession"},
              allReleaseSessionRejections, releaseSessionRejectionFromRaw),
        table("RestorationFault", {"adapterFailure", "appleOwnershipUnverified"}, allRestorationFaults,
              restorationFaultFromRaw),
        table("ControlApplicationKind", {"applied", "raisedToSafetyFloor"}, allControlApplicationKinds,
              controlApplicationKindFromRaw),
        table("UpdateControlRejection",
              {"deadlineOverflow", "firstSequenceMustBeOne", "noActiveSession", "operationInProgress",
               "recoveryPersistenceUnavailable", "sequenceCollision", "staleSequence", "wrongSession"},
              allUpdateControlRejections, updateControlRejectionFromRaw),
        table("ControlApplyFailureReason",
              {"manualModeNotConfirmed", "targetReadbackMismatch", "tachometerResponseNotObserved",
               "ioFailure", "unknown", "hardwareProfileMismatch", "ownershipStateContradictory",
               "ownershipLost", "restorationNotConfirmed"},
              allControlApplyFailureReasons, controlApplyFailureReasonFromRaw),
        table("RestoreRequestRejection", {"operationInProgress", "wrongSession"}, allRestoreRequestRejections,
              restoreRequestRejectionFromRaw),
    };
}

// positionFromRaw(name) == i checks both that the name parses and that it maps to the case at that
// position. Changing the first letter to upper case, adding a trailing space, or passing "" must
// all fail, so parsing allows no loose matching.
TEST(ContractEnumerationsTest, RawValuesAreTheExactCaseNamesInOrder) {
    for (const auto& t : rawValueTables()) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.rawValuesOfAllCases(), t.caseNames);
        for (std::size_t i = 0; i < t.caseNames.size(); ++i) {
            const std::string& name = t.caseNames[i];
            EXPECT_EQ(t.positionFromRaw(name), i);
            std::string otherCase = name;
            // Converting through unsigned char keeps std::toupper defined for any char value.
            otherCase[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(otherCase[0])));
            EXPECT_FALSE(t.positionFromRaw(otherCase).has_value()) << otherCase;
            EXPECT_FALSE(t.positionFromRaw(name + " ").has_value());
        }
        EXPECT_FALSE(t.positionFromRaw("").has_value());
    }
    // Snake case and a letter-case change in the middle of a name are rejected too.
    EXPECT_FALSE(sessionAcquisitionRejectionFromRaw("session_already_active").has_value());
    EXPECT_FALSE(controlApplicationKindFromRaw("raisedToSafetyfloor").has_value());
}

const UUID uuidA = *UUID::parse("00112233-4455-6677-8899-AABBCCDDEEFF");
const UUID uuidB = *UUID::parse("F0E1D2C3-B4A5-9687-7869-5A4B3C2D1E0F");
const LeaseDuration lease = LeaseDuration::validatingNanoseconds(50'400'000'000);

// Equality needs both the same case and the same payload. acquired and duplicate with one grant
// differ, as do applied and raised with one receipt, and so do a different session ID, lease or
// restoration fault.
TEST(ContractResultsTest, CasesWithEqualPayloadsStayDistinct) {
    const SessionGrant grant{SessionID{uuidA}, lease};
    EXPECT_EQ(SessionAcquisitionResult::acquired(grant), SessionAcquisitionResult::acquired(grant));
    EXPECT_NE(SessionAcquisitionResult::acquired(grant), SessionAcquisitionResult::duplicate(grant));
    EXPECT_NE(SessionAcquisitionResult::acquired(grant),
              SessionAcquisitionResult::acquired(SessionGrant{SessionID{uuidB}, lease}));
    EXPECT_NE(SessionAcquisitionResult::acquired(grant),
              SessionAcquisitionResult::acquired(
                  SessionGrant{SessionID{uuidA}, LeaseDuration::validatingNanoseconds(2)}));

    const ControlApplicationReceipt receipt{
        ControlSequence::validating(3), NormalizedDemand::validating(4200), ControlApplicationKind::applied};
    EXPECT_NE(UpdateControlResult::applied(receipt, lease), UpdateControlResult::raised(receipt, lease));
    EXPECT_NE(UpdateControlResult::applied(receipt, lease),
              UpdateControlResult::applied(receipt, LeaseDuration::validatingNanoseconds(2'000'000'000)));
    EXPECT_NE(UpdateControlResult::expired(RestorationResult::notRequired()),
              UpdateControlResult::expiredDuringIO(RestorationResult::notRequired()));

    EXPECT_NE(
        ReleaseSessionResult::restored(RestorationResult::hardwareFault(RestorationFault::adapterFailure)),
        ReleaseSessionResult::restored(
            RestorationResult::hardwareFault(RestorationFault::appleOwnershipUnverified)));
    EXPECT_EQ(RestoreSystemControlRequest{std::nullopt}, RestoreSystemControlRequest{std::nullopt});
    // An absent session differs from a session whose UUID is default-built, so equality checks
    // whether the optional is set, not only its contents.
    EXPECT_NE(RestoreSystemControlRequest{std::nullopt}, RestoreSystemControlRequest{SessionID{UUID{}}});
}

// Two errors are equal exactly when their cases match, and errors built from the same case hash
// the same.
TEST(HelperControlClientErrorTest, ComparesAndHashesByCaseAlone) {
    const HelperControlClientError interrupted{HelperControlClientError::connectionInterrupted};
    for (const auto errorCase : HelperControlClientError::allCases) {
        const HelperControlClientError error{errorCase};
        EXPECT_EQ(error == interrupted, errorCase == HelperControlClientError::connectionInterrupted);
        EXPECT_EQ(std::hash<HelperControlClientError>{}(error),
                  std::hash<HelperControlClientError>{}(HelperControlClientError{errorCase}));
    }
}

TEST(UnavailableHelperControlClientTest, EveryOperationThrowsServiceUnavailable) {
    UnavailableHelperControlClient client;
    // Each lambda captures client by reference, which holds because context.run() finishes within
    // this test.
    const std::vector<std::function<asio::awaitable<void>()>> operations{
        [&]() -> asio::awaitable<void> { co_await client.reconnect(); },
        [&]() -> asio::awaitable<void> {
            co_await client.acquireSession(
                AcquireSessionRequest{RequestID{uuidA}, ClientInstanceID{uuidB}, lease});
        },
        [&]() -> asio::awaitable<void> {
            co_await client.updateControl(
                ControlUpdateRequest{SessionID{uuidA}, ControlSequence::validating(1), NormalizedDemand::zero,
                                     ReasonDigest::validating(std::vector<std::uint8_t>(32))});
        },
        [&]() -> asio::awaitable<void> {
            co_await client.restoreSystemControl(RestoreSystemControlRequest{std::nullopt});
        },
        [&]() -> asio::awaitable<void> {
            co_await client.releaseSession(ReleaseSessionRequest{SessionID{uuidA}});
        },
    };
    asio::io_context context;
    // Starts as nullopt for each operation. A slot is filled only when the operation throws
    // HelperControlClientError, so finishing without an exception fails the check at the end.
    std::vector<std::optional<HelperControlClientError::Case>> caught(operations.size());
    for (std::size_t i = 0; i < operations.size(); ++i) {
        // The completion handler receives the coroutine's exception, if any; i is captured by
        // value so each handler writes its own slot.
        asio::co_spawn(context, operations[i](), [&caught, i](std::exception_ptr failure) {
            try {
                if (failure) {
                    std::rethrow_exception(failure);
                }
            } catch (const HelperControlClientError& error) {
                caught[i] = error.errorCase();
            }
        });
    }
    // Runs the spawned coroutines on this thread until all have completed, so caught is complete
    // before the checks below.
    context.run();
    for (std::size_t i = 0; i < operations.size(); ++i) {
        EXPECT_EQ(caught[i], HelperControlClientError::serviceUnavailable) << "operation " << i;
    }
}

} // namespace
} // namespace orvella::contract_messages_tests
