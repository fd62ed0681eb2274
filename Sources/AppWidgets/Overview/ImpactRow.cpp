// The impact row's layout and texts.
#include <AppFeatures/Overview/ImpactRowPresentation.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/ElidedLabel.hpp>
#include <AppWidgets/Kit/PlainText.hpp>
#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <AppWidgets/Overview/ImpactRow.hpp>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>
#include <cmath>

namespace orvella {

ImpactRow::ImpactRow(QWidget* parent)
    : QWidget(parent), icon_(new SymbolLabel(QStringLiteral("app.fill"),
                                             QFontMetrics(TextStyle::font(TextStyle::Size::title3)).height(),
                                             TextInk::secondary, this)),
      name_(new ElidedLabel(this)), evidence_(new ElidedLabel(this)), score_(new DataLabel(this)),
      bar_(new QProgressBar(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    icon_->setFixedWidth(iconWidth);
    layout->addWidget(icon_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    // One line whatever the name, so that a row keeps its height from one update to the next; a name too
    // long for it ends in an ellipsis, and its tooltip and accessible name hold the whole of it.
    TextStyle::setSize(name_, TextStyle::Size::body, QFont::Medium);
    TextStyle::setSize(evidence_, TextStyle::Size::caption);
    TextStyle::setSecondary(evidence_);
    texts->addWidget(name_);
    texts->addWidget(evidence_);
    layout->addLayout(texts, 1);

    TextStyle::setSize(score_, TextStyle::Size::body, QFont::DemiBold);
    score_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for "100" so that the bars line up from row to row.
    score_->setMinimumWidth(QFontMetrics(score_->font()).horizontalAdvance(QStringLiteral("100")));
    layout->addWidget(score_);

    bar_->setRange(0, barSteps);
    bar_->setTextVisible(false);
    bar_->setFixedSize(barWidth, 6);
    QPalette orange = bar_->palette();
    orange.setColor(QPalette::Highlight, tintColour(PresentationTint::orange, orange));
    bar_->setPalette(orange);
    layout->addWidget(bar_);
}

void ImpactRow::setImpact(const ProcessImpact& impact) {
    const ImpactRowPresentation row(impact);
    const QString name = row.executableName();
    const QString shownName = PlainText::inLayoutDirection(*name_, name);
    if (name_->fullText() != shownName) {
        name_->setFullText(shownName);
    }
    const QString evidence = row.evidenceLine();
    if (evidence_->fullText() != evidence) {
        evidence_->setFullText(evidence);
    }
    const QString score = row.scoreText();
    if (score_->text() != score) {
        score_->setText(score);
    }
    bar_->setValue(static_cast<int>(std::lround(row.barFraction() * barSteps)));
    bar_->setAccessibleName(row.accessibilityLabel());
    bar_->setAccessibleDescription(row.accessibilityValue());
    // The row reads as one element: the process, its evidence, then the bar's wording.
    setAccessibleName(name);
    setAccessibleDescription(evidence.isEmpty() ? row.accessibilityValue()
                                                : evidence + QStringLiteral(", ") + row.accessibilityValue());
}

} // namespace orvella
