// A code requirement in the two shapes the system writes: identifier only, or anchored (installed by the
// administrator) with a team. Texts are exact: parse accepts only what text() produces.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvella {

class CodeRequirement {
public:
    enum class Kind { identifierOnly, anchored };

    static CodeRequirement identifierOnly(std::string peerIdentifier);
    static CodeRequirement anchored(std::string peerIdentifier, std::string teamIdentifier);

    // No value for any text of another shape, and for an empty identifier or team.
    static std::optional<CodeRequirement> parse(std::string_view text);

    // `identifier "PEER"`, or
    // `anchor apple generic and identifier "PEER" and certificate leaf[subject.OU] = "TEAM"`;
    // both values are inserted as they are.
    std::string text() const;

    Kind kind() const { return kind_; }
    const std::string& peerIdentifier() const { return peerIdentifier_; }
    // Empty for an identifier-only requirement.
    const std::string& teamIdentifier() const { return teamIdentifier_; }

    // The fail-closed teams: a requirement naming one of them admits no peer.
    static bool isPlaceholderTeam(std::string_view team);

    bool operator==(const CodeRequirement&) const = default;

private:
    CodeRequirement(Kind kind, std::string peerIdentifier, std::string teamIdentifier);

    Kind kind_;
    std::string peerIdentifier_;
    std::string teamIdentifier_;
};

} // namespace orvella
