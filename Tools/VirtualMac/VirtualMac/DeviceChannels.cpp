// Interpreting the control and facts channels' request lines.
#include <VirtualMac/DeviceChannels.hpp>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

namespace orvella::virtualmac {

namespace {

// Splits on any whitespace and collapses runs of it, so an empty or blank line yields no words.
std::vector<std::string> words(std::string_view line) {
    std::istringstream stream{std::string{line}};
    std::vector<std::string> result;
    for (std::string word; stream >> word;) {
        result.push_back(word);
    }
    return result;
}

// "%.9g" gives up to nine significant digits and drops trailing zeros, so 0.5 prints as "0.5" and
// 1e10 as "1e+10".
std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// One "name=value" line per field, each ending in a newline. An unpinned temperature prints "free"
// instead of a number, and the fan lines repeat for fans 0 and 1 as "F0Md=", "F0Tg=", "F0Ac=" and
// so on.
std::string statusText(const DeviceStatus& s) {
    std::string text =
        "time=" + std::to_string(s.timeNanoseconds) + "\n" +
        "drive=" + (s.drive == ThermalDrive::script ? "script" : "host") + "\n" + "load=" + number(s.load) +
        "\n" + "temperature=" + (s.pinnedCelsius ? number(*s.pinnedCelsius) : "free") + "\n" +
        "die=" + number(s.dieCelsius) + "\n" + "thermal-pressure=" + std::string{rawValue(s.pressure)} +
        "\n" + "asleep=" + (s.asleep ? "1" : "0") + "\n" + "Ftst=" + std::to_string(s.forceTest) + "\n";
    for (int i = 0; i < 2; ++i) {
        const std::string fan = "F" + std::to_string(i);
        text += fan + "Md=" + std::to_string(s.fans[i].mode) + "\n" + fan + "Tg=" + number(s.fans[i].target) +
                "\n" + fan + "Ac=" + number(s.fans[i].actual) + "\n";
    }
    return text;
}

// w[0] is "fault". "fault clear" removes every fault; any other words after "fault" go to the
// fault parser, whose error message becomes the failure reply.
ChannelReply performFault(VirtualMacDevice& device, const std::vector<std::string>& w) {
    if (w.size() == 2 && w[1] == "clear") {
        device.clearFaults();
        return ChannelReply::success();
    }
    auto parsed = parseDeviceFault({w.begin() + 1, w.end()});
    if (auto* message = std::get_if<std::string>(&parsed)) {
        return ChannelReply::failure(*message);
    }
    device.inject(std::get<DeviceFault>(std::move(parsed)));
    return ChannelReply::success();
}

} // namespace

// An error message has its newlines replaced with spaces so the reply stays one line. A success
// reply gives the body's byte count first, so body "abc" encodes as "ok 3\nabc" and an empty body
// as "ok 0\n".
std::string ChannelReply::encoded() const {
    if (!ok) {
        std::string message = body;
        for (char& character : message) {
            character = character == '\n' ? ' ' : character;
        }
        return "error " + message + "\n";
    }
    return "ok " + std::to_string(body.size()) + "\n" + body;
}

std::string powerEventLine(PowerEvent event, std::uint64_t sequence) {
    return std::string{event == PowerEvent::willSleep ? "will-sleep " : "has-powered-on "} +
           std::to_string(sequence) + "\n";
}

// Each verb is matched together with its word count, so an extra or missing word falls through to
// the unknown-request failure at the end.
ChannelReply performControl(VirtualMacDevice& device, std::string_view line) {
    const auto w = words(line);
    if (w.empty()) {
        return ChannelReply::failure("empty request");
    }
    const std::string& verb = w[0];
    if (verb == "status" && w.size() == 1) {
        return ChannelReply::success(statusText(device.status()));
    }
    if (verb == "load" && w.size() == 2) {
        const auto load = parseNumber(w[1]);
        // The negated range test also rejects NaN, because every comparison with NaN is false.
        if (!load || !(*load >= 0 && *load <= 1)) {
            return ChannelReply::failure("a load is a fraction from 0 to 1");
        }
        device.setLoad(*load);
        return ChannelReply::success();
    }
    if (verb == "temperature" && w.size() == 2) {
        if (w[1] == "free") {
            device.releaseTemperature();
            return ChannelReply::success();
        }
        const auto celsius = parseNumber(w[1]);
        if (!celsius || !(*celsius >= -20 && *celsius <= 150)) {
            return ChannelReply::failure("a temperature is a number of °C from -20 to 150, or free");
        }
        device.pinTemperature(*celsius);
        return ChannelReply::success();
    }
    if (verb == "script") {
        // The script is taken from the raw line after the verb rather than from the split words,
        // so its own spacing and newlines reach the script parser. Because "script" is the first
        // word, the first match of find is the verb itself.
        const auto start = line.find("script") + 6;
        auto parsed = ThermalScript::parse(line.substr(start));
        if (auto* message = std::get_if<std::string>(&parsed)) {
            return ChannelReply::failure(*message);
        }
        device.runScript(std::get<ThermalScript>(std::move(parsed)));
        return ChannelReply::success();
    }
    // "drive script" passes the load that status currently reports back to setLoad, while "drive
    // host" hands control to the host's load.
    if (verb == "drive" && w.size() == 2 && (w[1] == "host" || w[1] == "script")) {
        if (w[1] == "host") {
            device.driveByHostLoad();
        } else {
            device.setLoad(device.status().load);
        }
        return ChannelReply::success();
    }
    if ((verb == "sleep" || verb == "wake") && w.size() == 1) {
        verb == "sleep" ? device.sleep() : device.wake();
        return ChannelReply::success();
    }
    if (verb == "takeback" && w.size() == 1) {
        device.takeBack();
        return ChannelReply::success();
    }
    if (verb == "takeback" && w.size() == 3 && w[1] == "after") {
        const auto seconds = parseNumber(w[2]);
        // The negated range test rejects NaN and anything beyond one day.
        if (!seconds || !(*seconds >= 0 && *seconds <= 86400)) {
            return ChannelReply::failure("the delay is a number of seconds up to 86400");
        }
        // Converts seconds to nanoseconds, rounded to the nearest one, so 1.5 becomes 1500000000.
        // The 86400 limit keeps the product far inside 64 bits.
        device.takeBackAfter(static_cast<std::uint64_t>(std::llround(*seconds * 1e9)));
        return ChannelReply::success();
    }
    if (verb == "fault" && w.size() >= 2) {
        return performFault(device, w);
    }
    if (verb == "faults" && w.size() == 1) {
        std::string text;
        // Each fault is described in the same syntax that "fault" parses, one per line; with no
        // faults the reply is "ok 0\n".
        for (const auto& fault : device.faults()) {
            text += describe(fault) + "\n";
        }
        return ChannelReply::success(text);
    }
    if (verb == "log" && w.size() == 1) {
        std::string text;
        // Each log entry becomes one line as formatted by describe(CommandLogEntry).
        for (const auto& entry : device.commandLog()) {
            text += describe(entry) + "\n";
        }
        return ChannelReply::success(text);
    }
    if (verb == "log" && w.size() == 2 && w[1] == "clear") {
        device.clearCommandLog();
        return ChannelReply::success();
    }
    return ChannelReply::failure("unknown request \"" + verb + "\"; see BEHAVIOUR.md");
}

// Answers only one-word requests. "subscribe power" is not handled here, so it gets the failure
// reply below.
ChannelReply performFacts(VirtualMacDevice& device, std::string_view line) {
    const auto w = words(line);
    if (w.size() == 1 && w[0] == "facts") {
        return ChannelReply::success(device.facts().text());
    }
    if (w.size() == 1 && w[0] == "system-version-plist") {
        return ChannelReply::success(device.facts().systemVersionPropertyList());
    }
    if (w.size() == 1 && w[0] == "thermal-pressure") {
        // The thermal pressure's raw text with a newline added.
        return ChannelReply::success(std::string{rawValue(device.thermalPressure())} + "\n");
    }
    return ChannelReply::failure("unknown request; the facts channel answers facts, system-version-plist, "
                                 "thermal-pressure and subscribe power");
}

} // namespace orvella::virtualmac
