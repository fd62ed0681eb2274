// Escaping data texts for tooltips and titles.
#include <AppWidgets/Kit/PlainText.hpp>
#include <QtGui/QTextDocument>
#include <QtWidgets/QWidget>

namespace orvella::PlainText {

QString toolTip(const QString& text) {
    // A text that cannot be taken for markup is shown as it is; any other is written out as the rich text
    // of its own characters.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QString buttonTitle(const QString& text) {
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString inLayoutDirection(const QWidget& label, const QString& text) {
    // A right-to-left mark is the first strong letter of the paragraph, and shows nothing.
    return label.layoutDirection() == Qt::RightToLeft ? QChar(0x200F) + text : text;
}

} // namespace orvella::PlainText
