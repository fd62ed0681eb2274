// Every test reads the texts and numbers as an English-speaking user in the United States sees them.
#include <QtCore/QLocale>
#include <gtest/gtest.h>

namespace {

class EnglishLocale : public ::testing::Environment {
public:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new EnglishLocale);

} // namespace
