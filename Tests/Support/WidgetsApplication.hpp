// One QApplication for every test of a widget test program: on the offscreen platform, in English and in one
// fixed font, so that texts and sizes are the same on every machine. Included by one file of the program; the
// set-up is registered once however many include it.
#pragma once

#include <QtGui/QFont>
#include <QtWidgets/QApplication>
#include <Support/EnglishLocale.hpp>
#include <cstdlib>
#include <errno.h>
#include <gtest/gtest.h>
#include <memory>

namespace orvella::test {

class WidgetsApplication : public testing::Environment {
public:
    void SetUp() override {
        // CTest sets this too; a test run by hand must not look for a display either.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char* argv[] = {program_invocation_short_name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    }

    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QApplication> application_;
};

inline const testing::Environment* const widgetsApplication =
    testing::AddGlobalTestEnvironment(new WidgetsApplication);

} // namespace orvella::test
