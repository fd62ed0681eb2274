// The one chart widget of the app: lays out a chart description at its size and paints the scene.
#pragma once

#include <AppFeatures/Charts/PlotSceneBuilder.hpp>
#include <QtWidgets/QWidget>

namespace orvella {

class PlotWidget : public QWidget {
    Q_OBJECT

public:
    explicit PlotWidget(QWidget* parent = nullptr);

    void setSpec(PlotSpec description);
    const PlotSpec& description() const { return spec_; }
    // The scene at the widget's current size (built again only when the description, size or font changed,
    // and only once asked for: a description replaced before the next paint costs no paths).
    const PlotScene& scene() const;
    // The plot area, from the axes' label metrics alone.
    QRectF plotRect() const { return plotLayout().plotRect; }
    // Where the plot area would start for its own axis labels alone, whatever the description's inset.
    double labelledPlotLeft() const { return plotLayout().labelledLeft; }

    // Paints a scene with a painter already set up (the widget, an image in the benchmark).
    static void paintScene(QPainter& painter, const PlotScene& scene, const QPalette& palette);
    static PlotTextMetrics textMetrics(const QFont& font);

    QSize sizeHint() const override { return {400, 180}; }
    QSize minimumSizeHint() const override { return {120, 80}; }

signals:
    // The plot area moved or changed size (after a resize or a new description).
    void plotRectChanged(QRectF plotRect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void invalidate();
    const PlotLayout& plotLayout() const;
    QFont labelFont() const;

    PlotSpec spec_;
    mutable std::optional<PlotLayout> layout_;
    mutable std::optional<PlotScene> scene_;
    QRectF lastPlotRect_;
};

} // namespace orvella
