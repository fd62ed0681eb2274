// Filling the decision card from the snapshot and the control state.
#include <AppFeatures/Cooling/CoolingDecisionExplanation.hpp>
#include <AppWidgets/Cooling/CoolingDecisionDisclosure.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <AppWidgets/Kit/Separator.hpp>
#include <AppWidgets/Kit/SymbolTextLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Kit/ValueLabel.hpp>
#include <AppWidgets/Kit/WidgetPool.hpp>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace orvella {

// The card's structure is built once: four fixed value rows, a divider, and an initially empty
// layout for reason lines that setInputs fills.
CoolingDecisionDisclosure::CoolingDecisionDisclosure(QWidget* parent)
    : CardSurface(parent), disclosure_(new Disclosure(tr("Why this decision"), this)) {
    setObjectName(QStringLiteral("cooling.decision-details"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(disclosure_);
    disclosure_->setSymbol(QStringLiteral("sparkles"));
    TextStyle::setSize(disclosure_->toggle(), TextStyle::Size::callout, QFont::DemiBold);

    // Created without a parent; setContent hands it to the disclosure.
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 10, 0, 0);
    rows->setSpacing(9);
    // The order of these four rows is the order that values() reports them in.
    current_ = addRow(rows, tr("Current temperature"));
    forecast_ = addRow(rows, tr("Forecast in 60 seconds"));
    band_ = addRow(rows, tr("Temperature curve"));
    demand_ = addRow(rows, tr("Cooling demand"));
    // The divider's parent, the content widget, is later reused as the parent of each reason line.
    divider_ = new Separator(content);
    rows->addWidget(divider_);
    reasonLayout_ = new QVBoxLayout;
    reasonLayout_->setContentsMargins(0, 0, 0, 0);
    reasonLayout_->setSpacing(9);
    rows->addLayout(reasonLayout_);
    disclosure_->setContent(content);
}

// Builds a title and a value on a shared baseline, with a stretch between them so the value sits
// at the right edge. Only the value label is returned, for setInputs to update.
QLabel* CoolingDecisionDisclosure::addRow(QVBoxLayout* layout, const QString& title) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto* titleLabel = new DataLabel(title);
    TextStyle::setSize(titleLabel, TextStyle::Size::callout);
    TextStyle::setSecondary(titleLabel);
    auto* value = new DataLabel;
    TextStyle::setSize(value, TextStyle::Size::callout);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(titleLabel, 0, Qt::AlignBaseline);
    row->addStretch();
    row->addWidget(value, 0, Qt::AlignBaseline);
    layout->addLayout(row);
    // Read together: "Current temperature, 48°".
    titleLabel->setBuddy(value);
    // The value carries the row's title as its accessible name, so an assistive reader announces
    // it with its meaning.
    value->setAccessibleName(title);
    return value;
}

void CoolingDecisionDisclosure::setInputs(const DashboardSnapshot& snapshot,
                                          const CoolingControlState& state) {
    // The explanation is derived afresh on every call from the snapshot and state given, and
    // nothing of it is kept.
    const CoolingDecisionExplanation explanation(snapshot, state);
    ValueLabel::setValue(current_, explanation.currentTemperatureText());
    ValueLabel::setValue(forecast_, explanation.forecastTemperatureText());
    ValueLabel::setValue(band_, explanation.temperatureBand());
    ValueLabel::setValue(demand_, explanation.demandText());

    const QStringList& reasons = explanation.reasonDescriptions();
    // The first lambda makes a reason line when more are needed. It parents the line to the
    // content widget and appends it to reasonLayout_. The second lambda writes reasons[i] into
    // line i.
    showPooled(
        reasonLines_, static_cast<std::size_t>(reasons.size()),
        [this] {
            auto* line =
                new SymbolTextLabel(QStringLiteral("checkmark.circle"), QString(), divider_->parentWidget());
            TextStyle::setSize(line, TextStyle::Size::caption);
            TextStyle::setSecondary(line);
            reasonLayout_->addWidget(line);
            return line;
        },
        [&](SymbolTextLabel& line, std::size_t i) { line.setText(reasons[static_cast<qsizetype>(i)]); });
    // The divider shows only when there is at least one reason; with none, nothing sits below the
    // value rows.
    divider_->setVisible(!reasons.isEmpty());
}

QStringList CoolingDecisionDisclosure::values() const {
    return {current_->text(), forecast_->text(), band_->text(), demand_->text()};
}

// Walks the lines in creation order and skips hidden ones, so lines kept from an earlier, longer
// list but not shown are left out.
QStringList CoolingDecisionDisclosure::reasons() const {
    QStringList shown;
    for (const SymbolTextLabel* line : reasonLines_) {
        if (!line->isHidden()) {
            shown.push_back(line->text());
        }
    }
    return shown;
}

// This uses isHidden rather than isVisible, so it reports the divider's own setting even while the
// disclosure is collapsed or the card is not on screen.
bool CoolingDecisionDisclosure::showsDivider() const {
    return !divider_->isHidden();
}

} // namespace orvella
