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
    timer.schedule(Duration::milliseconds(20), [&] {
        fired.push_back(20);
        loop.quit();
    });
    timer.schedule(Duration::zero(), [&] { fired.push_back(0); });
    timer.schedule(Duration::milliseconds(5), [&] { fired.push_back(5); });
    // A guard only: the loop ends when the last wait fires.
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(fired, (std::vector<int>{0, 5, 20}));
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
