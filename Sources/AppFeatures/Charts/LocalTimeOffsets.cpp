// Offsets of the local time zone over a span, found with as few look-ups as the span allows.
#include <AppFeatures/Charts/LocalTimeOffsets.hpp>
#include <QtCore/QDateTime>
#include <cmath>

namespace orvella {
namespace {

constexpr double longestCoveredSpan = 2 * 86400;
// QDateTime's range is far wider; this keeps the arithmetic on whole seconds clear of overflow.
constexpr double latestSecond = 1e15;

qint64 floorDiv(qint64 value, qint64 divisor) {
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

} // namespace

int LocalTimeOffsets::lookUp(qint64 secondsSince1970) {
    return QDateTime::fromSecsSinceEpoch(secondsSince1970).offsetFromUtc();
}

LocalTimeOffsets::LocalTimeOffsets(double lowerSeconds, double upperSeconds) {
    if (!std::isfinite(lowerSeconds) || !std::isfinite(upperSeconds) || !(upperSeconds >= lowerSeconds) ||
        upperSeconds - lowerSeconds > longestCoveredSpan || std::fabs(lowerSeconds) > latestSecond ||
        std::fabs(upperSeconds) > latestSecond) {
        return;
    }
    covers_ = true;
    lower_ = static_cast<qint64>(std::floor(lowerSeconds));
    upper_ = static_cast<qint64>(std::floor(upperSeconds));
    before_ = lookUp(lower_);
    after_ = lookUp(upper_);
    change_ = upper_;
    if (before_ == after_) {
        change_ = lower_;
        return;
    }
    // Keep lookUp(low) == before_ and lookUp(high) == after_ until they are one second apart.
    qint64 low = lower_;
    qint64 high = upper_;
    while (high - low > 1) {
        const qint64 middle = low + (high - low) / 2;
        (lookUp(middle) == before_ ? low : high) = middle;
    }
    change_ = high;
}

int LocalTimeOffsets::offsetAt(qint64 millisecondsSince1970) const {
    return offsetAtSecond(floorDiv(millisecondsSince1970, 1000));
}

int LocalTimeOffsets::offsetAtSecond(qint64 second) const {
    if (!covers_ || second < lower_ || second > upper_) {
        return lookUp(second);
    }
    return second < change_ ? before_ : after_;
}

} // namespace orvella
