// The local time zone's offset from UTC across one span of time, looked up a few times for the whole span.
#pragma once

#include <QtCore/QtGlobal>

namespace orvella {

// A chart's time labels all fall within one short span, and each look-up of the system zone may read the
// zone's file again. The offsets at the span's ends are looked up once; where they differ, the moment of
// change is found by halving the span. That holds while the zone changes its offset at most once within
// the span, as zones do within any two days; times in longer spans, and outside the span, are looked up
// one by one.
class LocalTimeOffsets {
public:
    LocalTimeOffsets(double lowerSeconds, double upperSeconds);

    // Seconds ahead of UTC at a moment given in milliseconds since 1970.
    int offsetAt(qint64 millisecondsSince1970) const;
    int offsetAtSecond(qint64 secondsSince1970) const;

    // The system zone's offset at a whole second since 1970, looked up now.
    static int lookUp(qint64 secondsSince1970);

private:
    bool covers_ = false;
    qint64 lower_ = 0;
    qint64 upper_ = 0;
    int before_ = 0;
    int after_ = 0;
    qint64 change_ = 0; // the first second with the offset `after_`
};

} // namespace orvella
