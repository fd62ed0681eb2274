// Makes a test process meet two pidfd requests failing as they fail on a kernel that predates them.
#pragma once

#include <Support/SeccompFilter.hpp>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvella::test {

// The socket option that hands out a pidfd of the peer (Linux 6.5) and the pidfd request that tells a
// process's ids (Linux 6.13): the numbers are the kernel's, which this C library's headers lack.
inline constexpr int peerPidfdOption = 77;
inline constexpr std::uint32_t pidfdInfoRequest = 0xC040FF0B; // _IOWR(0xFF, 11, a 64-byte record)

enum class OlderKernel {
    // Both requests now fail as an older kernel fails them.
    acting,
    // No filter can be installed here (no seccomp, or a sandbox that forbids filters of one's own).
    unavailable,
    // A filter was installed but the requests still reach the kernel: the test cannot trust it.
    notBiting,
};

// Installs a seccomp filter on this thread, and the threads and processes it starts later, so that
// getsockopt(SOL_SOCKET, SO_PEERPIDFD) fails with ENOPROTOOPT and ioctl(PIDFD_GET_INFO) with ENOTTY, as on
// a kernel that has neither; every other call passes. Call it in a forked child before it starts threads:
// a filter cannot be taken off again.
inline OlderKernel actAsAnOlderKernel() {
    // Where the filter reads a call's number, its architecture and the low half of an argument (these
    // machines are little-endian); the kernel takes both arguments compared here as 32-bit ints.
    constexpr auto number = static_cast<std::uint32_t>(offsetof(seccomp_data, nr));
    constexpr auto arch = static_cast<std::uint32_t>(offsetof(seccomp_data, arch));
    constexpr auto argument = [](std::uint32_t index) {
        return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + index * sizeof(std::uint64_t));
    };
    // A jump's offsets count the instructions skipped: 0 goes on with the next one.
    sock_filter program[] = {
        /* 0 */ BPF_STMT(filterLoad, arch),
        /* 1 */ BPF_JUMP(filterEqual, filterArchitecture, 1, 0),
        /* 2 */ BPF_STMT(filterAnswer, SECCOMP_RET_ALLOW), // another ABI's calls are none of this test's
        /* 3 */ BPF_STMT(filterLoad, number),
        /* 4 */ BPF_JUMP(filterEqual, SYS_getsockopt, 0, 5),  // else to 10
        /* 5 */ BPF_STMT(filterLoad, argument(1)),            // level
        /* 6 */ BPF_JUMP(filterEqual, SOL_SOCKET, 0, 7),      // else to 14
        /* 7 */ BPF_STMT(filterLoad, argument(2)),            // option
        /* 8 */ BPF_JUMP(filterEqual, peerPidfdOption, 0, 5), // else to 14
        /* 9 */ BPF_STMT(filterAnswer, SECCOMP_RET_ERRNO | ENOPROTOOPT),
        /* 10 */ BPF_JUMP(filterEqual, SYS_ioctl, 0, 3),        // else to 14
        /* 11 */ BPF_STMT(filterLoad, argument(1)),             // request
        /* 12 */ BPF_JUMP(filterEqual, pidfdInfoRequest, 0, 1), // else to 14
        /* 13 */ BPF_STMT(filterAnswer, SECCOMP_RET_ERRNO | ENOTTY),
        /* 14 */ BPF_STMT(filterAnswer, SECCOMP_RET_ALLOW),
    };
    if (!installSeccompFilter(program)) {
        return OlderKernel::unavailable;
    }
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        return OlderKernel::notBiting;
    }
    int pidfd = -1;
    socklen_t length = sizeof pidfd;
    const bool optionRefused =
        ::getsockopt(sockets[0], SOL_SOCKET, peerPidfdOption, &pidfd, &length) != 0 && errno == ENOPROTOOPT;
    ::close(sockets[0]);
    ::close(sockets[1]);
    const int own = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0U));
    std::uint64_t record[8]{};
    const bool requestRefused = own >= 0 && ::ioctl(own, pidfdInfoRequest, record) != 0 && errno == ENOTTY;
    if (own >= 0) {
        ::close(own);
    }
    return optionRefused && requestRefused ? OlderKernel::acting : OlderKernel::notBiting;
}

} // namespace orvella::test
