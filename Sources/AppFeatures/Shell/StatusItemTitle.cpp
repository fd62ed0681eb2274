// The tray's temperature title.
#include <AppFeatures/Cooling/CoolingHostReadings.hpp>
#include <AppFeatures/Presentation/WholeNumber.hpp>
#include <AppFeatures/Shell/StatusItemTitle.hpp>

namespace orvella {

QString statusItemTitle(const DashboardSnapshot* snapshot) {
    if (snapshot == nullptr) {
        return {};
    }
    const auto hottest = maximumTemperature(snapshot->host());
    if (!hottest) {
        return {};
    }
    const auto degrees = wholeNumber(*hottest, TieRounding::awayFromZero);
    if (!degrees) {
        return {};
    }
    // Digits of the C locale whatever the user's: the title is a plain number.
    return QString::number(static_cast<qlonglong>(*degrees)) + QChar(u'\u00B0');
}

} // namespace orvella
