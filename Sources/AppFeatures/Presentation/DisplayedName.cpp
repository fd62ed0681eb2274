// Making outside names inert before they are shown.
#include <AppFeatures/Presentation/DisplayedName.hpp>
#include <QtCore/QList>
#include <QtCore/QStringDecoder>
#include <unicode/uchar.h>

namespace orvella {

namespace {

constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;
constexpr char32_t zeroWidthJoiner = 0x200D;
constexpr char32_t blackFlag = 0x1F3F4;
constexpr char32_t firstTag = 0xE0020;
constexpr char32_t firstTagDigit = 0xE0030;
constexpr char32_t lastTagDigit = 0xE0039;
constexpr char32_t firstTagLetter = 0xE0061;
constexpr char32_t lastTagLetter = 0xE007A;
constexpr char32_t cancelTag = 0xE007F;

// The controls, the line and paragraph separators and the format characters: each acts on the text or
// shows nothing of itself.
bool actsOnText(char32_t scalar) {
    const auto type = u_charType(static_cast<UChar32>(scalar));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR ||
           type == U_PARAGRAPH_SEPARATOR;
}

bool isEmoji(char32_t scalar) {
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EXTENDED_PICTOGRAPHIC) != 0;
}

// Whatever joins the character before into one user-perceived character: combining marks, variation
// selectors, skin tones. Tags too, but those a subdivision's flag keeps are its own, below.
bool extendsCharacter(char32_t scalar) {
    const bool isTag = scalar >= firstTag && scalar <= cancelTag;
    return !isTag &&
           u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_EXTEND;
}

bool isTagLetter(char32_t scalar) {
    return scalar >= firstTagLetter && scalar <= lastTagLetter;
}

bool isTagLetterOrDigit(char32_t scalar) {
    return isTagLetter(scalar) || (scalar >= firstTagDigit && scalar <= lastTagDigit);
}

// Whether the character at `at` ends an emoji: an emoji followed by nothing but what extends it.
bool endsEmoji(const QList<uint>& scalars, qsizetype at) {
    qsizetype base = at;
    while (base >= 0 && extendsCharacter(scalars[base])) {
        --base;
    }
    return base >= 0 && isEmoji(scalars[base]);
}

// The length of the tags that start at `at` and make the black flag just before them the flag of a
// subdivision, the cancel tag included, or 0 where none start. A subdivision is written in lower-case tag
// letters and tag digits: its region's two letters (only regions with two-letter codes have subdivisions),
// then one to four letters or digits of its own. Any other tags would pass unseen (after any emoji, one
// name could hide any text in them), so they show as their codes.
qsizetype subdivisionTagsLength(const QList<uint>& scalars, qsizetype at) {
    constexpr qsizetype regionLength = 2;
    constexpr qsizetype longestSubdivision = 4;
    if (at < 1 || scalars[at - 1] != blackFlag) {
        return 0;
    }
    qsizetype end = at;
    while (end < scalars.size() && isTagLetterOrDigit(scalars[end])) {
        ++end;
    }
    const qsizetype length = end - at;
    const bool closed = end < scalars.size() && scalars[end] == cancelTag;
    const bool wellFormed = length > regionLength && length <= regionLength + longestSubdivision &&
                            isTagLetter(scalars[at]) && isTagLetter(scalars[at + 1]);
    return closed && wellFormed ? length + 1 : 0;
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
    for (qsizetype i = 0; i < scalars.size(); ++i) {
        const char32_t scalar = scalars[i];
        if (i >= flagTagsEnd) {
            if (const qsizetype length = subdivisionTagsLength(scalars, i); length > 0) {
                flagTagsEnd = i + length;
            }
        }
        const bool inFlagTags = i < flagTagsEnd;
        // After a whole emoji, a subdivision's flag among them, but never after tags shown as codes.
        const bool joinsEmoji = scalar == zeroWidthJoiner && i + 1 < scalars.size() &&
                                isEmoji(scalars[i + 1]) &&
                                ((i == flagTagsEnd && flagTagsEnd > 0) || endsEmoji(scalars, i - 1));
        // As a code rather than a control picture: the usual desktop fonts draw no control pictures.
        if (actsOnText(scalar) && !joinsEmoji && !inFlagTags) {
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
