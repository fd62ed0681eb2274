// The dashboard model on a provider whose replies the tests hold and release, and a hand-moved
// continuous clock: polling, merging, intents and history deletion.
#include "DashboardTestSupport.hpp"

#include <AppFeatures/Dashboard/DashboardViewModel.hpp>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

namespace orvella::dashboard_view_model_tests {
namespace {

using namespace dashboard_testing;

// The polling interval the tests assume; each poll's sleep starts when the previous fetch ends.
const Duration fiveSeconds = Duration::seconds(5);

// 300 characters of two UTF-16 units each (an e and a combining accent): a cut by bytes or by units
// would split them.
const std::string accentedMessage = [] {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "e\xCC\x81";
    }
    return text;
}();
// Each character is two units, so the first 480 units are exactly the first 240 characters; this
// is what the model shows for the message.
const QString accentedMessageShown = QString::fromUtf8(accentedMessage).left(480);

// Each test gets a model owning a fake provider and a sleeper on a shared hand-moved clock; the
// fixture keeps a raw pointer to the provider and the clock itself, to drive both.
class DashboardViewModelTest : public ::testing::Test {
protected:
    DashboardViewModelTest() {
        // provider_ stays valid only while model_ owns the provider; a test that resets model_
        // must drop it too.
        auto provider = std::make_unique<FakeDashboardProvider>();
        provider_ = provider.get();
        model_ = std::make_unique<DashboardViewModel>(std::move(provider),
                                                      std::make_unique<ManualSleeper>(clock_));
    }

    // Starts polling and answers the first fetch.
    void startWith(const DashboardSnapshot& snapshot) {
        // start() must issue its first fetch at once, before any sleep.
        model_->start();
        ASSERT_EQ(provider_->fetches.size(), 1u);
        provider_->answerFetch(0, snapshot);
    }
    // Lets the next poll begin; returns the index of its fetch.
    std::size_t nextPoll() {
        // Valid only after the previous fetch ended, since that is when the sleep for the next
        // poll starts; the new fetch is the last one recorded.
        clock_->advance(fiveSeconds);
        return provider_->fetches.size() - 1;
    }
    std::int64_t limitOf(std::size_t fetch) const { return provider_->fetches.at(fetch).historyLimit; }

    // Shared with the sleeper, so advancing it here wakes the model's sleeps.
    std::shared_ptr<ManualSleepClock> clock_ = std::make_shared<ManualSleepClock>();
    FakeDashboardProvider* provider_ = nullptr;
    std::unique_ptr<DashboardViewModel> model_;
};

std::vector<std::uint64_t> timestampsOf(const std::vector<HostSample>& history) {
    std::vector<std::uint64_t> timestamps;
    for (const auto& sample : history) {
        timestamps.push_back(sample.timestamp.rawValue());
    }
    return timestamps;
}

// Cooling samples expose their timestamp through a method and host samples through a field, hence
// two overloads.
std::vector<std::uint64_t> timestampsOf(const std::vector<CoolingHistorySample>& history) {
    std::vector<std::uint64_t> timestamps;
    for (const auto& sample : history) {
        timestamps.push_back(sample.timestamp().rawValue());
    }
    return timestamps;
}

// The instants the sample helpers give each pass, to compare against timestamps read from a
// history.
std::vector<std::uint64_t> instantsOf(const std::vector<std::uint64_t>& passes) {
    std::vector<std::uint64_t> instants;
    for (const auto pass : passes) {
        instants.push_back(snapshot_samples::passInstant(pass).rawValue());
    }
    return instants;
}

// Until a fetch succeeds the model asks for 600 history entries, then for 4; a failure after a
// success keeps the held snapshot while the state turns unavailable.
TEST_F(DashboardViewModelTest, AsksForAFullHistoryUntilOneFetchSucceededThenForFourEveryFiveSeconds) {
    EXPECT_EQ(model_->state(), DashboardViewModel::State::connecting());
    model_->start();
    ASSERT_EQ(provider_->fetches.size(), 1u);
    EXPECT_EQ(limitOf(0), 600);

    provider_->failFetch(0, accentedMessage);
    // The 600-unit failure message is shown cut to its first 240 characters.
    EXPECT_EQ(model_->state(), DashboardViewModel::State::unavailable(accentedMessageShown));
    EXPECT_EQ(model_->snapshot(), nullptr);

    // The next poll starts 5 s after the previous one ended, not earlier.
    clock_->advance(Duration::milliseconds(4999));
    // At 4999 ms no new fetch, at 5000 ms exactly one: the wait is the full interval counted from
    // the failure.
    EXPECT_EQ(provider_->fetches.size(), 1u);
    clock_->advance(Duration::milliseconds(1));
    ASSERT_EQ(provider_->fetches.size(), 2u);
    EXPECT_EQ(limitOf(1), 600);

    const auto full = snapshotOf(10, passRange(0, 600));
    provider_->answerFetch(1, full);
    ASSERT_NE(model_->snapshot(), nullptr);
    EXPECT_EQ(*model_->snapshot(), full);
    EXPECT_EQ(model_->state(), DashboardViewModel::State::ready());

    const auto poll = nextPoll();
    EXPECT_EQ(limitOf(poll), 4);
    // A slow fetch delays the next poll instead of overlapping it.
    clock_->advance(Duration::seconds(60));
    // No sleep runs while a fetch is outstanding, so even 60 s bring no second fetch.
    EXPECT_EQ(provider_->fetches.size(), poll + 1);
    provider_->failFetch(poll, "agent unreachable");
    EXPECT_EQ(model_->state(), DashboardViewModel::State::unavailable(QStringLiteral("agent unreachable")));
    EXPECT_EQ(*model_->snapshot(), full);
    // A failed poll does not bring back the full-history request; the held snapshot still counts.
    EXPECT_EQ(limitOf(nextPoll()), 4);
}

// A fetch with the held revision and generation instant publishes nothing but still emits a state
// change; one with another instant is merged into the held history rather than replacing it.
TEST_F(DashboardViewModelTest,
       IncrementalFetchesMergeIntoTheHeldHistoryAndUnchangedSnapshotsAreNotPublished) {
    startWith(snapshotOf(10, passRange(0, 600), 7));
    QSignalSpy snapshots(model_.get(), &DashboardViewModel::snapshotChanged);
    QSignalSpy states(model_.get(), &DashboardViewModel::stateChanged);

    // The same revision and generation instant: ready again, nothing assigned.
    provider_->answerFetch(nextPoll(), snapshotOf(10, passRange(597, 3), 7));
    // Both snapshots are revision 10 with the default instant 10000, so this one counts as
    // unchanged.
    EXPECT_EQ(snapshots.count(), 0);
    EXPECT_EQ(states.count(), 1);

    // The same revision at another instant is merged: two repeated samples and two new ones, the
    // repeats taking the fetched content.
    auto fetched = snapshotOf(10, {598, 599, 600, 601}, 7, 123456);
    // Held passes 0 to 599 plus fetched 598 to 601 give 602 distinct instants; 598 and 599 are
    // repeats and take the fetched content.
    provider_->answerFetch(nextPoll(), fetched);
    ASSERT_EQ(snapshots.count(), 1);
    const auto& held = *model_->snapshot();
    EXPECT_EQ(held.generatedAt(), MonotonicInstant{123456});
    EXPECT_EQ(held.host(), fetched.host());
    EXPECT_EQ(held.controlState(), fetched.controlState());
    // Both histories are thinned to 600 entries together, sample for sample.
    ASSERT_EQ(held.history().size(), 600u);
    ASSERT_EQ(held.coolingHistory().size(), 600u);
    EXPECT_EQ(held.history().front(), snapshot_samples::hostSample(0));
    EXPECT_EQ(held.history().back(), snapshot_samples::hostSample(601));
    // 602 distinct samples thinned to 600: the two left out are spread evenly, none twice.
    auto expected = passRange(0, 602);
    // Erasing index 451 before 150 keeps the second index on the intended pass; the result lacks
    // passes 150 and 451, while the first and last entries survive.
    expected.erase(expected.begin() + 451);
    expected.erase(expected.begin() + 150);
    EXPECT_EQ(timestampsOf(held.history()), instantsOf(expected));
    EXPECT_EQ(timestampsOf(held.coolingHistory()), instantsOf(expected));
}

// Held passes are 0, 1 and 2; the fetch brings a changed pass 2 and host pass 3, with no pass 3 in
// its history. The merge replaces the held pass 2 and appends the host sample, giving four
// entries.
TEST_F(DashboardViewModelTest, ARepeatedSampleTakesTheFetchedContent) {
    startWith(snapshotOf(10, passRange(0, 3)));
    auto changed = snapshot_samples::hostSample(2);
    // Only this field differs, so the equality below shows the fetched copy won.
    changed.memoryTotalBytes = 1;
    const auto base = snapshotOf(11, {2});
    provider_->answerFetch(nextPoll(), DashboardSnapshot{DashboardSnapshot::Fields{
                                           .revision = 11,
                                           .capability = base.capability(),
                                           .host = snapshot_samples::hostSample(3),
                                           .history = {changed},
                                           .generatedAt = base.generatedAt(),
                                       }});
    const auto& history = model_->snapshot()->history();
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[2], changed);
    EXPECT_EQ(history[3], snapshot_samples::hostSample(3));
}

// start() while running makes no second loop; stop() cancels the pending sleep; a refresh already
// under way still publishes after stop() but schedules nothing; destroying the model ends its
// loop.
TEST_F(DashboardViewModelTest, StartTwiceMakesOneLoopAndStopThenStartMakesANewOne) {
    model_->start();
    model_->start();
    EXPECT_EQ(provider_->fetches.size(), 1u);
    provider_->answerFetch(0, snapshotOf(1, {1}));
    // After the answer the only pending sleep is the one for the next poll.
    EXPECT_EQ(clock_->pendingSleeps(), 1u);

    model_->stop();
    EXPECT_EQ(clock_->pendingSleeps(), 0u);
    clock_->advance(Duration::seconds(60));
    EXPECT_EQ(provider_->fetches.size(), 1u);

    model_->start();
    ASSERT_EQ(provider_->fetches.size(), 2u);
    // Stopped while its refresh is under way: the refresh still publishes, the loop goes no further.
    model_->stop();
    provider_->answerFetch(1, snapshotOf(2, {2}));
    EXPECT_EQ(model_->snapshot()->revision(), 2u);
    EXPECT_EQ(clock_->pendingSleeps(), 0u);

    // The model's end ends its loop; a reply arriving later touches nothing.
    model_->start();
    model_.reset();
    // The provider was destroyed with the model, so the raw pointer must not be used again.
    provider_ = nullptr;
    EXPECT_EQ(clock_->pendingSleeps(), 0u);
}

// Setters notify even when the value is unchanged: setting overview while overview is selected
// counts, and so does setting advanced details to false when already false.
TEST_F(DashboardViewModelTest, PublishedPropertiesNotifyOnEveryAssignment) {
    QSignalSpy sections(model_.get(), &DashboardViewModel::selectedSectionChanged);
    QSignalSpy details(model_.get(), &DashboardViewModel::showsAdvancedDetailsChanged);
    EXPECT_EQ(model_->selectedSection(), DashboardSection::overview);
    EXPECT_FALSE(model_->showsAdvancedDetails());
    model_->setSelectedSection(DashboardSection::overview);
    model_->setSelectedSection(DashboardSection::cooling);
    model_->setShowsAdvancedDetails(false);
    EXPECT_EQ(sections.count(), 2);
    EXPECT_EQ(details.count(), 1);
    EXPECT_EQ(model_->selectedSection(), DashboardSection::cooling);
}

// Intent tests start from a snapshot of revision 10 whose control state is at preference revision
// 7.
class DashboardIntentTest : public DashboardViewModelTest {
protected:
    void SetUp() override { startWith(snapshotOf(10, {1}, 7)); }

    // The result of the last intent sent, with its own identifier.
    CoolingIntentResult resultFor(std::size_t intent, CoolingIntentOutcome outcome,
                                  std::uint64_t revision) const {
        // Carries the intent's own identifier so the model takes it as the answer to that intent,
        // with a control state at the given preference revision.
        return CoolingIntentResult{provider_->intents.at(intent).intentID, std::move(outcome), 99,
                                   controlStateAt(revision)};
    }
};

// Each operation sends its intent with expected revision 7, from the snapshot's control state;
// accepting each at revision 7 keeps that value. Selecting the Apple system profile sends the same
// intent as returning cooling to Apple.
TEST_F(DashboardIntentTest, EachOperationSendsItsIntentWithTheShownRevision) {
    const auto id = snapshot_samples::numberedID(5);
    const auto custom = CustomCoolingProfile::starter(id, "Desk");
    struct Row {
        std::function<void()> call;
        CoolingIntent sent;
    };
    const Row rows[] = {
        {[&] { model_->selectCoolingProfile(CoolingProfile::appleSystem); },
         CoolingIntent::returnToAppleSystem()},
        {[&] { model_->selectCoolingProfile(CoolingProfile::calm); },
         CoolingIntent::selectProfile(CoolingProfile::calm)},
        {[&] { model_->selectCoolingProfile(CoolingProfile::systemMaximum); },
         CoolingIntent::selectProfile(CoolingProfile::systemMaximum)},
        {[&] { model_->saveCustomCoolingProfile(custom); }, CoolingIntent::saveCustomProfile(custom)},
        {[&] { model_->selectCustomCoolingProfile(id); }, CoolingIntent::selectCustomProfile(id)},
        {[&] { model_->deleteCustomCoolingProfile(id); }, CoolingIntent::deleteCustomProfile(id)},
        {[&] { model_->beginCoolNow(CoolNowDuration::fifteenMinutes); },
         CoolingIntent::beginCoolNow(CoolNowDuration::fifteenMinutes)},
        {[&] { model_->stopCoolNow(); }, CoolingIntent::stopCoolNow()},
        {[&] { model_->returnCoolingToApple(); }, CoolingIntent::returnToAppleSystem()},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        rows[i].call();
        ASSERT_EQ(provider_->intents.size(), i + 1);
        const auto& sent = provider_->intents.back();
        EXPECT_EQ(sent.intent, rows[i].sent);
        EXPECT_EQ(sent.expectedRevision, 7u);
        // The intent stays pending from its sending until its answer.
        EXPECT_EQ(model_->pendingCoolingIntent(), rows[i].sent);
        provider_->answerIntent(i, resultFor(i, CoolingIntentOutcome::accepted(), 7));
        EXPECT_EQ(model_->pendingCoolingIntent(), std::nullopt);
    }
    // Every identifier is fresh.
    EXPECT_NE(provider_->intents[0].intentID, provider_->intents[1].intentID);
}

// While an intent is pending, a second one is dropped: its completion runs at once, nothing is
// sent and no property changes; the first completion waits for its own answer.
TEST_F(DashboardIntentTest, OneIntentAtATime) {
    bool firstFinished = false;
    model_->stopCoolNow([&] { firstFinished = true; });
    QSignalSpy pending(model_.get(), &DashboardViewModel::pendingCoolingIntentChanged);
    QSignalSpy errors(model_.get(), &DashboardViewModel::coolingActionErrorChanged);
    bool secondFinished = false;
    model_->selectCoolingProfile(CoolingProfile::calm, [&] { secondFinished = true; });
    EXPECT_TRUE(secondFinished);
    EXPECT_EQ(provider_->intents.size(), 1u);
    EXPECT_EQ(pending.count(), 0);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(model_->pendingCoolingIntent(), CoolingIntent::stopCoolNow());
    EXPECT_FALSE(firstFinished);
    provider_->answerIntent(0, resultFor(0, CoolingIntentOutcome::accepted(), 8));
    EXPECT_TRUE(firstFinished);
}

// Both with no snapshot and with one that has no control state, there is no revision to expect, so
// nothing is sent and an error message is set instead.
TEST(DashboardIntentWithoutStateTest, NoControlStateMeansNothingIsSent) {
    for (const bool withSnapshot : {false, true}) {
        SCOPED_TRACE(withSnapshot);
        auto provider = std::make_unique<FakeDashboardProvider>();
        auto* fake = provider.get();
        DashboardViewModel model(std::move(provider),
                                 std::make_unique<ManualSleeper>(std::make_shared<ManualSleepClock>()));
        if (withSnapshot) {
            // refresh() makes the one fetch answered below.
            model.refresh();
            fake->answerFetch(0, snapshotOf(3, {1}));
        }
        model.returnCoolingToApple();
        EXPECT_TRUE(fake->intents.empty());
        EXPECT_EQ(model.pendingCoolingIntent(), std::nullopt);
        EXPECT_EQ(model.coolingActionError(),
                  QStringLiteral("Cooling status is unavailable. Refresh and try again."));
    }
}

// A failed intent becomes the cut message; an answer whose identifier is not the pending intent's
// becomes the unrelated-response message, and its control state is ignored, leaving the snapshot's
// revision 7.
TEST_F(DashboardIntentTest, FailedAndUnrelatedAnswersBecomeMessages) {
    model_->stopCoolNow();
    provider_->failIntent(0, accentedMessage);
    EXPECT_EQ(model_->coolingActionError(), accentedMessageShown);
    EXPECT_EQ(model_->pendingCoolingIntent(), std::nullopt);

    // The next intent clears the message; an answer about another intent leaves the latest result alone.
    model_->stopCoolNow();
    EXPECT_EQ(model_->coolingActionError(), std::nullopt);
    provider_->answerIntent(1, CoolingIntentResult{snapshot_samples::numberedID(77),
                                                   CoolingIntentOutcome::accepted(), 1, controlStateAt(50)});
    EXPECT_EQ(model_->coolingActionError(),
              QStringLiteral("Cooling service returned an unrelated response. Refresh and try again."));
    EXPECT_EQ(model_->latestCoolingResultState(), std::nullopt);
    EXPECT_EQ(model_->coolingControlState()->preferenceRevision(), 7u);

    model_->clearCoolingActionError();
    EXPECT_EQ(model_->coolingActionError(), std::nullopt);
}

// One row per rejection; the size check fails when a rejection is added without its message. Each
// intent is answered before the next is sent, so intent i belongs to row i.
TEST_F(DashboardIntentTest, EveryRejectionHasItsMessage) {
    const std::pair<CoolingIntentRejection, const char*> rows[] = {
        {CoolingIntentRejection::staleRevision, "Cooling settings changed. Refresh and try again."},
        {CoolingIntentRejection::conflictingIntentID,
         "This cooling request conflicts with an earlier request."},
        {CoolingIntentRejection::notControllable, "Fan control is unavailable on this Mac right now."},
        {CoolingIntentRejection::maintenanceInProgress,
         "Cooling maintenance is in progress. Try again shortly."},
        {CoolingIntentRejection::invalidForCurrentState,
         "That action is not available in the current cooling state."},
    };
    ASSERT_EQ(std::size(rows), allCoolingIntentRejections.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        model_->stopCoolNow();
        provider_->answerIntent(i, resultFor(i, CoolingIntentOutcome::rejected(rows[i].first), 7));
        EXPECT_EQ(model_->coolingActionError(), QString::fromUtf8(rows[i].second));
    }
}

// A stale-revision rejection at 7 survives a snapshot at 7 and one with no control state, and is
// withdrawn by the one at 8.
TEST_F(DashboardIntentTest, ARejectionIsWithdrawnOnlyByANewerPreferenceRevision) {
    model_->selectCoolingProfile(CoolingProfile::calm);
    provider_->answerIntent(
        0, resultFor(0, CoolingIntentOutcome::rejected(CoolingIntentRejection::staleRevision), 7));
    const QString stale = QStringLiteral("Cooling settings changed. Refresh and try again.");
    EXPECT_EQ(model_->coolingActionError(), stale);

    provider_->answerFetch(nextPoll(), snapshotOf(11, {2}, 7));
    EXPECT_EQ(model_->coolingActionError(), stale);
    provider_->answerFetch(nextPoll(), snapshotOf(12, {3}));
    EXPECT_EQ(model_->coolingActionError(), stale);
    provider_->answerFetch(nextPoll(), snapshotOf(13, {4}, 8));
    EXPECT_EQ(model_->coolingActionError(), std::nullopt);
}

// An accepted result stands in for the control state until a snapshot reaches its revision. A poll
// requested before the answer brings 9 and cannot displace the held 10; the snapshot at 10 drops
// the held result, and later snapshots lead.
TEST_F(DashboardIntentTest, AnAcceptedResultIsShownUntilASnapshotCatchesUp) {
    model_->beginCoolNow(CoolNowDuration::fiveMinutes);
    provider_->answerIntent(0, resultFor(0, CoolingIntentOutcome::accepted(), 9));
    EXPECT_EQ(model_->latestCoolingResultState(), controlStateAt(9));
    EXPECT_EQ(model_->coolingControlState(), controlStateAt(9));

    // The next intent expects the result's revision, not the snapshot's.
    model_->stopCoolNow();
    EXPECT_EQ(provider_->intents.at(1).expectedRevision, 9u);
    // A poll asked for before the answer came may bring the state from before it.
    const std::size_t earlier = nextPoll();
    provider_->answerIntent(1, resultFor(1, CoolingIntentOutcome::accepted(), 10));

    provider_->answerFetch(earlier, snapshotOf(11, {2}, 9));
    EXPECT_EQ(model_->coolingControlState(), controlStateAt(10));
    provider_->answerFetch(nextPoll(), snapshotOf(12, {3}, 10));
    EXPECT_EQ(model_->latestCoolingResultState(), std::nullopt);
    EXPECT_EQ(model_->coolingControlState(), controlStateAt(10));
    provider_->answerFetch(nextPoll(), snapshotOf(13, {4}, 11));
    EXPECT_EQ(model_->coolingControlState(), controlStateAt(11));
}

// The agent starts again (monitoring turned off and on, or a crash) between an intent's answer and the
// next poll, and its preference revision with it, from 0. The snapshot asked for after the answer is the
// agent's word: the held result and a rejection's message give way to it, and the next intent expects
// the new revision. The control case has one poll between the answer and the restart.
TEST_F(DashboardIntentTest, AnAgentThatStartedAgainIsBelievedAtTheNextPoll) {
    // Each pass starts from control state 7. Without a poll in between, the restart snapshot
    // replaces held result 8; with one, the poll at 8 has already dropped it. Either way the state
    // becomes 0, although that snapshot's revision 1 is lower than before.
    const QString stale = QStringLiteral("Cooling settings changed. Refresh and try again.");
    for (const bool pollBeforeRestart : {false, true}) {
        SCOPED_TRACE(pollBeforeRestart);
        const std::size_t first = provider_->intents.size();
        model_->beginCoolNow(CoolNowDuration::fiveMinutes);
        provider_->answerIntent(first, resultFor(first, CoolingIntentOutcome::accepted(), 8));
        EXPECT_EQ(model_->coolingControlState(), controlStateAt(8));
        if (pollBeforeRestart) {
            provider_->answerFetch(nextPoll(), snapshotOf(20, {2}, 8));
            EXPECT_EQ(model_->latestCoolingResultState(), std::nullopt);
            EXPECT_EQ(model_->coolingControlState(), controlStateAt(8));
        }
        // Revision 1 with preference revision 0, both below what the model holds, yet requested
        // after the answer.
        provider_->answerFetch(nextPoll(), snapshotOf(1, {3}, 0));
        EXPECT_EQ(model_->latestCoolingResultState(), std::nullopt);
        EXPECT_EQ(model_->coolingControlState(), controlStateAt(0));

        // A restarted agent answers with its own revision, which the next intent now carries.
        model_->stopCoolNow();
        EXPECT_EQ(provider_->intents.at(first + 1).expectedRevision, 0u);
        provider_->answerIntent(first + 1, resultFor(first + 1, CoolingIntentOutcome::accepted(), 1));
        EXPECT_EQ(model_->coolingActionError(), std::nullopt);
        // Back to where the loop began.
        provider_->answerFetch(nextPoll(), snapshotOf(30, {4}, 7));
        // Preference revision 7 again, so the second pass starts as the first did.
        ASSERT_EQ(model_->coolingControlState(), controlStateAt(7));
    }

    // A rejection of the old agent's revision is withdrawn by the restarted agent's snapshot.
    model_->selectCoolingProfile(CoolingProfile::calm);
    const std::size_t rejected = provider_->intents.size() - 1;
    provider_->answerIntent(
        rejected,
        resultFor(rejected, CoolingIntentOutcome::rejected(CoolingIntentRejection::staleRevision), 9));
    EXPECT_EQ(model_->coolingActionError(), stale);
    // A snapshot at 0, lower than the rejected 9, still withdraws the message.
    provider_->answerFetch(nextPoll(), snapshotOf(2, {5}, 0));
    EXPECT_EQ(model_->coolingActionError(), std::nullopt);
    EXPECT_EQ(model_->coolingControlState(), controlStateAt(0));
}

// A poll that fails between an intent's answer and the next poll (the agent was busy, the connection was
// made again) changes only the state: the held result stays, and the next intent expects its revision. A
// failed poll around an agent that started again changes nothing of that: the next snapshot is believed.
TEST_F(DashboardIntentTest, AFailedPollKeepsTheHeldResult) {
    // The failed poll changes only the state: result 8 stays and is what the next intent expects.
    // Then a failure followed by a snapshot from a restarted agent: that snapshot at 0 is believed
    // and the held result 9 is dropped.
    model_->beginCoolNow(CoolNowDuration::fiveMinutes);
    provider_->answerIntent(0, resultFor(0, CoolingIntentOutcome::accepted(), 8));
    provider_->failFetch(nextPoll(), "the agent did not answer");
    EXPECT_EQ(model_->state(),
              DashboardViewModel::State::unavailable(QStringLiteral("the agent did not answer")));
    EXPECT_EQ(model_->latestCoolingResultState(), controlStateAt(8));
    EXPECT_EQ(model_->coolingControlState(), controlStateAt(8));
    model_->stopCoolNow();
    EXPECT_EQ(provider_->intents.at(1).expectedRevision, 8u);
    provider_->answerIntent(1, resultFor(1, CoolingIntentOutcome::accepted(), 9));
    EXPECT_EQ(model_->coolingActionError(), std::nullopt);

    provider_->failFetch(nextPoll(), "the agent went away");
    provider_->answerFetch(nextPoll(), snapshotOf(1, {2}, 0));
    EXPECT_EQ(model_->state(), DashboardViewModel::State::ready());
    EXPECT_EQ(model_->latestCoolingResultState(), std::nullopt);
    EXPECT_EQ(model_->coolingControlState(), controlStateAt(0));
}

// A successful deletion triggers an immediate full-history fetch whose snapshot replaces the held
// one outright, with no merge; polling then returns to 4 entries.
TEST_F(DashboardViewModelTest, ADeletedHistoryIsReplacedByAFreshFullOne) {
    startWith(snapshotOf(10, passRange(0, 600)));
    model_->deleteHistory();
    ASSERT_EQ(provider_->deletions.size(), 1u);
    provider_->answerDeletion(0);
    ASSERT_EQ(provider_->fetches.size(), 2u);
    EXPECT_EQ(limitOf(1), 600);
    const auto fresh = snapshotOf(11, {1000, 1001});
    provider_->answerFetch(1, fresh);
    EXPECT_EQ(*model_->snapshot(), fresh);
    EXPECT_EQ(limitOf(nextPoll()), 4);
}

// A failed deletion runs its completion, turns the state unavailable with the cut message, makes
// no fetch, and keeps both the held snapshot and the 4-entry polling.
TEST_F(DashboardViewModelTest, AFailedDeletionKeepsTheHistory) {
    const auto full = snapshotOf(10, passRange(0, 600));
    startWith(full);
    bool finished = false;
    model_->deleteHistory([&] { finished = true; });
    provider_->failDeletion(0, accentedMessage);
    EXPECT_TRUE(finished);
    EXPECT_EQ(model_->state(), DashboardViewModel::State::unavailable(accentedMessageShown));
    EXPECT_EQ(provider_->fetches.size(), 1u);
    EXPECT_EQ(*model_->snapshot(), full);
    EXPECT_EQ(limitOf(nextPoll()), 4);
}

// A poll that began before a successful deletion read the deleted history: whenever it ends, and
// whether it succeeds or fails, it publishes nothing, and the loop goes on.
class DeletionAcrossAPollTest : public DashboardViewModelTest {
protected:
    // Leaves a 4-entry poll outstanding while a deletion succeeds, so its full-history refresh is
    // outstanding too; the tests answer the two in either order.
    void SetUp() override {
        startWith(snapshotOf(10, passRange(0, 600), 7));
        heldPoll_ = nextPoll();
        ASSERT_EQ(limitOf(heldPoll_), 4);
        model_->deleteHistory();
        provider_->answerDeletion(0);
        deletionRefresh_ = provider_->fetches.size() - 1;
        ASSERT_EQ(limitOf(deletionRefresh_), 600);
    }

    // The loop resumes 5 s after the held poll ended and merges into the fresh history only.
    void expectTheLoopGoesOnFromTheFreshHistory() {
        const auto poll = nextPoll();
        ASSERT_EQ(limitOf(poll), 4);
        provider_->answerFetch(poll, snapshotOf(13, {1002}, 7));
        // Only the fresh passes 1000 and 1001 plus the new 1002 remain; nothing from before the
        // deletion comes back.
        EXPECT_EQ(timestampsOf(model_->snapshot()->history()), instantsOf({1000, 1001, 1002}));
    }

    std::size_t heldPoll_ = 0;
    std::size_t deletionRefresh_ = 0;
    // Overlaps the deleted history; if merged, it would restore passes that were removed.
    const DashboardSnapshot beforeDeletion_ = snapshotOf(11, {598, 599, 600, 601}, 7);
    const DashboardSnapshot afterDeletion_ = snapshotOf(12, {1000, 1001}, 7);
};

// Refresh first, then the stale poll: no signal at all, and the fresh snapshot stays.
TEST_F(DeletionAcrossAPollTest, AHeldPollEndingAfterTheFreshHistoryPublishesNothing) {
    provider_->answerFetch(deletionRefresh_, afterDeletion_);
    QSignalSpy snapshots(model_.get(), &DashboardViewModel::snapshotChanged);
    QSignalSpy states(model_.get(), &DashboardViewModel::stateChanged);
    provider_->answerFetch(heldPoll_, beforeDeletion_);
    EXPECT_EQ(snapshots.count(), 0);
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(*model_->snapshot(), afterDeletion_);
    expectTheLoopGoesOnFromTheFreshHistory();
}

// The stale poll fails first: the state does not turn unavailable, and the refresh then publishes
// with the state ready.
TEST_F(DeletionAcrossAPollTest, AHeldPollEndingFirstPublishesNeitherSnapshotNorFailure) {
    QSignalSpy snapshots(model_.get(), &DashboardViewModel::snapshotChanged);
    QSignalSpy states(model_.get(), &DashboardViewModel::stateChanged);
    provider_->failFetch(heldPoll_, "late failure");
    EXPECT_EQ(snapshots.count(), 0);
    EXPECT_EQ(states.count(), 0);
    provider_->answerFetch(deletionRefresh_, afterDeletion_);
    EXPECT_EQ(*model_->snapshot(), afterDeletion_);
    EXPECT_EQ(model_->state(), DashboardViewModel::State::ready());
    expectTheLoopGoesOnFromTheFreshHistory();
}

} // namespace
} // namespace orvella::dashboard_view_model_tests
