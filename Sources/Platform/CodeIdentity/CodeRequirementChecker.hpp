// Checks a peer process against a code requirement text, in place of the platform's signature check.
//
// The identifier (and, when anchored, the team) must match the identity note of the executable the peer
// runs; an anchored requirement also demands that this executable and every folder above it belong to root
// and are not writable by group or others, i.e. that an administrator installed it. The peer is pinned by a
// pidfd for the whole check, so a process that exits and whose pid is reused cannot pass as the original.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <filesystem>
#include <optional>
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
};

inline constexpr EnumCaseTable<PeerCheckOutcome, std::string_view, 11> peerCheckOutcomeCases{{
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
}};
static_assert(listsEveryCaseOnce(peerCheckOutcomeCases));

std::string_view rawValue(PeerCheckOutcome outcome);

class CodeRequirementChecking {
public:
    virtual ~CodeRequirementChecking() = default;
    virtual PeerCheckOutcome check(std::string_view requirementText, const PeerProcess& peer) const = 0;
};

class ProcessCodeRequirementChecker final : public CodeRequirementChecking {
public:
    // The user this process checks as; an identifier-only requirement never admits a peer of another
    // unprivileged user.
    explicit ProcessCodeRequirementChecker(uid_t checkingUser = ::geteuid());

    PeerCheckOutcome check(std::string_view requirementText, const PeerProcess& peer) const override;

private:
    uid_t checkingUser_;
};

namespace codeidentity {

// Whether the executable a process runs lies on a filesystem served by a user process (FUSE), judged only
// from the kernel's own texts: its /proc/<pid>/maps and /proc/<pid>/mountinfo. Such a filesystem can make
// every read of the file block and can report any owner, so the file itself is never touched. No value
// when the texts do not tell (no mapping of the executable, no mount of its device).
std::optional<bool> executableOnUserFilesystem(std::string_view maps, std::string_view mountinfo,
                                               std::string_view executable);

} // namespace codeidentity

// True when the path and every folder above it are real folders (the path itself may be a regular file)
// owned by root and not writable by group or others.
bool isRootProtectedLocation(const std::filesystem::path& path);

} // namespace orvella
