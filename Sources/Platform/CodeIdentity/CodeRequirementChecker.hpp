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
    // the checking user whose recorded group is this one, and which runs with it (as the kernel tells of
    // the pinned process), is then vouched for by it, since only the program root installed gives a process
    // that group.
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
    mountNotFound,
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
    {PeerCheckOutcome::mountNotFound, "mount_not_found"},
    {PeerCheckOutcome::notTheInstalledExecutable, "not_the_installed_executable"},
}};
static_assert(listsEveryCaseOnce(peerCheckOutcomeCases));

// What each outcome tells a log reader: why the peer was refused.
inline constexpr EnumCaseTable<PeerCheckOutcome, std::string_view, 13> peerCheckOutcomeReasons{{
    {PeerCheckOutcome::admitted, "admitted"},
    {PeerCheckOutcome::unparsableRequirement, "code requirement cannot be parsed"},
    {PeerCheckOutcome::placeholderTeam, "code requirement names a placeholder team"},
    {PeerCheckOutcome::foreignUser, "process of another user"},
    {PeerCheckOutcome::processGone, "process ended during the check"},
    {PeerCheckOutcome::executableUnreadable, "executable cannot be read"},
    {PeerCheckOutcome::noIdentityNote, "executable carries no identity note"},
    {PeerCheckOutcome::identifierMismatch, "identifier differs"},
    {PeerCheckOutcome::teamMismatch, "team differs"},
    {PeerCheckOutcome::unprotectedLocation, "executable not installed by an administrator"},
    {PeerCheckOutcome::untrustedFilesystem, "user-served filesystem"},
    {PeerCheckOutcome::mountNotFound, "mount not found in the peer's table"},
    {PeerCheckOutcome::notTheInstalledExecutable, "not the installed executable"},
}};
static_assert(listsEveryCaseOnce(peerCheckOutcomeReasons));

std::string_view rawValue(PeerCheckOutcome outcome);
// The outcome's text for a log ("mount not found in the peer's table").
std::string_view reasonText(PeerCheckOutcome outcome);

class CodeRequirementChecking {
public:
    virtual ~CodeRequirementChecking() = default;
    virtual PeerCheckOutcome check(std::string_view requirementText, const PeerProcess& peer) const = 0;
    // The same check for a peer that runs the program this checker pins (required or known), which asks no
    // filesystem a user serves; none, and nothing checked, for a peer that runs any other file.
    virtual std::optional<PeerCheckOutcome> checkPinned(std::string_view requirementText,
                                                        const PeerProcess& peer) const {
        (void)requirementText;
        (void)peer;
        return std::nullopt;
    }
};

// The installed program a checker's genuine peers run, by its device and inode: required of every peer (the
// helper, toward the agent), or known so that a peer running it is judged without a filesystem look-up (the
// agent, toward the app).
struct PeerCheckHardening {
    // The very file the peer must run (same device and inode), when set: not merely any root-owned file
    // with the right note, such as one on a filesystem image the user built and had mounted. It is
    // compared first, before anything asks the peer's file or its filesystem.
    std::optional<std::filesystem::path> requiredExecutable = std::nullopt;
    // The installed program a genuine peer runs, when known but not required (test programs carry the same
    // identity from elsewhere): a peer that runs this very file is judged as a pinned one, without its
    // filesystem being looked up; a peer that runs any other file is checked as if nothing were pinned.
    std::optional<std::filesystem::path> knownExecutable = std::nullopt;
};

class ProcessCodeRequirementChecker final : public CodeRequirementChecking {
public:
    // The user this process checks as; an identifier-only requirement never admits a peer of another
    // unprivileged user.
    explicit ProcessCodeRequirementChecker(uid_t checkingUser = ::geteuid());
    ProcessCodeRequirementChecker(uid_t checkingUser, PeerCheckHardening hardening);

    // Reads only small, bounded records of the peer (its pidfd's fdinfo, a line of a mount table, its
    // status, the ELF headers and note of its executable). Before the executable is
    // opened, its device and inode come from the kernel's cached attributes, so that a filesystem a user
    // process serves (FUSE) is never asked anything: with a required executable, any other file is refused
    // on those alone, and the required or known file needs nothing more. Any other file on a device with a
    // major number is on a block device's filesystem; for one with an anonymous device (FUSE, overlay,
    // tmpfs...) the filesystem's type is looked up by the file's mount id, a line at a time. It may still block in the kernel
    // (a peer's memory being paged in, a file below an overlay when nothing is pinned); callers bound it in
    // time (the IPC listener refuses a peer whose check outlasts its admission deadline).
    PeerCheckOutcome check(std::string_view requirementText, const PeerProcess& peer) const override;
    std::optional<PeerCheckOutcome> checkPinned(std::string_view requirementText,
                                                const PeerProcess& peer) const override;

private:
    // No value only when pinnedOnly and the peer does not run the pinned program.
    std::optional<PeerCheckOutcome> evaluate(std::string_view requirementText, const PeerProcess& peer,
                                             bool pinnedOnly) const;

    uid_t checkingUser_;
    PeerCheckHardening hardening_;
};

namespace codeidentity {

// Whether a filesystem of this type (as a mount table names it) is served by a user process (FUSE): such a
// filesystem can make every access to a file block, and can report any owner.
bool isUserServedFilesystem(std::string_view type);

// The longest line of a mount table that is read: a mount point and a root of 4096 bytes each, every byte
// a blank printed as "\040", with room for the rest. A longer line is skipped, never the whole table.
inline constexpr std::size_t maximumMountLineBytes = 64 * 1024;

// Looks for one mount in the text of a mount table (/proc/<pid>/mountinfo) handed over piece by piece as
// it is read, holding at most one line: "<id> <parent> <major:minor> <root> <mount point> <options>
// [<optional fields>...] - <type> <source> <super options>", the kernel escaping blanks inside a field
// ("\040"). A line longer than the bound is skipped.
class MountTableSearch {
public:
    explicit MountTableSearch(std::uint64_t mountID, std::size_t maximumLineBytes = maximumMountLineBytes);

    // Takes the next bytes of the table; true once the mount's line was read, when nothing more is needed.
    bool feed(std::string_view bytes);
    // Once the table has ended (a last line without its newline counts): the filesystem type of the mount,
    // its escapes undone; none when no line names the id, that line is malformed or it was too long.
    std::optional<std::string> finish();

private:
    bool takeLine(std::string_view line);

    std::uint64_t mountID_;
    std::size_t maximumLineBytes_;
    std::string line_;
    bool skipping_ = false;
    bool done_ = false;
    std::optional<std::string> type_;
};

// The same over a whole table's text.
std::optional<std::string> filesystemTypeOfMount(std::string_view mountTable, std::uint64_t mountID,
                                                 std::size_t maximumLineBytes = maximumMountLineBytes);

// Whether a file's device number, as its cached attributes report it, is a block device's: a filesystem
// no user process serves.
bool isBlockDeviceNumber(unsigned int major);

// The most bytes read of one /proc record of a peer; a longer record is taken as unreadable. Status texts
// of real programs are a few KiB.
inline constexpr std::size_t maximumProcessRecordBytes = 256 * 1024;

// The effective ids of a process from the text of /proc/<pid>/status, whose "Uid:" and "Gid:" lines list
// the real, effective, saved and filesystem ids; none when either line is missing or malformed.
struct EffectiveIds {
    uid_t user = 0;
    gid_t group = 0;

    bool operator==(const EffectiveIds&) const = default;
};
std::optional<EffectiveIds> effectiveIdsOfProcess(std::string_view status);

} // namespace codeidentity

// True when the path and every folder above it are real folders (the path itself may be a regular file)
// owned by root and not writable by group or others.
bool isRootProtectedLocation(const std::filesystem::path& path);

} // namespace orvella
