// The workload card's layout and texts.
#include <AppFeatures/Overview/WorkloadCardPresentation.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <AppWidgets/Kit/PlainText.hpp>
#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Overview/ConfidenceBadge.hpp>
#include <AppWidgets/Overview/WorkloadSignatureCard.hpp>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace orvella {
// The symbol's size is the headline font's line height plus 4, tying it to the size of the name
// beside it. All members are built in the initializer list, in declaration order, before the body
// lays them out.
WorkloadSignatureCard::WorkloadSignatureCard(QWidget* parent)
    : CardSurface(parent),
      symbol_(new SymbolLabel(QStringLiteral("waveform.badge.magnifyingglass"),
                              QFontMetrics(TextStyle::font(TextStyle::Size::headline)).height() + 4,
                              PresentationTint::secondary, this)),
      statusTitle_(new DataLabel(this)), name_(new DataLabel(this)), statusLine_(new DataLabel(this)),
      badge_(new ConfidenceBadge(this)), details_(new Disclosure(tr("Recognition details"), this)) {
    setObjectName(QStringLiteral("overview.workload-signature"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* status = new QHBoxLayout;
    status->setSpacing(10);
    // The symbol and the confidence badge are centred vertically against the three stacked lines
    // of text between them.
    status->addWidget(symbol_, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    TextStyle::setSize(statusTitle_, TextStyle::Size::caption);
    TextStyle::setSize(name_, TextStyle::Size::headline);
    name_->setWordWrap(true);
    TextStyle::setSize(statusLine_, TextStyle::Size::caption);
    statusLine_->setWordWrap(true);
    TextStyle::setSecondary(statusLine_);
    titles->addWidget(statusTitle_);
    titles->addWidget(name_);
    titles->addWidget(statusLine_);
    status->addLayout(titles, 1);
    status->addWidget(badge_, 0, Qt::AlignVCenter);
    layout->addLayout(status);

    TextStyle::setSize(details_->toggle(), TextStyle::Size::caption);
    details_->toggle()->setAccessibleName(tr("Recognition details"));
    // The details content has no parent here; setContent hands it to the disclosure.
    auto* content = new QWidget;
    TextStyle::setSize(content, TextStyle::Size::caption);
    TextStyle::setSecondary(content);
    auto* rows = new QGridLayout(content);
    rows->setContentsMargins(0, 6, 0, 0);
    rows->setVerticalSpacing(5);
    rows->setHorizontalSpacing(12);
    // Each call adds one grid row at `index`: the title on the left and a right-aligned, wrapping
    // value on the right. The value's accessible name is the title. The lambda returns the two
    // labels as a pair.
    const auto row = [&](int index, const QString& title) {
        auto* titleLabel = new DataLabel(title, content);
        auto* value = new DataLabel(content);
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        value->setWordWrap(true);
        value->setAccessibleName(title);
        rows->addWidget(titleLabel, index, 0, Qt::AlignLeft | Qt::AlignTop);
        rows->addWidget(value, index, 1);
        return std::pair{titleLabel, value};
    };
    // Only the value label of these two rows is kept, because they stay visible. The processes row
    // keeps both labels so setMatch can hide them together.
    maturity_ = row(0, tr("Recognition")).second;
    previousMatches_ = row(1, tr("Previous matches")).second;
    std::tie(processesTitle_, processes_) = row(2, tr("Processes"));
    rows->setColumnStretch(1, 1);
    details_->setContent(content);
    layout->addWidget(details_);
}

void WorkloadSignatureCard::setMatch(const WorkloadSignatureMatch& match, std::uint64_t nowRawValue) {
    // WorkloadCardPresentation derives every text and the tint from the match and from
    // nowRawValue.
    const WorkloadCardPresentation card(match, nowRawValue);
    // One tint colours the symbol, the status title and the confidence badge alike.
    symbol_->setInk(card.tint());
    TextStyle::setInk(statusTitle_, card.tint());
    badge_->setTint(card.tint());
    statusTitle_->setText(card.statusTitle());
    // The name goes through PlainText::inLayoutDirection with the label, so it is laid out in the
    // label's direction.
    name_->setText(PlainText::inLayoutDirection(*name_, card.displayName()));
    const std::optional<QString> line = card.statusLine();
    // An absent status line clears the old text and also hides the label.
    statusLine_->setText(line.value_or(QString()));
    statusLine_->setVisible(line.has_value());
    badge_->setValue(match.confidence());
    maturity_->setText(card.maturityText());
    previousMatches_->setText(card.previousMatchesText());
    const bool showsProcesses = card.showsProcesses();
    // When no processes are shown, the value is cleared as well as hidden, so the previous
    // workload's list is not kept.
    processes_->setText(showsProcesses ? PlainText::inLayoutDirection(*processes_, card.processesText())
                                       : QString());
    processesTitle_->setVisible(showsProcesses);
    processes_->setVisible(showsProcesses);
    // The card contains its parts rather than reading as one: it is named after the workload.
    setAccessibleName(card.statusTitle() + QStringLiteral(": ") + card.displayName());
}

} // namespace orvella
