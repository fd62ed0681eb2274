// Formatting of the numbers and case names the cooling screen shows.
#include <AppFeatures/Cooling/CoolingFormatters.hpp>
#include <AppFeatures/Cooling/CoolingTextTableInternals.hpp>
#include <QtCore/QCoreApplication>
#include <cmath>

namespace orvella::CoolingFormatters {

namespace {

using cooling_text::followsCases;
using cooling_text::TextTable;

// The shared formatters' context, so that one catalogue entry serves both.
QString translated(const char* english) {
    return QCoreApplication::translate("PresentationFormatters", english);
}

// An absent value, NaN, an infinity or a rounding outside the 64-bit range all give the
// placeholder. Otherwise the whole number is written in the locale's digits and the suffix is
// appended: 70.6 rounds to 71 and gives "71°".
QString whole(std::optional<double> value, TieRounding ties, const QLocale& locale, QStringView suffix) {
    const auto number = value ? wholeNumber(*value, ties) : std::nullopt;
    if (!number) {
        return QString::fromUtf16(placeholder);
    }
    QString text = locale.toString(static_cast<qlonglong>(*number));
    text.append(suffix);
    return text;
}

constexpr TextTable<CoolingProfile, 6> profileTexts{{
    {CoolingProfile::appleSystem, QT_TRANSLATE_NOOP("PresentationFormatters", "Apple System")},
    {CoolingProfile::systemMaximum, QT_TRANSLATE_NOOP("PresentationFormatters", "System Max")},
    {CoolingProfile::calm, QT_TRANSLATE_NOOP("PresentationFormatters", "Calm")},
    {CoolingProfile::balanced, QT_TRANSLATE_NOOP("PresentationFormatters", "Balanced")},
    {CoolingProfile::aggressive, QT_TRANSLATE_NOOP("PresentationFormatters", "Aggressive")},
    {CoolingProfile::custom, QT_TRANSLATE_NOOP("PresentationFormatters", "Custom")},
}};
// The build stops when followsCases rejects this table for allCoolingProfiles, so the profile rows
// are checked at compile time and not at run time.
static_assert(followsCases(profileTexts, allCoolingProfiles));

using Reason = CoolingCapability::MonitoringOnlyReason;
constexpr TextTable<Reason, 5> reasonTexts{{
    {Reason::noMatchingCertifiedCell,
     QT_TRANSLATE_NOOP("PresentationFormatters",
                       "This Mac and macOS version are not supported for fan control yet.")},
    {Reason::fanControlNotCertifiedInBuild,
     QT_TRANSLATE_NOOP("PresentationFormatters", "Fan control is not enabled in this app build.")},
    {Reason::previewOS,
     QT_TRANSLATE_NOOP("PresentationFormatters", "Fan control is disabled on preview versions of macOS.")},
    {Reason::virtualMachine,
     QT_TRANSLATE_NOOP("PresentationFormatters", "Fan control is unavailable in a virtual machine.")},
    {Reason::ambiguousFanTopology,
     QT_TRANSLATE_NOOP("PresentationFormatters",
                       "The detected fan layout is not safe to control automatically.")},
}};
static_assert(followsCases(reasonTexts, allCasesIn(monitoringOnlyReasonCases)));

} // namespace

std::optional<std::int64_t> wholeNumber(double value, TieRounding ties) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // trunc and the difference are exact, so the tie test sees the value as given.
    const double whole = std::trunc(value);
    // Worked example with halves to even: 72.5 gives whole 72 and fraction 0.5. fmod(72, 2) is 0,
    // so the result stays 72. For 73.5, fmod is 1, so it steps to 74. For -0.7, whole is -0, the
    // fraction is 0.7 and the step is -1, so the result is -1.
    const double fraction = std::fabs(value - whole);
    const double step = std::copysign(1.0, value);
    double rounded = whole;
    if (fraction > 0.5) {
        rounded = whole + step;
    } else if (fraction == 0.5) {
        // fmod keeps the sign of whole, so an odd negative such as -3 gives -1. That is non-zero,
        // so -3.5 steps away to -4. An even -2.5 gives -0, which compares equal to 0.0, so it
        // stays at -2.
        const bool awayFromZero = ties == TieRounding::awayFromZero || std::fmod(whole, 2.0) != 0.0;
        rounded = awayFromZero ? whole + step : whole;
    }
    // -2^63 is representable; 2^63 is the first value beyond the range.
    constexpr double limit = 9223372036854775808.0;
    // Checking the rounded double before the cast keeps the cast within range. For example, 9.3e18
    // returns nothing rather than a wrapped number.
    if (rounded < -limit || rounded >= limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(rounded);
}

QString temperature(std::optional<double> celsius, const QLocale& locale) {
    return whole(celsius, TieRounding::toEven, locale, u"\u00B0");
}

QString percentage(std::optional<double> fraction, const QLocale& locale) {
    // The percentage is tested before it is multiplied. After that, the same rounding applies:
    // 0.125 becomes 12.5, which rounds to even as 12 and gives "12%".
    if (!fraction) {
        return QString::fromUtf16(placeholder);
    }
    // A product beyond the double range is infinite and gives the placeholder.
    return whole(*fraction * 100.0, TieRounding::toEven, locale, locale.percent());
}

QString coolingProfile(CoolingProfile profile) {
    // englishOf gives the table's English text, and it is looked up under the same context in
    // which QT_TRANSLATE_NOOP marked it.
    return translated(cooling_text::englishOf(profileTexts, profile));
}

QString monitoringOnlyReason(CoolingCapability::MonitoringOnlyReason reason) {
    return translated(cooling_text::englishOf(reasonTexts, reason));
}

} // namespace orvella::CoolingFormatters
