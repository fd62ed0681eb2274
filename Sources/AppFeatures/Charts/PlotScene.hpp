// A chart drawn once: the plot area, axes with labelled ticks and the marks, all in widget pixels.
#pragma once

#include <QtCore/QLineF>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <cstdint>
#include <vector>

namespace orvella {

// A colour with an opacity; the secondary role takes the palette's secondary text colour when drawn.
struct PlotColour {
    enum class Role : std::uint8_t { fixed, secondaryText };

    std::uint32_t rgb = 0; // 0xRRGGBB
    double opacity = 1;
    Role role = Role::fixed;

    PlotColour withOpacity(double value) const { return PlotColour{rgb, value, role}; }
    bool operator==(const PlotColour&) const = default;

    static PlotColour orange() { return {0xFF9500}; }
    static PlotColour blue() { return {0x007AFF}; }
    static PlotColour purple() { return {0xAF52DE}; }
    static PlotColour secondary() { return {0x8E8E93, 1, Role::secondaryText}; }
    // The default palette of categorical series, in order.
    static PlotColour palette(std::size_t index);
};

// A path of straight and cubic segments from a start point.
struct PlotPath {
    struct Element {
        enum class Kind : std::uint8_t { line, cubic };
        Kind kind = Kind::line;
        QPointF control1;
        QPointF control2;
        QPointF end;

        bool operator==(const Element&) const = default;
    };

    QPointF start;
    std::vector<Element> elements;

    bool isEmpty() const { return elements.empty(); }
    void lineTo(QPointF end) { elements.push_back({Element::Kind::line, {}, {}, end}); }
    void cubicTo(QPointF c1, QPointF c2, QPointF end) {
        elements.push_back({Element::Kind::cubic, c1, c2, end});
    }
    QPointF last() const { return elements.empty() ? start : elements.back().end; }
};

struct PlotLine {
    PlotPath path;
    PlotColour colour;
    double width = 2;
    // Steps keep square corners; curves and straight lines round theirs.
    bool squareCorners = false;
};

// The area between a path and a baseline, filled with a vertical gradient from top to bottom.
struct PlotArea {
    PlotPath path; // closed along the baseline
    PlotColour top;
    PlotColour bottom;
    double topY = 0;
    double bottomY = 0;
};

struct PlotBand {
    QRectF rect;
    PlotColour colour;
};

struct PlotRule {
    QLineF line;
    PlotColour colour;
};

struct PlotMarker {
    QPointF centre;
    double diameter = 0;
    PlotColour colour;
};

struct PlotTick {
    double value = 0;
    double position = 0; // x for the horizontal axis, y for the vertical one
    QString label;
};

struct PlotLegendEntry {
    QString label;
    PlotColour colour;
    QRectF swatch;
    QPointF textOrigin; // left end of the text's baseline
};

struct PlotScene {
    QRectF bounds;
    QRectF plotRect;
    std::vector<PlotTick> xTicks;
    std::vector<PlotTick> yTicks;
    // Drawn in this order, clipped to the plot area.
    std::vector<PlotBand> bands;
    std::vector<PlotArea> areas;
    std::vector<PlotLine> lines;
    std::vector<PlotRule> rules;
    std::vector<PlotMarker> markers;
    std::vector<PlotLegendEntry> legend;
    double labelAscent = 0;
};

} // namespace orvella
