// Linear scales and tick generation.
#include <AppFeatures/Charts/PlotScale.hpp>
#include <QtCore/QDateTime>
#include <array>
#include <cmath>

namespace orvella {

// The constructor repairs the domain before any mapping. Non-finite ends become 0..1, and reversed
// ends are swapped. A width that is zero or overflows is rebuilt around `lower`, `padding` on each
// side. For example, {5, 5} with padding 0.5 becomes {4.5, 5.5}.
LinearScale::LinearScale(PlotDomain domain, double rangeStart, double rangeEnd, double padding)
    : domain_(domain), rangeStart_(rangeStart), rangeEnd_(rangeEnd) {
    if (!std::isfinite(domain_.lower) || !std::isfinite(domain_.upper)) {
        domain_ = PlotDomain{0, 1};
    }
    if (domain_.upper < domain_.lower) {
        std::swap(domain_.lower, domain_.upper);
    }
    if (!(domain_.upper - domain_.lower > 0) || !std::isfinite(domain_.upper - domain_.lower)) {
        const double centre = domain_.lower;
        domain_ = PlotDomain{centre - padding, centre + padding};
        // Padding can be too small to separate the ends: zero, negative, or lost to rounding
        // beside a large centre. In that case the domain becomes ±(|centre|·1e-6 + 1). For
        // example, centre 1e20 with padding 0.5 gives {1e20 − 1e14 − 1, 1e20 + 1e14 + 1}.
        if (!(domain_.upper > domain_.lower)) {
            domain_ =
                PlotDomain{centre - std::fabs(centre) * 1e-6 - 1, centre + std::fabs(centre) * 1e-6 + 1};
        }
    }
}

// This is plain linear interpolation with no clamping, so values outside the domain extrapolate
// past the range. The range may run backwards. For example, domain 0..10 onto 100..0 maps 2.5 to
// 75.
double LinearScale::map(double value) const {
    return rangeStart_ +
           (value - domain_.lower) / (domain_.upper - domain_.lower) * (rangeEnd_ - rangeStart_);
}

// This is the inverse of map. A range of zero width would divide by zero, so every position then
// reads as the domain's lower end.
double LinearScale::invert(double position) const {
    if (rangeEnd_ == rangeStart_) {
        return domain_.lower;
    }
    return domain_.lower +
           (position - rangeStart_) / (rangeEnd_ - rangeStart_) * (domain_.upper - domain_.lower);
}

namespace PlotTicks {
namespace {

// Divides the span by the count, treating a count below 1 as 1. Returns the smallest of 1, 2, 2.5,
// 5 or 10 times the power of ten that is at least that raw step. For example, span 73 and count 5
// give raw 14.6 and power 10, and 2·10 = 20 is the first to cover it. A zero span yields 0, which
// callers reject.
double niceStep(double span, int count) {
    const double raw = span / std::max(count, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double multiple : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (raw <= multiple * power) {
            return multiple * power;
        }
    }
    return 10 * power;
}

// Ticks never number more than this, whatever the domain.
constexpr std::size_t tickLimit = 64;

} // namespace

// Emits every multiple of the step from the first at or above lower through upper, capped at
// tickLimit. For example, 0..73 with count 5 uses step 20 and gives 0, 20, 40 and 60.
std::vector<double> niceTicks(double lower, double upper, int count) {
    std::vector<double> ticks;
    if (!std::isfinite(lower) || !std::isfinite(upper) || !(upper > lower) || !std::isfinite(upper - lower)) {
        return ticks;
    }
    const double step = niceStep(upper - lower, count);
    if (!(step > 0) || !std::isfinite(step)) {
        return ticks;
    }
    // The 1e-9 slack keeps floating error from skipping the first tick. Lower 0.30000000000000004
    // with step 0.1 divides to just over 3, and would otherwise round up to 4.
    const double first = std::ceil(lower / step - 1e-9);
    for (double index = first; ticks.size() < tickLimit; ++index) {
        const double value = index * step;
        if (value > upper + step * 1e-9) {
            break;
        }
        // A value within rounding distance of zero is stored as exactly 0, so labels show neither
        // "-0" nor a tiny exponent.
        ticks.push_back(std::fabs(value) < step * 1e-9 ? 0 : value);
    }
    return ticks;
}

// Zero is pulled in before the finiteness check, so a NaN end still falls back to 0..1. For
// example, 3..73 with count 5 gives raw 14 and step 20. The ends then widen outwards to whole
// steps, giving {0, 80}.
PlotDomain niceDomain(double lower, double upper, int count, bool includeZero) {
    if (includeZero) {
        lower = std::min(lower, 0.0);
        upper = std::max(upper, 0.0);
    }
    if (!std::isfinite(lower) || !std::isfinite(upper)) {
        return PlotDomain{0, 1};
    }
    // A single value is padded by 5% of its size, but at least 0.5, so there is a span to divide.
    // For example, 100..100 becomes 95..105.
    if (!(upper > lower)) {
        const double pad = std::max(std::fabs(lower) * 0.05, 0.5);
        lower -= pad;
        upper += pad;
    }
    const double step = niceStep(upper - lower, count);
    if (!(step > 0) || !std::isfinite(step)) {
        return PlotDomain{lower, upper};
    }
    return PlotDomain{std::floor(lower / step) * step, std::ceil(upper / step) * step};
}

namespace {

// Ticks at whole steps of local time, with the zone's offset at a whole second from `offsetAt`.
template <typename OffsetAt>
std::vector<double> localTimeTicks(double lower, double upper, int maxCount, OffsetAt offsetAt) {
    std::vector<double> ticks;
    // Beyond ±1e16 s a second no longer fits the clock's arithmetic, and no chart shows such times.
    if (!std::isfinite(lower) || !std::isfinite(upper) || !(upper > lower) || maxCount < 1 ||
        std::fabs(lower) > 1e16 || std::fabs(upper) > 1e16) {
        return ticks;
    }
    static constexpr std::array<double, 17> steps{1,   2,   5,    10,   15,   30,    60,    120,  300,
                                                  600, 900, 1800, 3600, 7200, 10800, 21600, 43200};
    // The step is the first entry of the table that leaves at most maxCount ticks. Otherwise it is
    // a day, doubled until it fits. For example, a 3600 s span with maxCount 5 rejects 600 (6
    // ticks) and takes 900 (4 ticks).
    double step = 86400;
    for (const double candidate : steps) {
        if ((upper - lower) / candidate <= maxCount) {
            step = candidate;
            break;
        }
    }
    while ((upper - lower) / step > maxCount) {
        step *= 2;
    }
    // Align to the local clock: a tick at every whole step of local time.
    const auto offset = static_cast<double>(offsetAt(static_cast<qint64>(std::floor(lower))));
    const double first = std::ceil((lower + offset) / step) * step - offset;
    for (double value = first; value <= upper && ticks.size() < tickLimit; value += step) {
        ticks.push_back(value);
    }
    return ticks;
}

} // namespace

std::vector<double> timeTicks(double lower, double upper, int maxCount) {
    // The offset source is LocalTimeOffsets::lookUp.
    return localTimeTicks(lower, upper, maxCount, LocalTimeOffsets::lookUp);
}

std::vector<double> timeTicks(double lower, double upper, int maxCount, const LocalTimeOffsets& offsets) {
    return localTimeTicks(lower, upper, maxCount,
                          [&offsets](qint64 second) { return offsets.offsetAtSecond(second); });
}

namespace {

// Starts from the locale's short time format. When ticks are under a minute apart and it has no
// "ss", it adds seconds after "mm", repeating the separator in front of the minutes. For example,
// "HH:mm" becomes "HH:mm:ss" and "h.mm" becomes "h.mm.ss". A format that starts with "mm" has no
// separator to copy and is left as it is.
QString timeFormat(double step, const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (step < 60 && !format.contains(QLatin1String("ss"))) {
        const qsizetype minutes = format.indexOf(QLatin1String("mm"));
        if (minutes > 0) {
            format.insert(minutes + 2, format.at(minutes - 1) + QStringLiteral("ss"));
        }
    }
    return format;
}

std::optional<qint64> labelMilliseconds(double secondsSince1970) {
    if (!std::isfinite(secondsSince1970) || std::fabs(secondsSince1970) > 1e16) {
        return std::nullopt;
    }
    // Seconds are rounded to the nearest whole millisecond.
    return static_cast<qint64>(std::llround(secondsSince1970 * 1000));
}

} // namespace

QString timeLabel(double secondsSince1970, double step, const QLocale& locale) {
    const std::optional<qint64> milliseconds = labelMilliseconds(secondsSince1970);
    if (!milliseconds) {
        return {};
    }
    // QDateTime's default of local time supplies the zone here.
    return locale.toString(QDateTime::fromMSecsSinceEpoch(*milliseconds), timeFormat(step, locale));
}

QString timeLabel(double secondsSince1970, double step, const QLocale& locale,
                  const LocalTimeOffsets& offsets) {
    const std::optional<qint64> milliseconds = labelMilliseconds(secondsSince1970);
    if (!milliseconds) {
        return {};
    }
    const QString format = timeFormat(step, locale);
    // A zone name in the format needs the real zone; times of day need only its offset.
    if (format.contains(QLatin1Char('t'))) {
        return locale.toString(QDateTime::fromMSecsSinceEpoch(*milliseconds), format);
    }
    // Each label gets a fixed UTC offset, looked up at its own millisecond.
    return locale.toString(
        QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::OffsetFromUTC, offsets.offsetAt(*milliseconds)),
        format);
}

// Uses the fewest decimals, up to 6, at which the step scaled by ten to that power is whole within
// 1e-9. For example, step 0.25 gives 2.5 at one decimal and 25 at two, so 2. Step 20 gives 0.
QString numberLabel(double value, double step, const QLocale& locale) {
    int decimals = 0;
    while (decimals < 6 &&
           std::fabs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) >
               1e-9 * std::pow(10.0, decimals)) {
        ++decimals;
    }
    return locale.toString(value, 'f', decimals);
}

QString percentLabel(double fraction, const QLocale& locale) {
    // nearbyint rounds ties to even under the default rounding mode, so 0.125 becomes 12.5 and
    // then 12. The bound below keeps the value inside qlonglong.
    const double percent = std::nearbyint(fraction * 100);
    if (!std::isfinite(percent) || std::fabs(percent) > 1e15) {
        return {};
    }
    return locale.toString(static_cast<qlonglong>(percent)) + locale.percent();
}

} // namespace PlotTicks
} // namespace orvella
