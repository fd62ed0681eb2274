// The peer check: requirement text, pinned process, identity note, installed location.
#include <Platform/CodeIdentity/CodeRequirement.hpp>
#include <Platform/CodeIdentity/CodeRequirementChecker.hpp>
#include <Platform/CodeIdentity/IdentityNote.hpp>
#include <Platform/Posix/FileDescriptor.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace orvella {
namespace {

// Called directly: this C library's pidfd header lacks C++ linkage markers.
int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U));
}
bool processAlive(int pidfd) {
    // Signal 0 only probes; EPERM (a peer of another user) still proves the process exists.
    return ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0U) == 0 || errno == EPERM;
}

bool protectedEntry(const struct stat& status) {
    return status.st_uid == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool protectedFolders(std::filesystem::path folder) {
    while (true) {
        struct stat status {};
        if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || !protectedEntry(status)) {
            return false;
        }
        if (folder == folder.root_path() || !folder.has_parent_path()) {
            return true;
        }
        folder = folder.parent_path();
    }
}

// The pid a pidfd refers to, from its fdinfo; -1 once the process has been reaped.
std::optional<pid_t> pidOfPidfd(int pidfd) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(pidfd));
    std::string line;
    while (std::getline(info, line)) {
        if (line.starts_with("Pid:")) {
            try {
                return static_cast<pid_t>(std::stol(line.substr(4)));
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

// The executable the open fd refers to is installed by root: the file itself, the path the kernel reports
// for it (still naming the same file) and every folder above.
bool installedByAdministrator(int executable, pid_t pid) {
    struct stat opened {};
    if (::fstat(executable, &opened) != 0 || !S_ISREG(opened.st_mode) || !protectedEntry(opened)) {
        return false;
    }
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error || !path.is_absolute()) {
        return false;
    }
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino) {
        return false;
    }
    return protectedFolders(path.parent_path());
}

// The fields of one line, split at single spaces.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> result;
    while (!line.empty()) {
        const std::size_t end = std::min(line.find(' '), line.size());
        if (end > 0) {
            result.push_back(line.substr(0, end));
        }
        line.remove_prefix(std::min(end + 1, line.size()));
    }
    return result;
}

std::optional<unsigned long> number(std::string_view text, int base) {
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// "major:minor", hexadecimal in maps, decimal in mountinfo.
std::optional<std::pair<unsigned long, unsigned long>> device(std::string_view text, int base) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto major = number(text.substr(0, colon), base);
    const auto minor = number(text.substr(colon + 1), base);
    if (!major || !minor) {
        return std::nullopt;
    }
    return std::pair{*major, *minor};
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path);
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

} // namespace

std::optional<bool> codeidentity::executableOnUserFilesystem(std::string_view maps,
                                                             std::string_view mountinfo,
                                                             std::string_view executable) {
    // maps: address perms offset dev inode path; the path is the rest of the line and may hold spaces.
    std::optional<std::pair<unsigned long, unsigned long>> executableDevice;
    for (std::string_view rest = maps; !rest.empty() && !executableDevice;) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const auto parts = fields(line);
        if (parts.size() < 6) {
            continue;
        }
        const std::size_t pathStart = line.find('/');
        if (pathStart != std::string_view::npos && line.substr(pathStart) == executable) {
            executableDevice = device(parts[3], 16);
        }
    }
    if (!executableDevice) {
        return std::nullopt;
    }
    // mountinfo: id parent major:minor root mountpoint options [optional fields] - fstype source options.
    std::optional<bool> userFilesystem;
    for (std::string_view rest = mountinfo; !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const auto parts = fields(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const auto separator = std::find(parts.begin(), parts.end(), "-");
        if (parts.size() < 3 || separator == parts.end() || separator + 1 == parts.end() ||
            device(parts[2], 10) != executableDevice) {
            continue;
        }
        const std::string_view type = *(separator + 1);
        userFilesystem = userFilesystem.value_or(false) || type == "fuse" || type.starts_with("fuse.") ||
                         type == "fuseblk";
    }
    return userFilesystem;
}

std::string_view rawValue(PeerCheckOutcome outcome) {
    return rawValueIn(peerCheckOutcomeCases, outcome);
}

bool isRootProtectedLocation(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !(S_ISDIR(status.st_mode) || S_ISREG(status.st_mode)) ||
        !protectedEntry(status)) {
        return false;
    }
    return !path.has_parent_path() || path == path.root_path() || protectedFolders(path.parent_path());
}

ProcessCodeRequirementChecker::ProcessCodeRequirementChecker(uid_t checkingUser)
    : checkingUser_(checkingUser) {}

PeerCheckOutcome ProcessCodeRequirementChecker::check(std::string_view requirementText,
                                                      const PeerProcess& peer) const {
    const auto requirement = CodeRequirement::parse(requirementText);
    if (!requirement) {
        return PeerCheckOutcome::unparsableRequirement;
    }
    const bool anchored = requirement->kind() == CodeRequirement::Kind::anchored;
    if (anchored && CodeRequirement::isPlaceholderTeam(requirement->teamIdentifier())) {
        return PeerCheckOutcome::placeholderTeam;
    }
    // A name alone proves little here: never let it admit a process of another unprivileged user.
    if (!anchored && checkingUser_ != 0 && peer.effectiveUserIdentifier != 0 &&
        peer.effectiveUserIdentifier != checkingUser_) {
        return PeerCheckOutcome::foreignUser;
    }
    if (peer.processIdentifier < 1) {
        return PeerCheckOutcome::processGone;
    }

    // Pin the process first; whatever is read below is trusted only if it is still alive afterwards.
    posix::FileDescriptor ownedPidfd;
    int pidfd = peer.pidfd;
    if (pidfd < 0) {
        ownedPidfd = posix::FileDescriptor(openPidfd(peer.processIdentifier));
        pidfd = ownedPidfd.get();
    }
    if (pidfd < 0 || pidOfPidfd(pidfd) != peer.processIdentifier) {
        return PeerCheckOutcome::processGone;
    }
    const auto stillAlive = [&] { return processAlive(pidfd); };

    const std::string procFolder = "/proc/" + std::to_string(peer.processIdentifier);
    const std::string exeLink = procFolder + "/exe";
    // Decided before the executable is opened: on a filesystem a user serves, even opening it could block
    // this check forever, and the owner it reports proves nothing. Where the link is unreadable, so is the
    // executable, and the open below fails without blocking. Texts that do not tell (a device the
    // process's mount table does not list, as under an overlay) leave the decision to the checks below.
    std::error_code linkError;
    const auto executablePath = std::filesystem::read_symlink(exeLink, linkError);
    if (!linkError && codeidentity::executableOnUserFilesystem(readWhole(procFolder + "/maps"),
                                                               readWhole(procFolder + "/mountinfo"),
                                                               executablePath.string()) == true) {
        return stillAlive() ? PeerCheckOutcome::untrustedFilesystem : PeerCheckOutcome::processGone;
    }
    const posix::FileDescriptor executable(::open(exeLink.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!executable.valid()) {
        const int reason = errno;
        if ((reason == EACCES || reason == EPERM) && peer.effectiveUserIdentifier == 0 &&
            peer.endpointInRootOnlyFolder && checkingUser_ != 0) {
            return stillAlive() ? PeerCheckOutcome::admitted : PeerCheckOutcome::processGone;
        }
        if (!stillAlive() || reason == ENOENT || reason == ESRCH) {
            return PeerCheckOutcome::processGone;
        }
        return PeerCheckOutcome::executableUnreadable;
    }

    const auto note = codeidentity::readIdentityNote(executable.get());
    PeerCheckOutcome outcome = PeerCheckOutcome::admitted;
    if (!note) {
        outcome = PeerCheckOutcome::noIdentityNote;
    } else if (note->identifier != requirement->peerIdentifier()) {
        outcome = PeerCheckOutcome::identifierMismatch;
    } else if (anchored && note->teamIdentifier != requirement->teamIdentifier()) {
        outcome = PeerCheckOutcome::teamMismatch;
    } else if (anchored && !installedByAdministrator(executable.get(), peer.processIdentifier)) {
        outcome = PeerCheckOutcome::unprotectedLocation;
    }
    if (!stillAlive()) {
        return PeerCheckOutcome::processGone;
    }
    return outcome;
}

} // namespace orvella
