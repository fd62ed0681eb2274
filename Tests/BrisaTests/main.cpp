// The app's process tests: BrisaTests [--screenshots=<folder>] [Google Test options].
#include "BrisaTestSupport.hpp"

#include <gtest/gtest.h>
#include <string_view>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    constexpr std::string_view option = "--screenshots=";
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument{argv[index]};
        // Every occurrence is passed on, in order, with only the text after the equals sign.
        if (argument.starts_with(option)) {
            orvella::test::setScreenshotFolder(std::string{argument.substr(option.size())});
        }
    }
    return RUN_ALL_TESTS();
}
