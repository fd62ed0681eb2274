// The impact screen's score pairs.
#include <AppFeatures/Cooling/CoolingFormatters.hpp>
#include <AppFeatures/Overview/ImpactScorePairs.hpp>
#include <QtCore/QCoreApplication>

namespace orvella {

namespace {

// QT_TRANSLATE_NOOP at the call sites only marks the titles for extraction. The translation
// happens here, so both must name the same ImpactView context.
ImpactScorePair pair(const char* title, double value) {
    return {QCoreApplication::translate("ImpactView", title), CoolingFormatters::percentage(value)};
}

} // namespace

std::array<ImpactScorePair, 4> impactScorePairs(const ProcessImpact& impact) {
    return {
        pair(QT_TRANSLATE_NOOP("ImpactView", "Sustained"), impact.sustainedScore),
        pair(QT_TRANSLATE_NOOP("ImpactView", "Thermal"), impact.thermalAssociation),
        pair(QT_TRANSLATE_NOOP("ImpactView", "Recurring"), impact.recurrenceScore),
        pair(QT_TRANSLATE_NOOP("ImpactView", "Confidence"), impact.confidence),
    };
}

} // namespace orvella
