#include "ServicesTestSupport.hpp"

#include <AppFeatures/Services/BoottimeTimer.hpp>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <gtest/gtest.h>
#include <vector>

namespace orvella {
namespace {

TEST(BoottimeTimerTest, FiresEachWaitOnceInTheOrderTheyComeDue) {
    test::application();
    BoottimeTimer timer;
    std::vector<int> fired;
    QEventLoop loop;
    // Waits far apart, so that a busy machine pausing the test between two calls cannot change which
    // comes due first.
    timer.schedule(Duration::milliseconds(400), [&] {
        fired.push_back(400);
        loop.quit();
    });
    timer.schedule(Duration::zero(), [&] { fired.push_back(0); });
    timer.schedule(Duration::milliseconds(100), [&] { fired.push_back(100); });
    // A guard only: the loop ends when the last wait fires.
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(fired, (std::vector<int>{0, 100, 400}));
}

TEST(BoottimeTimerTest, AWaitPendingWhenTheTimerGoesNeverFires) {
    test::application();
    bool fired = false;
    {
        BoottimeTimer timer;
        timer.schedule(Duration::zero(), [&] { fired = true; });
    }
    // A zero wait is due at once: had it survived, the loop would run it now.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(fired);
}

} // namespace
} // namespace orvella
