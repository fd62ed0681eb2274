// The /proc text parsers over captured and hand-broken texts, and once over this machine's own files.
#include <CSystemBridge/ProcTexts.hpp>
#include <Support/TemporaryFolder.hpp>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace orvella::bridge {
namespace {

using namespace std::string_view_literals;

// Reads a captured text from below the folder named by ORVELLA_TEST_FIXTURES.
std::string fixture(const std::string& path) {
    return test::readFile(std::string{ORVELLA_TEST_FIXTURES} + "/" + path);
}

// Only the aggregate "cpu" line counts. System is system plus irq plus softirq, idle is idle plus
// iowait, and steal and guest are ignored. In "modern kernel", system is 124473 + 7 + 440 =
// 124920. In "sums saturate", system stays at the 64-bit maximum after adding 6 and 7, while idle
// is 4 + 5 = 9.
TEST(ProcTexts, CPUTicksFoldIntoFourStates) {
    const struct {
        const char* name;
        std::string_view text;
        std::optional<CPUTicks> expected;
    } cases[] = {
        // user nice system idle iowait irq softirq steal guest guest_nice
        {"modern kernel", "cpu  888128 85733 124473 483269 3048 7 440 3712 0 0\ncpu0 1 2 3 4\n",
         CPUTicks{.user = 888128, .system = 124473 + 7 + 440, .idle = 483269 + 3048, .nice = 85733}},
        {"only the first four", "cpu 10 20 30 40\n",
         CPUTicks{.user = 10, .system = 30, .idle = 40, .nice = 20}},
        {"per-CPU lines only", "cpu0 1 2 3 4\n", std::nullopt},
        {"three fields", "cpu 1 2 3\n", std::nullopt},
        {"not a number", "cpu 1 2 x 4\n", std::nullopt},
        {"negative", "cpu -1 2 3 4\n", std::nullopt},
        {"beyond 64 bits", "cpu 18446744073709551616 2 3 4\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"sums saturate", "cpu 1 2 18446744073709551615 4 5 6 7\n",
         CPUTicks{.user = 1, .system = 18446744073709551615u, .idle = 9, .nice = 2}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(parseCPUTicks(entry.text), entry.expected) << entry.name;
    }
}

TEST(ProcTexts, CapturedStatMeminfoAndLoadAverage) {
    const auto stat = fixture("proc-host/stat");
    const auto ticks = parseCPUTicks(stat);
    ASSERT_TRUE(ticks);
    EXPECT_EQ(ticks->user, 1042967u);
    EXPECT_EQ(ticks->nice, 96210u);
    EXPECT_EQ(ticks->system, 147887u + 0 + 566);
    EXPECT_EQ(ticks->idle, 504057u + 3508);
    EXPECT_EQ(parseBootTime(stat), std::optional<std::uint64_t>{1797110919});
    EXPECT_EQ(parseBootTime("cpu 1 2 3 4\n"), std::nullopt);

    const auto memory = parseMemoryInformation(fixture("proc-host/meminfo"));
    EXPECT_EQ(memory.totalBytes, std::optional<std::uint64_t>{24682196ull * 1024});
    EXPECT_EQ(memory.freeBytes, std::optional<std::uint64_t>{14716868ull * 1024});
    // "MemFreeish" is not taken as MemFree, so the name before the colon must match in full.
    const auto partial = parseMemoryInformation("MemTotal:  100 kB\nMemFreeish: 3 kB\n");
    EXPECT_EQ(partial.totalBytes, std::optional<std::uint64_t>{102400});
    EXPECT_EQ(partial.freeBytes, std::nullopt);
    // The largest 64-bit kB count overflows once it is multiplied by 1024, so the total is dropped
    // rather than wrapped.
    EXPECT_EQ(parseMemoryInformation("MemTotal: 18446744073709551615 kB\n").totalBytes, std::nullopt);

    // Only the first field is parsed. A whole number is accepted, and a field with two points is
    // rejected.
    const struct {
        std::string_view text;
        std::optional<double> expected;
    } loads[] = {
        {"5.94 12.40 11.69 13/251 15349\n", 5.94},
        {"0.00 0 0 1/1 1\n", 0.0},
        {"12 1 1\n", 12.0},
        {"x 1 1\n", std::nullopt},
        {"", std::nullopt},
        {"1.2.3 1 1\n", std::nullopt},
    };
    for (const auto& entry : loads) {
        EXPECT_EQ(parseLoadAverage(entry.text), entry.expected) << entry.text;
    }
}

TEST(ProcTexts, BootTimeIsAPlainDecimalCountOnTheBtimeLine) {
    EXPECT_EQ(parseBootTime(fixture("proc-host/stat-another-boot")),
              std::optional<std::uint64_t>{1797110919});
    // btime must start the line ("xbtime" fails) and be followed by digits alone. An empty value,
    // a sign, trailing letters or more than 64 bits all fail, and a missing final newline is fine.
    const struct {
        std::string_view text;
        std::optional<std::uint64_t> seconds;
    } cases[] = {
        {"cpu 1 2 3\nbtime 1700000000\nprocesses 5\n", 1700000000},
        {"btime 0", 0},
        {"cpu 1 2 3\n", std::nullopt},
        {"btime \n", std::nullopt},
        {"btime -5\n", std::nullopt},
        {"btime 17x\n", std::nullopt},
        {"btime 99999999999999999999999\n", std::nullopt},
        {"xbtime 5\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseBootTime(c.text), c.seconds) << c.text;
    }
}

// The command runs from the first '(' to the last ')', so "(a) b (c))" gives "a) b (c)". The
// fields are counted after that ')': state, then ppid 7, with utime 11, stime 12, starttime 99 and
// rss 3 further on.
TEST(ProcTexts, ProcessStatNamesWithSpacesAndParentheses) {
    const auto text = fixture("proc-processes/1/stat");
    const auto captured = parseProcessStat(text);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->command, "process_api");
    EXPECT_EQ(captured->parentPID, 0);
    EXPECT_EQ(captured->userTicks, 398u);
    EXPECT_EQ(captured->systemTicks, 1502u);
    EXPECT_EQ(captured->startTicks, 22u);
    EXPECT_EQ(captured->residentPages, 5055u);

    const auto tricky = parseProcessStat("42 (a) b (c)) S 7 1 1 0 -1 0 0 0 0 0 11 12 0 0 20 0 1 0 99 0 3\n");
    ASSERT_TRUE(tricky);
    EXPECT_EQ(tricky->command, "a) b (c)");
    EXPECT_EQ(tricky->parentPID, 7);
    EXPECT_EQ(tricky->userTicks, 11u);
    EXPECT_EQ(tricky->systemTicks, 12u);
    EXPECT_EQ(tricky->startTicks, 99u);
    EXPECT_EQ(tricky->residentPages, 3u);

    // These fail in turn on: no ')', no '(', too few fields, a non-numeric ppid, a text ending one
    // field before rss, and an empty text.
    for (const auto broken : {"42 (x S 7 1\n"sv, "42 x) S 7\n"sv, "42 (x) S 7 1 1 0 -1 0 0 0\n"sv,
                              "42 (x) S seven 1 1 0 -1 0 0 0 0 0 11 12 0 0 20 0 1 0 99 0 0\n"sv,
                              "42 (x) S 7 1 1 0 -1 0 0 0 0 0 11 12 0 0 20 0 1 0 99 0\n"sv, ""sv}) {
        EXPECT_EQ(parseProcessStat(broken), std::nullopt) << broken;
    }
}

// The context switch count is schedstat's third field, and fewer than three fields fail. An empty
// io text gives zero counters, not a failure.
TEST(ProcTexts, ContextSwitchesAndIOFields) {
    EXPECT_EQ(parseContextSwitches(fixture("proc-processes/1/schedstat")), std::optional<std::uint64_t>{837});
    EXPECT_EQ(parseContextSwitches("0 0 2\n"), std::optional<std::uint64_t>{2});
    EXPECT_EQ(parseContextSwitches("1 2\n"), std::nullopt);
    EXPECT_EQ(parseContextSwitches(""), std::nullopt);
    EXPECT_EQ(parseProcessIO(fixture("proc-processes/9046/io")),
              (ProcessIO{.bytesRead = 118784, .bytesWritten = 3039232}));
    EXPECT_EQ(parseProcessIO(""), ProcessIO{});
}

// The name is the part of argv[0] after its last '/', up to the first NUL. With no NUL, the whole
// text is argv[0]. A trailing slash gives an empty name, and a title such as "sshd: user@pts/0"
// gives "0". Feeding one byte at a time must give the same result, so the scanner keeps its state
// across pieces.
TEST(ProcTexts, ArgumentZeroNameInAnyPieces) {
    const struct {
        const char* name;
        std::string_view cmdline;
        std::string_view expected;
    } cases[] = {
        {"path",
         "/usr/bin/qemu-system-aarch64\0-m\0"
         "4096\0"sv,
         "qemu-system-aarch64"},
        {"bare name", "python3\0script.py\0"sv, "python3"},
        {"empty (kernel thread, zombie)", ""sv, ""},
        {"empty argv[0]", "\0rest\0"sv, ""},
        {"no NUL at all", "/opt/tool"sv, "tool"},
        {"trailing slash", "/opt/dir/\0"sv, ""},
        {"title with slash", "sshd: user@pts/0\0\0"sv, "0"},
    };
    for (const auto& entry : cases) {
        ArgumentZeroName whole;
        EXPECT_EQ(argumentZeroName(entry.cmdline, whole), entry.expected) << entry.name;
        // The same, a byte at a time.
        ArgumentZeroName bytewise;
        for (const char character : entry.cmdline) {
            bytewise.feed({&character, 1});
        }
        EXPECT_EQ(bytewise.name(), entry.expected) << entry.name;
    }
    // A name beyond 63 bytes keeps its first 63; a long path before it costs nothing.
    const std::string longName(200, 'n');
    ArgumentZeroName scanner;
    const std::string cmdline = "/" + std::string(100000, 'd') + "/" + longName + '\0' + "arg";
    EXPECT_EQ(argumentZeroName(cmdline, scanner), std::string(63, 'n'));
    // Once the NUL after argv[0] has been seen, feed returns false for any further input.
    EXPECT_FALSE(scanner.feed("more"));
}

// argv[0]'s name replaces the kernel command only when the command is the full 15 bytes and
// argv[0] extends it. A shorter command ("sshd", "postgres"), an empty argv[0], or an argv[0] that
// does not start with the command keeps the kernel's name.
TEST(ProcTexts, ProcessNameTakesArgumentZeroOnlyWhereTheKernelCutTheName) {
    const struct {
        std::string_view command;
        std::string_view argumentZero;
        std::string_view expected;
    } cases[] = {
        {"qemu-system-aar", "qemu-system-aarch64", "qemu-system-aarch64"},
        {"com.docker.back", "com.docker.backend", "com.docker.backend"},
        {"qemu-system-aar", "", "qemu-system-aar"},
        {"qemu-system-aar", "qemu", "qemu-system-aar"},
        {"sshd", "0", "sshd"},
        {"postgres", "postgres: checkpointer", "postgres"},
        {"exactly15chars_", "something-else-entirely", "exactly15chars_"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(processName(entry.command, entry.argumentZero), entry.expected) << entry.command;
    }
}

// The hypervisor flag must match as a whole word, so "hypervisorx" does not count, and a missing
// model name is empty. releaseNumbers keeps the first three dotted numbers, pads a missing one
// with ".0", drops a fourth and anything after a dash, and fails with no leading number.
TEST(ProcTexts, CPUInformationAndReleaseNumbers) {
    const auto cpuinfo = fixture("proc-host/cpuinfo");
    const auto information = parseCPUInformation(cpuinfo);
    EXPECT_EQ(information.modelName, "AMD EPYC");
    EXPECT_TRUE(information.hypervisor);
    const auto bare = parseCPUInformation("processor\t: 0\nflags\t\t: fpu vme hypervisorx\n");
    EXPECT_EQ(bare.modelName, "");
    EXPECT_FALSE(bare.hypervisor);

    EXPECT_EQ(releaseNumbers("6.1.0-18-amd64"), "6.1.0");
    EXPECT_EQ(releaseNumbers("6.18.44-fc-v1607"), "6.18.44");
    EXPECT_EQ(releaseNumbers("5.10"), "5.10.0");
    EXPECT_EQ(releaseNumbers("4.19.1.7"), "4.19.1");
    EXPECT_EQ(releaseNumbers("unknown"), std::nullopt);
}

// The stat command "CSystemBridgeTe" is this binary's name cut to the kernel's 15 bytes.
TEST(ProcTexts, ThisMachinesOwnFilesParse) {
    const auto stat = test::readFile("/proc/stat");
    EXPECT_TRUE(parseCPUTicks(stat));
    EXPECT_TRUE(parseBootTime(stat));
    const auto memory = parseMemoryInformation(test::readFile("/proc/meminfo"));
    ASSERT_TRUE(memory.totalBytes && memory.freeBytes);
    EXPECT_LE(*memory.freeBytes, *memory.totalBytes);
    EXPECT_TRUE(parseLoadAverage(test::readFile("/proc/loadavg")));
    const auto selfText = test::readFile("/proc/self/stat");
    const auto self = parseProcessStat(selfText);
    ASSERT_TRUE(self);
    EXPECT_EQ(self->parentPID, ::getppid());
    EXPECT_EQ(self->command, "CSystemBridgeTe");
    EXPECT_GT(self->residentPages, 0u);
    EXPECT_TRUE(parseContextSwitches(test::readFile("/proc/self/schedstat")));
}

} // namespace
} // namespace orvella::bridge
