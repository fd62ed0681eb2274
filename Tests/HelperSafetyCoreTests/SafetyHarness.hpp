// An engine over scripted ports and a hand-moved clock, with short-hands for requests.
#pragma once

#include "HelperSafetyFakes.hpp"

#include <HelperSafetyCore/HelperSafetyControlHandler.hpp>
#include <HelperSafetyCore/HelperSafetyEngine.hpp>
#include <HelperSafetyCore/HelperSafetyStateMachine.hpp>
#include <RuntimePrimitives/MonotonicClock.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::test {

// Every clock value and lease in these tests is in nanoseconds.
inline constexpr std::uint64_t second = 1'000'000'000;
inline constexpr std::uint64_t tenSeconds = 10 * second;

inline LeaseDuration lease(std::uint64_t nanoseconds) {
    return LeaseDuration::validatingNanoseconds(nanoseconds);
}

inline ReasonDigest digest(std::uint8_t fill) {
    const std::vector<std::uint8_t> bytes(32, fill);
    return ReasonDigest::validating(bytes);
}

// A UUID that is zero except its first and last bytes: the first byte separates kinds of ID and
// the last byte numbers them.
inline UUID numberedUUID(std::uint8_t high, std::uint8_t low) {
    UUID::Bytes bytes{};
    bytes[0] = high;
    bytes[15] = low;
    return UUID{bytes};
}

// Request n of client c; both default to 1.
inline AcquireSessionRequest acquireRequest(std::uint64_t requestedLease = tenSeconds, std::uint8_t n = 1,
                                            std::uint8_t client = 1) {
    // Request IDs carry 0xA0 and client IDs 0xC0 in the first byte, so a request and a client with
    // the same number never share a UUID.
    return AcquireSessionRequest{.requestID = RequestID{numberedUUID(0xA0, n)},
                                 .clientInstanceID = ClientInstanceID{numberedUUID(0xC0, client)},
                                 .requestedLease = lease(requestedLease)};
}

// These match the first and second IDs the generator issues, which lets tests name a granted
// session without reading it back from the grant.
inline const SessionID firstSession = SequentialSessionIDGenerator::number(1);
inline const SessionID secondSession = SequentialSessionIDGenerator::number(2);
inline const SessionID strangerSession = SequentialSessionIDGenerator::number(99);

// The defaults give update n of firstSession at demand 5000 with digest fill 1. Reusing a sequence
// with only demand or fill changed produces the collision case.
inline ControlUpdateRequest updateRequest(std::uint64_t sequence, std::uint16_t demand = 5000,
                                          std::uint8_t digestFill = 1, SessionID session = firstSession) {
    return ControlUpdateRequest{.sessionID = session,
                                .sequence = ControlSequence::validating(sequence),
                                .demand = NormalizedDemand::validating(demand),
                                .reasonDigest = digest(digestFill)};
}

// The receipt expected for an update applied with the same defaults,
// ControlApplicationKind::applied unless told otherwise.
inline ControlApplicationReceipt receiptFor(std::uint64_t sequence, std::uint16_t demand = 5000,
                                            ControlApplicationKind kind = ControlApplicationKind::applied) {
    return ControlApplicationReceipt{.sequence = ControlSequence::validating(sequence),
                                     .demand = NormalizedDemand::validating(demand),
                                     .kind = kind};
}

// Named forms of each RestorationResult that restore and retry outcomes are compared against.
inline const RestorationResult verified = RestorationResult::appleOwnershipVerified();
inline const RestorationResult notRequired = RestorationResult::notRequired();
inline const RestorationResult recordPending = RestorationResult::appleOwnershipVerifiedRecordPending();
inline const RestorationResult unverified =
    RestorationResult::hardwareFault(RestorationFault::appleOwnershipUnverified);
inline const RestorationResult adapterFault =
    RestorationResult::hardwareFault(RestorationFault::adapterFailure);

inline const ControlLeasePolicy helperLeasePolicy = ControlLeasePolicy::helper();

// The engine starts on first use, so a case can prepare the journal before it is read.
struct EngineHarness {
    // Only the clock is built here; the engine is built later, on first use.
    explicit EngineHarness(std::uint64_t startNanoseconds = 1000 * second)
        : clock(std::make_shared<ManualMonotonicClock>(startNanoseconds)) {}

    HelperSafetyEngine& engine() {
        if (!started) {
            // The coordinator holds the harness's own adapter and journal pointers, so scripting
            // them after the engine exists still changes what it sees.
            started.emplace(clock, ids, helperLeasePolicy,
                            std::make_shared<RecoveryCoordinator>(adapter, journal));
        }
        return *started;
    }
    void advance(std::uint64_t nanoseconds) { clock->advance(Duration::nanoseconds(nanoseconds)); }
    std::uint64_t now() const { return clock->now().rawValue(); }

    SessionGrant acquire(std::uint64_t requestedLease = tenSeconds, std::uint8_t n = 1) {
        const SessionAcquisitionResult result = engine().acquire(acquireRequest(requestedLease, n));
        const auto* acquired = std::get_if<SessionAcquisitionResult::Acquired>(&result.value);
        EXPECT_NE(acquired, nullptr) << "acquire was refused";
        return acquired ? acquired->grant : SessionGrant{firstSession, lease(1)};
    }
    // Sends the update for firstSession and records a failure unless the result is Applied.
    void apply(std::uint64_t sequence, std::uint16_t demand = 5000) {
        const UpdateControlResult result = engine().update(updateRequest(sequence, demand));
        EXPECT_TRUE(std::holds_alternative<UpdateControlResult::Applied>(result.value))
            << "update was not applied";
    }
    // A session that wrote once, then a restoration that cannot be verified.
    void driveToHardwareFault() {
        acquire();
        apply(1);
        // Only the restore that follows is scripted to fail verification, which is what leaves the
        // engine in hardwareFault.
        adapter->scriptRestore(AppleOwnershipRestoreStatus::verificationFailed);
        engine().restore({});
        EXPECT_EQ(engine().snapshot().state, HelperSafetyState::hardwareFault);
    }
    // A session that wrote once, then a verified restoration whose record fails.
    void driveToRecordPending() {
        acquire();
        apply(1);
        // The flag is raised only around this restore, so later journal writes succeed unless a
        // test raises it again.
        journal->failAppleMark = true;
        engine().restore({});
        journal->failAppleMark = false;
        EXPECT_EQ(engine().snapshot().state, HelperSafetyState::recoveryRecordPending);
    }

    std::shared_ptr<ManualMonotonicClock> clock;
    std::shared_ptr<ScriptedFanControlAdapter> adapter = std::make_shared<ScriptedFanControlAdapter>();
    std::shared_ptr<InMemoryRecoveryJournal> journal = std::make_shared<InMemoryRecoveryJournal>();
    std::shared_ptr<SequentialSessionIDGenerator> ids = std::make_shared<SequentialSessionIDGenerator>();
    std::optional<HelperSafetyEngine> started;
};

// The state machine and the control handler over the same kind of ports.
struct MachineHarness {
    // A non-null clockInUse replaces the manual clock for the machine only. advance still moves
    // the harness clock, which that machine then never reads.
    explicit MachineHarness(AgentHelperAdapterProfile profile = AgentHelperAdapterProfile::mac165FanV1,
                            std::shared_ptr<const MonotonicClock> clockInUse = nullptr)
        : machine(std::make_shared<HelperSafetyStateMachine>(clockInUse ? clockInUse : clock, adapter,
                                                             journal, ids, helperLeasePolicy)),
          handler(machine, profile, logger) {}

    void advance(std::uint64_t nanoseconds) { clock->advance(Duration::nanoseconds(nanoseconds)); }

    std::shared_ptr<ManualMonotonicClock> clock = std::make_shared<ManualMonotonicClock>(1000 * second);
    std::shared_ptr<ScriptedFanControlAdapter> adapter = std::make_shared<ScriptedFanControlAdapter>();
    std::shared_ptr<InMemoryRecoveryJournal> journal = std::make_shared<InMemoryRecoveryJournal>();
    std::shared_ptr<SequentialSessionIDGenerator> ids = std::make_shared<SequentialSessionIDGenerator>();
    std::shared_ptr<RecordingEventLogger> logger = std::make_shared<RecordingEventLogger>();
    // Must stay declared after the ports and logger and before handler: the constructor's
    // initialisers read the ports to build machine, then pass machine and logger to handler.
    std::shared_ptr<HelperSafetyStateMachine> machine;
    HelperSafetyControlHandler handler;
};

} // namespace orvella::test
