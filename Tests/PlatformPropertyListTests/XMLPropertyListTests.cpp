// The XML property-list reader.
#include <Platform/PropertyList/BinaryPropertyList.hpp>
#include <Platform/PropertyList/XMLPropertyList.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <tuple>

namespace orvella {
namespace {

using Value = PropertyListValue;

// One document exercises every element kind and the lexical details around them: a comment, a
// DOCTYPE with only an external identifier, padded and hexadecimal integers, signed infinity,
// base64 spread over lines, entity and numeric references, CDATA, an empty self-closing string,
// and a repeated key.
TEST(XMLPropertyList, ReadsEveryElementKind) {
    const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Example//DTD PLIST 1.0//EN" "http://example.invalid/PropertyList-1.0.dtd">
<plist version="1.0">
<!-- configuration -->
<dict>
  <key>schema_version</key><integer>1</integer>
  <key>negative</key><integer> -9223372036854775808 </integer>
  <key>unsigned</key><integer>18446744073709551615</integer>
  <key>hex</key><integer>0x1F</integer>
  <key>real</key><real>-2.5e3</real>
  <key>infinite</key><real>+inf</real>
  <key>date</key><date>2026-12-12T18:00:00Z</date>
  <key>old date</key><date>1970-01-01T00:00:00Z</date>
  <key>data</key><data>
    AAEC
    /v8=
  </data>
  <key>text</key><string>a &lt;b&gt; &amp; &quot;c&quot; &#233;&#x1F600;<![CDATA[<raw>]]></string>
  <key>empty</key><string/>
  <key>flags</key><array><true/><false/><array/><dict/></array>
  <key>schema_version</key><integer>2</integer>
</dict>
</plist>
)";
    const Value document = readXMLPropertyList(text);
    ASSERT_EQ(document.kind(), Value::Kind::dictionary);
    // "schema_version" appears first with 1 and last with 2, and the read value is 2.
    EXPECT_EQ(document.find("schema_version")->signedInteger(), 2) << "the last of duplicate keys wins";
    // The spaces around the number are dropped, and the most negative int64 is read without
    // overflowing on its magnitude.
    EXPECT_EQ(document.find("negative")->signedInteger(), std::numeric_limits<std::int64_t>::min());
    // A value above the int64 range is kept as unsigned instead of being refused.
    EXPECT_EQ(document.find("unsigned")->unsignedInteger(), std::numeric_limits<std::uint64_t>::max());
    // 0x1F is 1*16 + 15 = 31.
    EXPECT_EQ(document.find("hex")->signedInteger(), 31);
    EXPECT_EQ(document.find("real")->real(), -2500.0);
    EXPECT_EQ(document.find("infinite")->real(), std::numeric_limits<double>::infinity());
    // From 2001-01-01 to 2026-01-01 is 25*365 + 6 leap days = 9131 days, plus 345 days to 12
    // December, giving 9476 days. That is 9476*86400 + 18*3600 = 818791200.
    EXPECT_EQ(document.find("date")->date().secondsSinceReferenceDate, 818791200.0);
    // Dates before the reference date are negative: 1970 to 2001 is 11323 days, times 86400 =
    // 978307200.
    EXPECT_EQ(document.find("old date")->date().secondsSinceReferenceDate, -978307200.0);
    // Whitespace and line breaks inside data are skipped. The two four-character groups decode to
    // 3 + 2 bytes, the '=' padding dropping one.
    EXPECT_EQ(document.find("data")->data(), (Value::Data{0, 1, 2, 254, 255}));
    // &#233; and &#x1F600; become their two- and four-byte UTF-8 encodings, and CDATA text is
    // taken verbatim, angle brackets included.
    EXPECT_EQ(document.find("text")->string(), "a <b> & \"c\" \xC3\xA9\xF0\x9F\x98\x80<raw>");
    EXPECT_EQ(document.find("empty")->string(), "");
    EXPECT_EQ(*document.find("flags"), Value(Value::Array{Value(true), Value(false), Value(Value::Array{}),
                                                          Value(Value::Dictionary{})}));
    // A lone value without a plist wrapper is accepted as the root.
    EXPECT_EQ(readXMLPropertyList("<string>bare</string>"), Value("bare"));
}

// Every input here must throw PropertyListError. They cover structure, references, the internal
// DOCTYPE subset that could define entities, integer range, calendar validity and UTF-8 validity.
TEST(XMLPropertyList, RefusesMalformedDocuments) {
    const std::vector<std::pair<const char*, std::string>> cases{
        {"empty", ""},
        {"text only", "plain"},
        {"unknown element", "<plist><set/></plist>"},
        {"mismatched end tag", "<plist><string>a</strin></plist>"},
        {"unterminated element", "<plist><string>a"},
        {"unterminated comment", "<plist><!-- x"},
        {"unknown entity", "<string>&nbsp;</string>"},
        {"null character reference", "<string>&#0;</string>"},
        {"surrogate character reference", "<string>&#xD800;</string>"},
        {"internal document type subset", "<!DOCTYPE plist [<!ENTITY e \"x\">]><string>&e;</string>"},
        {"integer beyond 64 bits", "<integer>18446744073709551616</integer>"},
        {"negative integer beyond 64 bits", "<integer>-9223372036854775809</integer>"},
        {"integer with text", "<integer>12abc</integer>"},
        {"empty integer", "<integer/>"},
        {"real with text", "<real>1.5x</real>"},
        {"date without zone", "<date>2026-12-12T18:00:00</date>"},
        {"date with month 13", "<date>2026-13-12T18:00:00Z</date>"},
        {"February 30", "<date>2026-02-30T00:00:00Z</date>"},
        {"February 29 in a common year", "<date>2026-02-29T00:00:00Z</date>"},
        {"February 29 in a century year", "<date>1900-02-29T00:00:00Z</date>"},
        {"April 31", "<date>2026-04-31T00:00:00Z</date>"},
        {"second 60", "<date>2016-12-31T23:59:60Z</date>"},
        {"control character reference", "<string>&#1;</string>"},
        {"form feed character reference", "<string>&#xC;</string>"},
        {"non-character reference", "<string>&#xFFFE;</string>"},
        {"reference beyond Unicode", "<string>&#x110000;</string>"},
        {"invalid UTF-8 in a string", "<string>a\xC3\x28</string>"},
        {"overlong UTF-8 in a key", "<dict><key>\xC0\xAF</key><true/></dict>"},
        {"encoded surrogate", "<string>\xED\xA0\x80</string>"},
        {"truncated UTF-8 at the end", "<string>a</string>\xE2\x82"},
        {"invalid base64", "<data>A</data>"},
        {"key without value", "<dict><key>a</key></dict>"},
        {"value without key", "<dict><string>a</string></dict>"},
        {"two root values", "<plist><true/><false/></plist>"},
        {"content after the root", "<true/><false/>"},
        {"nesting too deep",
         [] {
             // 600 opening array tags, built at run time, with no closing tags.
             std::string text;
             for (int i = 0; i < 600; ++i) {
                 text += "<array>";
             }
             return text;
         }()},
    };
    for (const auto& [name, text] : cases) {
        // Streaming the name into the assertion tells which case failed to throw.
        EXPECT_THROW(readXMLPropertyList(text), PropertyListError) << name;
    }
}

TEST(XMLPropertyList, ReadsLineEndsAsLineFeeds) {
    // Line ends in text, CDATA and keys become LF. Worked case, CR CR LF: the first CR stands
    // alone and becomes LF, then CR LF becomes one LF, giving "a\n\nb". A CR just before a CDATA
    // section is already lone, so it and the LF inside give two LFs. CRs from character references
    // are left as they are.
    const std::vector<std::tuple<const char*, std::string, std::string>> cases{
        {"CR LF", "<string>a\r\nb</string>", "a\nb"},
        {"lone CR", "<string>a\rb</string>", "a\nb"},
        {"CR CR LF", "<string>a\r\r\nb</string>", "a\n\nb"},
        {"CR LF at the end", "<string>a\r\n</string>", "a\n"},
        {"CR LF in CDATA", "<string><![CDATA[a\r\nb\rc]]></string>", "a\nb\nc"},
        {"CR LF split by a CDATA section", "<string>a\r<![CDATA[\nb]]></string>", "a\n\nb"},
        {"character references keep CR", "<string>a&#13;&#10;b&#xD;</string>", "a\r\nb\r"},
        {"tab reference", "<string>&#9;</string>", "\t"},
    };
    for (const auto& [name, text, expected] : cases) {
        EXPECT_EQ(readXMLPropertyList(text), Value(expected)) << name;
    }
    // Keys are normalised too, so the lookup has to use LF.
    const Value document = readXMLPropertyList("<dict><key>a\r\nb</key><true/></dict>");
    ASSERT_NE(document.find("a\nb"), nullptr);
}

TEST(XMLPropertyList, ReadsDatesThatExist) {
    // 2000 is a leap year because it is divisible by 400, unlike 1900 above. Worked: from
    // 2000-02-29T12:00 to 2001-01-01 is 306 days and 12 hours = 26481600 seconds, hence the
    // negative value.
    const std::vector<std::pair<const char*, double>> cases{
        {"2024-02-29T00:00:00Z", 730857600.0},
        {"2000-02-29T12:00:00Z", -26481600.0},
        {"2026-12-31T23:59:59Z", 820454399.0},
    };
    for (const auto& [text, seconds] : cases) {
        EXPECT_EQ(
            readXMLPropertyList("<date>" + std::string(text) + "</date>").date().secondsSinceReferenceDate,
            seconds)
            << text;
    }
}

TEST(XMLPropertyList, SaysWhyADocumentIsRefused) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"<string>\xFF</string>", "not valid UTF-8"},
        {"<string>&#1;</string>", "character XML does not allow"},
        {"<date>2026-02-30T00:00:00Z</date>", "date that does not exist: 2026-02-30T00:00:00Z"},
    };
    for (const auto& [text, reason] : cases) {
        // ADD_FAILURE is reached only when nothing was thrown. A match checks that the message
        // contains the reason, and for the date case also the refused text.
        try {
            readXMLPropertyList(text);
            ADD_FAILURE() << text;
        } catch (const PropertyListError& error) {
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
        }
    }
}

TEST(PropertyList, ReadsEitherFormatByItsHeader) {
    const std::string xml = "<plist><integer>5</integer></plist>";
    // The XML text is passed as raw bytes, and the writer's binary output of true reads back
    // through the same function.
    EXPECT_EQ(readPropertyList(std::span(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size())),
              Value(std::int64_t{5}));
    const std::vector<std::uint8_t> binary = writeBinaryPropertyList(Value(true));
    EXPECT_EQ(readPropertyList(binary), Value(true));
}

} // namespace
} // namespace orvella
