// One headline number of the overview with its caption and a line of detail, as a rounded card that reads
// as one element.
#pragma once

#include <AppFeatures/Overview/OverviewPresentation.hpp>
#include <AppWidgets/Kit/CardSurface.hpp>

class QLabel;

namespace orvella {

class ElidedLabel;
class SymbolLabel;

class MetricCard : public CardSurface {
    Q_OBJECT

public:
    static constexpr int padding = 14;
    static constexpr int spacing = 8;

    explicit MetricCard(QWidget* parent = nullptr);

    // Texts shown verbatim; the identifier names the whole card. Changes only what differs.
    void setContent(const MetricCardContent& content);
    const MetricCardContent& content() const { return content_; }

    // What the value and detail lines show, cut to their width.
    QString shownValue() const;
    QString shownDetail() const;
    SymbolLabel* symbol() const { return symbol_; }

private:
    MetricCardContent content_;
    SymbolLabel* symbol_;
    QLabel* title_;
    ElidedLabel* value_;
    ElidedLabel* detail_;
};

} // namespace orvella
