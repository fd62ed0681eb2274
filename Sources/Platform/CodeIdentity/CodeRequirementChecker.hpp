// Checks a peer process against a code requirement text, in place of the platform's signature check.
//
// The identifier (and, when anchored, the team) must match the identity note of the executable the peer
// runs; an anchored requirement also demands that this executable and every folder above it belong to root
// and are not writable by group or others, i.e. that an administrator installed it. The peer is pinned by a
// pidfd for the whole check, so a process that exits and whose pid is reused cannot pass as the original.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace orvella {

struct PeerProcess {
    pid_t processIdentifier = 0;
    uid_t effectiveUserIdentifier = 0;
    // A pidfd the caller opened for this peer (not owned here), or -1 to open one now.
    int pidfd = -1;
    // The caller reached the peer through a socket in a folder only root can write (a privileged
    // service). A non-root caller cannot read a root peer's executable; such a peer is then vouched for by
    // the folder and its uid 0.
    bool endpointInRootOnlyFolder = false;
    // The effective group the kernel recorded for the peer's socket (SO_PEERCRED).
    gid_t effectiveGroupIdentifier = 0;
    // The group the installed agent is set-group-ID to, when the peer is to be that agent. Started
    // set-group-ID, the agent is not dumpable, so even its own user cannot read its executable; a peer of
    // the checking user whose recorded group is this one is then vouched for by it, since only the program
    // root installed gives a process that group.
    std::optional<gid_t> installedAgentGroup = std::nullopt;
};

enum class PeerCheckOutcome {
    admitted,
    unparsableRequirement,
    placeholderTeam,
    foreignUser,
    processGone,
    executableUnreadable,
    noIdentityNote,
    identifierMismatch,
    teamMismatch,
    unprotectedLocation,
    untrustedFilesystem,
    injectableProcess,
    notTheInstalledExecutable,
};

inline constexpr EnumCaseTable<PeerCheckOutcome, std::string_view, 13> peerCheckOutcomeCases{{
    {PeerCheckOutcome::admitted, "admitted"},
    {PeerCheckOutcome::unparsableRequirement, "unparsable_requirement"},
    {PeerCheckOutcome::placeholderTeam, "placeholder_team"},
    {PeerCheckOutcome::foreignUser, "foreign_user"},
    {PeerCheckOutcome::processGone, "process_gone"},
    {PeerCheckOutcome::executableUnreadable, "executable_unreadable"},
    {PeerCheckOutcome::noIdentityNote, "no_identity_note"},
    {PeerCheckOutcome::identifierMismatch, "identifier_mismatch"},
    {PeerCheckOutcome::teamMismatch, "team_mismatch"},
    {PeerCheckOutcome::unprotectedLocation, "unprotected_location"},
    {PeerCheckOutcome::untrustedFilesystem, "untrusted_filesystem"},
    {PeerCheckOutcome::injectableProcess, "injectable_process"},
    {PeerCheckOutcome::notTheInstalledExecutable, "not_the_installed_executable"},
}};
static_assert(listsEveryCaseOnce(peerCheckOutcomeCases));

std::string_view rawValue(PeerCheckOutcome outcome);

class CodeRequirementChecking {
public:
    virtual ~CodeRequirementChecking() = default;
    virtual PeerCheckOutcome check(std::string_view requirementText, const PeerProcess& peer) const = 0;
};

// Further demands of a checker that guards more than its peer's own rights (the privileged helper,
// toward the agent): the user's processes must not be able to pass as the program they start.
struct PeerCheckHardening {
    // Refuse a peer that is being traced, or whose initial environment sets LD_PRELOAD, LD_LIBRARY_PATH
    // or LD_AUDIT. This only catches careless injection: a tracer can detach before the check, and loaded
    // code can rewrite the environment block it is judged by.
    bool refuseInjectableProcesses = false;
    // The very file the peer must run (same device and inode), when set: not merely any root-owned file
    // with the right note, such as one on a filesystem image the user built and had mounted. It is
    // compared first, before anything asks the peer's file or its filesystem.
    std::optional<std::filesystem::path> requiredExecutable;
};

class ProcessCodeRequirementChecker final : public CodeRequirementChecking {
public:
    // The user this process checks as; an identifier-only requirement never admits a peer of another
    // unprivileged user.
    explicit ProcessCodeRequirementChecker(uid_t checkingUser = ::geteuid());
    ProcessCodeRequirementChecker(uid_t checkingUser, PeerCheckHardening hardening);

    // Reads only small, bounded records of the peer (its pidfd's fdinfo, its mount table, status and
    // initial environment, the ELF headers and note of its executable). Before the executable is opened,
    // its device and inode come from the kernel's cached attributes and its filesystem's type from the
    // peer's mount table, so that a filesystem a user process serves (FUSE) is never asked anything; with
    // a required executable, any other file is refused on those alone. It may still block in the kernel
    // (a peer's memory being paged in, a file below an overlay when nothing is pinned); callers bound it in
    // time (the IPC listener refuses a peer whose check outlasts its admission deadline).
    PeerCheckOutcome check(std::string_view requirementText, const PeerProcess& peer) const override;

private:
    uid_t checkingUser_;
    PeerCheckHardening hardening_;
};

namespace codeidentity {

// Whether a filesystem of this type (as a mount table names it) is served by a user process (FUSE): such a
// filesystem can make every access to a file block, and can report any owner.
bool isUserServedFilesystem(std::string_view type);

// The filesystem type of the mount with this id in the text of a mount table (/proc/<pid>/mountinfo); no
// value when no line names the id or that line is malformed.
std::optional<std::string> filesystemTypeOfMount(std::string_view mountTable, std::uint64_t mountID);

// The most bytes read of one /proc record of a peer; a longer record is taken as unreadable. Environments
// and status texts of real programs are a few KiB.
inline constexpr std::size_t maximumProcessRecordBytes = 256 * 1024;
// The same for a peer's mount table: a line per mount, a few hundred mounts where containers run.
inline constexpr std::size_t maximumMountTableBytes = 4 * 1024 * 1024;

// The tracer's pid from the text of /proc/<pid>/status (0: not traced); no value when the text has none.
std::optional<pid_t> tracerOfProcess(std::string_view status);

// Whether the text of /proc/<pid>/environ (NUL-separated entries) sets a variable that makes the loader
// bring in code the program did not ask for.
bool environmentInjectsCode(std::string_view environment);

} // namespace codeidentity

// True when the path and every folder above it are real folders (the path itself may be a regular file)
// owned by root and not writable by group or others.
bool isRootProtectedLocation(const std::filesystem::path& path);

} // namespace orvella
