// Icon, headline and message, centred.
#include <AppWidgets/History/EmptyChartState.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

EmptyChartState::EmptyChartState(const QString& symbol, const QString& title, const QString& message,
                                 QWidget* parent)
    : QWidget(parent), title_(new DataLabel(title, this)), message_(new DataLabel(message, this)) {
    // The stretches above and below centre the icon, title and message vertically, with 8 pixels
    // between each of the three.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch();
    icon_ = new SymbolLabel(symbol, 22, TextInk::secondary, this);
    layout->addWidget(icon_, 0, Qt::AlignHCenter);
    TextStyle::setSize(title_, TextStyle::Size::body, QFont::Bold);
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);
    TextStyle::setSecondary(message_);
    message_->setAlignment(Qt::AlignCenter);
    // Wrapping makes a long localised message take more height instead of widening the chart card.
    message_->setWordWrap(true);
    layout->addWidget(message_);
    layout->addStretch();
    // The 130-pixel floor keeps the placeholder from shrinking inside its card's stack.
    setMinimumHeight(minimumHeight);
    // One element for assistive technology: the labels' texts combined.
    setAccessibleName(title + QStringLiteral(", ") + message);
}

// Both getters read the texts back from the labels, so they return what the constructor was given.
QString EmptyChartState::title() const {
    return title_->text();
}

QString EmptyChartState::message() const {
    return message_->text();
}

} // namespace orvella
