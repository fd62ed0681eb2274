// Making outside names inert before they are shown.
#include <AppFeatures/Presentation/DisplayedName.hpp>
#include <QtCore/QList>
#include <QtCore/QStringDecoder>
#include <algorithm>
#include <array>
#include <string_view>
#include <unicode/uchar.h>

namespace orvella {

namespace {

constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;
constexpr char32_t zeroWidthJoiner = 0x200D;
constexpr char32_t emojiPresentationSelector = 0xFE0F;
constexpr char32_t blackFlag = 0x1F3F4;
constexpr char32_t firstTag = 0xE0020;
constexpr char32_t cancelTag = 0xE007F;

// The subdivisions whose flags the usual emoji fonts draw, in tag letters after the black flag: England,
// Scotland, Wales. Any other tags draw as nothing, the flag before them as a plain black flag.
constexpr std::array<std::u32string_view, 3> drawnSubdivisions = {
    U"\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067",
    U"\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074",
    U"\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073"};

// The controls, the line and paragraph separators and the format characters: each acts on the text or
// shows nothing of itself.
bool actsOnText(char32_t scalar) {
    const auto type = u_charType(static_cast<UChar32>(scalar));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR ||
           type == U_PARAGRAPH_SEPARATOR;
}

bool has(char32_t scalar, UProperty property) {
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), property) != 0;
}

// Whatever joins the character before into one user-perceived character: combining marks, variation
// selectors, skin tones. Tags too, but those a subdivision's flag keeps are its own, below.
bool extendsCharacter(char32_t scalar) {
    const bool isTag = scalar >= firstTag && scalar <= cancelTag;
    return !isTag &&
           u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_EXTEND;
}

// Whether the character at `at` draws as an emoji picture: by default, or made one by the presentation
// selector or a skin tone after it. A text symbol (the copyright sign, the double exclamation mark, an
// arrow) draws as text, and a joiner beside it draws as nothing.
bool startsPicture(const QList<uint>& scalars, qsizetype at) {
    const char32_t scalar = scalars[at];
    if (has(scalar, UCHAR_EMOJI_PRESENTATION)) {
        return true;
    }
    const char32_t next = at + 1 < scalars.size() ? scalars[at + 1] : 0;
    return (next == emojiPresentationSelector && has(scalar, UCHAR_EMOJI)) ||
           (has(scalar, UCHAR_EMOJI_MODIFIER_BASE) && has(next, UCHAR_EMOJI_MODIFIER));
}

// Whether the character at `at` ends a picture: a picture followed by nothing but what extends it.
bool endsPicture(const QList<uint>& scalars, qsizetype at) {
    qsizetype base = at;
    while (base >= 0 && extendsCharacter(scalars[base])) {
        --base;
    }
    return base >= 0 && startsPicture(scalars, base);
}

// The length of the tags that start at `at` and make the black flag just before them a drawn
// subdivision's flag, the cancel tag included, or 0 where none start. Any other tags would pass unseen
// (after any emoji, one name could hide any text in them), so they show as their codes.
qsizetype subdivisionTagsLength(const QList<uint>& scalars, qsizetype at) {
    if (at < 1 || scalars[at - 1] != blackFlag) {
        return 0;
    }
    for (const std::u32string_view subdivision : drawnSubdivisions) {
        const auto length = static_cast<qsizetype>(subdivision.size());
        if (at + length >= scalars.size() || scalars[at + length] != cancelTag) {
            continue;
        }
        if (std::equal(subdivision.begin(), subdivision.end(), scalars.begin() + at)) {
            return length + 1;
        }
    }
    return 0;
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
        // Between two pictures, a subdivision's flag among them, but never after tags shown as codes.
        const bool joinsEmoji = scalar == zeroWidthJoiner && i + 1 < scalars.size() &&
                                startsPicture(scalars, i + 1) &&
                                ((i == flagTagsEnd && flagTagsEnd > 0) || endsPicture(scalars, i - 1));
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
