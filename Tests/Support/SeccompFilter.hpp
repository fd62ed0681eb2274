// A seccomp filter installed in a test process, so that chosen system calls fail as the test needs.
#pragma once

#include <cstdint>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <span>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvella::test {

// The architecture a filter compares first, so that the calls of another ABI pass it; 0 on a machine whose
// calls these filters do not know.
#if defined(__x86_64__)
inline constexpr std::uint32_t filterArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr std::uint32_t filterArchitecture = AUDIT_ARCH_AARCH64;
#else
inline constexpr std::uint32_t filterArchitecture = 0;
#endif

// A filter's instructions: load a word of the call's record, jump on an equal constant, answer.
inline constexpr std::uint16_t filterLoad = BPF_LD | BPF_W | BPF_ABS;
inline constexpr std::uint16_t filterEqual = BPF_JMP | BPF_JEQ | BPF_K;
inline constexpr std::uint16_t filterAnswer = BPF_RET | BPF_K;

// Installs the filter on this thread, and the threads and programs it starts later; false when none can
// be installed here (a machine these filters do not know, no seccomp, or a sandbox that forbids filters of
// one's own). A filter cannot be taken off again: install it in a forked child before it starts threads.
inline bool installSeccompFilter(std::span<sock_filter> program) {
    if constexpr (filterArchitecture == 0) {
        return false;
    }
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // Without privileges a filter needs no_new_privs, which keeps exec from raising them; root needs none,
    // but takes it too so that the same code runs either way.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0U, &filter) == 0;
}

} // namespace orvella::test
