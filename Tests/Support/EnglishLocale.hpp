// English (United States) as the default locale of a whole test program, whatever the machine's locale, so
// that its tests read texts and numbers as an English-speaking user in the United States sees them. Included
// by the test files of the app's modules; the set-up is registered once per program however many include it.
#pragma once

#include <QtCore/QLocale>
#include <gtest/gtest.h>

namespace orvella::test {

class EnglishLocale : public testing::Environment {
public:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

inline const testing::Environment* const englishLocale = testing::AddGlobalTestEnvironment(new EnglishLocale);

} // namespace orvella::test
