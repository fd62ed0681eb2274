// Every test reads English texts and numbers, whatever the machine's locale.
#include <QtCore/QLocale>
#include <gtest/gtest.h>

namespace {

class EnglishLocale : public testing::Environment {
public:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new EnglishLocale);

} // namespace
