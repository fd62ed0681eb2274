/*
 * Checks that ThermalNotificationEvent cuts over-long text the same way whether it is built
 * through its constructor or decoded from JSON, and that it survives JSON and property-list round
 * trips. makeEvent and eventJSON describe the same event, apart from the id and reason, so each
 * case can compare a constructed and a decoded copy. The remaining tests pin the exact encoded
 * shape, equality on individual fields, and the documents the decoder must refuse.
 */
#include "RecordTesting.hpp"

#include <DomainModels/ThermalNotificationEvent.hpp>
#include <Platform/Coding/Coding.hpp>
#include <gtest/gtest.h>

namespace orvella::thermal_notification_event_tests {
namespace {

using record_testing::repeated;

const UUID episodeID = *UUID::parse("00000000-0000-4000-8000-00000000000A");

// The defaults for kind (critical) and createdAt (7) match the fixed parts of eventJSON, so a
// constructed and a decoded event differ only if one of them normalises differently.
ThermalNotificationEvent makeEvent(std::string id, std::string reason = "os_thermal_serious",
                                   MonotonicInstant createdAt = MonotonicInstant{7}) {
    return ThermalNotificationEvent({.id = std::move(id),
                                     .episodeID = episodeID,
                                     .kind = ThermalNotificationKind::critical,
                                     .reasonCode = std::move(reason),
                                     .createdAt = createdAt});
}

std::string eventJSON(std::string_view id, std::string_view reason) {
    return R"({"id":")" + std::string(id) + R"(","episodeID":"00000000-0000-4000-8000-00000000000A",)" +
           R"("kind":"critical","reasonCode":")" + std::string(reason) + R"(","createdAt":7})";
}

// The rows show the limits: 181 'a' become 180, so an id keeps at most 180 characters, and 200 'r'
// become 120, so a reason keeps at most 120. Text under the limit, including spaces around " x ",
// is kept as it is.
TEST(ThermalNotificationEventTest, ConstructorAndDecoderCutTheSameWay) {
    const struct {
        std::string id;
        std::string reason;
        std::string expectedID;
        std::string expectedReason;
    } cases[] = {
        {repeated("a", 181), repeated("r", 200), repeated("a", 180), repeated("r", 120)},
        {repeated("a", 180), repeated("r", 120), repeated("a", 180), repeated("r", 120)},
        // Each character is a letter and two combining marks: the limit counts characters.
        {repeated("o\u0308\u0301", 180), "", repeated("o\u0308\u0301", 180), ""},
        {repeated("o\u0308\u0301", 181), " x ", repeated("o\u0308\u0301", 180), " x "},
        {"", repeated("\u00e9", 121), "", repeated("\u00e9", 120)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto constructed = makeEvent(c.id, c.reason);
        const auto decoded = decodeJSON<ThermalNotificationEvent>(eventJSON(c.id, c.reason));
        // Both copies go through the same checks, so a limit enforced on only one path fails here
        // and not just at the equality check below.
        for (const auto* event : {&constructed, &decoded}) {
            EXPECT_TRUE(event->id() == c.expectedID) << "case " << i;
            EXPECT_TRUE(event->reasonCode() == c.expectedReason) << "case " << i;
        }
        // Also catches any field the decoder sets differently from the constructor, beyond the two
        // strings checked above.
        EXPECT_EQ(decoded, constructed);
    }
}

TEST(ThermalNotificationEventTest, RoundTripsAndComparesEveryField) {
    // The id is free text; here it looks like a lower-case UUID with a suffix and passes through
    // unchanged.
    const auto event = makeEvent("00000000-0000-4000-8000-00000000000a:critical");
    EXPECT_EQ(decodeJSON<ThermalNotificationEvent>(encodeJSON(event)), event);
    EXPECT_EQ(decodePropertyList<ThermalNotificationEvent>(encodePropertyList(event)), event);
    EXPECT_EQ(encodeJSON(event),
              eventJSON("00000000-0000-4000-8000-00000000000a:critical", "os_thermal_serious"));
    // Each inequality below changes one field (createdAt, reasonCode, kind, episodeID), so
    // equality must compare each of them.
    EXPECT_NE(event, makeEvent(event.id(), event.reasonCode(), MonotonicInstant{8}));
    EXPECT_NE(event, makeEvent(event.id(), "other"));
    EXPECT_NE(event, ThermalNotificationEvent({.id = event.id(),
                                               .episodeID = episodeID,
                                               .kind = ThermalNotificationKind::warning,
                                               .reasonCode = event.reasonCode(),
                                               .createdAt = event.createdAt()}));
    EXPECT_NE(event, ThermalNotificationEvent({.id = event.id(),
                                               .episodeID = UUID(),
                                               .kind = event.kind(),
                                               .reasonCode = event.reasonCode(),
                                               .createdAt = event.createdAt()}));
}

TEST(ThermalNotificationEventTest, RejectsMalformedDocuments) {
    // In order: missing createdAt, unknown kind, kind in the wrong letter case, unparsable
    // episodeID, negative createdAt, fractional createdAt, and null id.
    const std::string_view failing[] = {
        R"({"id":"a","episodeID":"00000000-0000-4000-8000-00000000000A","kind":"critical","reasonCode":"r"})",
        R"({"id":"a","episodeID":"00000000-0000-4000-8000-00000000000A","kind":"alarm","reasonCode":"r","createdAt":1})",
        R"({"id":"a","episodeID":"00000000-0000-4000-8000-00000000000A","kind":"Critical","reasonCode":"r","createdAt":1})",
        R"({"id":"a","episodeID":"not-a-uuid","kind":"critical","reasonCode":"r","createdAt":1})",
        R"({"id":"a","episodeID":"00000000-0000-4000-8000-00000000000A","kind":"critical","reasonCode":"r","createdAt":-1})",
        R"({"id":"a","episodeID":"00000000-0000-4000-8000-00000000000A","kind":"critical","reasonCode":"r","createdAt":1.5})",
        R"({"id":null,"episodeID":"00000000-0000-4000-8000-00000000000A","kind":"critical","reasonCode":"r","createdAt":1})",
    };
    for (const auto json : failing) {
        EXPECT_THROW(decodeJSON<ThermalNotificationEvent>(json), DecodingError) << json;
    }
    // Together with the size check, this shows there are exactly three kinds and "resolved" is one
    // of them.
    EXPECT_EQ(thermalNotificationKindFromRawValue("resolved"), ThermalNotificationKind::resolved);
    EXPECT_EQ(allThermalNotificationKinds.size(), 3u);
}

} // namespace
} // namespace orvella::thermal_notification_event_tests
