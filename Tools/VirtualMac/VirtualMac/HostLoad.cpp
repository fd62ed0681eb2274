// Reading and parsing the host's CPU tick counters.
#include <VirtualMac/HostLoad.hpp>
#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace orvella::virtualmac {

// Finds the aggregate "cpu " line, either first or after a newline, so per-core "cpu0" lines never
// match. Only that line is kept, and its "cpu" prefix is removed.
std::optional<CPUTicks> parseProcStat(std::string_view text) {
    if (!text.starts_with("cpu ")) {
        const auto at = text.find("\ncpu ");
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        text.remove_prefix(at + 1);
    }
    text = text.substr(0, text.find('\n'));
    text.remove_prefix(3);
    // user nice system idle iowait irq softirq steal; older kernels stop earlier (at least four).
    std::array<std::uint64_t, 8> fields{};
    std::size_t count = 0;
    // Reads up to eight space-separated counters. Any non-digit other than a space, a tab
    // included, fails the parse, and so do fewer than four counters.
    while (count < fields.size()) {
        while (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
        }
        if (text.empty()) {
            break;
        }
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), fields[count]);
        if (error != std::errc{} || (stop != text.data() + text.size() && *stop != ' ')) {
            return std::nullopt;
        }
        text.remove_prefix(static_cast<std::size_t>(stop - text.data()));
        ++count;
    }
    if (count < 4) {
        return std::nullopt;
    }
    CPUTicks ticks;
    for (const auto field : fields) {
        ticks.total += field;
    }
    // Busy is the total minus idle and iowait; counters not present stay zero. For "cpu 10 2 5 80
    // 3" the total is 100 and busy is 17.
    ticks.busy = ticks.total - fields[3] - fields[4];
    return ticks;
}

// Gives the busy fraction between two samples. A total that has not grown, or a busy count that
// went backwards, yields nullopt; the result is capped at 1.
std::optional<double> loadBetween(CPUTicks earlier, CPUTicks later) {
    if (later.total <= earlier.total || later.busy < earlier.busy) {
        return std::nullopt;
    }
    const double busy = static_cast<double>(later.busy - earlier.busy);
    const double total = static_cast<double>(later.total - earlier.total);
    return busy > total ? 1.0 : busy / total;
}

std::optional<CPUTicks> readHostTicks() {
    std::ifstream file{"/proc/stat"};
    if (!file) {
        return std::nullopt;
    }
    // Reads the whole file, then parses only its aggregate cpu line.
    const std::string text{std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
    return parseProcStat(text);
}

} // namespace orvella::virtualmac
