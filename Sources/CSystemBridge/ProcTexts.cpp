// Parsing of the kernel's /proc texts: whole-number fields only, nothing allocated.
#include <CSystemBridge/ProcTexts.hpp>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

namespace orvella::bridge {

namespace {

// Only spaces and tabs are blanks; a newline ends a word and a line but is never skipped.
bool isBlank(char character) {
    return character == ' ' || character == '\t';
}

std::string_view trimmedStart(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// The next blank-separated word of `text`, removed from it.
std::string_view nextWord(std::string_view& text) {
    text = trimmedStart(text);
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end]) && text[end] != '\n') {
        ++end;
    }
    const auto word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// The whole word must be the number: "12kB", "+5", an empty word or a value too large for Integer
// gives none.
template <typename Integer> std::optional<Integer> wholeNumber(std::string_view word) {
    Integer value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size() || word.empty()) {
        return std::nullopt;
    }
    return value;
}

// The rest of the line that starts with `label` (at the start of a line), or none.
std::optional<std::string_view> lineAfter(std::string_view text, std::string_view label) {
    std::size_t position = 0;
    while (position < text.size()) {
        const auto end = text.find('\n', position);
        const auto line = text.substr(position, end == std::string_view::npos ? text.npos : end - position);
        // A prefix match on each line in turn; the first match wins. "cpu " therefore finds the
        // total line and never "cpu0", and "model name" also matches "model name\t: ...".
        if (line.starts_with(label)) {
            return line.substr(label.size());
        }
        if (end == std::string_view::npos) {
            break;
        }
        position = end + 1;
    }
    return std::nullopt;
}

// Only the first word after the label counts: "btime 12345" gives 12345, and "MemTotal:  2048 kB"
// gives 2048.
std::optional<std::uint64_t> firstNumberAfter(std::string_view text, std::string_view label) {
    auto rest = lineAfter(text, label);
    if (!rest) {
        return std::nullopt;
    }
    return wholeNumber<std::uint64_t>(nextWord(*rest));
}

// A "<label> <n> kB" line of meminfo or status, in bytes; none when absent or too large.
std::optional<std::uint64_t> kibibytesAfter(std::string_view text, std::string_view label) {
    const auto kibibytes = firstNumberAfter(text, label);
    // Rejects counts whose byte value would pass 64 bits rather than letting the multiplication
    // wrap.
    if (!kibibytes || *kibibytes > std::numeric_limits<std::uint64_t>::max() / 1024) {
        return std::nullopt;
    }
    return *kibibytes * 1024;
}

// An unsigned sum that wraps comes out smaller than an operand; it is then pinned at the maximum.
std::uint64_t saturatingSum(std::uint64_t left, std::uint64_t right) {
    const std::uint64_t sum = left + right;
    return sum < left ? std::numeric_limits<std::uint64_t>::max() : sum;
}

} // namespace

std::optional<CPUTicks> parseCPUTicks(std::string_view procStat) {
    auto rest = lineAfter(procStat, "cpu ");
    if (!rest) {
        return std::nullopt;
    }
    // user nice system idle iowait irq softirq steal guest guest_nice; kernels before 2.6.11 stop at
    // softirq or earlier, and the first four are always there.
    std::uint64_t fields[7]{};
    // Reads user through softirq. After the first four fields, a line that ends early leaves the
    // rest 0; a word that is not a number fails at any position.
    for (std::size_t index = 0; index < 7; ++index) {
        const auto word = nextWord(*rest);
        if (word.empty() && index >= 4) {
            break;
        }
        const auto value = wholeNumber<std::uint64_t>(word);
        if (!value) {
            return std::nullopt;
        }
        fields[index] = *value;
    }
    // For example, "cpu  10 2 30 400 5 6 7" gives user 10, nice 2, system 30+6+7 = 43 and idle
    // 400+5 = 405.
    return CPUTicks{
        .user = fields[0],
        .system = saturatingSum(saturatingSum(fields[2], fields[5]), fields[6]),
        .idle = saturatingSum(fields[3], fields[4]),
        .nice = fields[1],
    };
}

std::optional<std::uint64_t> parseBootTime(std::string_view procStat) {
    return firstNumberAfter(procStat, "btime ");
}

// Each field is found independently, so one can be present while the other is none.
MemoryInformation parseMemoryInformation(std::string_view meminfo) {
    return {.totalBytes = kibibytesAfter(meminfo, "MemTotal:"),
            .freeBytes = kibibytesAfter(meminfo, "MemFree:")};
}

std::optional<double> parseLoadAverage(std::string_view loadavg) {
    const auto word = nextWord(loadavg);
    double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Rejects negatives, and NaN too, since NaN fails the >= 0 test.
    if (error != std::errc{} || end != word.data() + word.size() || word.empty() || !(value >= 0)) {
        return std::nullopt;
    }
    return value;
}

// command is a view into stat, which must outlive the result. With the last ")" as the end, "1 (a)
// b) S 0 ..." gives the name "a) b".
std::optional<ProcessStat> parseProcessStat(std::string_view stat) {
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::nullopt;
    }
    ProcessStat parsed;
    parsed.command = stat.substr(open + 1, close - open - 1);
    // After the name: state(3) ppid(4) pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt
    // utime(14) stime(15) cutime cstime priority nice num_threads itrealvalue starttime(22) vsize rss(24).
    auto rest = stat.substr(close + 1);
    // words[0] is field 3 (state), so field n is words[n - 3]: ppid at 1, utime at 11, stime at
    // 12, starttime at 19 and rss at 21. Fewer than 22 words give none.
    std::string_view words[22];
    for (auto& word : words) {
        word = nextWord(rest);
        if (word.empty()) {
            return std::nullopt;
        }
    }
    const auto parent = wholeNumber<std::int32_t>(words[1]);
    const auto user = wholeNumber<std::uint64_t>(words[11]);
    const auto system = wholeNumber<std::uint64_t>(words[12]);
    const auto start = wholeNumber<std::uint64_t>(words[19]);
    const auto resident = wholeNumber<std::uint64_t>(words[21]);
    if (!parent || !user || !system || !start || !resident) {
        return std::nullopt;
    }
    parsed.parentPID = *parent;
    parsed.userTicks = *user;
    parsed.systemTicks = *system;
    parsed.startTicks = *start;
    parsed.residentPages = *resident;
    return parsed;
}

// The first two fields are skipped unread, so only the third must be a whole number.
std::optional<std::uint64_t> parseContextSwitches(std::string_view schedstat) {
    nextWord(schedstat); // time on a CPU
    nextWord(schedstat); // time waiting for one
    return wholeNumber<std::uint64_t>(nextWord(schedstat));
}

// An unparsable value reads as 0, just like a missing line.
ProcessIO parseProcessIO(std::string_view io) {
    return {
        .bytesRead = firstNumberAfter(io, "read_bytes:").value_or(0),
        .bytesWritten = firstNumberAfter(io, "write_bytes:").value_or(0),
    };
}

// State carries across calls. A "/" empties the name so only the part after the last one remains;
// bytes past 63 are dropped; the first NUL ends argv[0]. Example: "/usr/bin/python3\0-m" gives
// "python3", and any later feed returns false at once.
bool ArgumentZeroName::feed(std::string_view piece) {
    for (const char character : piece) {
        if (ended_) {
            break;
        }
        if (character == '\0') {
            ended_ = true;
        } else if (character == '/') {
            length_ = 0;
        } else if (length_ < capacity) {
            name_[length_++] = character;
        }
    }
    return !ended_;
}

// One feed: a text without a NUL gives the file name of the whole text.
std::string_view argumentZeroName(std::string_view cmdline, ArgumentZeroName& scanner) {
    scanner.feed(cmdline);
    return scanner.name();
}

// Only a kernel name of at least 15 bytes that argv[0]'s longer name continues is replaced.
// Example: "indexer-service" with argv[0] "indexer-service-main" gives the latter, while a shorter
// kernel name is always kept.
std::string_view processName(std::string_view command, std::string_view argumentZero) {
    if (command.size() >= commandNameLimit && argumentZero.size() > command.size() &&
        argumentZero.starts_with(command)) {
        return argumentZero;
    }
    return command;
}

CPUInformation parseCPUInformation(std::string_view cpuinfo) {
    CPUInformation information;
    // Only the first matching line counts. Its value is what follows the first ":", with blanks
    // trimmed at both ends; a line without a colon leaves the name empty.
    if (auto model = lineAfter(cpuinfo, "model name")) {
        auto value = *model;
        if (const auto colon = value.find(':'); colon != std::string_view::npos) {
            value = trimmedStart(value.substr(colon + 1));
            while (!value.empty() && isBlank(value.back())) {
                value.remove_suffix(1);
            }
            information.modelName = value;
        }
    }
    if (auto flags = lineAfter(cpuinfo, "flags")) {
        auto words = *flags;
        // Reads the first flags line word by word and stops at "hypervisor".
        for (auto word = nextWord(words); !word.empty(); word = nextWord(words)) {
            if (word == "hypervisor") {
                information.hypervisor = true;
                break;
            }
        }
    }
    return information;
}

std::optional<std::string> releaseNumbers(std::string_view release) {
    std::string numbers;
    int count = 0;
    while (count < 3) {
        std::size_t digits = 0;
        // Digits are counted from the start. An empty run, or a number too large for 32 bits,
        // stops parsing there.
        while (digits < release.size() && release[digits] >= '0' && release[digits] <= '9') {
            ++digits;
        }
        const auto number = wholeNumber<std::uint32_t>(release.substr(0, digits));
        if (!number) {
            break;
        }
        // Numbers are written back in normal form, so "06.1" becomes "6.1".
        numbers += (count == 0 ? "" : ".") + std::to_string(*number);
        ++count;
        release.remove_prefix(digits);
        // Anything but a dot ends the numbers: "5.15-rc2" stops after 15.
        if (!release.starts_with('.')) {
            break;
        }
        release.remove_prefix(1);
    }
    if (count == 0) {
        return std::nullopt;
    }
    // Pads to three numbers: "5.15-rc2" gives "5.15.0", and "7" gives "7.0.0".
    for (; count < 3; ++count) {
        numbers += ".0";
    }
    return numbers;
}

} // namespace orvella::bridge
