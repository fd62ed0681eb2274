// The virtual Mac16,5: fan controller, thermal model, power events and machine facts on one clock.
//
// Time moves only when the clock does: the model runs in steps of 100 ms of that clock, catching up
// whenever it is asked something. On a hand-moved clock a test decides every step; on the system clock
// the device program runs it in real time. The same calls on the same clock readings give the same
// answers bit for bit.
#pragma once

#include <RuntimePrimitives/MonotonicClock.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <SMCExchange/SMCCallStructure.hpp>
#include <SMCExchange/SMCExchangeFrame.hpp>
#include <VirtualMac/CommandLogEntry.hpp>
#include <VirtualMac/DeviceFault.hpp>
#include <VirtualMac/MachineFacts.hpp>
#include <VirtualMac/NoiseSource.hpp>
#include <VirtualMac/SMCKeyTable.hpp>
#include <VirtualMac/ThermalScript.hpp>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::virtualmac {

inline constexpr std::uint64_t stepNanoseconds = 100'000'000;

// Firmware result bytes the device answers with.
namespace firmware {
inline constexpr std::uint8_t success = 0x00;
inline constexpr std::uint8_t badCommand = 0x82;
inline constexpr std::uint8_t badParameter = 0x83;
inline constexpr std::uint8_t notFound = 0x84;
inline constexpr std::uint8_t notWritable = 0x86;
inline constexpr std::uint8_t keySizeMismatch = 0x87;
} // namespace firmware

// The operating system's thermal pressure levels, named as it publishes them.
enum class ThermalPressure { nominal, fair, serious, critical };
inline constexpr EnumCaseTable<ThermalPressure, std::string_view, 4> thermalPressureCases{{
    {ThermalPressure::nominal, "nominal"},
    {ThermalPressure::fair, "fair"},
    {ThermalPressure::serious, "serious"},
    {ThermalPressure::critical, "critical"},
}};
static_assert(listsEveryCaseOnce(thermalPressureCases));
std::string_view rawValue(ThermalPressure pressure);

enum class PowerEvent { willSleep = 1, hasPoweredOn = 2 };

enum class ThermalDrive { script, hostLoad };

struct VirtualMacOptions {
    std::uint64_t noiseSeed = 0x0DE5'1CE5;
    // Manual mode is refused for this long after force-test goes on, as a controller settles.
    std::uint64_t forceTestSettleNanoseconds = 200'000'000;
    std::size_t commandLogCapacity = 4096;
    MachineFacts facts;
};

// What the socket transport answers for one exchange.
struct ExchangeReply {
    bool dropConnection = false;
    std::uint64_t delayNanoseconds = 0;
    std::int32_t returnCode = 0;
    std::vector<std::uint8_t> output;
};

struct FanStatus {
    std::uint8_t mode = 0;
    float target = 0;
    float actual = 0;
};

struct DeviceStatus {
    std::uint64_t timeNanoseconds = 0;
    ThermalDrive drive = ThermalDrive::script;
    double load = 0;
    std::optional<double> pinnedCelsius;
    double dieCelsius = 0;
    ThermalPressure pressure = ThermalPressure::nominal;
    bool asleep = false;
    std::uint8_t forceTest = 0;
    std::array<FanStatus, 2> fans{};
};

class VirtualMacDevice {
public:
    VirtualMacDevice(const MonotonicClock& clock, VirtualMacOptions options = {});

    // One controller call, as the firmware answers it. Writes need a peer with user ID 0.
    smc::SMCCallStructure call(const smc::SMCCallStructure& input, std::uint32_t peerUserID);
    // One exchange over the socket transport: selector and input as sent, transport faults applied.
    ExchangeReply exchange(std::uint32_t selector, std::span<const std::uint8_t> input,
                           std::uint32_t peerUserID);

    const MachineFacts& facts() const { return options_.facts; }
    ThermalPressure thermalPressure();
    DeviceStatus status();

    // The thermal drive. A script starts now and replaces the one before; a load or a temperature pin
    // applies now and keeps the script's remaining steps.
    void runScript(ThermalScript script);
    void setLoad(double fraction);
    void pinTemperature(double celsius);
    void releaseTemperature();
    // In host-load drive the load comes only from setHostLoad (the program measures the host's CPU).
    void driveByHostLoad();
    void setHostLoad(double fraction);

    // The system takes both fans back to automatic control: now, or once the delay has passed.
    void takeBack();
    void takeBackAfter(std::uint64_t delayNanoseconds);

    // Sleep and wake reach the power-event handler (outside the device's lock). At wake the system
    // has taken the fans back, as after any sleep.
    void sleep();
    void wake();
    void setPowerEventHandler(std::function<void(PowerEvent, std::uint64_t sequence)> handler);

    void inject(DeviceFault fault);
    void clearFaults();
    std::vector<DeviceFault> faults() const;

    std::vector<CommandLogEntry> commandLog() const;
    void clearCommandLog();

private:
    struct Fan {
        std::uint8_t mode = 0;
        float target = 0;
        double speed = 0;   // the rotor
        float reported = 0; // the tachometer
    };
    struct PendingWrite {
        std::uint64_t dueNanoseconds;
        std::uint32_t key;
        std::vector<std::uint8_t> bytes;
    };

    std::uint64_t elapsed() const; // exact clock time since the device started
    void catchUp();
    void updateSensors();
    void step();
    void applyScriptSteps();
    void takeBackLocked();
    bool manual(int fan) const { return fans_[fan].mode == 1; }

    std::uint8_t write(const KeyDefinition& key, std::span<const std::uint8_t> bytes);
    void applyWrite(const KeyDefinition& key, std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> read(const KeyDefinition& key);
    std::vector<std::uint8_t> registerBytes(const KeyDefinition& key) const;
    void record(CommandLogEntry entry);
    // The first fault of this kind that matches, counted as used.
    template <typename Effect, typename Match> std::optional<Effect> useFault(Match match);
    template <typename Effect, typename Match> std::optional<Effect> findFault(Match match) const;
    void emit(PowerEvent event);

    const MonotonicClock& clock_;
    VirtualMacOptions options_;
    mutable std::mutex lock_;
    std::uint64_t now_ = 0;         // the device's time: start + whole steps
    std::uint64_t clockOrigin_ = 0; // the clock reading at time 0
    NoiseSource noise_;

    ThermalDrive drive_ = ThermalDrive::script;
    ThermalScript script_;
    std::size_t nextScriptStep_ = 0;
    std::uint64_t scriptStart_ = 0;
    double load_ = 0.05;
    double hostLoad_ = 0;
    std::optional<double> pinnedCelsius_;
    double die_ = 0;
    std::vector<float> sensors_;

    std::uint8_t forceTest_ = 0;
    std::uint64_t forceTestOnSince_ = 0;
    std::array<Fan, 2> fans_{};
    std::optional<std::uint64_t> takeBackDue_;
    std::vector<PendingWrite> pendingWrites_;
    bool asleep_ = false;

    std::vector<DeviceFault> faults_;
    std::deque<CommandLogEntry> log_;
    std::function<void(PowerEvent, std::uint64_t)> powerHandler_;
    std::uint64_t powerSequence_ = 0;
};

} // namespace orvella::virtualmac
