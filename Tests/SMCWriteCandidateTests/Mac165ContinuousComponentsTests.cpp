// The session's components on a scripted port where the device cannot show the case: first targets that
// never slow a fan, the planner's step limit, tachometer plausibility and direction.
#include <SMCWriteCandidate/Mac165ContinuousAcquirePreflightReader.hpp>
#include <SMCWriteCandidate/Mac165ContinuousControlFailure.hpp>
#include <SMCWriteCandidate/Mac165ContinuousTachVerifier.hpp>
#include <SMCWriteCandidate/Mac165ContinuousTargetPlanner.hpp>
#include <SMCWriteCandidate/Mac165SMCValueCodec.hpp>
#include <SMCWriteCandidate/Testing/Mac165DeviceHarness.hpp>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <map>

namespace orvella::mac165_continuous_components_tests {
namespace {

using Failure = Mac165ContinuousControlFailure;
using Kind = Mac165ContinuousControlFailure::Kind;
constexpr auto fan0 = Mac165FanChannel::fan0;
constexpr auto fan1 = Mac165FanChannel::fan1;

// A Mac16,5 at rest whose register values a test sets; a register given several values answers them
// in turn and then keeps the last.
class ScriptedPort final : public Mac165TypedSMCPort {
public:
    // Defaults to a resting, system-managed controller: two fans, force-test off, both modes 0,
    // bounds 1350 and 5777, and tachometers and targets at 0.
    ScriptedPort() {
        set(Mac165SMCRegister::fanCount, {2});
        set(Mac165SMCRegister::forceTest, {0});
        for (const auto channel : allMac165FanChannels) {
            set(modeRegister(channel), {0});
            set(minimumRegister(channel), {1350});
            set(maximumRegister(channel), {5777});
            set(actualRegister(channel), {0});
            set(targetRegister(channel), {0});
        }
    }
    void set(Mac165SMCRegister reg, std::deque<float> values) { values_[reg] = std::move(values); }

    // Returns the queue's front and pops it only while more than one value remains, so the last
    // value keeps answering. Float registers are encoded as little-endian float32, and the others
    // are truncated to one byte. Format and attributes come from the register table, so metadata
    // always matches.
    Mac165SMCReading read(Mac165SMCRegister reg) override {
        auto& queue = values_[reg];
        const float value = queue.front();
        if (queue.size() > 1) {
            queue.pop_front();
        }
        std::vector<std::uint8_t> bytes;
        if (isFloatRegister(reg)) {
            const auto encoded = Mac165SMCValueCodec::encodeLittleEndianFloat32(value);
            bytes.assign(encoded.begin(), encoded.end());
        } else {
            bytes.push_back(static_cast<std::uint8_t>(value));
        }
        return {reg, format(reg), attributes(reg), bytes};
    }
    // Every component tested here only reads; any write fails the test.
    void write(const Mac165SMCWriteOperation&) override { ADD_FAILURE() << "no component here writes"; }

private:
    std::map<Mac165SMCRegister, std::deque<float>> values_;
};

// Records each requested pause instead of sleeping, so tests can count and sum the waits.
class NoWaiter final : public Mac165CandidateWaiter {
public:
    void wait(std::uint64_t nanoseconds) override { waits.push_back(nanoseconds); }
    std::vector<std::uint64_t> waits;
};

// Returns the control failure the body throws, or nullopt when it completes; other exceptions
// propagate.
template <typename Body> std::optional<Failure> failureOf(Body&& body) {
    try {
        body();
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

// Demand 0 maps to 1350, but the first target may not slow the fan. It becomes the ceiling of the
// higher of the tachometer and the current target: max(2400.2, 2300) gives 2401, with `raised`
// set.
TEST(ContinuousPreflightTest, TheFirstTargetIsNeverBelowTheFansCurrentLevel) {
    ScriptedPort port;
    port.set(Mac165SMCRegister::fan0Actual, {2400.2f});
    port.set(Mac165SMCRegister::fan0Target, {2300});
    Mac165ContinuousAcquirePreflightReader preflight(port);
    const auto slow = preflight.readFan(fan0, NormalizedDemand::zero);
    EXPECT_EQ(slow.target.rpm, 2401);
    EXPECT_TRUE(slow.raised);
    EXPECT_EQ(slow.baseline, (Mac165FanBaseline{fan0, 2400.2f, 2300}));
    // A mapped target of 5777 is already above the fan's level, so it is used as is and not marked
    // raised.
    const auto fast = preflight.readFan(fan0, NormalizedDemand::maximum);
    EXPECT_EQ(fast.target.rpm, 5777);
    EXPECT_FALSE(fast.raised);
    // A tachometer above the maximum bound is capped there.
    port.set(Mac165SMCRegister::fan1Actual, {6000});
    EXPECT_EQ(preflight.readFan(fan1, NormalizedDemand::zero).target.rpm, 5777);
}

// At preflight, readings up to 7221.25 (including negative zero) pass and 7221.5 is implausible. A
// negative reading is treated as the wrong hardware profile rather than an implausible value.
TEST(ContinuousPreflightTest, TachometerLimitsAtPreflight) {
    ScriptedPort port;
    Mac165ContinuousAcquirePreflightReader preflight(port);
    port.set(Mac165SMCRegister::fan0Actual, {7221.25f});
    EXPECT_EQ(failureOf([&] { preflight.readFan(fan0, NormalizedDemand::zero); }), std::nullopt);
    port.set(Mac165SMCRegister::fan0Actual, {-0.0f});
    EXPECT_EQ(failureOf([&] { preflight.readFan(fan0, NormalizedDemand::zero); }), std::nullopt);
    port.set(Mac165SMCRegister::fan0Actual, {7221.5f});
    EXPECT_EQ(failureOf([&] { preflight.readFan(fan0, NormalizedDemand::zero); }),
              Failure(Kind::tachometerValueImplausible, fan0));
    port.set(Mac165SMCRegister::fan0Actual, {-1});
    EXPECT_EQ(failureOf([&] { preflight.readFan(fan0, NormalizedDemand::zero); }),
              Failure(Kind::hardwareProfileMismatch));
}

// Fan 0's previous target is given, and fan 1's is fixed at 5777. Falls are capped at 250 rpm:
// 4000 goes to 3750, marked raised. Falls of 150 and exactly 250 reach 1350 unmarked. A previous
// target below the mapping rises straight to 1350, and rises are never capped.
TEST(ContinuousTargetPlannerTest, ATargetFallsAtMost250RpmPerUpdate) {
    struct Row {
        std::uint16_t previous;
        std::uint16_t demand;
        std::uint16_t target;
        bool raised;
    };
    const Row rows[] = {{4000, 0, 3750, true},  {1500, 0, 1350, false},     {250, 0, 1350, false},
                        {1600, 0, 1350, false}, {2000, 10000, 5777, false}, {5777, 9999, 5777, false}};
    for (const auto& row : rows) {
        const Mac165ContinuousTargetSet previous{{row.previous}, {5777}};
        const auto [target, raised] =
            Mac165ContinuousTargetPlanner{}.target(NormalizedDemand::validating(row.demand), fan0, previous);
        EXPECT_EQ(target.rpm, row.target) << row.previous;
        EXPECT_EQ(raised, row.raised) << row.previous;
    }
}

// Only fan 1 gets a test value; fan 0 keeps its default of 0, so any failure must name fan 1.
TEST(ContinuousTachVerifierTest, PlausibleReadingsAreFiniteAndWithinRange) {
    for (const float reading : {0.0f, -0.0f, 7221.25f}) {
        ScriptedPort port;
        NoWaiter waiter;
        port.set(Mac165SMCRegister::fan1Actual, {reading});
        EXPECT_EQ(failureOf([&] { Mac165ContinuousTachVerifier(port, waiter).verifyPlausibility(); }),
                  std::nullopt);
    }
    // Values above 7221.25, negative values, NaN and infinity are all rejected.
    for (const float reading : {7221.5f, -1.0f, NAN, INFINITY}) {
        ScriptedPort port;
        NoWaiter waiter;
        port.set(Mac165SMCRegister::fan1Actual, {reading});
        EXPECT_EQ(failureOf([&] { Mac165ContinuousTachVerifier(port, waiter).verifyPlausibility(); }),
                  Failure(Kind::tachometerValueImplausible, fan1))
            << reading;
    }
}

// Fan 0 is being slowed below its 6000 rpm baseline and fan 1 raised above 1000. Fan 1 shows its
// rise at 1500, and fan 0 passes once it reads 5990. The two 2 s pauses show three passes were
// needed.
TEST(ContinuousTachVerifierTest, AFanBeingSlowedPassesOnceItReadsBelowItsBaseline) {
    ScriptedPort port;
    NoWaiter waiter;
    port.set(Mac165SMCRegister::fan0Actual, {6000, 6000, 5990});
    port.set(Mac165SMCRegister::fan1Actual, {1000, 1500});
    const Mac165FanBaseline baselines[] = {{fan0, 6000, 5777}, {fan1, 1000, 0}};
    Mac165ContinuousTachVerifier(port, waiter).verifyInitialDirection({{5777}, {3000}}, baselines);
    EXPECT_EQ(waiter.waits, (std::vector<std::uint64_t>{2'000'000'000, 2'000'000'000}));
}

// A target equal to the baseline reading gives no direction to wait for, so no pause is taken.
TEST(ContinuousTachVerifierTest, AFanAlreadyAtItsTargetIsOnlyCheckedForPlausibility) {
    ScriptedPort port;
    NoWaiter waiter;
    port.set(Mac165SMCRegister::fan0Actual, {3000});
    port.set(Mac165SMCRegister::fan1Actual, {3000});
    const Mac165FanBaseline baselines[] = {{fan0, 3000, 3000}, {fan1, 3000, 3000}};
    Mac165ContinuousTachVerifier(port, waiter).verifyInitialDirection({{3000}, {3000}}, baselines);
    EXPECT_TRUE(waiter.waits.empty());
    // Without a baseline a fan is watched and cannot be judged.
    const Mac165FanBaseline onlyFan0[] = {{fan0, 3000, 3000}};
    EXPECT_EQ(
        failureOf([&] {
            Mac165ContinuousTachVerifier(port, waiter).verifyInitialDirection({{3000}, {3000}}, onlyFan0);
        }),
        Failure(Kind::hardwareProfileMismatch));
}

} // namespace
} // namespace orvella::mac165_continuous_components_tests
