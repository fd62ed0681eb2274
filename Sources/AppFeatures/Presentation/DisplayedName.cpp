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
constexpr char32_t firstTag = 0xE0020;
constexpr char32_t lastTag = 0xE007E;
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
// selectors, skin tones, tags.
bool extendsCharacter(char32_t scalar) {
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_EXTEND;
}

bool isTag(char32_t scalar) {
    return scalar >= firstTag && scalar <= lastTag;
}

// Whether the character at `at` ends an emoji: an emoji followed by nothing but what extends it, tags
// excepted when `withTags` is false.
bool endsEmoji(const QList<uint>& scalars, qsizetype at, bool withTags) {
    qsizetype base = at;
    while (base >= 0 && extendsCharacter(scalars[base]) && (withTags || !isTag(scalars[base]))) {
        --base;
    }
    return base >= 0 && isEmoji(scalars[base]);
}

// The length of the emoji tag sequence's tags that start at `at` (tag characters closed by the cancel tag
// after an emoji, as in the flag of a subdivision), or 0 where none starts.
qsizetype emojiTagsLength(const QList<uint>& scalars, qsizetype at) {
    qsizetype end = at;
    while (end < scalars.size() && isTag(scalars[end])) {
        ++end;
    }
    const bool closed = end > at && end < scalars.size() && scalars[end] == cancelTag;
    return closed && endsEmoji(scalars, at - 1, false) ? end + 1 - at : 0;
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
    qsizetype emojiTagsEnd = 0;
    for (qsizetype i = 0; i < scalars.size(); ++i) {
        const char32_t scalar = scalars[i];
        if (i >= emojiTagsEnd) {
            emojiTagsEnd = i + emojiTagsLength(scalars, i);
        }
        const bool joinsEmoji = scalar == zeroWidthJoiner && i + 1 < scalars.size() &&
                                isEmoji(scalars[i + 1]) && endsEmoji(scalars, i - 1, true);
        // As a code rather than a control picture: the usual desktop fonts draw no control pictures.
        if (actsOnText(scalar) && !joinsEmoji && i >= emojiTagsEnd) {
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
