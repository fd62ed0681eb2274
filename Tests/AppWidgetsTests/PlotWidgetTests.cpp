// The plot widget: the plot area announced to those placed over it, and long lines painted exactly as one
// stroke would paint them.
#include <AppWidgets/Charts/PlotWidget.hpp>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <cmath>
#include <gtest/gtest.h>

namespace orvella::plot_widget_tests {
namespace {

PlotSpec numbers(double upper) {
    PlotSpec description;
    description.xFormat = PlotSpec::AxisFormat::number;
    description.series.push_back({.points = {{0, 0}, {1, upper}}});
    return description;
}

TEST(PlotWidget, AnnouncesEachNewPlotAreaAtOnceAndTheSceneAgrees) {
    PlotWidget widget;
    widget.resize(400, 180);
    widget.setSpec(numbers(1));
    // Connected only now, a listener still hears of the area at the next description, though it is the same.
    QSignalSpy moves(&widget, &PlotWidget::plotRectChanged);
    widget.setSpec(numbers(1));
    ASSERT_EQ(moves.count(), 1);
    const QRectF narrow = moves.last().at(0).toRectF();
    EXPECT_EQ(narrow, widget.scene().plotRect);

    // Wider labels on the vertical axis push the plot area right, before anything is painted.
    widget.setSpec(numbers(100000));
    ASSERT_EQ(moves.count(), 2);
    const QRectF wide = moves.last().at(0).toRectF();
    EXPECT_GT(wide.left(), narrow.left());
    EXPECT_EQ(wide, widget.plotRect());
    EXPECT_EQ(wide, widget.scene().plotRect);

    // The same area again is not announced again.
    widget.setSpec(numbers(100000));
    EXPECT_EQ(moves.count(), 2);
    widget.show();
    widget.resize(500, 180);
    ASSERT_EQ(moves.count(), 3);
    EXPECT_EQ(moves.last().at(0).toRectF(), widget.scene().plotRect);
}

// As the widget strokes a whole line: straight lines as a polyline, curves as a path.
void strokeWhole(QPainter& painter, const PlotPath& path) {
    QPainterPath curve(path.start);
    QPolygonF polyline{path.start};
    bool straight = true;
    for (const PlotPath::Element& element : path.elements) {
        if (element.kind == PlotPath::Element::Kind::cubic) {
            curve.cubicTo(element.control1, element.control2, element.end);
            straight = false;
        } else {
            curve.lineTo(element.end);
        }
        polyline << element.end;
    }
    if (straight) {
        painter.drawPolyline(polyline);
    } else {
        painter.drawPath(curve);
    }
}

// A line alone in a scene, painted by the widget and as one stroke by hand.
struct LinePictures {
    QImage widget;
    QImage oneStroke;
};

LinePictures paintBothWays(const PlotLine& line) {
    PlotScene scene;
    scene.bounds = QRectF(0, 0, 700, 240);
    scene.plotRect = QRectF(QPointF(31, 7), QPointF(696, 212.5));
    scene.lines.push_back(line);
    LinePictures pictures{QImage(700, 240, QImage::Format_ARGB32_Premultiplied),
                          QImage(700, 240, QImage::Format_ARGB32_Premultiplied)};
    pictures.widget.fill(Qt::white);
    pictures.oneStroke.fill(Qt::white);
    {
        QPainter painter(&pictures.widget);
        PlotWidget::paintScene(painter, scene, QApplication::palette());
    }
    QPainter painter(&pictures.oneStroke);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(scene.plotRect);
    painter.setPen(QPen(QColor::fromRgb(static_cast<QRgb>(line.colour.rgb | 0xFF000000U)), line.width,
                        Qt::SolidLine, line.squareCorners ? Qt::SquareCap : Qt::RoundCap,
                        line.squareCorners ? Qt::MiterJoin : Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    strokeWhole(painter, line.path);
    return pictures;
}

TEST(PlotWidget, LongLinesPaintTheSamePixelsAsOneStroke) {
    // A busy signal: many crossings of every row, which is what makes one long stroke slow.
    const auto wave = [](std::size_t count, double left, double width) {
        std::vector<QPointF> points;
        for (std::size_t i = 0; i < count; ++i) {
            const double phase = static_cast<double>(i) / 40;
            points.emplace_back(left + width * static_cast<double>(i) / static_cast<double>(count - 1),
                                110 + 70 * std::sin(phase) + 20 * std::sin(phase * 3.7));
        }
        return points;
    };
    std::vector<QPointF> backwards = wave(1200, 31, 665);
    std::swap(backwards[500], backwards[700]);
    std::vector<QPointF> bunched = wave(1200, 31, 665);
    for (std::size_t i = 300; i < 900; ++i) {
        bunched[i].setX(300.25); // hundreds of vertices in one pixel column
    }
    struct Case {
        const char* name;
        PlotLine line;
    };
    const Case cases[] = {
        {"square steps", {PlotPaths::stepEnd(wave(1800, 31, 665)), PlotColour::purple(), 2, true}},
        {"monotone curve", {PlotPaths::monotone(wave(1800, 31, 665)), PlotColour::orange(), 2, false}},
        {"wide straight line beyond the plot",
         {PlotPaths::linear(wave(1500, -40, 800)), PlotColour::blue(), 6}},
        {"x going back", {PlotPaths::linear(backwards), PlotColour::blue(), 2}},
        {"vertices in one column", {PlotPaths::stepEnd(bunched), PlotColour::purple(), 2, true}},
    };
    for (const Case& testCase : cases) {
        const LinePictures pictures = paintBothWays(testCase.line);
        EXPECT_TRUE(pictures.widget == pictures.oneStroke) << testCase.name;
    }
}

} // namespace
} // namespace orvella::plot_widget_tests
