// The peer check: requirement text, pinned process, identity note, installed location.
#include <Platform/CodeIdentity/CodeRequirement.hpp>
#include <Platform/CodeIdentity/CodeRequirementChecker.hpp>
#include <Platform/CodeIdentity/IdentityNote.hpp>
#include <Platform/Posix/FileDescriptor.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace orvella {
namespace {

// The kernel lets a thread read another process's records (its executable, mounts, status) by that
// thread's filesystem ids. A set-group-ID program (the installed agent) holds a group its peers lack and
// would be refused them all: for the length of a check the thread reads as its user, with the real group,
// and takes the raised one back afterwards. Filesystem ids belong to the thread alone.
class ReadingAsUser {
public:
    ReadingAsUser() : real_(::getgid()), previous_(static_cast<gid_t>(::setfsgid(real_))) {}
    ~ReadingAsUser() {
        if (previous_ != real_) {
            ::setfsgid(previous_);
        }
    }
    ReadingAsUser(const ReadingAsUser&) = delete;
    ReadingAsUser& operator=(const ReadingAsUser&) = delete;

private:
    gid_t real_;
    gid_t previous_;
};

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

// A number from one line of this process's fdinfo of fd (the kernel's own record of the descriptor: it
// asks no filesystem).
std::optional<long long> descriptorInfo(int fd, std::string_view key) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    std::string line;
    while (std::getline(info, line)) {
        if (line.starts_with(key)) {
            try {
                return std::stoll(line.substr(key.size()));
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

// The pid a pidfd refers to; -1 once the process has been reaped.
std::optional<pid_t> pidOfPidfd(int pidfd) {
    const auto pid = descriptorInfo(pidfd, "Pid:");
    return pid ? std::optional<pid_t>{static_cast<pid_t>(*pid)} : std::nullopt;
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

// A /proc record read whole, or no value when it cannot be read or is longer than the bound.
std::optional<std::string> readProcessRecord(const std::string& path,
                                             std::size_t bound = codeidentity::maximumProcessRecordBytes) {
    const posix::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        return std::nullopt;
    }
    std::string text;
    std::array<char, 4096> buffer{};
    for (;;) {
        const auto count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 || text.size() + static_cast<std::size_t>(count) > bound) {
            return std::nullopt;
        }
        if (count == 0) {
            return text;
        }
        text.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

// The kernel's record of a pidfd's process (Linux 6.13), in its first version, which every kernel that
// answers the request fills; this C library's headers predate it.
struct PidfdInfo {
    std::uint64_t mask = 0;
    std::uint64_t cgroupID = 0;
    std::uint32_t pid = 0;
    std::uint32_t threadGroup = 0;
    std::uint32_t parent = 0;
    std::uint32_t realUser = 0;
    std::uint32_t realGroup = 0;
    std::uint32_t effectiveUser = 0;
    std::uint32_t effectiveGroup = 0;
    std::uint32_t savedUser = 0;
    std::uint32_t savedGroup = 0;
    std::uint32_t filesystemUser = 0;
    std::uint32_t filesystemGroup = 0;
    std::uint32_t spare = 0;
};
static_assert(sizeof(PidfdInfo) == 64);
constexpr unsigned long pidfdGetInfo = _IOWR(0xFF, 11, PidfdInfo);
constexpr std::uint64_t pidfdInfoCredentials = 1U << 1U;

// The effective ids the pinned process runs with now, asked of its pidfd, or on a kernel without that
// request read from its status record (trusted once the caller finds the process still alive). None when
// neither tells them: a /proc mounted with hidepid keeps the record of a process that runs with a group
// its user lacks (the installed agent) from that user, and such a peer is then refused.
std::optional<codeidentity::EffectiveIds> liveEffectiveIds(int pidfd, const std::string& procFolder) {
    PidfdInfo info{};
    info.mask = pidfdInfoCredentials;
    if (::ioctl(pidfd, pidfdGetInfo, &info) == 0) {
        if ((info.mask & pidfdInfoCredentials) == 0) {
            return std::nullopt;
        }
        return codeidentity::EffectiveIds{info.effectiveUser, info.effectiveGroup};
    }
    if (errno != ENOTTY && errno != EINVAL) {
        return std::nullopt;
    }
    const auto status = readProcessRecord(procFolder + "/status");
    return status ? codeidentity::effectiveIdsOfProcess(*status) : std::nullopt;
}

// The kernel's cached attributes of the file an O_PATH descriptor locates: no sync, so a filesystem that a
// user serves is never asked.
std::optional<struct statx> cachedAttributes(int located) {
    struct statx attributes {};
    if (::statx(located, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &attributes) != 0) {
        return std::nullopt;
    }
    return attributes;
}

// Whether the located file (by its cached device and inode) is the one at path.
bool sameFile(const struct statx& located, const std::filesystem::path& path) {
    struct stat named {};
    return ::stat(path.c_str(), &named) == 0 &&
           named.st_dev == makedev(located.stx_dev_major, located.stx_dev_minor) &&
           named.st_ino == located.stx_ino;
}

// Looks the mount up in one mount table, read a piece at a time; none when the table cannot be read or does
// not name the mount.
std::optional<std::string> searchMountTable(const std::string& path, std::uint64_t mountID) {
    const posix::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        return std::nullopt;
    }
    codeidentity::MountTableSearch search{mountID};
    std::array<char, 4096> buffer{};
    for (;;) {
        const auto count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0 || search.feed(std::string_view{buffer.data(), static_cast<std::size_t>(count)})) {
            return search.finish();
        }
    }
}

// The type of the filesystem holding the located file; none when no table we can read names its mount.
// The peer's own table comes first, but it lists only the mounts reachable from the peer's root: in a
// chroot the mount that holds the peer's program is often missing. Mount ids are unique across the whole
// system among live mounts, and the located descriptor keeps this one alive, so any table that lists the id
// describes this very mount: this process's own, then that of the first process, whose root is its mount
// namespace's (both readable by any user).
std::optional<std::string> filesystemOfLocated(int located, const std::string& procFolder) {
    const auto mountID = descriptorInfo(located, "mnt_id:");
    if (!mountID || *mountID < 0) {
        return std::nullopt;
    }
    for (const auto& table :
         {procFolder + "/mountinfo", std::string{"/proc/self/mountinfo"}, std::string{"/proc/1/mountinfo"}}) {
        if (auto type = searchMountTable(table, static_cast<std::uint64_t>(*mountID))) {
            return type;
        }
    }
    return std::nullopt;
}

// Undoes the kernel's escapes in a mount table's field: a backslash and three octal digits per byte.
std::string unescapedField(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (std::size_t at = 0; at < field.size(); ++at) {
        const auto octal = [&](std::size_t offset) {
            return at + offset < field.size() && field[at + offset] >= '0' && field[at + offset] <= '7';
        };
        if (field[at] == '\\' && octal(1) && octal(2) && octal(3)) {
            text.push_back(static_cast<char>(((field[at + 1] - '0') << 6) | ((field[at + 2] - '0') << 3) |
                                             (field[at + 3] - '0')));
            at += 3;
        } else {
            text.push_back(field[at]);
        }
    }
    return text;
}

} // namespace

bool codeidentity::isUserServedFilesystem(std::string_view type) {
    // "fuse" and "fuseblk", alone or with the subtype a user names ("fuse.sshfs"); not "fusectl".
    for (const std::string_view fuse : {"fuse", "fuseblk"}) {
        if (type == fuse || (type.starts_with(fuse) && type.substr(fuse.size()).starts_with('.'))) {
            return true;
        }
    }
    return false;
}

codeidentity::MountTableSearch::MountTableSearch(std::uint64_t mountID, std::size_t maximumLineBytes)
    : mountID_(mountID), maximumLineBytes_(maximumLineBytes) {}

bool codeidentity::MountTableSearch::feed(std::string_view bytes) {
    while (!done_ && !bytes.empty()) {
        const std::size_t newline = bytes.find('\n');
        const auto piece = bytes.substr(0, newline);
        if (!skipping_ && line_.size() + piece.size() > maximumLineBytes_) {
            // Too long to be held: the rest of this line is passed over, and the search goes on after it.
            skipping_ = true;
            line_.clear();
        }
        if (!skipping_) {
            line_.append(piece);
        }
        if (newline == std::string_view::npos) {
            break;
        }
        bytes.remove_prefix(newline + 1);
        if (!skipping_) {
            done_ = takeLine(line_);
        }
        line_.clear();
        skipping_ = false;
    }
    return done_;
}

std::optional<std::string> codeidentity::MountTableSearch::finish() {
    if (!done_ && !skipping_ && !line_.empty()) {
        done_ = takeLine(line_);
    }
    line_.clear();
    skipping_ = false;
    return type_;
}

bool codeidentity::MountTableSearch::takeLine(std::string_view line) {
    const auto nextField = [&line]() {
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        const std::size_t length = std::min(line.find(' '), line.size());
        const auto field = line.substr(0, length);
        line.remove_prefix(length);
        return field;
    };
    const auto id = nextField();
    std::uint64_t value = 0;
    const auto [next, error] = std::from_chars(id.data(), id.data() + id.size(), value);
    if (error != std::errc{} || next != id.data() + id.size() || value != mountID_) {
        return false;
    }
    // Only one line names an id: whatever it holds ends the search.
    for (int field = 0; field < 5; ++field) {
        nextField();
    }
    for (auto field = nextField(); !field.empty(); field = nextField()) {
        if (field == "-") {
            const auto type = nextField();
            if (!type.empty()) {
                type_ = unescapedField(type);
            }
            return true;
        }
    }
    return true; // the line of that mount is malformed
}

std::optional<std::string> codeidentity::filesystemTypeOfMount(std::string_view mountTable,
                                                               std::uint64_t mountID,
                                                               std::size_t maximumLineBytes) {
    MountTableSearch search{mountID, maximumLineBytes};
    search.feed(mountTable);
    return search.finish();
}

bool codeidentity::isBlockDeviceNumber(unsigned int major) {
    // Filesystems without a device of their own (FUSE, overlay, tmpfs, proc...) carry an anonymous device,
    // whose major number is 0. FUSE with a block device ("fuseblk") has the device's number, but only root
    // can make one: the kernel lets no user namespace mount it, and fusermount refuses its "blkdev" option
    // to anybody but root; its daemon is then root's.
    return major != 0;
}

std::optional<codeidentity::EffectiveIds> codeidentity::effectiveIdsOfProcess(std::string_view status) {
    // The second number (real, then effective) of the line that starts with key.
    const auto effective = [status](std::string_view key) -> std::optional<std::uint32_t> {
        for (std::string_view rest = status; !rest.empty();) {
            const std::size_t end = std::min(rest.find('\n'), rest.size());
            std::string_view line = rest.substr(0, end);
            rest.remove_prefix(std::min(end + 1, rest.size()));
            if (!line.starts_with(key)) {
                continue;
            }
            line.remove_prefix(key.size());
            std::array<std::uint32_t, 2> ids{};
            for (auto& id : ids) {
                line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
                const auto [next, error] = std::from_chars(line.data(), line.data() + line.size(), id);
                line.remove_prefix(static_cast<std::size_t>(next - line.data()));
                if (error != std::errc{} || (!line.empty() && line.front() != ' ' && line.front() != '\t')) {
                    return std::nullopt;
                }
            }
            return ids[1];
        }
        return std::nullopt;
    };
    const auto user = effective("Uid:");
    const auto group = effective("Gid:");
    if (!user || !group) {
        return std::nullopt;
    }
    return EffectiveIds{*user, *group};
}

std::string_view rawValue(PeerCheckOutcome outcome) {
    return rawValueIn(peerCheckOutcomeCases, outcome);
}

std::string_view reasonText(PeerCheckOutcome outcome) {
    return rawValueIn(peerCheckOutcomeReasons, outcome);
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

ProcessCodeRequirementChecker::ProcessCodeRequirementChecker(uid_t checkingUser, PeerCheckHardening hardening)
    : checkingUser_(checkingUser), hardening_(std::move(hardening)) {}

PeerCheckOutcome ProcessCodeRequirementChecker::check(std::string_view requirementText,
                                                      const PeerProcess& peer) const {
    return *evaluate(requirementText, peer, false);
}

std::optional<PeerCheckOutcome> ProcessCodeRequirementChecker::checkPinned(std::string_view requirementText,
                                                                           const PeerProcess& peer) const {
    if (!hardening_.requiredExecutable && !hardening_.knownExecutable) {
        return std::nullopt;
    }
    return evaluate(requirementText, peer, true);
}

std::optional<PeerCheckOutcome> ProcessCodeRequirementChecker::evaluate(std::string_view requirementText,
                                                                        const PeerProcess& peer,
                                                                        bool pinnedOnly) const {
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
    const ReadingAsUser readingAsUser;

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
    // The link is opened without opening the file (O_PATH). Nothing below asks the file's filesystem
    // anything before the file is known to be the installed one or to lie on a filesystem no user serves:
    // on one a user serves, even opening the file or asking its size could block this check forever, and
    // the owner it reports proves nothing. Where the link is unreadable, so is the executable.
    const posix::FileDescriptor located(::open(exeLink.c_str(), O_PATH | O_CLOEXEC));
    if (!located.valid()) {
        const int reason = errno;
        if ((reason == EACCES || reason == EPERM) && peer.effectiveUserIdentifier == 0 &&
            peer.endpointInRootOnlyFolder && checkingUser_ != 0) {
            return stillAlive() ? PeerCheckOutcome::admitted : PeerCheckOutcome::processGone;
        }
        // The recorded ids were taken at listen() or connect(): the process the pidfd pins must run with
        // them too, since on a kernel that only tells the pid, that pid may name another process by now.
        const auto agentGroup = peer.installedAgentGroup;
        if ((reason == EACCES || reason == EPERM) && checkingUser_ != 0 &&
            peer.effectiveUserIdentifier == checkingUser_ && agentGroup &&
            peer.effectiveGroupIdentifier == *agentGroup &&
            liveEffectiveIds(pidfd, procFolder) == codeidentity::EffectiveIds{checkingUser_, *agentGroup}) {
            return stillAlive() ? PeerCheckOutcome::admitted : PeerCheckOutcome::processGone;
        }
        if (!stillAlive() || reason == ENOENT || reason == ESRCH) {
            return PeerCheckOutcome::processGone;
        }
        return PeerCheckOutcome::executableUnreadable;
    }
    const auto settle = [&](PeerCheckOutcome outcome) {
        return stillAlive() ? outcome : PeerCheckOutcome::processGone;
    };
    const auto cached = cachedAttributes(located.get());
    if (!cached || !S_ISREG(cached->stx_mode)) {
        return settle(PeerCheckOutcome::executableUnreadable);
    }
    if (hardening_.requiredExecutable && !sameFile(*cached, *hardening_.requiredExecutable)) {
        return settle(PeerCheckOutcome::notTheInstalledExecutable);
    }
    // The installed file's device and inode pair: no filesystem a user serves can give it (its device is
    // its own mount's), so its filesystem needs no look-up.
    const bool pinned = hardening_.requiredExecutable ||
                        (hardening_.knownExecutable && sameFile(*cached, *hardening_.knownExecutable));
    if (!pinned && pinnedOnly) {
        return std::nullopt;
    }
    if (!pinned && !codeidentity::isBlockDeviceNumber(cached->stx_dev_major)) {
        const auto filesystem = filesystemOfLocated(located.get(), procFolder);
        if (!filesystem) {
            return settle(PeerCheckOutcome::mountNotFound);
        }
        if (codeidentity::isUserServedFilesystem(*filesystem)) {
            return settle(PeerCheckOutcome::untrustedFilesystem);
        }
    }
    // Opened through the located file, so the note is read from the very file just judged.
    const posix::FileDescriptor executable(::open(("/proc/self/fd/" + std::to_string(located.get())).c_str(),
                                                  O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!executable.valid()) {
        return settle(PeerCheckOutcome::executableUnreadable);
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
