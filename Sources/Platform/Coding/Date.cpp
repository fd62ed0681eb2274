// The current wall-clock date.
#include <Platform/Coding/Date.hpp>
#include <time.h>

namespace orvella {

Date Date::now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Whole seconds first keep the sub-second part exact to the nanosecond's double precision.
    const double whole = static_cast<double>(now.tv_sec) - referenceDateSince1970;
    return Date(whole + static_cast<double>(now.tv_nsec) / 1e9);
}

} // namespace orvella
