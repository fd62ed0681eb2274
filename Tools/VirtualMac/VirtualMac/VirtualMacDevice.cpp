// The device's behaviour, step by step; BEHAVIOUR.md says the same in prose.
#include <RuntimePrimitives/RawValueTable.hpp>
#include <VirtualMac/VirtualMacDevice.hpp>
#include <algorithm>
#include <bit>
#include <cmath>

namespace orvella::virtualmac {

namespace {

// Thermal model: the die moves towards ambient + idle rise + load rise x load x (1 - relief x airflow)
// with a 20 s time constant (1/200 of the gap per 100 ms step).
constexpr double ambientCelsius = 24.0;
// With the fans still, the full-load equilibrium is 24 + 12 + 62 = 98 °C. With both fans at
// maximum, airflow is 1, so the load rise drops by 30% to 43.4 and the equilibrium to 79.4 °C.
constexpr double idleRiseCelsius = 12.0;
constexpr double loadRiseCelsius = 62.0;
constexpr double airflowRelief = 0.3;
// At 0.005 per step, a 20 °C gap closes by 0.1 °C on the first step.
constexpr double dieStepFraction = 0.005;
// Noise is uniform within ±0.05 °C and drawn afresh for every sensor at every update.
constexpr double sensorNoiseCelsius = 0.05;

// Fans: the rotor closes a fifth of its gap to the goal per step (a time constant of about 0.45 s).
constexpr double rotorStepFraction = 0.2;
// Uniform within ±2 rpm; it is added only to the reported speed, never to the rotor state.
constexpr double tachometerNoiseRPM = 2.0;

// The system's own controller: fans off below 50 °C, then linear up to the maximum at 95 °C.
constexpr double automaticStartCelsius = 50.0;
constexpr double automaticFullCelsius = 95.0;

// Above 50 °C the target rises linearly from the minimum and is rounded to a whole rpm. For
// example, 72.5 °C gives 1350 + 0.5 × 4427 = 3563.5, rounded to 3564. From 95 °C up it stays at
// 5777.
float automaticTarget(double die) {
    if (die < automaticStartCelsius) {
        return 0.0f;
    }
    const double span = fanMaximumRPM - fanMinimumRPM;
    const double rpm =
        fanMinimumRPM + (die - automaticStartCelsius) / (automaticFullCelsius - automaticStartCelsius) * span;
    return static_cast<float>(std::floor(std::min<double>(rpm, fanMaximumRPM) + 0.5));
}

// A zero target stops the rotor. Any other target is held inside the reported bounds, so a written
// 500 rpm drives the rotor towards 1350.
double rotorGoal(float target) {
    return target == 0.0f ? 0.0 : std::clamp<double>(target, fanMinimumRPM, fanMaximumRPM);
}

// Little-endian regardless of the host's byte order; bytesFloat reverses it.
std::vector<std::uint8_t> floatBytes(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

// Needs at least four bytes. The float keys are four bytes long and writes are size-checked before
// they reach here.
float bytesFloat(std::span<const std::uint8_t> bytes) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        bits |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    }
    return std::bit_cast<float>(bits);
}

// An empty selector matches every fan.
bool selects(const FanSelector& selector, int fan) {
    return !selector || *selector == fan;
}

// Writes that hand control back: a mode to automatic, force-test off, a target cleared.
bool restoring(const KeyDefinition& key, std::span<const std::uint8_t> bytes) {
    switch (key.role) {
    case KeyRole::fanMode:
        return bytes[0] == 0 || bytes[0] == 3;
    case KeyRole::forceTest:
        return bytes[0] == 0;
    case KeyRole::fanTarget:
        return bytesFloat(bytes) == 0.0f;
    default:
        return false;
    }
}

} // namespace

std::string_view rawValue(ThermalPressure pressure) {
    return rawValueIn(thermalPressureCases, pressure);
}

// The clock origin is taken here, so elapsed time starts at zero. The die starts at the fan-less
// equilibrium for the initial load, and the sensors are filled at once so a read before the first
// step sees values.
VirtualMacDevice::VirtualMacDevice(const MonotonicClock& clock, VirtualMacOptions options)
    : clock_(clock), options_(std::move(options)), clockOrigin_(clock.now().rawValue()),
      noise_(options_.noiseSeed), sensors_(sensorTable().size()) {
    die_ = ambientCelsius + idleRiseCelsius + loadRiseCelsius * load_;
    updateSensors();
}

// Unsigned difference; it relies on the monotonic clock never reading below the origin.
std::uint64_t VirtualMacDevice::elapsed() const {
    return clock_.now().rawValue() - clockOrigin_;
}

// The model advances only in whole steps, and a remainder shorter than a step waits for a later
// call. With 100 ms steps and 250 ms elapsed, two steps run and now_ becomes 200 ms. Every locked
// entry point calls this first, so the model moves only when the device is used.
void VirtualMacDevice::catchUp() {
    const std::uint64_t target = elapsed();
    while (target >= now_ + stepNanoseconds) {
        now_ += stepNanoseconds;
        step();
    }
}

// Each step runs in this order: a due take-back, held writes, script steps, the die, the sensors,
// then the fans. Because the take-back comes first, a held write due at the same instant lands
// after it.
void VirtualMacDevice::step() {
    if (takeBackDue_ && *takeBackDue_ <= now_) {
        takeBackDue_.reset();
        takeBackLocked();
    }
    for (auto it = pendingWrites_.begin(); it != pendingWrites_.end();) {
        if (it->dueNanoseconds <= now_) {
            // The held code came from a key that was found when the write was made, so the lookup
            // succeeds.
            applyWrite(*findKey(it->key), it->bytes);
            it = pendingWrites_.erase(it);
        } else {
            ++it;
        }
    }
    applyScriptSteps();
    // Under host-load drive, the latest value from setHostLoad replaces load_ on every step.
    if (drive_ == ThermalDrive::hostLoad) {
        load_ = hostLoad_;
    }

    // Airflow is the mean of both rotors' fractions of maximum, from 0 to 1. One fan at 5777 and
    // one stopped gives 0.5.
    double airflow = 0;
    for (const auto& fan : fans_) {
        airflow += fan.speed / fanMaximumRPM / 2;
    }
    if (pinnedCelsius_) {
        die_ = *pinnedCelsius_;
    } else {
        const double equilibrium =
            ambientCelsius + idleRiseCelsius + loadRiseCelsius * load_ * (1 - airflowRelief * airflow);
        die_ += (equilibrium - die_) * dieStepFraction;
    }
    updateSensors();

    for (int index = 0; index < 2; ++index) {
        Fan& fan = fans_[index];
        // Fans not in manual mode take the automatic curve's target on every step; manual fans
        // keep the written one.
        if (!manual(index)) {
            fan.target = automaticTarget(die_);
        }
        const auto tachometer =
            findFault<TachometerFault>([index](const TachometerFault& f) { return selects(f.fan, index); });
        // A slowdown divides the approach rate, so slowdown 4 gives 0.05 per step. A stuck fan
        // keeps the full rate; only its reported speed freezes.
        const double fraction =
            tachometer && !tachometer->stuck ? rotorStepFraction / tachometer->slowdown : rotorStepFraction;
        fan.speed += (rotorGoal(fan.target) - fan.speed) * fraction;
        // Noise is drawn before the stuck check, so the random sequence, and with it every later
        // reading, is the same whether or not a fan is stuck.
        const double noise = noise_.nextSigned() * tachometerNoiseRPM;
        if (tachometer && tachometer->stuck) {
            continue;
        }
        // Below 1 rpm the fan reads exactly 0; otherwise the noisy value is floored at 0.
        fan.reported = fan.speed < 1.0 ? 0.0f : static_cast<float>(std::max(0.0, fan.speed + noise));
    }
}

// Each sensor scales the die's rise above ambient by its gain, then adds its offset and fresh
// noise. Gain 0.85 with a 64 °C die reads about 24 + 40 × 0.85 = 58 °C.
void VirtualMacDevice::updateSensors() {
    const auto table = sensorTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double celsius = ambientCelsius + (die_ - ambientCelsius) * table[i].gain + table[i].offset +
                               noise_.nextSigned() * sensorNoiseCelsius;
        sensors_[i] = static_cast<float>(celsius);
    }
}

// Applies every step whose time relative to scriptStart_ has come, possibly several in one model
// step. Nothing happens under host-load drive.
void VirtualMacDevice::applyScriptSteps() {
    if (drive_ != ThermalDrive::script) {
        return;
    }
    const auto& steps = script_.steps();
    while (nextScriptStep_ < steps.size() && scriptStart_ + steps[nextScriptStep_].atNanoseconds <= now_) {
        const auto& next = steps[nextScriptStep_++];
        switch (next.kind) {
        case ThermalScriptStep::Kind::load:
            load_ = next.value;
            break;
        case ThermalScriptStep::Kind::pinTemperature:
            pinnedCelsius_ = next.value;
            // The die jumps at once, and the sensors follow when updateSensors runs later in the
            // same step.
            die_ = next.value;
            break;
        case ThermalScriptStep::Kind::releaseTemperature:
            pinnedCelsius_.reset();
            break;
        }
    }
}

// Called only with lock_ held. Clears force test and sets every fan's mode to 0, so non-manual
// fans take the automatic target from the next step.
void VirtualMacDevice::takeBackLocked() {
    forceTest_ = 0;
    for (auto& fan : fans_) {
        fan.mode = 0;
    }
}

// Returns the first matching fault without consuming it.
template <typename Effect, typename Match>
std::optional<Effect> VirtualMacDevice::findFault(Match match) const {
    for (const auto& fault : faults_) {
        if (const auto* effect = std::get_if<Effect>(&fault.effect); effect && match(*effect)) {
            return *effect;
        }
    }
    return std::nullopt;
}

// Consumes the first match. A fault with a remaining count is erased when the count reaches zero;
// a fault with no count stays. The effect is copied first because the erase invalidates the
// pointer.
template <typename Effect, typename Match> std::optional<Effect> VirtualMacDevice::useFault(Match match) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (const auto* effect = std::get_if<Effect>(&it->effect); effect && match(*effect)) {
            const Effect used = *effect;
            if (it->remaining && --*it->remaining == 0) {
                faults_.erase(it);
            }
            return used;
        }
    }
    return std::nullopt;
}

// Runs under the lock after catching up, and the reply echoes key and command. Every call is
// logged exactly once, whatever its outcome.
smc::SMCCallStructure VirtualMacDevice::call(const smc::SMCCallStructure& input, std::uint32_t peerUserID) {
    std::lock_guard guard(lock_);
    catchUp();
    smc::SMCCallStructure reply;
    reply.key = input.key;
    reply.command = input.command;
    CommandLogEntry entry{elapsed(), peerUserID, input.key, input.command, input.dataSize, {}, 0};
    const KeyDefinition* key = findKey(input.key);
    // Clamping to capacity keeps the payload span inside the data array. A declared size beyond
    // capacity still fails the comparison with the key's size.
    const auto dataSize = std::min<std::uint32_t>(input.dataSize, smc::dataCapacity);
    const std::span<const std::uint8_t> payload{input.data.data(), dataSize};
    // Computed up front for the result-fault path, which may apply the write while still reporting
    // the forced result.
    const bool writeAllowed =
        key != nullptr && key->writable && peerUserID == 0 && input.dataSize == key->size;

    // A result fault replaces all normal handling, including the unknown-key answer. One with
    // neither key nor command matches every call.
    const auto resultFault = useFault<ResultFault>([&](const ResultFault& f) {
        return (!f.key || *f.key == input.key) && (!f.command || *f.command == input.command);
    });
    if (resultFault) {
        reply.result = resultFault->result;
        if (input.command == smc::writeCommand) {
            entry.bytes.assign(payload.begin(), payload.end());
            if (resultFault->applyWrite && writeAllowed) {
                write(*key, payload);
            }
        }
    } else if (key == nullptr) {
        reply.result = firmware::notFound;
    } else if (input.command == smc::keyInformationCommand) {
        // A metadata fault changes only this key-information reply; reads and writes still use the
        // real size.
        const auto metadata =
            useFault<MetadataFault>([&](const MetadataFault& f) { return f.key == key->code; });
        reply.dataSize = metadata ? metadata->size : key->size;
        reply.dataType = metadata ? metadata->type : key->type;
        reply.attributes = metadata ? metadata->attributes : key->attributes;
    } else if (input.command == smc::readCommand) {
        if (input.dataSize != key->size) {
            reply.result = firmware::keySizeMismatch;
        } else {
            entry.bytes = read(*key);
            reply.dataSize = key->size;
            std::copy_n(entry.bytes.begin(), std::min(entry.bytes.size(), smc::dataCapacity),
                        reply.data.begin());
        }
    } else if (input.command == smc::writeCommand) {
        entry.bytes.assign(payload.begin(), payload.end());
        // Permission is checked before size, so a non-root write of the wrong size reports not
        // writable.
        if (peerUserID != 0 || !key->writable) {
            reply.result = firmware::notWritable;
        } else if (input.dataSize != key->size) {
            reply.result = firmware::keySizeMismatch;
        } else {
            reply.result = write(*key, payload);
        }
    } else {
        reply.result = firmware::badCommand;
    }
    entry.result = reply.result;
    record(std::move(entry));
    return reply;
}

// Priority order: a value fault's bytes, then a target offset on target keys, then the register
// itself.
std::vector<std::uint8_t> VirtualMacDevice::read(const KeyDefinition& key) {
    if (const auto value = useFault<ValueFault>([&](const ValueFault& f) { return f.key == key.code; })) {
        return value->bytes;
    }
    if (key.role == KeyRole::fanTarget) {
        const int fan = key.index;
        if (const auto offset = useFault<TargetOffsetFault>(
                [fan](const TargetOffsetFault& f) { return selects(f.fan, fan); })) {
            // The offset is added in double, then narrowed: target 3000 with offsetRPM 50 reads
            // 3050.
            return floatBytes(static_cast<float>(static_cast<double>(fans_[fan].target) + offset->offsetRPM));
        }
    }
    return registerBytes(key);
}

// Counts and modes are single bytes and everything else is a little-endian float. The fan count is
// always 2.
std::vector<std::uint8_t> VirtualMacDevice::registerBytes(const KeyDefinition& key) const {
    switch (key.role) {
    case KeyRole::fanCount:
        return {2};
    case KeyRole::forceTest:
        return {forceTest_};
    case KeyRole::fanMode:
        return {fans_[key.index].mode};
    case KeyRole::fanActual:
        return floatBytes(fans_[key.index].reported);
    case KeyRole::fanMinimum:
        return floatBytes(fanMinimumRPM);
    case KeyRole::fanMaximum:
        return floatBytes(fanMaximumRPM);
    case KeyRole::fanTarget:
        return floatBytes(fans_[key.index].target);
    case KeyRole::temperature:
        return floatBytes(sensors_[key.index]);
    }
    return {};
}

// Checks a root write of the right size and either applies it, holds it back (restoration fault) or
// swallows it (mode that does not stick).
std::uint8_t VirtualMacDevice::write(const KeyDefinition& key, std::span<const std::uint8_t> bytes) {
    switch (key.role) {
    case KeyRole::forceTest:
        if (bytes[0] > 1) {
            return firmware::badParameter;
        }
        break;
    case KeyRole::fanMode:
        // Only mode values 0, 1 and 3 pass.
        if (bytes[0] == 2 || bytes[0] > 3) {
            return firmware::badParameter;
        }
        // Mode 1 needs force test to have been on for at least forceTestSettleNanoseconds. With a
        // 500 ms settle time, writing mode 1 400 ms after switching force test on gives
        // badCommand.
        if (bytes[0] == 1 &&
            (forceTest_ != 1 || elapsed() - forceTestOnSince_ < options_.forceTestSettleNanoseconds)) {
            return firmware::badCommand;
        }
        // The write reports success, but the mode stays as it was.
        if (bytes[0] == 1 && useFault<ModeNotStickingFault>(
                                 [&](const ModeNotStickingFault& f) { return selects(f.fan, key.index); })) {
            return firmware::success;
        }
        break;
    case KeyRole::fanTarget: {
        const float value = bytesFloat(bytes);
        // Zero passes, and so do values between 0 and the minimum, which rotorGoal later raises to
        // the minimum.
        if (!std::isfinite(value) || value < 0.0f || value > fanMaximumRPM) {
            return firmware::badParameter;
        }
        break;
    }
    default:
        return firmware::notWritable;
    }
    // A restoration fault is only peeked, so it holds back every restoring write until it is
    // cleared. Without a delay the write is swallowed; with one it is queued for step to apply
    // after that delay.
    if (restoring(key, bytes)) {
        if (const auto held = findFault<RestorationFault>([](const RestorationFault&) { return true; })) {
            if (held->delayNanoseconds) {
                pendingWrites_.push_back(
                    {now_ + *held->delayNanoseconds, key.code, {bytes.begin(), bytes.end()}});
            }
            return firmware::success;
        }
    }
    applyWrite(key, bytes);
    return firmware::success;
}

// Applies without checks. Switching force test from 0 to 1 records the moment for the settle rule,
// and writing 1 again leaves that moment as it was. Force test off hands every fan back.
void VirtualMacDevice::applyWrite(const KeyDefinition& key, std::span<const std::uint8_t> bytes) {
    switch (key.role) {
    case KeyRole::forceTest:
        if (bytes[0] == 1 && forceTest_ == 0) {
            forceTestOnSince_ = elapsed();
        }
        forceTest_ = bytes[0];
        if (forceTest_ == 0) {
            takeBackLocked();
        }
        break;
    case KeyRole::fanMode:
        fans_[key.index].mode = bytes[0];
        break;
    case KeyRole::fanTarget:
        fans_[key.index].target = bytesFloat(bytes);
        break;
    default:
        break;
    }
}

// Keeps only the newest commandLogCapacity entries, dropping the oldest first; a capacity of 0
// keeps none.
void VirtualMacDevice::record(CommandLogEntry entry) {
    log_.push_back(std::move(entry));
    while (log_.size() > options_.commandLogCapacity) {
        log_.pop_front();
    }
}

// Transport faults are checked under the lock, and the lock is released before call takes it
// again, since the mutex is not recursive.
ExchangeReply VirtualMacDevice::exchange(std::uint32_t selector, std::span<const std::uint8_t> input,
                                         std::uint32_t peerUserID) {
    ExchangeReply reply;
    bool shortReply = false;
    bool dropReply = false;
    {
        std::lock_guard guard(lock_);
        catchUp();
        // The key and the command of the call, when it is one.
        std::optional<smc::SMCCallStructure> called;
        // Only input of exactly the structure's size is decoded. Otherwise only faults with
        // neither key nor command can match.
        if (input.size() == smc::callStructureSize) {
            called = smc::SMCCallStructure::decode(input.first<smc::callStructureSize>());
        }
        const auto matches = [&](const TransportFault& f) {
            return (!f.key || (called && called->key == *f.key)) &&
                   (!f.command || (called && called->command == *f.command));
        };
        // Drop and returnCode end the exchange before the call runs, so state is untouched and
        // nothing is logged. Delay, short reply and drop reply still perform the call.
        if (const auto fault = useFault<TransportFault>(matches)) {
            switch (fault->kind) {
            case TransportFault::Kind::drop:
                reply.dropConnection = true;
                return reply;
            case TransportFault::Kind::returnCode:
                reply.returnCode = fault->returnCode;
                return reply;
            case TransportFault::Kind::delay:
                reply.delayNanoseconds = fault->delayNanoseconds;
                break;
            case TransportFault::Kind::shortReply:
                shortReply = true;
                break;
            case TransportFault::Kind::dropReply:
                dropReply = true;
                break;
            }
        }
    }
    if (selector != smc::callStructMethodSelector) {
        reply.returnCode = smc::returnUnsupported;
        return reply;
    }
    if (input.size() != smc::callStructureSize) {
        reply.returnCode = smc::returnBadArgument;
        return reply;
    }
    const auto output =
        call(smc::SMCCallStructure::decode(input.first<smc::callStructureSize>()), peerUserID).encoded();
    // The call has already run and been logged; only its reply is lost.
    if (dropReply) {
        reply.dropConnection = true;
        return reply;
    }
    // A short reply loses its last byte.
    reply.output.assign(output.begin(), output.end() - (shortReply ? 1 : 0));
    return reply;
}

ThermalPressure VirtualMacDevice::thermalPressure() {
    return status().pressure;
}

DeviceStatus VirtualMacDevice::status() {
    std::lock_guard guard(lock_);
    catchUp();
    DeviceStatus status{now_,    drive_,     load_, pinnedCelsius_, die_, ThermalPressure::nominal,
                        asleep_, forceTest_, {}};
    // 80, 92 and 100 °C are the thresholds, so 91.9 °C gives fair.
    status.pressure = die_ >= 100  ? ThermalPressure::critical
                      : die_ >= 92 ? ThermalPressure::serious
                      : die_ >= 80 ? ThermalPressure::fair
                                   : ThermalPressure::nominal;
    for (int i = 0; i < 2; ++i) {
        status.fans[i] = {fans_[i].mode, fans_[i].target, fans_[i].reported};
    }
    return status;
}

// Replaces any running script and restarts from its first step, with times counted from now.
void VirtualMacDevice::runScript(ThermalScript script) {
    std::lock_guard guard(lock_);
    catchUp();
    drive_ = ThermalDrive::script;
    script_ = std::move(script);
    nextScriptStep_ = 0;
    scriptStart_ = now_;
    // Steps at time 0 take effect at once instead of waiting for the next model step.
    applyScriptSteps();
}

void VirtualMacDevice::setLoad(double fraction) {
    std::lock_guard guard(lock_);
    catchUp();
    // Also leaves host-load drive, and any script steps still to come will keep applying.
    drive_ = ThermalDrive::script;
    load_ = std::clamp(fraction, 0.0, 1.0);
}

void VirtualMacDevice::pinTemperature(double celsius) {
    std::lock_guard guard(lock_);
    catchUp();
    // The sensors read the pinned die from now, not from the next step: each moves by its share of the
    // change, keeping its noise, so the noise drawn at later steps stays the same.
    const auto table = sensorTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        sensors_[i] = static_cast<float>(sensors_[i] + (celsius - die_) * table[i].gain);
    }
    pinnedCelsius_ = celsius;
    die_ = celsius;
}

void VirtualMacDevice::releaseTemperature() {
    std::lock_guard guard(lock_);
    catchUp();
    // The die then drifts from the pinned value back towards equilibrium.
    pinnedCelsius_.reset();
}

void VirtualMacDevice::driveByHostLoad() {
    std::lock_guard guard(lock_);
    catchUp();
    drive_ = ThermalDrive::hostLoad;
}

void VirtualMacDevice::setHostLoad(double fraction) {
    std::lock_guard guard(lock_);
    catchUp();
    // NaN or infinity becomes 0; anything else is clamped to 0 to 1.
    hostLoad_ = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
}

void VirtualMacDevice::takeBack() {
    std::lock_guard guard(lock_);
    catchUp();
    takeBackLocked();
}

void VirtualMacDevice::takeBackAfter(std::uint64_t delayNanoseconds) {
    std::lock_guard guard(lock_);
    catchUp();
    // Takes effect at the first step at or after this time, and a second call replaces the first.
    takeBackDue_ = now_ + delayNanoseconds;
}

void VirtualMacDevice::sleep() {
    {
        std::lock_guard guard(lock_);
        catchUp();
        asleep_ = true;
    }
    // Emitted after the lock is released; emit takes it again only to copy the handler.
    emit(PowerEvent::willSleep);
}

void VirtualMacDevice::wake() {
    {
        std::lock_guard guard(lock_);
        catchUp();
        asleep_ = false;
        // Waking hands fan control back, just as a take-back does.
        takeBackLocked();
    }
    emit(PowerEvent::hasPoweredOn);
}

// The handler is copied and the sequence numbered under the lock, then called outside it.
// Sequences start at 1 and rise by one per event, and a handler may call back into the device
// without deadlock.
void VirtualMacDevice::emit(PowerEvent event) {
    std::function<void(PowerEvent, std::uint64_t)> handler;
    std::uint64_t sequence = 0;
    {
        std::lock_guard guard(lock_);
        handler = powerHandler_;
        sequence = ++powerSequence_;
    }
    if (handler) {
        handler(event, sequence);
    }
}

void VirtualMacDevice::setPowerEventHandler(std::function<void(PowerEvent, std::uint64_t)> handler) {
    std::lock_guard guard(lock_);
    powerHandler_ = std::move(handler);
}

void VirtualMacDevice::inject(DeviceFault fault) {
    std::lock_guard guard(lock_);
    catchUp();
    faults_.push_back(std::move(fault));
}

void VirtualMacDevice::clearFaults() {
    std::lock_guard guard(lock_);
    // Writes already held back still land when their delay ends.
    faults_.clear();
}

std::vector<DeviceFault> VirtualMacDevice::faults() const {
    std::lock_guard guard(lock_);
    return faults_;
}

std::vector<CommandLogEntry> VirtualMacDevice::commandLog() const {
    std::lock_guard guard(lock_);
    // Copies the entries oldest first.
    return {log_.begin(), log_.end()};
}

void VirtualMacDevice::clearCommandLog() {
    std::lock_guard guard(lock_);
    log_.clear();
}

} // namespace orvella::virtualmac
