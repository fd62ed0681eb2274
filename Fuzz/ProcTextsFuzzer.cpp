// The /proc parsers on any text: a process chooses its own name and command line, so these texts are
// partly written by whoever runs on the machine. Views must stay inside the text and names within bounds.
#include <CSystemBridge/ProcTexts.hpp>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace orvella::bridge;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text{reinterpret_cast<const char*>(data), size};
    const auto inside = [&](std::string_view view) {
        return view.empty() ||
               (view.data() >= text.data() && view.data() + view.size() <= text.data() + text.size());
    };
    parseCPUTicks(text);
    parseBootTime(text);
    parseMemoryInformation(text);
    parseLoadAverage(text);
    parseContextSwitches(text);
    parseProcessIO(text);
    releaseNumbers(text);
    if (const auto stat = parseProcessStat(text); stat && !inside(stat->command)) {
        std::abort();
    }
    if (!inside(parseCPUInformation(text).modelName)) {
        std::abort();
    }
    ArgumentZeroName scanner;
    const auto name = argumentZeroName(text, scanner);
    if (name.size() > ArgumentZeroName::capacity || name.find('/') != std::string_view::npos) {
        std::abort();
    }
    const auto chosen = processName(text.substr(0, 15), name);
    if (chosen != name && chosen != text.substr(0, 15)) {
        std::abort();
    }
    return 0;
}
