// A TrueType font written byte by byte (the fewest tables FreeType and fontconfig read, blank glyphs), and
// the ink of drawn text.
#include "GlyphInk.hpp"

#include <QtCore/QString>
#include <QtCore/QtEndian>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QRawFont>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace orvella::test {
namespace {

constexpr int unitsPerEm = 1000;

// A table's bytes, big-endian as the format has every number.
class Bytes {
public:
    Bytes& u16(std::uint16_t value) {
        bytes_.append(char(value >> 8)).append(char(value & 0xFF));
        return *this;
    }
    Bytes& i16(std::int16_t value) { return u16(static_cast<std::uint16_t>(value)); }
    Bytes& u32(std::uint32_t value) {
        return u16(std::uint16_t(value >> 16)).u16(std::uint16_t(value & 0xFFFF));
    }
    Bytes& zeros(int count) {
        bytes_.append(QByteArray(count, '\0'));
        return *this;
    }
    Bytes& raw(const QByteArray& bytes) {
        bytes_.append(bytes);
        return *this;
    }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

std::uint32_t checksum(QByteArray table) {
    table.append(QByteArray((4 - table.size() % 4) % 4, '\0'));
    std::uint32_t sum = 0;
    for (qsizetype i = 0; i < table.size(); i += 4) {
        sum += qFromBigEndian<std::uint32_t>(table.constData() + i);
    }
    return sum;
}

// A format 4 character map of ranges of consecutive characters, each from its first character and glyph
// to its last character.
struct Range {
    char16_t first;
    std::uint16_t glyph;
    char16_t last;
};

QByteArray characterMap(std::initializer_list<Range> ranges) {
    const auto segments = static_cast<std::uint16_t>(ranges.size() + 1);
    std::uint16_t power = 1;
    std::uint16_t selector = 0;
    while (power * 2 <= segments) {
        power *= 2;
        ++selector;
    }
    Bytes ends;
    Bytes starts;
    Bytes deltas;
    for (const Range& range : ranges) {
        ends.u16(range.last);
        starts.u16(range.first);
        deltas.u16(static_cast<std::uint16_t>(range.glyph - range.first));
    }
    // The closing segment, which maps nothing.
    ends.u16(0xFFFF);
    starts.u16(0xFFFF);
    deltas.u16(1);
    Bytes subtable;
    subtable.u16(4)
        .u16(static_cast<std::uint16_t>(16 + 8 * segments))
        .u16(0)
        .u16(2 * segments)
        .u16(2 * power)
        .u16(selector)
        .u16(2 * segments - 2 * power)
        .raw(ends.bytes())
        .u16(0)
        .raw(starts.bytes())
        .raw(deltas.bytes())
        .zeros(2 * segments); // no range offsets
    // One subtable: Windows, Unicode BMP.
    return Bytes().u16(0).u16(1).u16(3).u16(1).u32(12).raw(subtable.bytes()).bytes();
}

QByteArray nameTable() {
    const std::pair<std::uint16_t, QString> names[] = {
        {1, QString::fromLatin1(isolatesFontFamily)},
        {2, QStringLiteral("Regular")},
        {4, QString::fromLatin1(isolatesFontFamily)},
        {6, QStringLiteral("OrvellaTestIsolates")},
    };
    constexpr std::uint16_t count = std::size(names);
    Bytes records;
    Bytes strings;
    for (const auto& [id, text] : names) {
        const auto offset = static_cast<std::uint16_t>(strings.bytes().size());
        for (const QChar c : text) {
            strings.u16(c.unicode());
        }
        // Windows, Unicode BMP, US English.
        records.u16(3)
            .u16(1)
            .u16(0x0409)
            .u16(id)
            .u16(static_cast<std::uint16_t>(text.size() * 2))
            .u16(offset);
    }
    return Bytes().u16(0).u16(count).u16(6 + 12 * count).raw(records.bytes()).raw(strings.bytes()).bytes();
}

} // namespace

QByteArray isolatesFont(double ascent, double descent) {
    const auto ascender = static_cast<std::int16_t>(std::lround(ascent * unitsPerEm));
    const auto descender = static_cast<std::int16_t>(-std::lround(descent * unitsPerEm));
    constexpr char16_t first = 0x2066;
    constexpr char16_t last = 0x2069;
    // .notdef, a space, then a blank for each isolate. Shaping replaces an isolate by the font's space when
    // it has one, and drops it otherwise, which would leave the glyphs out of step with the characters.
    constexpr std::uint16_t glyphs = 6;

    std::vector<std::pair<std::string, QByteArray>> tables;
    tables.emplace_back("OS/2", Bytes()
                                    .u16(4)
                                    .i16(500)    // average width
                                    .u16(400)    // weight
                                    .u16(5)      // width
                                    .u16(0)      // embedding
                                    .zeros(20)   // sub- and superscripts, strikeout
                                    .i16(0)      // family class
                                    .zeros(10)   // panose
                                    .zeros(16)   // Unicode ranges
                                    .raw("ORVT") // vendor
                                    .u16(0x40)   // regular
                                    .u16(u' ')
                                    .u16(last)
                                    .i16(ascender)
                                    .i16(descender)
                                    .i16(0)
                                    .u16(static_cast<std::uint16_t>(ascender))
                                    .u16(static_cast<std::uint16_t>(-descender))
                                    .zeros(8) // code pages
                                    .i16(0)
                                    .i16(0)
                                    .u16(0)
                                    .u16(0x20)
                                    .u16(1)
                                    .bytes());
    tables.emplace_back("cmap", characterMap({{u' ', 1, u' '}, {first, 2, last}}));
    tables.emplace_back("glyf", QByteArray());
    tables.emplace_back("head", Bytes()
                                    .u32(0x00010000)
                                    .u32(0x00010000)
                                    .u32(0) // checksum adjustment, which no reader checks
                                    .u32(0x5F0F3CF5)
                                    .u16(0x000B)
                                    .u16(unitsPerEm)
                                    .zeros(16) // created, modified
                                    .i16(0)
                                    .i16(descender)
                                    .i16(0)
                                    .i16(ascender)
                                    .u16(0)
                                    .u16(8)
                                    .i16(2)
                                    .i16(0) // short offsets in loca
                                    .i16(0)
                                    .bytes());
    tables.emplace_back("hhea", Bytes()
                                    .u32(0x00010000)
                                    .i16(ascender)
                                    .i16(descender)
                                    .i16(0)
                                    .u16(500)
                                    .zeros(6)
                                    .i16(1)
                                    .i16(0)
                                    .i16(0)
                                    .zeros(8)
                                    .i16(0)
                                    .u16(3) // horizontal metrics given in full
                                    .bytes());
    // .notdef half an em wide, the space a quarter, the isolates no width at all: the glyphs past the third
    // take its width.
    tables.emplace_back(
        "hmtx", Bytes().u16(500).i16(0).u16(250).i16(0).u16(0).i16(0).zeros(2 * (glyphs - 3)).bytes());
    tables.emplace_back("loca", Bytes().zeros(2 * (glyphs + 1)).bytes());
    tables.emplace_back("maxp", Bytes().u32(0x00010000).u16(glyphs).zeros(12).u16(2).zeros(14).bytes());
    tables.emplace_back("name", nameTable());
    tables.emplace_back("post", Bytes().u32(0x00030000).u32(0).i16(-100).i16(50).zeros(20).bytes());

    const auto count = static_cast<std::uint16_t>(tables.size());
    std::uint16_t power = 1;
    std::uint16_t selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    Bytes directory;
    directory.u32(0x00010000).u16(count).u16(16 * power).u16(selector).u16(16 * (count - power));
    Bytes data;
    std::uint32_t offset = 12 + 16 * count;
    for (const auto& [tag, table] : tables) {
        directory.raw(QByteArray::fromStdString(tag))
            .u32(checksum(table))
            .u32(offset)
            .u32(static_cast<std::uint32_t>(table.size()));
        const auto padded = static_cast<int>((table.size() + 3) / 4 * 4);
        data.raw(table).zeros(padded - static_cast<int>(table.size()));
        offset += static_cast<std::uint32_t>(padded);
    }
    return directory.bytes() + data.bytes();
}

Ink inkOf(const QImage& picture, const QColor& background) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int distance = std::abs(qRed(pixel) - background.red()) +
                                 std::abs(qGreen(pixel) - background.green()) +
                                 std::abs(qBlue(pixel) - background.blue());
            if (distance > 3 * 24) {
                ++ink.pixels;
                ink.top = ink.top < 0 ? y : ink.top;
                ink.bottom = y;
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        }
    }
    return ink;
}

Ink inkOf(QWidget& widget) {
    return inkOf(widget.grab().toImage(), widget.palette().color(QPalette::Window));
}

Ink inkAlone(const QString& text, const QWidget& widget) {
    const QFontMetrics metrics(widget.font());
    QImage image(metrics.horizontalAdvance(text) + 4 * metrics.height(), 4 * metrics.height(),
                 QImage::Format_RGB32);
    const QColor background = widget.palette().color(QPalette::Window);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(widget.font());
    painter.setPen(widget.palette().color(widget.foregroundRole()));
    painter.drawText(QPointF(0, 2 * metrics.height()), text);
    painter.end();
    return inkOf(image, background);
}

AddedIsolatesFont::AddedIsolatesFont() {
    // Qt keeps the fallbacks it found for a font until it reads its font database again, which removing a
    // font makes it do, but adding one to a database it has read does not: the isolates of a text laid out
    // before, by any earlier test, would never take the font added after. Added once and removed, it is
    // added to a database to be read again.
    if (const int first = QFontDatabase::addApplicationFontFromData(isolatesFont()); first >= 0) {
        QFontDatabase::removeApplicationFont(first);
    }
    id_ = QFontDatabase::addApplicationFontFromData(isolatesFont());
}

bool AddedIsolatesFont::takesTheIsolatesOf(const QFont& font) const {
    const QString text = QStringLiteral("name");
    QLabel bare(text);
    QLabel isolated(QChar(0x2068) + text + QChar(0x2069));
    bare.setFont(font);
    isolated.setFont(font);
    return added() && isolated.sizeHint().height() > bare.sizeHint().height();
}

QString familyWithTheIsolates() {
    for (const QString& family : QFontDatabase::families()) {
        if (family == QLatin1String(isolatesFontFamily)) {
            continue;
        }
        for (const QString& style : QFontDatabase::styles(family)) {
            QFont font = QFontDatabase::font(family, style, 12);
            // The face itself, not the fallbacks it would take the isolates from.
            font.setStyleStrategy(QFont::NoFontMerging);
            const QRawFont face = QRawFont::fromFont(font);
            if (face.isValid() && face.familyName() != QLatin1String(isolatesFontFamily) &&
                face.supportsCharacter(0x2068U) && face.supportsCharacter(0x2069U)) {
                return face.familyName();
            }
        }
    }
    return {};
}

AddedIsolatesFont::~AddedIsolatesFont() {
    if (id_ >= 0) {
        QFontDatabase::removeApplicationFont(id_);
    }
}

} // namespace orvella::test
