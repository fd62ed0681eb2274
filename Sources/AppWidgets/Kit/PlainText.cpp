// Escaping data texts for tooltips and titles.
#include <AppWidgets/Kit/PlainText.hpp>
#include <QtGui/QTextDocument>

namespace orvella::PlainText {

QString toolTip(const QString& text) {
    // A text that cannot be taken for markup is shown as it is; any other is written out as the rich text
    // of its own characters.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QString buttonTitle(const QString& text) {
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace orvella::PlainText
