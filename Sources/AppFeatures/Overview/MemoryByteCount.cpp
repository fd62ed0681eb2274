// Byte counts in the memory style.
#include <AppFeatures/Overview/MemoryByteCount.hpp>
#include <QtCore/QCoreApplication>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace orvella {

namespace {

QString memoryText(const char* english) {
    return QCoreApplication::translate("MemoryByteCount", english);
}

struct Unit {
    const char* pattern;
    int fractionDigits;
};

// From kilobytes up; bytes have patterns of their own.
constexpr std::array<Unit, 6> units{{
    {QT_TRANSLATE_NOOP("MemoryByteCount", "%1 KB"), 0},
    {QT_TRANSLATE_NOOP("MemoryByteCount", "%1 MB"), 1},
    {QT_TRANSLATE_NOOP("MemoryByteCount", "%1 GB"), 2},
    {QT_TRANSLATE_NOOP("MemoryByteCount", "%1 TB"), 2},
    {QT_TRANSLATE_NOOP("MemoryByteCount", "%1 PB"), 2},
    {QT_TRANSLATE_NOOP("MemoryByteCount", "%1 EB"), 2},
}};

// `value` rounded to `digits` fraction digits, halves away from zero.
double rounded(double value, int digits) {
    const double scale = std::pow(10.0, digits);
    return std::round(value * scale) / scale;
}

} // namespace

QString memoryByteCount(std::uint64_t bytes, const QLocale& locale) {
    const auto count = std::min<std::uint64_t>(bytes, std::numeric_limits<std::int64_t>::max());
    if (count == 0) {
        return memoryText(QT_TRANSLATE_NOOP("MemoryByteCount", "Zero KB"));
    }
    if (count == 1) {
        return memoryText(QT_TRANSLATE_NOOP("MemoryByteCount", "1 byte"));
    }
    if (count < 1024) {
        return memoryText(QT_TRANSLATE_NOOP("MemoryByteCount", "%1 bytes"))
            .arg(locale.toString(static_cast<qulonglong>(count)));
    }
    // Every count below 2^63 fits the largest unit with a value below 8.
    double value = static_cast<double>(count) / 1024.0;
    std::size_t unit = 0;
    while (unit + 1 < units.size() && rounded(value, units[unit].fractionDigits) >= 1024.0) {
        value /= 1024.0;
        ++unit;
    }
    const int digits = units[unit].fractionDigits;
    QString number = locale.toString(rounded(value, digits), 'f', digits);
    if (digits > 0) {
        // No zero padding: "8 GB", "1.5 GB".
        const QString point = locale.decimalPoint();
        const QString zero = locale.zeroDigit();
        while (number.endsWith(zero)) {
            number.chop(zero.size());
        }
        if (number.endsWith(point)) {
            number.chop(point.size());
        }
    }
    return memoryText(units[unit].pattern).arg(number);
}

} // namespace orvella
