// One peer check of a running program (this one), as the helper pins its agent and as the agent judges the
// app, with the machine's mount table as it is and with 200 blank-filled FUSE mounts making every table
// several MiB long (as root, where bindfs and /dev/fuse are there). Beside them the floor, the bare system
// calls that any check of a peer's program makes, and what reading one whole mount table costs.
#include <Platform/CodeIdentity/CodeRequirementChecker.hpp>
#include <Support/BlankFilledMounts.hpp>
#include <Support/TemporaryFolder.hpp>
#include <array>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvella {
namespace {

const std::string requirement = "identifier \"tech.larkspan.orvella.peer-check-benchmark\"";

// The flood is made once, for the benchmarks that ask for it, and stays until the program ends.
bool flooded() {
    static const auto mounts = [] {
        static test::TemporaryFolder folder{0755};
        auto made = std::make_unique<test::BlankFilledMounts>(folder.path(), 200);
        return made->mounted() == 200 ? std::move(made) : nullptr;
    }();
    return mounts != nullptr;
}

bool prepared(benchmark::State& state) {
    if (state.range(0) != 0 && !flooded()) {
        state.SkipWithError("no 200 FUSE mounts here (needs root, bindfs and /dev/fuse)");
        return false;
    }
    return true;
}

void check(benchmark::State& state, PeerCheckHardening hardening) {
    if (!prepared(state)) {
        return;
    }
    const ProcessCodeRequirementChecker checker{::geteuid(), std::move(hardening)};
    const PeerProcess self{.processIdentifier = ::getpid(), .effectiveUserIdentifier = ::geteuid()};
    for (auto _ : state) {
        if (checker.check(requirement, self) != PeerCheckOutcome::admitted) {
            state.SkipWithError("the check refused its own program");
            return;
        }
    }
}

void BM_PinnedCheck(benchmark::State& state) {
    check(state, PeerCheckHardening{.requiredExecutable = std::filesystem::read_symlink("/proc/self/exe")});
}
void BM_UnpinnedCheck(benchmark::State& state) {
    check(state, PeerCheckHardening{});
}

// The system calls every check of a peer's program needs at least: pin the process, locate its program,
// its attributes, open it and read its ELF header.
void BM_BareSystemCalls(benchmark::State& state) {
    if (!prepared(state)) {
        return;
    }
    const auto exe = "/proc/" + std::to_string(::getpid()) + "/exe";
    for (auto _ : state) {
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0U));
        const int located = ::open(exe.c_str(), O_PATH | O_CLOEXEC);
        struct statx attributes {};
        ::statx(located, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &attributes);
        const int file = ::open(("/proc/self/fd/" + std::to_string(located)).c_str(), O_RDONLY | O_CLOEXEC);
        std::array<char, 64> header{};
        benchmark::DoNotOptimize(::pread(file, header.data(), header.size(), 0));
        ::close(file);
        ::close(located);
        ::close(pidfd);
    }
}

// One whole mount table read: what a check that reads the peer's table to its end pays on top.
void BM_WholeMountTableRead(benchmark::State& state) {
    if (!prepared(state)) {
        return;
    }
    std::array<char, 65536> buffer{};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const int table = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        bytes = 0;
        for (ssize_t count; (count = ::read(table, buffer.data(), buffer.size())) > 0;) {
            bytes += static_cast<std::size_t>(count);
        }
        ::close(table);
    }
    state.counters["table_bytes"] = static_cast<double>(bytes);
}

// 0: the machine's mounts as they are; 1: with 200 blank-filled FUSE mounts, made at the first of those and
// kept, so every benchmark runs without them first.
BENCHMARK(BM_PinnedCheck)->Arg(0);
BENCHMARK(BM_UnpinnedCheck)->Arg(0);
BENCHMARK(BM_BareSystemCalls)->Arg(0);
BENCHMARK(BM_WholeMountTableRead)->Arg(0);
BENCHMARK(BM_PinnedCheck)->Arg(1);
BENCHMARK(BM_UnpinnedCheck)->Arg(1);
BENCHMARK(BM_BareSystemCalls)->Arg(1);
BENCHMARK(BM_WholeMountTableRead)->Arg(1);

} // namespace
} // namespace orvella
