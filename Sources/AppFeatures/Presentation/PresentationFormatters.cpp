// Formatting of temperatures, percentages, fan speeds and case names for display.
#include <AppFeatures/Presentation/PresentationFormatters.hpp>
#include <AppFeatures/Presentation/WholeNumber.hpp>
#include <QtCore/QCoreApplication>
#include <array>
#include <utility>

namespace orvella::PresentationFormatters {

namespace {

// The translation context of every text below.
constexpr const char* context = "PresentationFormatters";

// Looks the English text up in the "PresentationFormatters" context; where no translation is
// installed, Qt returns the English text itself, so each table row is also its own fallback.
QString translated(const char* english) {
    return QCoreApplication::translate(context, english);
}

// The number, or the placeholder; the locale groups and writes the digits.
QString whole(std::optional<double> value, TieRounding ties, const QLocale& locale, QStringView suffix) {
    // An absent value and one that wholeNumber rejects (NaN, an infinity, a rounding outside the
    // signed 64-bit range) give the same bare placeholder, so the suffix never follows it: no "—°"
    // or "— RPM".
    if (!value) {
        return QString::fromUtf16(placeholder);
    }
    const auto number = wholeNumber(*value, ties);
    if (!number) {
        return QString::fromUtf16(placeholder);
    }
    // The locale writes the sign and digits and may group them; the suffix is appended untouched,
    // so in a locale that groups thousands 2501 with " RPM" gives "2,501 RPM".
    QString text = locale.toString(static_cast<qlonglong>(*number));
    text.append(suffix);
    return text;
}

// Each enumeration's English texts, pinned to its cases in the order of the case table.
template <typename Enum, std::size_t N> using TextTable = std::array<std::pair<Enum, const char*>, N>;

// A linear search over a few rows. A value with no row, such as an integer cast to the enumeration
// outside its cases, falls through to the placeholder rather than to an empty text.
template <typename Enum, std::size_t N> QString textOf(const TextTable<Enum, N>& table, Enum value) {
    for (const auto& [candidate, english] : table) {
        if (candidate == value) {
            return translated(english);
        }
    }
    return QString::fromUtf16(placeholder);
}

// True only when the text table has as many rows as the case list and row i names case i. A row
// added, dropped or moved fails the static_assert after its table at compile time instead of
// giving a wrong title at run time.
template <typename Enum, std::size_t N, std::size_t M>
constexpr bool followsCases(const TextTable<Enum, N>& texts, const std::array<Enum, M>& cases) {
    if (N != M) {
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i].first != cases[i]) {
            return false;
        }
    }
    return true;
}

// QT_TRANSLATE_NOOP only marks the strings so that the translation tools collect them under this
// context. The context must equal the one translated() passes, or the texts would show
// untranslated.
constexpr TextTable<CoolingProfile, 6> profileTexts{{
    {CoolingProfile::appleSystem, QT_TRANSLATE_NOOP("PresentationFormatters", "Apple System")},
    {CoolingProfile::systemMaximum, QT_TRANSLATE_NOOP("PresentationFormatters", "System Max")},
    {CoolingProfile::calm, QT_TRANSLATE_NOOP("PresentationFormatters", "Calm")},
    {CoolingProfile::balanced, QT_TRANSLATE_NOOP("PresentationFormatters", "Balanced")},
    {CoolingProfile::aggressive, QT_TRANSLATE_NOOP("PresentationFormatters", "Aggressive")},
    {CoolingProfile::custom, QT_TRANSLATE_NOOP("PresentationFormatters", "Custom")},
}};
static_assert(followsCases(profileTexts, allCoolingProfiles));

using Reason = CoolingCapability::MonitoringOnlyReason;
// Adding a reason to monitoringOnlyReasonCases breaks the build at the static_assert below until
// its sentence is added here in the same position.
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

// The English keys are the shown words, not the case names: nominal shows as "Stable", fair as
// "Warm".
constexpr TextTable<ProductThermalState, 5> thermalTexts{{
    {ProductThermalState::nominal, QT_TRANSLATE_NOOP("PresentationFormatters", "Stable")},
    {ProductThermalState::fair, QT_TRANSLATE_NOOP("PresentationFormatters", "Warm")},
    {ProductThermalState::serious, QT_TRANSLATE_NOOP("PresentationFormatters", "Hot")},
    {ProductThermalState::critical, QT_TRANSLATE_NOOP("PresentationFormatters", "Critical")},
    {ProductThermalState::unavailable, QT_TRANSLATE_NOOP("PresentationFormatters", "Unavailable")},
}};
static_assert(followsCases(thermalTexts, allProductThermalStates));

// The mature case shows as "Recognized", not as its case name.
constexpr TextTable<SignatureMaturity, 3> maturityTexts{{
    {SignatureMaturity::learning, QT_TRANSLATE_NOOP("PresentationFormatters", "Learning")},
    {SignatureMaturity::recurring, QT_TRANSLATE_NOOP("PresentationFormatters", "Recurring")},
    {SignatureMaturity::mature, QT_TRANSLATE_NOOP("PresentationFormatters", "Recognized")},
}};
static_assert(followsCases(maturityTexts, allSignatureMaturities));

} // namespace

// Halves go to even, so 72.5 gives "72°". The degree sign follows the digits with no space and no
// "C".
QString temperature(std::optional<double> celsius, const QLocale& locale) {
    return whole(celsius, TieRounding::toEven, locale, u"\u00B0");
}

// An absent fraction is caught before the multiplication; a present one is scaled by 100 and
// rounded halves to even, so 0.424 gives 42.4, then "42" followed by the locale's own percent
// sign.
QString percentage(std::optional<double> fraction, const QLocale& locale) {
    if (!fraction) {
        return QString::fromUtf16(placeholder);
    }
    // The product may overflow to infinity, which gives the placeholder like any non-finite value.
    return whole(*fraction * 100.0, TieRounding::toEven, locale, locale.percent());
}

// Unlike temperatures and percentages, halves go away from zero here: 2500.5 gives 2501, then "
// RPM".
QString rpm(std::optional<double> revolutionsPerMinute, const QLocale& locale) {
    return whole(revolutionsPerMinute, TieRounding::awayFromZero, locale, u" RPM");
}

QString coolingProfile(CoolingProfile profile) {
    return textOf(profileTexts, profile);
}

QString monitoringOnlyReason(CoolingCapability::MonitoringOnlyReason reason) {
    return textOf(reasonTexts, reason);
}

QString thermalTitle(ProductThermalState state) {
    return textOf(thermalTexts, state);
}

QString signatureMaturity(SignatureMaturity maturity) {
    return textOf(maturityTexts, maturity);
}

} // namespace orvella::PresentationFormatters
