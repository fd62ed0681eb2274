// The certified machine as the agent program declares it, and a helper that answers it at once: what the
// runtime's tests and its benchmarks run the agent against.
#pragma once

#include <AgentRuntime/AgentRuntime.hpp>
#include <FanControlContracts/HelperControlClient.hpp>
#include <Platform/UUID/UUID.hpp>
#include <cstdint>

namespace orvella::testing {

// The certified cell of this build.
inline ActiveFanControlSupport certifiedCell() {
    return *ActiveFanControlSupport::make("Mac16,5", 2, "apple-silicon-fan-v1:Mac16,5");
}

inline AgentRuntimeEnvironment certifiedMachine() {
    return AgentRuntimeEnvironment{
        .hardware = HardwareIdentity{.modelIdentifier = "Mac16,5",
                                     .architecture = CPUArchitecture::arm64,
                                     .processorName = "Apple M4 Max",
                                     .physicalMemoryBytes = 64ULL << 30},
        .operatingSystem = OperatingSystemIdentity{.version = "15.5.0", .build = "24F74", .isPreview = false},
        .virtualized = false,
        .activeControlSupport = certifiedCell(),
    };
}

// A helper that grants every acquire and applies every update at once.
class AnsweringHelper final : public HelperControlClient {
public:
    asio::awaitable<void> reconnect() override { co_return; }
    asio::awaitable<SessionAcquisitionResult> acquireSession(AcquireSessionRequest request) override {
        co_return SessionAcquisitionResult::acquired(
            SessionGrant{SessionID{UUID::random()}, request.requestedLease});
    }
    asio::awaitable<UpdateControlResult> updateControl(ControlUpdateRequest request) override {
        ++updates;
        co_return UpdateControlResult::applied(
            {request.sequence, request.demand, ControlApplicationKind::applied},
            LeaseDuration::validatingNanoseconds(50'400'000'000));
    }
    asio::awaitable<RestoreSystemControlResult> restoreSystemControl(RestoreSystemControlRequest) override {
        co_return RestoreSystemControlResult::restored(RestorationResult::appleOwnershipVerified());
    }
    asio::awaitable<ReleaseSessionResult> releaseSession(ReleaseSessionRequest) override {
        co_return ReleaseSessionResult::releasedWithoutOverride();
    }

    std::uint64_t updates = 0;
};

} // namespace orvella::testing
