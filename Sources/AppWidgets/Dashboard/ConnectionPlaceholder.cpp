// The placeholder's stack.
#include <AppFeatures/Shell/DashboardDetail.hpp>
#include <AppWidgets/Dashboard/ConnectionPlaceholder.hpp>
#include <AppWidgets/Kit/BorderedButton.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <AppWidgets/Kit/SymbolTextLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

namespace {

// Builds a centred column: a large secondary-ink symbol, a title, a wrapped message, a status
// caption, a one-line privacy note and a prominent enable button. Equal stretches above and below
// keep the group at mid-height. The three texts start empty until setTexts fills them, and the
// title also becomes the widget's accessible name.
QLabel* centredText(QWidget* parent) {
    auto* label = new DataLabel(parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

ConnectionPlaceholder::ConnectionPlaceholder(std::function<void()> action, QWidget* parent)
    : QWidget(parent), title_(centredText(this)), message_(centredText(this)),
      serviceStatus_(centredText(this)), enable_(nullptr) {
    setObjectName(QStringLiteral("monitoring.placeholder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(16);
    layout->addStretch(1);
    auto* symbol = new SymbolLabel(QStringLiteral("wave.3.right.circle"), 44, TextInk::secondary, this);
    symbol->setObjectName(QStringLiteral("monitoring.placeholder.symbol"));
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    TextStyle::setSize(title_, TextStyle::Size::title2, QFont::DemiBold);
    layout->addWidget(title_);
    // At most 420 wide, centred, on as many lines as it needs.
    TextStyle::setSecondary(message_);
    message_->setMaximumWidth(420);
    auto* messageRow = new QHBoxLayout();
    messageRow->addStretch(1);
    // A stretch factor of 100 against 1 on each side gives the message nearly all the width, up to
    // its 420 cap. Width beyond the cap is split evenly between the two side stretches, which
    // keeps the message centred.
    messageRow->addWidget(message_, 100);
    messageRow->addStretch(1);
    layout->addLayout(messageRow);
    TextStyle::setSize(serviceStatus_, TextStyle::Size::caption);
    TextStyle::setTertiary(serviceStatus_);
    layout->addWidget(serviceStatus_);

    // One line, centred under the texts above.
    auto* privacy = new SymbolTextLabel(QStringLiteral("lock.shield"), placeholderPrivacyLine(), this);
    privacy->textLabel()->setWordWrap(false);
    TextStyle::setSize(privacy, TextStyle::Size::caption);
    TextStyle::setSecondary(privacy);
    layout->addWidget(privacy, 0, Qt::AlignHCenter);

    auto* enable = new BorderedButton(enableMonitoringTitle(), this);
    enable->setObjectName(QStringLiteral("monitoring.enable"));
    enable->setProminent(true);
    // The large control size.
    enable->setMinimumHeight(enable->sizeHint().height() + 8);
    // The action is moved into the handler, and an empty function is skipped, so clicking without
    // an action does nothing.
    connect(enable, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
    enable_ = enable;
    layout->addWidget(enable_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void ConnectionPlaceholder::setTexts(const QString& title, const QString& message,
                                     const QString& serviceStatus) {
    title_->setText(title);
    message_->setText(message);
    serviceStatus_->setText(serviceStatus);
    setAccessibleName(title);
}

} // namespace orvella
