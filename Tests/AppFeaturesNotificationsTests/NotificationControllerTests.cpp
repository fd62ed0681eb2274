/*
 * Tests NotificationController against a fake centre that answers every call synchronously, so the
 * effects of consume can be checked on the next line without an event loop. Delivered identifiers
 * live in a file-backed defaults suite in a temporary folder, and opening a second suite on the
 * same folder models a restart. The cases cover the request built for each event kind, one thread
 * per episode, posting each identifier once, the authorisation branches, overlapping permission
 * requests, failed posts, the 256-entry cap and stored values of the wrong kind.
 */
#include <AppFeatures/Notifications/NotificationController.hpp>
#include <Platform/Defaults/FileUserDefaults.hpp>
#include <Support/TemporaryFolder.hpp>
#include <deque>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>

namespace orvella::notification_controller_tests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A centre with a scripted status and answers; posts can be made to fail by identifier.
class FakeNotificationCenter final : public NotificationCenter {
public:
    // Handed to every authorizationStatus completion; in these tests notDetermined is the only
    // status that leads to a permission request.
    NotificationAuthorizationStatus status = NotificationAuthorizationStatus::authorized;
    // The user's answer to the permission request; an error when answerFails.
    bool grants = true;
    bool answerFails = false;
    // While set, permission requests wait for answer().
    bool holdsPermissionRequests = false;
    // Posts for these identifiers are still recorded in posted, but complete with an error.
    std::set<std::string> failingIdentifiers;

    int statusReads = 0;
    int permissionRequests = 0;
    std::vector<NotificationRequest> posted;

    // Counts the read and answers at once, so a count of zero proves consume never asked about
    // status.
    void authorizationStatus(std::function<void(NotificationAuthorizationStatus)> completion) override {
        ++statusReads;
        completion(status);
    }
    void requestAuthorization(std::function<void(bool, std::exception_ptr)> completion) override {
        ++permissionRequests;
        if (holdsPermissionRequests) {
            heldAnswers_.push_back(std::move(completion));
            return;
        }
        answerWith(completion);
    }
    // The request is recorded before the completion runs, so failed posts appear in posted just
    // like successful ones.
    void add(NotificationRequest request, std::function<void(std::exception_ptr)> completion) override {
        const bool fails = failingIdentifiers.contains(request.identifier);
        posted.push_back(std::move(request));
        completion(fails ? std::make_exception_ptr(std::runtime_error("refused")) : nullptr);
    }

    // The held list is moved out and cleared before answering, so a completion that makes a new
    // request adds to an empty list instead of the one being walked.
    void answerHeld() {
        auto held = std::move(heldAnswers_);
        heldAnswers_.clear();
        for (auto& completion : held) {
            answerWith(completion);
        }
    }

private:
    // A failing answer wins over grants: it reports false with an error whatever grants holds.
    void answerWith(const std::function<void(bool, std::exception_ptr)>& completion) {
        if (answerFails) {
            completion(false, std::make_exception_ptr(std::runtime_error("no answer")));
        } else {
            completion(grants, nullptr);
        }
    }
    std::vector<std::function<void(bool, std::exception_ptr)>> heldAnswers_;
};

const UUID episodeA = *UUID::parse("0f8e6a3c-1d2b-4c5d-8e9f-a0b1c2d3e4f5");
// A second episode, for checking that threads follow the episode ID.
const UUID episodeB = *UUID::parse("11111111-2222-4333-8444-555555555555");

ThermalNotificationEvent event(std::string id, ThermalNotificationKind kind, UUID episode = episodeA) {
    return ThermalNotificationEvent{ThermalNotificationEvent::Fields{.id = std::move(id),
                                                                     .episodeID = episode,
                                                                     .kind = kind,
                                                                     .reasonCode = "sustained",
                                                                     .createdAt = MonotonicInstant(1)}};
}

std::vector<std::string> identifiersOf(const std::vector<NotificationRequest>& requests) {
    std::vector<std::string> identifiers;
    for (const auto& request : requests) {
        identifiers.push_back(request.identifier);
    }
    return identifiers;
}

// Members initialise in declaration order: the folder, then the suite on it, then the centre, then
// the controller built from both.
class NotificationControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<UserDefaults> openSuite() const {
        return std::make_shared<FileUserDefaults>("tech.larkspan.orvella", folder.path());
    }
    std::vector<std::string> delivered() const {
        return NotificationController::deliveredIdentifiers(*defaults);
    }

    test::TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults = openSuite();
    std::shared_ptr<FakeNotificationCenter> center = std::make_shared<FakeNotificationCenter>();
    NotificationController controller{center, defaults};
};

// The thread identifier is "thermal-episode-" plus the episode UUID upper-cased; the boolean field
// is true for warning and critical and false for resolved, and delivered identifiers keep the
// order they were posted in.
TEST_F(NotificationControllerTest, RequestsByKind) {
    controller.consume({event("w", ThermalNotificationKind::warning),
                        event("c", ThermalNotificationKind::critical),
                        event("r", ThermalNotificationKind::resolved)});
    const std::string thread = "thermal-episode-0F8E6A3C-1D2B-4C5D-8E9F-A0B1C2D3E4F5";
    EXPECT_THAT(
        center->posted,
        ElementsAre(NotificationRequest{"w", "Your Mac is getting hot",
                                        "Orvella detected sustained thermal pressure.", true, thread},
                    NotificationRequest{"c", "Critical thermal pressure",
                                        "macOS reports critical thermal pressure. Save your work and "
                                        "reduce load.",
                                        true, thread},
                    NotificationRequest{"r", "Thermal pressure resolved",
                                        "Your Mac has returned to a stable thermal state.", false, thread}));
    EXPECT_THAT(delivered(), ElementsAre("w", "c", "r"));
}

TEST_F(NotificationControllerTest, EachEpisodeHasAThreadOfItsOwn) {
    controller.consume({event("a1", ThermalNotificationKind::warning, episodeA),
                        event("b1", ThermalNotificationKind::warning, episodeB),
                        event("a2", ThermalNotificationKind::resolved, episodeA)});
    ASSERT_EQ(center->posted.size(), 3u);
    EXPECT_EQ(center->posted[0].threadIdentifier, center->posted[2].threadIdentifier);
    EXPECT_EQ(center->posted[1].threadIdentifier, "thermal-episode-11111111-2222-4333-8444-555555555555");
}

// The second consume posts only "b" because "a" is already remembered. The restarted controller
// reads the same file, filters out both events before asking about status, and so reads no status
// and posts nothing.
TEST_F(NotificationControllerTest, AnEventIsPostedOnceAlsoAcrossARestart) {
    controller.consume({event("a", ThermalNotificationKind::warning)});
    controller.consume(
        {event("a", ThermalNotificationKind::warning), event("b", ThermalNotificationKind::critical)});
    EXPECT_THAT(identifiersOf(center->posted), ElementsAre("a", "b"));

    // A new run of the app reads the suite from its file.
    auto restartedCenter = std::make_shared<FakeNotificationCenter>();
    NotificationController restarted(restartedCenter, openSuite());
    restarted.consume(
        {event("a", ThermalNotificationKind::warning), event("b", ThermalNotificationKind::critical)});
    EXPECT_EQ(restartedCenter->statusReads, 0);
    EXPECT_THAT(restartedCenter->posted, IsEmpty());
}

// An empty batch does not even read the authorisation status.
TEST_F(NotificationControllerTest, NothingToPostStartsNothing) {
    controller.consume({});
    EXPECT_EQ(center->statusReads, 0);
}

// Authorised and provisional post without asking; notDetermined asks once and posts only on a
// granted answer without error, so a failed request blocks posting even with grants set; denied
// and ephemeral neither ask nor post. Each row uses its own folder so remembered identifiers do
// not carry over.
TEST_F(NotificationControllerTest, AuthorisationBranches) {
    using Status = NotificationAuthorizationStatus;
    const struct {
        const char* name;
        Status status;
        bool grants;
        bool answerFails;
        bool posts;
        int permissionRequests;
    } rows[] = {
        {"authorised", Status::authorized, false, false, true, 0},
        {"provisional", Status::provisional, false, false, true, 0},
        {"undecided, allowed", Status::notDetermined, true, false, true, 1},
        {"undecided, refused", Status::notDetermined, false, false, false, 1},
        {"undecided, asking failed", Status::notDetermined, true, true, false, 1},
        {"denied", Status::denied, true, false, false, 0},
        {"ephemeral", Status::ephemeral, true, false, false, 0},
    };
    for (const auto& row : rows) {
        const test::TemporaryFolder rowFolder;
        auto suite = std::make_shared<FileUserDefaults>("tech.larkspan.orvella", rowFolder.path());
        auto rowCenter = std::make_shared<FakeNotificationCenter>();
        rowCenter->status = row.status;
        rowCenter->grants = row.grants;
        rowCenter->answerFails = row.answerFails;
        NotificationController rowController(rowCenter, suite);
        rowController.consume({event("e", ThermalNotificationKind::warning)});
        EXPECT_EQ(rowCenter->permissionRequests, row.permissionRequests) << row.name;
        EXPECT_EQ(rowCenter->posted.size(), row.posts ? 1u : 0u) << row.name;
        EXPECT_EQ(NotificationController::deliveredIdentifiers(*suite).size(), row.posts ? 1u : 0u)
            << row.name;
    }
}

// Both batches arrive before either permission answer, so "e" is not yet remembered and each asks
// and then posts; the remembered list still holds "e" once.
TEST_F(NotificationControllerTest, ASnapshotWhilePermissionIsAskedPostsTwiceAndRemembersOnce) {
    center->status = NotificationAuthorizationStatus::notDetermined;
    center->holdsPermissionRequests = true;
    controller.consume({event("e", ThermalNotificationKind::warning)});
    controller.consume({event("e", ThermalNotificationKind::warning)});
    EXPECT_EQ(center->permissionRequests, 2);
    center->answerHeld();
    EXPECT_THAT(identifiersOf(center->posted), ElementsAre("e", "e"));
    EXPECT_THAT(delivered(), ElementsAre("e"));
}

// Only successful posts are remembered, so "a" is retried in the next batch while "b" is filtered
// out; the list follows posting order, giving "b", "a".
TEST_F(NotificationControllerTest, AFailedPostIsNotRememberedAndTheNextEventStillGoes) {
    center->failingIdentifiers = {"a"};
    controller.consume(
        {event("a", ThermalNotificationKind::warning), event("b", ThermalNotificationKind::critical)});
    EXPECT_THAT(identifiersOf(center->posted), ElementsAre("a", "b"));
    EXPECT_THAT(delivered(), ElementsAre("b"));
    center->failingIdentifiers.clear();
    controller.consume(
        {event("a", ThermalNotificationKind::warning), event("b", ThermalNotificationKind::critical)});
    EXPECT_THAT(delivered(), ElementsAre("b", "a"));
}

// Worked: 255 stored plus event-255 makes 256, the cap, with event-0 still first. Adding event-256
// drops event-0 from the front, keeping event-1...event-256, so event-0 is no longer filtered and
// posts again.
TEST_F(NotificationControllerTest, The257thIdentifierDropsTheOldest) {
    PropertyListValue::Array earlier;
    for (int i = 0; i < 255; ++i) {
        earlier.emplace_back("event-" + std::to_string(i));
    }
    defaults->setValue(NotificationController::deliveredKey, PropertyListValue(std::move(earlier)));
    controller.consume({event("event-255", ThermalNotificationKind::warning)});
    ASSERT_EQ(delivered().size(), 256u);
    EXPECT_EQ(delivered().front(), "event-0");

    controller.consume({event("event-256", ThermalNotificationKind::warning)});
    const auto kept = delivered();
    ASSERT_EQ(kept.size(), 256u);
    EXPECT_EQ(kept.front(), "event-1");
    EXPECT_EQ(kept.back(), "event-256");
    // The dropped one is offered again.
    controller.consume({event("event-0", ThermalNotificationKind::warning)});
    EXPECT_THAT(identifiersOf(center->posted), ElementsAre("event-255", "event-256", "event-0"));
}

// A bare string, or an array holding a number among its strings, both read as no identifiers; the
// next post then writes a fresh list holding only "a".
TEST_F(NotificationControllerTest, AStoredValueOfAnotherKindReadsAsNothingDelivered) {
    const PropertyListValue::Array mixed{PropertyListValue("a"), PropertyListValue(std::int64_t{4})};
    for (const auto& stored : {PropertyListValue("a"), PropertyListValue(mixed)}) {
        defaults->setValue(NotificationController::deliveredKey, stored);
        EXPECT_THAT(delivered(), IsEmpty());
    }
    controller.consume({event("a", ThermalNotificationKind::warning)});
    EXPECT_THAT(delivered(), ElementsAre("a"));
}

} // namespace
} // namespace orvella::notification_controller_tests
