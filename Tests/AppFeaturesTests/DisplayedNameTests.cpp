// Names from outside as the screens show them: what would act on the text made visible, the whole isolated.
#include <AppFeatures/Presentation/DisplayedName.hpp>
#include <gtest/gtest.h>
#include <string>
#include <unicode/uvernum.h>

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
    // Format characters show nothing of themselves: one name could pass for another.
    {"directional marks", u"L\u200FR\u200E-1\u061C", u"\u2068L\\u200FR\\u200E-1\\u061C\u2069"},
    {"a leading right-to-left mark", u"\u200F12-34", u"\u2068\\u200F12-34\u2069"},
    {"zero-width space, non-joiner and joiners between letters", u"a\u200Bb\u200Cc\u200Dd",
     u"\u2068a\\u200Bb\\u200Cc\\u200Dd\u2069"},
    {"word joiner and invisible operators", u"a\u2060\u2061\u2062\u2063\u2064b",
     u"\u2068a\\u2060\\u2061\\u2062\\u2063\\u2064b\u2069"},
    {"soft hyphen and byte order mark", u"re\u00ADport\uFEFF2", u"\u2068re\\u00ADport\\uFEFF2\u2069"},
    {"Arabic number signs", u"\u0600\u0605 1", u"\u2068\\u0600\\u0605 1\u2069"},
    {"Mongolian vowel separator", u"a\u180Eb", u"\u2068a\\u180Eb\u2069"},
    {"interlinear annotation", u"\uFFF9a\uFFFAb\uFFFB", u"\u2068\\uFFF9a\\uFFFAb\\uFFFB\u2069"},
    // Beyond the basic plane the code has eight digits.
    {"language tag and tags after a letter", u"\U000E0001a\U000E0067\U000E007F",
     u"\u2068\\U000E0001a\\U000E0067\\U000E007F\u2069"},
    // An emoji sequence stays one picture.
    {"joiner between two emoji", u"\U0001F469\u200D\U0001F4BB", u"\u2068\U0001F469\u200D\U0001F4BB\u2069"},
    {"joiner after an emoji's variation selector", u"\U0001F3F3\uFE0F\u200D\U0001F308",
     u"\u2068\U0001F3F3\uFE0F\u200D\U0001F308\u2069"},
    {"joiner after a skin tone", u"\U0001F469\U0001F3FD\u200D\U0001F52C",
     u"\u2068\U0001F469\U0001F3FD\u200D\U0001F52C\u2069"},
    {"family", u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466",
     u"\u2068\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466\u2069"},
    {"kiss", u"\U0001F469\u200D\u2764\uFE0F\u200D\U0001F48B\u200D\U0001F468",
     u"\u2068\U0001F469\u200D\u2764\uFE0F\u200D\U0001F48B\u200D\U0001F468\u2069"},
    {"people holding hands, each with a skin tone",
     u"\U0001F9D1\U0001F3FB\u200D\U0001F91D\u200D\U0001F9D1\U0001F3FF",
     u"\u2068\U0001F9D1\U0001F3FB\u200D\U0001F91D\u200D\U0001F9D1\U0001F3FF\u2069"},
    {"technologist with and without a skin tone",
     u"\U0001F468\u200D\U0001F4BB \U0001F468\U0001F3FD\u200D\U0001F4BB",
     u"\u2068\U0001F468\u200D\U0001F4BB \U0001F468\U0001F3FD\u200D\U0001F4BB\u2069"},
    // Text symbols that the presentation selector or a skin tone makes pictures.
    {"joiner after a heart made a picture", u"\u2764\uFE0F\u200D\U0001F525",
     u"\u2068\u2764\uFE0F\u200D\U0001F525\u2069"},
    {"joiner between a skin-toned text symbol and one made a picture", u"\u26F9\U0001F3FD\u200D\u2642\uFE0F",
     u"\u2068\u26F9\U0001F3FD\u200D\u2642\uFE0F\u2069"},
    {"pirate flag", u"\U0001F3F4\u200D\u2620\uFE0F", u"\u2068\U0001F3F4\u200D\u2620\uFE0F\u2069"},
    // Only a sequence the emoji fonts draw as one picture keeps its joiners; between two pictures that draw
    // side by side a joiner draws as nothing: "x\U0001F525\u200D\U0001F525" would look like
    // "x\U0001F525\U0001F525".
    {"joiner between two pictures that draw apart", u"x\U0001F525\u200D\U0001F525",
     u"\u2068x\U0001F525\\u200D\U0001F525\u2069"},
    {"joiner between text symbols made pictures", u"\u00A9\uFE0F\u200D\u00AE\uFE0F",
     u"\u2068\u00A9\uFE0F\\u200D\u00AE\uFE0F\u2069"},
    // A digit with the presentation selector but no keycap draws as the digit.
    {"joiner after a digit's presentation selector", u"x1\uFE0F\u200D\U0001F525",
     u"\u2068x1\uFE0F\\u200D\U0001F525\u2069"},
    {"a drawn sequence with one more picture joined", u"\U0001F468\u200D\U0001F4BB\u200D\U0001F525",
     u"\u2068\U0001F468\\u200D\U0001F4BB\\u200D\U0001F525\u2069"},
    {"a sequence without its presentation selector", u"\U0001F468\u200D\u2695",
     u"\u2068\U0001F468\\u200D\u2695\u2069"},
#if U_ICU_VERSION_MAJOR_NUM < 74
    // The phoenix: a sequence newer than this ICU's emoji data.
    {"a sequence newer than the emoji data", u"\U0001F426\u200D\U0001F525",
     u"\u2068\U0001F426\\u200D\U0001F525\u2069"},
#endif
    {"joiner between an emoji and a letter, either way", u"\U0001F469\u200Da\u200D\U0001F4BB",
     u"\u2068\U0001F469\\u200Da\\u200D\U0001F4BB\u2069"},
    {"joiner at either end", u"\u200D\U0001F469\u200D", u"\u2068\\u200D\U0001F469\\u200D\u2069"},
    {"flag of England", u"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F",
     u"\u2068\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F\u2069"},
    {"flags of Scotland and Wales kept, the joiner after them shown",
     u"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F\U0001F3F4\U000E0067\U000E0062"
     u"\U000E0077\U000E006C\U000E0073\U000E007F\u200D\U0001F525",
     u"\u2068\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F\U0001F3F4\U000E0067"
     u"\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F\\u200D\U0001F525\u2069"},
    // Text symbols draw as text, and a joiner beside them as nothing: "x\u00A9\u200D\u00AE" would look like
    // "x\u00A9\u00AE".
    {"joiners between text symbols", u"x\u00A9\u200D\u00AE \u203C\u200D\u203C \u2122\u200D\u2194",
     u"\u2068x\u00A9\\u200D\u00AE \u203C\\u200D\u203C \u2122\\u200D\u2194\u2069"},
    {"joiner after a letter's presentation selector", u"a\uFE0F\u200D\U0001F525",
     u"\u2068a\uFE0F\\u200D\U0001F525\u2069"},
    {"joiners between a text symbol and an emoji, either way", u"\u00A9\u200D\U0001F525\u200D\u00AE",
     u"\u2068\u00A9\\u200D\U0001F525\\u200D\u00AE\u2069"},
    // Any other tags would hide a text: after an emoji, "x" and tags spelling anything would look like "x".
    {"an emoji's tags that no cancel tag closes", u"\U0001F3F4\U000E0067\U000E0062",
     u"\u2068\U0001F3F4\\U000E0067\\U000E0062\u2069"},
    // Only three subdivisions' flags are drawn; after any other, the black flag looks like a bare one.
    {"a subdivision no font draws", u"\U0001F3F4\U000E0065\U000E0076\U000E0069\U000E006C\U000E007F",
     u"\u2068\U0001F3F4\\U000E0065\\U000E0076\\U000E0069\\U000E006C\\U000E007F\u2069"},
    {"a numbered subdivision, then a joiner",
     u"\U0001F3F4\U000E006A\U000E0070\U000E0031\U000E0033\U000E007F\u200D\U0001F525",
     u"\u2068\U0001F3F4\\U000E006A\\U000E0070\\U000E0031\\U000E0033\\U000E007F\\u200D\U0001F525\u2069"},
    {"shortest and longest subdivisions",
     u"\U0001F3F4\U000E0061\U000E0062\U000E0031\U000E007F\U0001F3F4\U000E0061\U000E0062\U000E0063\U000E0064"
     u"\U000E0065\U000E0066\U000E007F",
     u"\u2068\U0001F3F4\\U000E0061\\U000E0062\\U000E0031\\U000E007F\U0001F3F4\\U000E0061\\U000E0062"
     u"\\U000E0063\\U000E0064\\U000E0065\\U000E0066\\U000E007F\u2069"},
    {"a subdivision's tags after another emoji", u"x\U0001F600\U000E0067\U000E0062\U000E0065\U000E007F",
     u"\u2068x\U0001F600\\U000E0067\\U000E0062\\U000E0065\\U000E007F\u2069"},
    {"tags after the flag's variation selector", u"\U0001F3F4\uFE0F\U000E0067\U000E0062\U000E0065\U000E007F",
     u"\u2068\U0001F3F4\uFE0F\\U000E0067\\U000E0062\\U000E0065\\U000E007F\u2069"},
    {"upper-case tag letters", u"\U0001F3F4\U000E0047\U000E0042\U000E0045\U000E007F",
     u"\u2068\U0001F3F4\\U000E0047\\U000E0042\\U000E0045\\U000E007F\u2069"},
    {"a tag space and tag punctuation", u"\U0001F3F4\U000E0067\U000E0062\U000E0020\U000E002D\U000E007F",
     u"\u2068\U0001F3F4\\U000E0067\\U000E0062\\U000E0020\\U000E002D\\U000E007F\u2069"},
    {"a region alone", u"\U0001F3F4\U000E0067\U000E0062\U000E007F",
     u"\u2068\U0001F3F4\\U000E0067\\U000E0062\\U000E007F\u2069"},
    {"a cancel tag alone", u"\U0001F3F4\U000E007F", u"\u2068\U0001F3F4\\U000E007F\u2069"},
    {"a region with a digit", u"\U0001F3F4\U000E0031\U000E0032\U000E0033\U000E007F",
     u"\u2068\U0001F3F4\\U000E0031\\U000E0032\\U000E0033\\U000E007F\u2069"},
    {"one tag longer than a subdivision",
     u"\U0001F3F4\U000E0061\U000E0062\U000E0063\U000E0064\U000E0065\U000E0066\U000E0067\U000E007F",
     u"\u2068\U0001F3F4\\U000E0061\\U000E0062\\U000E0063\\U000E0064\\U000E0065\\U000E0066\\U000E0067"
     u"\\U000E007F\u2069"},
    {"a joiner after tags shown as codes", u"\U0001F600\U000E0061\u200D\U0001F600",
     u"\u2068\U0001F600\\U000E0061\\u200D\U0001F600\u2069"},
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

TEST(DisplayedName, ALeadingByteOrderMarkShowsToo) {
    // Read as UTF-8 from outside, where no decoder may take it for the mark of the encoding.
    EXPECT_EQ(displayedName(std::string_view("\xEF\xBB\xBFname")).toStdU16String(),
              u"\u2068\\uFEFFname\u2069");
}

TEST(DisplayedName, InvalidUTF8ShowsTheReplacementCharacter) {
    EXPECT_EQ(displayedName(std::string_view("a\xFF"
                                             "b"))
                  .toStdU16String(),
              u"\u2068a\uFFFDb\u2069");
}

} // namespace
} // namespace orvella
