// The power observer on the device's power channel, and its registration failures.
#include <CSystemBridge/CSystemBridge.h>
#include <Support/SystemBridgeTest.hpp>
#include <poll.h>
#include <vector>

namespace orvella::test {
namespace {

struct Recorder {
    std::vector<int32_t> kinds;
    static void record(void* context, int32_t kind) {
        static_cast<Recorder*>(context)->kinds.push_back(kind);
    }
};

// Waits for the observer's descriptor as an event loop would, then lets it process.
int32_t deliver(OVPowerEventObserver* observer) {
    pollfd wait{ov_power_event_observer_descriptor(observer), POLLIN, 0};
    EXPECT_EQ(::poll(&wait, 1, 20'000), 1); // a guard against a hang, not a timing
    return ov_power_event_observer_process(observer);
}

class PowerEvents : public BridgeTest {};

TEST_F(PowerEvents, SleepAndWakeFromTheDeviceWithTheSleepAcknowledged) {
    startDevice();
    Recorder recorder;
    OVPowerEventObserver* observer = nullptr;
    ASSERT_EQ(ov_power_event_observer_create(&Recorder::record, &recorder, &observer), 0);
    ASSERT_NE(observer, nullptr);
    EXPECT_GE(ov_power_event_observer_descriptor(observer), 0);

    model_->sleep();
    EXPECT_EQ(deliver(observer), 0);
    EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{OV_POWER_EVENT_WILL_SLEEP}));
    // The acknowledgement went out when the callback returned. A round trip on another connection of the
    // same server thread comes after the server has read it (older connections are served first).
    int32_t state = 0;
    ASSERT_EQ(ov_read_thermal_state(&state), 0);
    EXPECT_EQ(server_->acknowledgements(), (std::vector<std::string>{"allow-power-change 1"}));
    model_->wake();
    EXPECT_EQ(deliver(observer), 0);
    EXPECT_EQ(recorder.kinds,
              (std::vector<int32_t>{OV_POWER_EVENT_WILL_SLEEP, OV_POWER_EVENT_HAS_POWERED_ON}));
    // Nothing pending: processing again is harmless.
    EXPECT_EQ(ov_power_event_observer_process(observer), 0);

    // The device goes away: the observer says its source is lost.
    stopDevice();
    EXPECT_EQ(deliver(observer), -2);
    ov_power_event_observer_destroy(observer);
}

TEST_F(PowerEvents, NoSourceMeansNoRegistration) {
    // No device, and a system bus that is not there.
    environment_.set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (folder_.path() / "no-bus").string());
    Recorder recorder;
    auto* observer = reinterpret_cast<OVPowerEventObserver*>(0x1);
    EXPECT_EQ(ov_power_event_observer_create(&Recorder::record, &recorder, &observer), 3);
    EXPECT_EQ(observer, nullptr);
    EXPECT_TRUE(recorder.kinds.empty());

    observer = reinterpret_cast<OVPowerEventObserver*>(0x1);
    EXPECT_EQ(ov_power_event_observer_create(nullptr, &recorder, &observer), 1);
    EXPECT_EQ(observer, nullptr);
    EXPECT_EQ(ov_power_event_observer_create(&Recorder::record, &recorder, nullptr), 1);
    EXPECT_EQ(ov_power_event_observer_descriptor(nullptr), -1);
    EXPECT_EQ(ov_power_event_observer_process(nullptr), -1);
    ov_power_event_observer_destroy(nullptr);
}

} // namespace
} // namespace orvella::test
