// One QApplication for every test of the app, on the offscreen platform with a fixed locale and font.
#include <QtCore/QLocale>
#include <QtGui/QFont>
#include <QtWidgets/QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class QtApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // CTest sets this too; a test run by hand must not look for a display either.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "AppRuntimeTests";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    }

    void TearDown() override {
        delete application_;
        application_ = nullptr;
    }

private:
    QApplication* application_ = nullptr;
};

const testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
