// Linear maps from data values to pixels, and the tick values and labels of an axis.
#pragma once

#include <AppFeatures/Charts/LocalTimeOffsets.hpp>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <optional>
#include <vector>

namespace orvella {

struct PlotDomain {
    double lower = 0;
    double upper = 1;

    bool operator==(const PlotDomain&) const = default;
};

class LinearScale {
public:
    // A domain of zero width is padded by `padding` on each side, so nothing divides by zero.
    LinearScale(PlotDomain domain, double rangeStart, double rangeEnd, double padding = 0.5);

    double map(double value) const;
    double invert(double position) const;
    const PlotDomain& domain() const { return domain_; }

private:
    PlotDomain domain_;
    double rangeStart_;
    double rangeEnd_;
};

namespace PlotTicks {

// Round numbers (1, 2, 2.5 or 5 times a power of ten) covering [lower, upper], about `count` of them.
std::vector<double> niceTicks(double lower, double upper, int count);
// The domain widened outwards to the nice ticks around the data (and to 0 when includeZero).
PlotDomain niceDomain(double lower, double upper, int count, bool includeZero);
// Whole seconds, minutes, hours or days of the local time zone, spaced so that no more than maxCount fit.
std::vector<double> timeTicks(double lower, double upper, int maxCount);
// The same ticks with the zone's offset taken from offsets looked up once for the whole axis.
std::vector<double> timeTicks(double lower, double upper, int maxCount, const LocalTimeOffsets& offsets);
// The local time of day, with seconds only when ticks are less than a minute apart.
QString timeLabel(double secondsSince1970, double step, const QLocale& locale);
// The same text with the zone's offset taken from offsets looked up once for many labels.
QString timeLabel(double secondsSince1970, double step, const QLocale& locale,
                  const LocalTimeOffsets& offsets);
QString numberLabel(double value, double step, const QLocale& locale);
// 0.5 gives "50%" in English: the locale's percent format with no fraction digits.
QString percentLabel(double fraction, const QLocale& locale);

} // namespace PlotTicks
} // namespace orvella
