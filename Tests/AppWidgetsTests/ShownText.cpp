// Reading texts as Qt shows them.
#include "ShownText.hpp"

#include <QtGui/QTextDocument>
#include <QtWidgets/QLabel>

namespace orvella::test {
namespace {

QString rendered(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

} // namespace

QString shownLabelText(const QLabel& label) {
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    return rich ? rendered(label.text()) : label.text();
}

QString shownToolTip(const QString& toolTip) {
    return Qt::mightBeRichText(toolTip) ? rendered(toolTip) : toolTip;
}

QString shownButtonTitle(const QString& title) {
    QString shown;
    for (qsizetype i = 0; i < title.size(); ++i) {
        // "&&" shows one "&"; a single "&" marks the next character as the shortcut and is not shown.
        if (title[i] == QLatin1Char('&') && i + 1 < title.size()) {
            ++i;
        }
        shown += title[i];
    }
    return shown;
}

} // namespace orvella::test
