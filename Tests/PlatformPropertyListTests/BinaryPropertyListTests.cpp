// The bplist00 writer and reader: round trips, sharing, and refusal of malformed input.
#include <Platform/PropertyList/BinaryPropertyList.hpp>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvella {
namespace {

using Value = PropertyListValue;
using Bytes = std::vector<std::uint8_t>;

// Builds an array value from a brace list, so nested cases can be written compactly.
Value array(std::initializer_list<Value> values) {
    return Value(Value::Array(values));
}

// Counts matches of text in the written bytes. The search restarts one byte after each match
// start, so overlapping matches count too; for example, "aa" counts twice in "aaa".
std::size_t occurrences(const Bytes& haystack, std::string_view text) {
    const Bytes needle(text.begin(), text.end());
    std::size_t count = 0;
    for (auto it = haystack.begin();
         (it = std::search(it, haystack.end(), needle.begin(), needle.end())) != haystack.end(); ++it) {
        ++count;
    }
    return count;
}

// What the in-place accessors read of an object, as a tree; a dictionary whose keys repeat keeps the last
// of them, as the reader's tree does.
Value readInPlace(const BinaryPropertyListDocument& document, BinaryPropertyListDocument::Ref object) {
    // Rebuilds a tree by calling the typed accessor that the object's kind calls for. Containers
    // recurse through count and element, or through key and value.
    switch (document.kind(object)) {
    case Value::Kind::boolean:
        return Value(document.boolean(object));
    case Value::Kind::signedInteger:
        return Value(document.signedInteger(object));
    case Value::Kind::unsignedInteger:
        return Value(document.unsignedInteger(object));
    case Value::Kind::real:
        return Value(document.real(object));
    case Value::Kind::date:
        return Value(document.date(object));
    case Value::Kind::string:
        return Value(document.string(object));
    // The accessor yields bytes viewed in the document; they are copied into a Data value.
    case Value::Kind::data: {
        const auto bytes = document.data(object);
        return Value(Value::Data(bytes.begin(), bytes.end()));
    }
    case Value::Kind::array: {
        Value::Array elements;
        for (std::size_t i = 0; i < document.count(object); ++i) {
            elements.push_back(readInPlace(document, document.element(object, i)));
        }
        return Value(std::move(elements));
    }
    case Value::Kind::dictionary: {
        Value::Dictionary entries;
        for (std::size_t i = 0; i < document.count(object); ++i) {
            // Keys are read as strings through their own references, so ASCII and UTF-16 keys both
            // come back as std::string.
            entries.emplace_back(std::string(document.string(document.key(object, i))),
                                 readInPlace(document, document.value(object, i)));
        }
        const std::size_t written = entries.size();
        removeDuplicateKeys(entries);
        // hasEqualKeys must agree with whether removing duplicates shrank the entries. With keys k
        // and k, 2 entries become 1, so it must be true.
        EXPECT_EQ(document.hasEqualKeys(object), entries.size() != written);
        return Value(std::move(entries));
    }
    // Null has no encoding here, so the in-place reader reporting it counts as a failure.
    case Value::Kind::null:
        break;
    }
    ADD_FAILURE() << "a null in a property list";
    return Value();
}

// A document read in place holds what the reader's tree holds, and so does the tree it builds on request;
// compared as written, so that reals compare bit for bit (NaN included).
void expectSameInPlace(const Bytes& bytes) {
    // The reference is the reader's tree written back out, so the comparisons below are between
    // byte strings, not between values.
    const Bytes tree = writeBinaryPropertyList(readBinaryPropertyList(bytes));
    const BinaryPropertyListDocument document(bytes);
    EXPECT_EQ(writeBinaryPropertyList(readInPlace(document, document.top())), tree);
    // tree() builds a value from the document on request, and it must write the same bytes as the
    // reader's tree.
    EXPECT_EQ(writeBinaryPropertyList(document.tree(document.top())), tree);
}

TEST(BinaryPropertyList, RoundTripsEveryKindAtItsEdges) {
    Value::Array many;
    for (int i = 0; i < 300; ++i) { // more than 255 objects: two-byte references
        many.emplace_back(std::int64_t{i * 1000});
    }
    // Integer cases sit on each side of the width boundaries: 255 and 256, 4294967295 and
    // 4294967296, and both ends of the signed and unsigned 64-bit ranges.
    const std::vector<std::pair<const char*, Value>> cases{
        {"false", Value(false)},
        {"true", Value(true)},
        {"zero", Value(std::int64_t{0})},
        {"one byte", Value(std::int64_t{255})},
        {"two bytes", Value(std::int64_t{256})},
        {"four bytes", Value(std::int64_t{4294967295})},
        {"eight bytes", Value(std::int64_t{4294967296})},
        {"minus one", Value(std::int64_t{-1})},
        {"Int64 min", Value(std::numeric_limits<std::int64_t>::min())},
        {"Int64 max", Value(std::numeric_limits<std::int64_t>::max())},
        {"UInt64 max", Value(std::numeric_limits<std::uint64_t>::max())},
        {"2^63", Value(std::uint64_t{1} << 63)},
        {"negative zero", Value(-0.0)},
        {"tiny real", Value(1e-300)},
        {"infinity", Value(std::numeric_limits<double>::infinity())},
        {"date", Value(PropertyListDate{818791200.5})},
        {"date before 2001", Value(PropertyListDate{-3187250985.0})},
        {"empty string", Value("")},
        {"fourteen characters", Value("fourteen chars")},
        {"fifteen characters", Value("fifteen chars!!")},
        {"non-ASCII", Value("\xC3\xA9t\xC3\xA9 \xE6\x97\xA5")},
        {"outside the BMP", Value("\xF0\x9F\x98\x80")},
        {"empty data", Value(Value::Data{})},
        {"long data", Value(Value::Data(300, 0xAB))},
        {"empty array", Value(Value::Array{})},
        {"many objects", Value(many)},
        {"nested", array({array({}), Value(Value::Dictionary{{"k", array({Value(std::int64_t{1})})}}),
                          Value(Value::Dictionary{})})},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        const Bytes bytes = writeBinaryPropertyList(value);
        const Value read = readBinaryPropertyList(bytes);
        // Each case must survive writing and reading, and the same bytes must read identically in
        // place.
        EXPECT_EQ(read, value);
        expectSameInPlace(bytes);
        // Negative zero compares equal to zero, so its sign bit is checked separately.
        if (value.kind() == Value::Kind::real) {
            EXPECT_EQ(std::signbit(read.real()), std::signbit(value.real()));
        }
    }
}

TEST(BinaryPropertyList, KeepsNaNAndRepairsMalformedUtf8) {
    const Value nan = readBinaryPropertyList(writeBinaryPropertyList(Value(std::nan(""))));
    EXPECT_TRUE(std::isnan(nan.real()));
    // The invalid byte after a comes back as a three-byte replacement sequence, so the string read
    // is valid UTF-8.
    EXPECT_EQ(readBinaryPropertyList(writeBinaryPropertyList(Value("a\xFF"))).string(), "a\xEF\xBF\xBD");
}

TEST(BinaryPropertyList, WritesEqualLeavesOnceAndIntegersInTheirSmallestForm) {
    const Value document(Value::Dictionary{{"shared-key", Value("shared-value")},
                                           {"other", array({Value("shared-value"), Value("shared-key")})},
                                           {"n1", Value(std::int64_t{77777})},
                                           {"n2", Value(std::int64_t{77777})}});
    const Bytes bytes = writeBinaryPropertyList(document);
    // shared-value is used twice, and shared-key once as a key and once as an array element, yet
    // each text is written only once.
    EXPECT_EQ(occurrences(bytes, "shared-value"), 1u);
    EXPECT_EQ(occurrences(bytes, "shared-key"), 1u);
    // 77777 is 0x00012FD1, too large for two bytes, so it is written in four. The equal n1 and n2
    // share that one object.
    EXPECT_EQ(occurrences(bytes, std::string_view("\x12\x00\x01\x2F\xD1", 5)), 1u); // 77777, four bytes

    const Bytes max = writeBinaryPropertyList(Value(std::numeric_limits<std::uint64_t>::max()));
    // Index 8 is the first byte after the eight-byte header.
    EXPECT_EQ(max[8], 0x14); // sixteen bytes keep it positive
    // -1 takes eight bytes while 200 takes one, because a narrower form would not keep the sign.
    EXPECT_EQ(writeBinaryPropertyList(Value(std::int64_t{-1}))[8], 0x13);
    EXPECT_EQ(writeBinaryPropertyList(Value(std::int64_t{200}))[8], 0x10);
}

// FNV-1a over the bytes: a change of any byte a writer puts out shows.
std::uint64_t digest(const Bytes& bytes) {
    std::uint64_t hash = 0xCBF29CE484222325;
    for (const std::uint8_t byte : bytes) {
        // Each byte is folded in with an xor and then a multiply, so the order of the bytes
        // matters as well as their values.
        hash = (hash ^ byte) * 0x100000001B3;
    }
    return hash;
}

// A document that takes every path of the writer: more than 65535 objects (four-byte references) and
// offsets beyond 64 KiB, integers of every width and sign, reals and dates by bit pattern, ASCII and UTF-16
// strings short and long (extended counts), malformed UTF-8, data equal to a string's bytes, empty
// containers, and keys shared with string values.
Value everyPathDocument() {
    Value::Array integers;
    // The 70,000 integers make more than 65535 objects, which forces four-byte references. Their
    // values run from -35000 to 68,354,023, across several widths.
    for (std::int64_t i = 0; i < 70000; ++i) {
        integers.emplace_back(i * 977 - 35000);
    }
    for (const std::int64_t edge :
         {std::int64_t{0}, std::int64_t{255}, std::int64_t{256}, std::int64_t{65535}, std::int64_t{65536},
          std::int64_t{4294967295}, std::int64_t{4294967296}, std::numeric_limits<std::int64_t>::min(),
          std::numeric_limits<std::int64_t>::max()}) {
        integers.emplace_back(edge);
    }
    integers.emplace_back(std::numeric_limits<std::uint64_t>::max());
    integers.emplace_back(std::uint64_t{1} << 63);
    Value::Array reals;
    // Repeated values such as 3.25, and the repeated first date, test the sharing of equal leaves.
    for (const double real : {0.0, -0.0, 3.25, 3.25, 1e-300, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::nan(""), 70000.0}) {
        reals.emplace_back(real);
    }
    Value::Array dates;
    for (const double seconds : {818791200.5, -3187250985.0, 818791200.5, 0.0}) {
        dates.emplace_back(PropertyListDate{seconds});
    }
    Value::Array strings;
    // Two equal shared strings sit beside strings either side of fifteen characters. index and
    // shared also serve as the row keys below.
    for (const char* text :
         {"", "k", "fourteen chars", "fifteen chars!!", "shared", "shared", "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5",
          "\xF0\x9F\x98\x80", "fifteen \xC3\xA9 units long!", "a\xFF", "index"}) {
        strings.emplace_back(text);
    }
    strings.emplace_back(std::string(300, 'x'));
    Value::Array data;
    // The data s h a r e d has the same bytes as the string shared but is of another kind; {1, 2,
    // 3} appears twice.
    for (const auto& bytes : {Value::Data{}, Value::Data{1, 2, 3}, Value::Data(300, 0xAB),
                              Value::Data{'s', 'h', 'a', 'r', 'e', 'd'}, Value::Data{1, 2, 3}}) {
        data.emplace_back(bytes);
    }
    Value::Array rows;
    // Forty dictionaries repeat the same three keys, with index cycling through 0 to 6 and the
    // other two values alternating between a few choices.
    for (std::int64_t i = 0; i < 40; ++i) {
        rows.emplace_back(
            Value::Dictionary{{"index", Value(i % 7)},
                              {"shared", Value(i % 2 == 0)},
                              {"empty", i % 3 == 0 ? Value(Value::Array{}) : Value(Value::Dictionary{})}});
    }
    return Value(Value::Dictionary{{"integers", Value(std::move(integers))},
                                   {"reals", Value(std::move(reals))},
                                   {"dates", Value(std::move(dates))},
                                   {"strings", Value(std::move(strings))},
                                   {"data", Value(std::move(data))},
                                   {"booleans", array({Value(true), Value(false), Value(true)})},
                                   {"rows", Value(std::move(rows))}});
}

TEST(BinaryPropertyList, WritesTheKnownBytesForADocumentOfEveryPath) {
    // The writer keeps its tables from one document to the next: nothing of a large one may show in the
    // small one written after it.
    const Value small(Value::Dictionary{{"index", Value("shared")}, {"reals", array({Value(3.25)})}});
    const Bytes smallBefore = writeBinaryPropertyList(small);
    const Bytes bytes = writeBinaryPropertyList(everyPathDocument());
    EXPECT_EQ(writeBinaryPropertyList(small), smallBefore);
    // The size and digest pin the exact output, so any change in the writer's choice of width,
    // sharing or order changes them.
    EXPECT_EQ(bytes.size(), 913043u);
    EXPECT_EQ(digest(bytes), 9479977509269072948u);
    // build's trailer is 32 bytes: six zero bytes, the offset and reference sizes, then three
    // eight-byte fields. The two sizes therefore sit 26 and 25 bytes from the end. Both are four
    // here, with over 65535 objects in a file of 913043 bytes.
    EXPECT_EQ(bytes[bytes.size() - 26], 4); // offsets
    EXPECT_EQ(bytes[bytes.size() - 25], 4); // references
    expectSameInPlace(bytes);
}

TEST(BinaryPropertyList, RefusesNull) {
    // A null nested inside an array makes the whole write fail rather than being skipped.
    EXPECT_THROW(writeBinaryPropertyList(array({Value()})), PropertyListError);
}

// Hand-made documents: objects in order, then the offset table and trailer with the given sizes.
struct Layout {
    // The encoded objects in file order; build records each one's offset as it appends it.
    std::vector<Bytes> objects;
    // Written into the trailer as given, while table entries use the value clamped to 1 through 8.
    // A trailer can therefore claim 0 or 9 while the table is still written.
    int offsetSize = 1;
    int refSize = 1;
    // The index of the top object in the offset table.
    std::uint64_t top = 0;
    // The trailer's object count when set; otherwise the number of objects.
    std::optional<std::uint64_t> objectCount = std::nullopt;
    // The trailer's table offset when set; otherwise where the table really starts.
    std::optional<std::uint64_t> tableOffset = std::nullopt;
    // These replace the first table entries one for one, to point objects at wrong places.
    std::vector<std::uint64_t> offsetOverrides = {};
};

// Writes the most significant byte first and drops bits above size bytes, so 0x0102 in two bytes
// gives 01 02.
void putBigEndian(Bytes& out, std::uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

Bytes build(const Layout& layout) {
    // The eight header bytes, so the first object starts at offset 8.
    Bytes out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint64_t> offsets;
    for (const Bytes& object : layout.objects) {
        offsets.push_back(out.size());
        out.insert(out.end(), object.begin(), object.end());
    }
    // Overrides apply after the real offsets are known, so an override may point into the header
    // or the table.
    for (std::size_t i = 0; i < layout.offsetOverrides.size(); ++i) {
        offsets[i] = layout.offsetOverrides[i];
    }
    const std::uint64_t table = out.size();
    for (const std::uint64_t offset : offsets) {
        putBigEndian(out, offset, std::clamp(layout.offsetSize, 1, 8));
    }
    // The trailer: six zero bytes, one byte each for the offset and reference sizes, then the
    // object count, top and table offset in eight bytes each.
    out.insert(out.end(), 6, 0);
    out.push_back(static_cast<std::uint8_t>(layout.offsetSize));
    out.push_back(static_cast<std::uint8_t>(layout.refSize));
    putBigEndian(out, layout.objectCount.value_or(layout.objects.size()), 8);
    putBigEndian(out, layout.top, 8);
    putBigEndian(out, layout.tableOffset.value_or(table), 8);
    return out;
}

// A chain of depth containers, each holding only the next object and ending in one leaf. Two-byte
// references and offsets are needed because 600 levels of three bytes each exceed what one byte
// names.
Layout nestedArrays(int depth) {
    Layout layout;
    layout.offsetSize = 2;
    layout.refSize = 2;
    for (int i = 0; i < depth; ++i) {
        layout.objects.push_back(
            {0xA1, static_cast<std::uint8_t>((i + 1) >> 8), static_cast<std::uint8_t>(i + 1)});
    }
    layout.objects.push_back({0x08});
    return layout;
}

// Each level holds its child twice: 2^40 values from 42 objects.
Layout expansionBomb() {
    // Every level references the next one twice, so the tree doubles at each level while the file
    // stays a few bytes per level.
    Layout layout;
    for (int i = 0; i < 40; ++i) {
        const auto next = static_cast<std::uint8_t>(i + 1);
        layout.objects.push_back({0xA2, next, next});
    }
    layout.objects.push_back({0x51, 'x'});
    return layout;
}

// One string of `length` bytes, referenced `count` times by the top array.
Layout sharedString(std::uint32_t length, std::uint16_t count) {
    // The top array's count follows as two big-endian bytes, then count one-byte references, all
    // to object 1, which is the string.
    Bytes top{0xAF, 0x11, static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
    top.insert(top.end(), count, 1);
    Bytes text{0x5F, 0x12};
    // The string's length follows in four big-endian bytes, so lengths past 65535 fit.
    putBigEndian(text, length, 4);
    text.insert(text.end(), length, 'x');
    // Offsets are four bytes wide, while references keep the default one byte.
    return Layout{{top, text}, 4};
}

TEST(BinaryPropertyList, ReadsDocumentsThatShareEqualStringsMuchMoreThanTheirSize) {
    // A long history repeating the same reason codes: the writer keeps each code once.
    const std::string code = "sustained_high_temperature_with_workload_floor";
    Value::Array history;
    for (int i = 0; i < 20000; ++i) {
        history.push_back(Value(Value::Array{Value(code), Value(code + "_b"), Value(code + "_c")}));
    }
    const Value document{std::move(history)};
    const Bytes bytes = writeBinaryPropertyList(document);
    // code is 46 bytes, so writing it out in full would take 20000 × 3 × 46 = 2,760,000 bytes. The
    // file must be under an eighth of that, 345,000 bytes.
    ASSERT_LT(bytes.size() * 8, 20000 * 3 * code.size());
    EXPECT_EQ(readBinaryPropertyList(bytes), document);
    // A 16 KiB string referenced 2048 times expands to 32 MiB and is still read. The refused case
    // below expands 64 KiB 1100 times, about 68.75 MiB.
    EXPECT_NO_THROW(readBinaryPropertyList(build(sharedString(16 * 1024, 2048))));
}

TEST(BinaryPropertyList, ReadsHandMadeDocumentsThatAreWellFormed) {
    // The smallest document: one object, one-byte offsets and references, and the top at index 0.
    EXPECT_EQ(readBinaryPropertyList(build({{{0x09}}})), Value(true));
    // Two-byte offsets, an extended count, a four-byte real and a duplicate key (the last one wins).
    Layout layout{{{0xD2, 1, 1, 2, 3}, {0x51, 'k'}, {0x22, 0x3F, 0xC0, 0, 0}, {0x4F, 0x10, 0x02, 0xAA, 0xBB}},
                  2};
    EXPECT_EQ(readBinaryPropertyList(build(layout)),
              Value(Value::Dictionary{{"k", Value(Value::Data{0xAA, 0xBB})}}));
    expectSameInPlace(build(layout));
    // A 16-byte negative integer within 64 bits.
    Bytes minusTwo{0x14};
    minusTwo.insert(minusTwo.end(), 16, 0xFF);
    // Fifteen bytes of 0xFF followed by 0xFE: the upper eight bytes are only sign extension, so
    // the value fits 64 bits as -2.
    minusTwo.back() = 0xFE;
    EXPECT_EQ(readBinaryPropertyList(build({{minusTwo}})), Value(std::int64_t{-2}));
    // 500 nested levels are still within the depth allowed; 600 are refused below.
    EXPECT_NO_THROW(readBinaryPropertyList(build(nestedArrays(500))));
    // Equal keys in separate objects, one of them UTF-16: the last entry of a key wins, in its place.
    const Layout equalTexts{{{0xD3, 1, 2, 3, 4, 5, 6},
                             {0x51, 'k'},
                             {0x61, 0x00, 'j'},
                             {0x51, 'j'},
                             {0x10, 1},
                             {0x10, 2},
                             {0x10, 3}}};
    EXPECT_EQ(readBinaryPropertyList(build(equalTexts)),
              Value(Value::Dictionary{{"k", Value(std::int64_t{1})}, {"j", Value(std::int64_t{3})}}));
    for (const Bytes& bytes :
         {build(layout), build({{minusTwo}}), build(nestedArrays(500)), build(equalTexts)}) {
        expectSameInPlace(bytes);
    }
}

TEST(BinaryPropertyList, RefusesEveryMalformedDocument) {
    // A small valid document whose trailer bytes patched() changes one at a time, counted from the
    // end.
    const Bytes valid = build({{{0xA1, 1}, {0x09}}});
    const auto patched = [&](std::size_t fromEnd, std::uint8_t byte) {
        Bytes copy = valid;
        copy[copy.size() - fromEnd] = byte;
        return copy;
    };
    // A sixteen-byte integer whose upper eight bytes read as 1, so the value is 2^64, beyond any
    // 64-bit type.
    Bytes beyond64{0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    beyond64.insert(beyond64.end(), 8, 0);
    Layout tooManyForOneByte;
    // 300 objects with one-byte references, while a one-byte reference names only 256 of them.
    for (int i = 0; i < 300; ++i) {
        tooManyForOneByte.objects.push_back({0x09});
    }
    // In these builds the lone object sits at offset 8 and the table at 9, so an override of 2
    // lands in the header and 9 in the table. An object count of 2^61 with eight-byte offsets
    // needs 2^64 bytes of table, which overflows.
    const std::vector<std::pair<const char*, Bytes>> cases{
        {"empty", {}},
        {"header only", Bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0'}},
        {"wrong header",
         [&] {
             Bytes copy = valid;
             // Replaces the last header byte, so the header no longer reads bplist00.
             copy[7] = '1';
             return copy;
         }()},
        {"truncated", Bytes(valid.begin(), valid.end() - 1)},
        {"offset size 0", patched(26, 0)},
        {"offset size 9", patched(26, 9)},
        {"reference size 0", patched(25, 0)},
        {"reference size 9", patched(25, 9)},
        {"no objects", build({{{0x09}}, 1, 1, 0, 0})},
        {"top object out of range", build({{{0x09}}, 1, 1, 1})},
        {"object count beyond the table", build({{{0x09}}, 1, 1, 0, 2})},
        {"object count that overflows", build({{{0x09}}, 8, 8, 0, std::uint64_t{1} << 61})},
        {"table offset in the trailer", build({{{0x09}}, 1, 1, 0, std::nullopt, 1000})},
        {"table offset in the header", build({{{0x09}}, 1, 1, 0, std::nullopt, 3})},
        {"object offset in the header", build({{{0x09}}, 1, 1, 0, std::nullopt, std::nullopt, {2}})},
        {"object offset in the table", build({{{0x09}}, 1, 1, 0, std::nullopt, std::nullopt, {9}})},
        {"reference out of range", build({{{0xA1, 5}, {0x09}}})},
        {"more objects than one-byte references name", build(tooManyForOneByte)},
        {"array holding itself", build({{{0xA1, 0}}})},
        {"dictionary holding its parent", build({{{0xA1, 1}, {0xD1, 2, 0}, {0x51, 'k'}}})},
        {"string longer than its data", build({{{0x5E, 'a'}}})},
        {"UTF-16 string longer than its data",
         build({{{0x6F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}})},
        {"array count beyond the data", build({{{0xAF, 0x12, 0x7F, 0xFF, 0xFF, 0xFF}}})},
        {"extended count that is not an integer", build({{{0x5F, 0x51, 'a'}}})},
        {"extended count of sixteen bytes", build({{{0x5F, 0x14}}})},
        {"integer of thirty-two bytes", build({{{0x15}}})},
        {"integer beyond 64 bits", build({{beyond64}})},
        {"eight-byte integer cut short", build({{{0x13, 1, 2, 3}}})},
        {"real of two bytes", build({{{0x21, 0, 0}}})},
        {"date of four bytes", build({{{0x32, 0, 0, 0, 0}}})},
        {"null object", build({{{0x00}}})},
        {"uid object", build({{{0x80, 1}}})},
        {"unknown marker", build({{{0x70}}})},
        {"non-string key", build({{{0xD1, 1, 1}, {0x10, 1}}})},
        {"non-ASCII byte in an ASCII string", build({{{0x51, 0xC3}}})},
        {"nesting too deep", build(nestedArrays(600))},
        {"shared containers expanding without bound", build(expansionBomb())},
        {"shared string expanding beyond the allowance", build(sharedString(64 * 1024, 1100))},
    };
    for (const auto& [name, bytes] : cases) {
        // Both the tree reader and the in-place document must refuse each case, so the document
        // makes every check when it is built, not on first access.
        EXPECT_THROW(readBinaryPropertyList(bytes), PropertyListError) << name;
        EXPECT_THROW(BinaryPropertyListDocument{bytes}, PropertyListError) << name;
    }
}

} // namespace
} // namespace orvella
