// Range-checked whole numbers for the custom profile screens, by the app's one rounding of displayed values.
#include <AppFeatures/CustomProfiles/ProfileNumberText.hpp>
#include <AppFeatures/Presentation/PresentationFormatters.hpp>
#include <AppFeatures/Presentation/WholeNumber.hpp>

namespace orvella::ProfileNumberText {

std::optional<std::int64_t> wholeNumber(double value) {
    return orvella::wholeNumber(value, TieRounding::awayFromZero);
}

QString wholeNumberText(double value) {
    const auto number = wholeNumber(value);
    return number ? QString::number(static_cast<qlonglong>(*number)) : QString::fromUtf16(placeholder);
}

QString percentage(double fraction, const QLocale& locale) {
    return PresentationFormatters::percentage(fraction, locale);
}

} // namespace orvella::ProfileNumberText
