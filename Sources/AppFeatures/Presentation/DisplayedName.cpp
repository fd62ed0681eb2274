// Making outside names inert before they are shown.
#include <AppFeatures/Presentation/DisplayedName.hpp>
#include <QtCore/QList>
#include <QtCore/QStringDecoder>
#include <algorithm>
#include <string>
#include <string_view>
#include <unicode/uchar.h>

namespace orvella {

namespace {

constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;
constexpr char32_t zeroWidthJoiner = 0x200D;
constexpr char32_t blackFlag = 0x1F3F4;
constexpr char32_t firstTag = 0xE0020;
constexpr char32_t cancelTag = 0xE007F;

// The controls, the line and paragraph separators and the format characters: each acts on the text or
// shows nothing of itself.
bool actsOnText(char32_t scalar) {
    const auto type = u_charType(static_cast<UChar32>(scalar));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR ||
           type == U_PARAGRAPH_SEPARATOR;
}

// Whatever joins the character before into one user-perceived character: combining marks, variation
// selectors, skin tones, tags, the keycap.
bool extendsCharacter(char32_t scalar) {
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_EXTEND;
}

bool startsCharacter(char32_t scalar) {
    return scalar != zeroWidthJoiner && !extendsCharacter(scalar);
}

// Whether the characters from `from` up to `to` make one of the emoji sequences the emoji fonts draw as
// one picture (Unicode's recommended ones), of the kind `property` names.
bool drawsAsOnePicture(const QList<uint>& scalars, qsizetype from, qsizetype to, UProperty property) {
    const std::u32string sequence(scalars.begin() + from, scalars.begin() + to);
    const std::u16string units = QString::fromStdU32String(sequence).toStdU16String();
    return u_stringHasBinaryProperty(units.data(), static_cast<int32_t>(units.size()), property) != 0;
}

// Past the characters that joiners chain to the one at `at`, each with whatever extends it, or just past
// `at` where no character starts there.
qsizetype joinedRunEnd(const QList<uint>& scalars, qsizetype at) {
    if (!startsCharacter(scalars[at])) {
        return at + 1;
    }
    qsizetype end = at + 1;
    while (true) {
        while (end < scalars.size() && extendsCharacter(scalars[end])) {
            ++end;
        }
        if (end + 1 >= scalars.size() || scalars[end] != zeroWidthJoiner ||
            !startsCharacter(scalars[end + 1])) {
            return end;
        }
        end += 2;
    }
}

// The length of the tags that start at `at` and make the black flag just before them a drawn
// subdivision's flag (England's, Scotland's or Wales's), the cancel tag included, or 0 where none start.
// Any other tags would pass unseen (after any emoji, one name could hide any text in them), and after
// them the black flag draws as a plain one, so they show as their codes.
qsizetype subdivisionTagsLength(const QList<uint>& scalars, qsizetype at) {
    if (at < 1 || scalars[at - 1] != blackFlag) {
        return 0;
    }
    qsizetype end = at;
    while (end < scalars.size() && scalars[end] >= firstTag && scalars[end] < cancelTag) {
        ++end;
    }
    if (end == scalars.size() || scalars[end] != cancelTag ||
        !drawsAsOnePicture(scalars, at - 1, end + 1, UCHAR_RGI_EMOJI_TAG_SEQUENCE)) {
        return 0;
    }
    return end + 1 - at;
}

void appendCode(QString& shown, char32_t scalar) {
    const bool basic = scalar <= 0xFFFF;
    shown.append(basic ? QStringLiteral("\\u") : QStringLiteral("\\U"));
    shown.append(QString::number(static_cast<uint>(scalar), 16)
                     .toUpper()
                     .rightJustified(basic ? 4 : 8, QLatin1Char('0')));
}

} // namespace

QString displayedName(const QString& name) {
    QString shown;
    shown.reserve(name.size() + 2);
    shown.append(QChar(firstStrongIsolate));
    // A lone surrogate reads as U+FFFD.
    const QList<uint> scalars = name.toUcs4();
    // Past the cancel tag of the last subdivision's flag.
    qsizetype flagTagsEnd = 0;
    // Past the last run of joined characters, and whether that run draws as one picture, which alone keeps
    // its joiners: "x\U0001F525\u200D\U0001F525" draws as "x\U0001F525\U0001F525".
    qsizetype runEnd = 0;
    bool runDrawsAsOne = false;
    for (qsizetype i = 0; i < scalars.size(); ++i) {
        const char32_t scalar = scalars[i];
        if (i >= flagTagsEnd) {
            if (const qsizetype length = subdivisionTagsLength(scalars, i); length > 0) {
                flagTagsEnd = i + length;
            }
        }
        if (i >= runEnd) {
            runEnd = joinedRunEnd(scalars, i);
            const bool joined = std::find(scalars.begin() + i, scalars.begin() + runEnd, zeroWidthJoiner) !=
                                scalars.begin() + runEnd;
            runDrawsAsOne = joined && drawsAsOnePicture(scalars, i, runEnd, UCHAR_RGI_EMOJI_ZWJ_SEQUENCE);
        }
        const bool inFlagTags = i < flagTagsEnd;
        const bool joinsPicture = scalar == zeroWidthJoiner && runDrawsAsOne;
        // As a code rather than a control picture: the usual desktop fonts draw no control pictures.
        if (actsOnText(scalar) && !joinsPicture && !inFlagTags) {
            appendCode(shown, scalar);
        } else {
            shown.append(QString::fromUcs4(&scalar, 1));
        }
    }
    shown.append(QChar(popDirectionalIsolate));
    return shown;
}

QString displayedName(std::string_view utf8) {
    // Keeping a leading byte order mark, which the usual decoding drops as the mark of the encoding.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return displayedName(QString(decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())))));
}

} // namespace orvella
