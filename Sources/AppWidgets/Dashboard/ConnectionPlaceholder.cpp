// The placeholder's stack.
#include <AppFeatures/Shell/DashboardDetail.hpp>
#include <AppWidgets/Dashboard/ConnectionPlaceholder.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Shell/ShellSymbols.hpp>
#include <QtCore/QEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

namespace {

QLabel* centredText(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

ConnectionPlaceholder::ConnectionPlaceholder(std::function<void()> action, QWidget* parent)
    : QWidget(parent), title_(centredText(this)), message_(centredText(this)),
      serviceStatus_(centredText(this)), privacy_(new QLabel(placeholderPrivacyLine(), this)),
      enable_(new QPushButton(enableMonitoringTitle(), this)) {
    setObjectName(QStringLiteral("monitoring.placeholder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(16);
    layout->addStretch(1);
    auto* symbol = new SymbolImage(QStringLiteral("wave.3.right.circle"), 44, this);
    symbol->setObjectName(QStringLiteral("monitoring.placeholder.symbol"));
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    TextStyle::setSize(title_, TextStyle::Size::title2, QFont::DemiBold);
    layout->addWidget(title_);
    // At most 420 wide, centred, on as many lines as it needs.
    message_->setMaximumWidth(420);
    auto* messageRow = new QHBoxLayout();
    messageRow->addStretch(1);
    messageRow->addWidget(message_, 100);
    messageRow->addStretch(1);
    layout->addLayout(messageRow);
    TextStyle::setSize(serviceStatus_, TextStyle::Size::caption);
    layout->addWidget(serviceStatus_);

    auto* privacyLine = new QWidget(this);
    auto* privacyLayout = new QHBoxLayout(privacyLine);
    privacyLayout->setContentsMargins(0, 0, 0, 0);
    privacyLayout->setSpacing(5);
    privacy_->setParent(privacyLine);
    privacy_->setTextFormat(Qt::PlainText);
    TextStyle::setSize(privacy_, TextStyle::Size::caption);
    privacyLayout->addWidget(
        new SymbolImage(QStringLiteral("lock.shield"), QFontMetrics(privacy_->font()).height(), privacyLine));
    privacyLayout->addWidget(privacy_);
    privacyLine->setAccessibleName(privacy_->text());
    layout->addWidget(privacyLine, 0, Qt::AlignHCenter);

    enable_->setObjectName(QStringLiteral("monitoring.enable"));
    enable_->setMinimumHeight(enable_->sizeHint().height() + 8);
    enable_->setMinimumWidth(enable_->sizeHint().width() + 24);
    connect(enable_, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
    layout->addWidget(enable_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    applyInks();
}

void ConnectionPlaceholder::setTexts(const QString& title, const QString& message,
                                     const QString& serviceStatus) {
    title_->setText(title);
    message_->setText(message);
    serviceStatus_->setText(serviceStatus);
    setAccessibleName(title);
}

void ConnectionPlaceholder::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !applyingInks_) {
        applyInks();
    }
}

void ConnectionPlaceholder::applyInks() {
    applyingInks_ = true;
    TextStyle::setSecondary(message_);
    TextStyle::setTertiary(serviceStatus_);
    TextStyle::setSecondary(privacy_);
    for (auto* symbol : findChildren<SymbolImage*>()) {
        symbol->setColour(palette().color(QPalette::PlaceholderText));
    }
    QPalette prominent = enable_->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, palette().color(group, QPalette::Highlight));
        prominent.setColor(group, QPalette::ButtonText, palette().color(group, QPalette::HighlightedText));
    }
    enable_->setPalette(prominent);
    applyingInks_ = false;
}

} // namespace orvella
