/*
 * Tests how CodeRequirement turns to text and back. Every requirement built by either factory must
 * print text that parses back to an equal value. The exact text of both shapes is pinned. parse
 * must refuse any text that differs from those shapes in any way. isPlaceholderTeam must match
 * only a fixed set of team markers, with exact case.
 */
#include <Platform/CodeIdentity/CodeRequirement.hpp>
#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(CodeRequirement, TextsRoundTrip) {
    const CodeRequirement requirements[] = {
        CodeRequirement::identifierOnly("tech.larkspan.orvella.agent"),
        CodeRequirement::anchored("tech.larkspan.orvella.helper", "AB12CD34EF"),
        CodeRequirement::anchored("tech.larkspan.orvella", "MISSING-TEAM-ID"),
    };
    for (const auto& requirement : requirements) {
        // Streaming the text names the failing requirement in the test output.
        EXPECT_EQ(CodeRequirement::parse(requirement.text()), requirement) << requirement.text();
    }
    // Pins the exact wording, quoting and spacing, so any change to the printed form breaks this
    // test and the parser together.
    EXPECT_EQ(CodeRequirement::anchored("p.q", "T").text(),
              "anchor apple generic and identifier \"p.q\" and certificate leaf[subject.OU] = \"T\"");
    EXPECT_EQ(CodeRequirement::identifierOnly("p.q").text(), "identifier \"p.q\"");
}

TEST(CodeRequirement, TextsOfAnyOtherShapeDoNotParse) {
    // Each text is one small change from a valid shape: an added newline or space, missing or
    // empty quotes, a quote inside the value, an extra clause, a changed case or word, or a
    // missing team clause.
    const char* const texts[] = {
        "",
        "identifier \"p.q\"\n",
        " identifier \"p.q\"",
        "identifier p.q",
        "identifier \"\"",
        "identifier \"p\"q\"",
        "identifier \"p.q\" or identifier \"r.s\"",
        "Identifier \"p.q\"",
        "anchor apple generic and identifier \"p.q\"",
        "anchor apple generic and identifier \"p.q\" and certificate leaf[subject.OU] = \"\"",
        "anchor apple generic and identifier \"p.q\" and certificate leaf[subject.OU] = \"T\" ",
        "anchor apple generic and identifier \"p.q\" and certificate leaf[subject.CN] = \"T\"",
        "anchor apple and identifier \"p.q\" and certificate leaf[subject.OU] = \"T\"",
        "anchor apple generic and identifier \"p.q\" and certificate leaf[subject.OU] = \"T\" or true",
    };
    for (const char* text : texts) {
        EXPECT_EQ(CodeRequirement::parse(text), std::nullopt) << text;
    }
}

TEST(CodeRequirement, PlaceholderTeams) {
    for (const char* team : {"MISSING-TEAM-ID", "MISSING-BUILD-CONFIG", "INVALID-COMPILED-TRUST-MODE"}) {
        EXPECT_TRUE(CodeRequirement::isPlaceholderTeam(team)) << team;
    }
    EXPECT_FALSE(CodeRequirement::isPlaceholderTeam("AB12CD34EF"));
    // Matching is case-sensitive: a lowercase marker is a real team.
    EXPECT_FALSE(CodeRequirement::isPlaceholderTeam("missing-team-id"));
}

} // namespace
} // namespace orvella
