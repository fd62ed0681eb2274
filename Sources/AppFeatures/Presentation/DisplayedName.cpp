// Making outside names inert before they are shown.
#include <AppFeatures/Presentation/DisplayedName.hpp>
#include <QtCore/QList>

namespace orvella {

namespace {

constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;

bool actsOnText(char32_t scalar) {
    return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F) || scalar == 0x2028 || scalar == 0x2029 ||
           (scalar >= 0x202A && scalar <= 0x202E) || (scalar >= 0x2066 && scalar <= 0x2069);
}

} // namespace

QString displayedName(const QString& name) {
    QString shown;
    shown.reserve(name.size() + 2);
    shown.append(QChar(firstStrongIsolate));
    // A lone surrogate reads as U+FFFD.
    for (const char32_t scalar : name.toUcs4()) {
        // As a code rather than a control picture: the usual desktop fonts draw no control pictures.
        if (actsOnText(scalar)) {
            shown.append(
                QStringLiteral("\\u") +
                QString::number(static_cast<uint>(scalar), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        } else {
            shown.append(QString::fromUcs4(&scalar, 1));
        }
    }
    shown.append(QChar(popDirectionalIsolate));
    return shown;
}

QString displayedName(std::string_view utf8) {
    return displayedName(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

} // namespace orvella
