// Writing and reading code requirement texts.
#include <Platform/CodeIdentity/CodeRequirement.hpp>
#include <array>

namespace orvella {
namespace {

// Each prefix ends with the opening quote, so the value begins right after the prefix.
constexpr std::string_view identifierPrefix = "identifier \"";
constexpr std::string_view anchoredPrefix = "anchor apple generic and identifier \"";
// Begins with the quote that closes the peer identifier, which takeValue leaves unconsumed.
constexpr std::string_view teamClause = "\" and certificate leaf[subject.OU] = \"";
constexpr std::string_view closingQuote = "\"";

// Takes a quoted value up to the next double quote; the value itself cannot hold one.
std::optional<std::string> takeValue(std::string_view& rest) {
    // An empty value or a missing closing quote gives no value. The closing quote stays in rest:
    // with rest `abc"`, the value is abc and rest becomes a lone quote.
    const std::size_t end = rest.find('"');
    if (end == std::string_view::npos || end == 0) {
        return std::nullopt;
    }
    std::string value(rest.substr(0, end));
    rest.remove_prefix(end);
    return value;
}

} // namespace

CodeRequirement::CodeRequirement(Kind kind, std::string peerIdentifier, std::string teamIdentifier)
    : kind_(kind), peerIdentifier_(std::move(peerIdentifier)), teamIdentifier_(std::move(teamIdentifier)) {}

CodeRequirement CodeRequirement::identifierOnly(std::string peerIdentifier) {
    return CodeRequirement(Kind::identifierOnly, std::move(peerIdentifier), {});
}

CodeRequirement CodeRequirement::anchored(std::string peerIdentifier, std::string teamIdentifier) {
    return CodeRequirement(Kind::anchored, std::move(peerIdentifier), std::move(teamIdentifier));
}

std::string CodeRequirement::text() const {
    if (kind_ == Kind::identifierOnly) {
        // Values are inserted without escaping, so a value holding a double quote yields text that
        // parse refuses.
        return std::string(identifierPrefix) + peerIdentifier_ + std::string(closingQuote);
    }
    return std::string(anchoredPrefix) + peerIdentifier_ + std::string(teamClause) + teamIdentifier_ +
           std::string(closingQuote);
}

std::optional<CodeRequirement> CodeRequirement::parse(std::string_view text) {
    if (text.starts_with(identifierPrefix)) {
        text.remove_prefix(identifierPrefix.size());
        auto peer = takeValue(text);
        // The rest must be exactly the closing quote. A trailing space leaves rest as a quote and
        // a space, which is refused.
        if (!peer || text != closingQuote) {
            return std::nullopt;
        }
        return identifierOnly(std::move(*peer));
    }
    if (text.starts_with(anchoredPrefix)) {
        text.remove_prefix(anchoredPrefix.size());
        auto peer = takeValue(text);
        // The peer's closing quote must begin the team clause; any other text between the two
        // values is refused.
        if (!peer || !text.starts_with(teamClause)) {
            return std::nullopt;
        }
        text.remove_prefix(teamClause.size());
        auto team = takeValue(text);
        if (!team || text != closingQuote) {
            return std::nullopt;
        }
        return anchored(std::move(*peer), std::move(*team));
    }
    // Any other beginning, leading whitespace included, gives no value.
    return std::nullopt;
}

bool CodeRequirement::isPlaceholderTeam(std::string_view team) {
    // The comparison is exact and case-sensitive against these three names only, so a lowercase
    // spelling of one is not a placeholder.
    static constexpr std::array<std::string_view, 3> placeholders{"MISSING-TEAM-ID", "MISSING-BUILD-CONFIG",
                                                                  "INVALID-COMPILED-TRUST-MODE"};
    for (const auto placeholder : placeholders) {
        if (team == placeholder) {
            return true;
        }
    }
    return false;
}

} // namespace orvella
