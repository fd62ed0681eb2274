// Names from outside as the screens show them: what would act on the text made visible, the whole isolated.
#include <AppFeatures/Presentation/DisplayedName.hpp>
#include <gtest/gtest.h>
#include <string>

namespace orvella {
namespace {

struct NameCase {
    const char* label;
    std::u16string name;
    std::u16string shown;
};

const NameCase nameCases[] = {
    {"plain", u"cc1plus", u"\u2068cc1plus\u2069"},
    {"empty", u"", u"\u2068\u2069"},
    {"right-to-left override", u"\u202Etxt.exe", u"\u2068\\u202Etxt.exe\u2069"},
    {"every embedding and override", u"\u202A\u202B\u202C\u202D\u202E",
     u"\u2068\\u202A\\u202B\\u202C\\u202D\\u202E\u2069"},
    {"every isolate", u"\u2066\u2067\u2068\u2069", u"\u2068\\u2066\\u2067\\u2068\\u2069\u2069"},
    {"newline, carriage return and tab", u"a\nb\rc\td", u"\u2068a\\u000Ab\\u000Dc\\u0009d\u2069"},
    {"NUL and escape", std::u16string(u"a\0b\x1B", 4), u"\u2068a\\u0000b\\u001B\u2069"},
    {"DEL", u"a\x7F", u"\u2068a\\u007F\u2069"},
    {"next line, a C1 control", u"a\u0085b", u"\u2068a\\u0085b\u2069"},
    {"line and paragraph separators", u"a\u2028b\u2029c", u"\u2068a\\u2028b\\u2029c\u2069"},
    {"Hebrew with combining marks", u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD",
     u"\u2068\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD\u2069"},
    {"Arabic", u"\u0645\u0631\u062D\u0628\u0627", u"\u2068\u0645\u0631\u062D\u0628\u0627\u2069"},
    {"markup", u"<b>x</b> &amp;", u"\u2068<b>x</b> &amp;\u2069"},
    {"emoji outside the basic plane", u"build \U0001F525", u"\u2068build \U0001F525\u2069"},
    {"a lone surrogate", std::u16string(1, char16_t(0xD800)), u"\u2068\uFFFD\u2069"},
};

TEST(DisplayedName, ShowsWhatANameIsMadeOfInItsOwnIsolate) {
    for (const NameCase& c : nameCases) {
        const QString name = QString::fromStdU16String(c.name);
        EXPECT_EQ(displayedName(name).toStdU16String(), c.shown) << c.label;
        // The same from UTF-8, which holds no lone surrogate.
        if (c.label != std::string("a lone surrogate")) {
            EXPECT_EQ(displayedName(name.toStdString()).toStdU16String(), c.shown) << c.label;
        }
    }
}

TEST(DisplayedName, InvalidUTF8ShowsTheReplacementCharacter) {
    EXPECT_EQ(displayedName(std::string_view("a\xFF"
                                             "b"))
                  .toStdU16String(),
              u"\u2068a\uFFFDb\u2069");
}

} // namespace
} // namespace orvella
