// Icon, headline and message, centred.
#include <AppWidgets/History/EmptyChartState.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

EmptyChartState::EmptyChartState(const QString& symbol, const QString& title, const QString& message,
                                 QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), message_(new QLabel(message, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch();
    auto* icon = new QLabel(this);
    IconRegistry::apply(icon, symbol, 22);
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    TextStyle::setSize(title_, TextStyle::Size::body, QFont::Bold);
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);
    TextStyle::setSecondary(message_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    layout->addWidget(message_);
    layout->addStretch();
    setMinimumHeight(minimumHeight);
    // One element for assistive technology: the labels' texts combined.
    setAccessibleName(title + QStringLiteral(", ") + message);
}

QString EmptyChartState::title() const {
    return title_->text();
}

QString EmptyChartState::message() const {
    return message_->text();
}

} // namespace orvella
