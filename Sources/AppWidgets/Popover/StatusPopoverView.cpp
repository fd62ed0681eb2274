// The popover's rows.
#include <AppFeatures/Shell/StatusPopoverContent.hpp>
#include <AppWidgets/Kit/ElidedLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Popover/StatusPopoverView.hpp>
#include <AppWidgets/Shell/ShellSymbols.hpp>
#include <QtCore/QEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

namespace {

// Agent texts and numbers are shown as they are, never as markup.
QLabel* dataLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The kit's eliding label asks for the whole text's width rounded to whole pixels, which can fall short of
// the text's exact width by a fraction and so elide a name that fits: a pixel more keeps it whole.
class ApplicationNameLabel final : public ElidedLabel {
public:
    using ElidedLabel::ElidedLabel;

    QSize sizeHint() const override {
        const QSize whole = ElidedLabel::sizeHint();
        return {whole.width() + 1, whole.height()};
    }
};

// A symbol beside a text, for the impact row and the unavailable line.
QWidget* symbolLine(const QString& symbol, QLabel* text, QWidget* parent, int size) {
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(new SymbolImage(symbol, size, line));
    text->setParent(line);
    layout->addWidget(text, 1);
    return line;
}

} // namespace

StatusPopoverView::StatusPopoverView(std::function<void()> openDashboard, QWidget* parent)
    : QWidget(parent), summary_(new QWidget(this)), thermalTitle_(dataLabel(summary_)),
      controlTitle_(dataLabel(summary_)), temperature_(dataLabel(summary_)), divider_(new QFrame(this)),
      impact_(new QWidget(this)), cpu_(dataLabel(impact_)),
      topApplication_(new ApplicationNameLabel(impact_)), unavailable_(nullptr),
      unavailableText_(new QLabel(StatusPopoverContent::monitoringUnavailable(), this)),
      openDashboard_(new QPushButton(StatusPopoverContent::openDashboard(), this)) {
    setObjectName(QStringLiteral("status.popover"));
    setFixedWidth(fixedWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* summaryLayout = new QHBoxLayout(summary_);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    TextStyle::setSize(thermalTitle_, TextStyle::Size::headline);
    TextStyle::setSize(controlTitle_, TextStyle::Size::caption);
    titles->addWidget(thermalTitle_);
    titles->addWidget(controlTitle_);
    summaryLayout->addLayout(titles);
    summaryLayout->addStretch(1);
    TextStyle::setSize(temperature_, TextStyle::Size::title2, QFont::DemiBold);
    summaryLayout->addWidget(temperature_, 0, Qt::AlignVCenter);
    layout->addWidget(summary_);

    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider_);

    auto* impactLayout = new QHBoxLayout(impact_);
    impactLayout->setContentsMargins(0, 0, 0, 0);
    impact_->setFont(TextStyle::font(TextStyle::Size::caption));
    const int symbolSize = QFontMetrics(impact_->font()).height();
    impactLayout->addWidget(symbolLine(QStringLiteral("cpu"), cpu_, impact_, symbolSize));
    impactLayout->addStretch(1);
    topApplication_->setTextFormat(Qt::PlainText);
    // Its whole width while there is room, down to an ellipsis when there is not.
    topApplication_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    impactLayout->addWidget(symbolLine(QStringLiteral("app"), topApplication_, impact_, symbolSize), 0);
    layout->addWidget(impact_);

    unavailable_ = symbolLine(QStringLiteral("exclamationmark.circle"), unavailableText_, this,
                              QFontMetrics(font()).height());
    layout->addWidget(unavailable_);

    openDashboard_->setObjectName(QStringLiteral("popover.open-dashboard"));
    openDashboard_->setDefault(true);
    openDashboard_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(openDashboard_, &QPushButton::clicked, this, [openDashboard = std::move(openDashboard)] {
        if (openDashboard) {
            openDashboard();
        }
    });
    layout->addWidget(openDashboard_);
    // The default action: Return presses the button wherever the focus is in the popover.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, openDashboard_, &QPushButton::click);
    }

    applyInks();
    setSnapshot(nullptr);
}

void StatusPopoverView::setSnapshot(const DashboardSnapshot* snapshot) {
    const auto content = StatusPopoverContent::of(snapshot);
    for (QWidget* row : {summary_, static_cast<QWidget*>(divider_), impact_}) {
        row->setVisible(content.has_value());
    }
    unavailable_->setVisible(!content);
    if (!content) {
        return;
    }
    thermalTitle_->setText(content->thermalTitle);
    controlTitle_->setText(content->controlTitle);
    temperature_->setText(content->temperature);
    cpu_->setText(content->cpu);
    topApplication_->setFullText(content->topApplication);
    // Each row reads as one element.
    summary_->setAccessibleName(
        QStringList{content->thermalTitle, content->controlTitle, content->temperature}.join(
            QStringLiteral(", ")));
    impact_->setAccessibleName(QStringList{content->cpu, content->topApplication}.join(QStringLiteral(", ")));
}

void StatusPopoverView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !applyingInks_) {
        applyInks();
    }
}

void StatusPopoverView::applyInks() {
    applyingInks_ = true;
    TextStyle::setSecondary(controlTitle_);
    TextStyle::setSecondary(unavailableText_);
    // The prominent look: the accent colour behind the title.
    QPalette prominent = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, prominent.color(group, QPalette::Highlight));
        prominent.setColor(group, QPalette::ButtonText, prominent.color(group, QPalette::HighlightedText));
    }
    openDashboard_->setPalette(prominent);
    applyingInks_ = false;
}

} // namespace orvella
