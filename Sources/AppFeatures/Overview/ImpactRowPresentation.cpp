// The impact row's name, evidence line and score.
#include <AppFeatures/Overview/ImpactRowPresentation.hpp>
#include <AppFeatures/Presentation/DisplayedName.hpp>
#include <AppFeatures/Presentation/PresentationFormatters.hpp>
#include <AppFeatures/Presentation/WholeNumber.hpp>
#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <algorithm>
#include <cmath>

namespace orvella {

namespace {

QString impactRowText(const char* english) {
    return QCoreApplication::translate("ImpactRow", english);
}

} // namespace

// Only the address is kept, and every accessor reads the impact anew, so the row reflects the
// impact's current values.
ImpactRowPresentation::ImpactRowPresentation(const ProcessImpact& impact) : impact_(&impact) {}

QString ImpactRowPresentation::executableName() const {
    return displayedName(impact_->identity.executableName());
}

// Example: evidence "high CPU", "hot", "long" gives "high CPU · hot"; the third phrase is never
// shown.
QString ImpactRowPresentation::evidenceLine() const {
    const auto count = std::min<std::size_t>(impact_->evidence.size(), evidenceItems);
    QString line;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            line.append(u" \u00B7 ");
        }
        line.append(QString::fromStdString(impact_->evidence[i]));
    }
    return line;
}

// Example: a score of 0.375 gives 37.5, which rounds to 38. A score of 1.2 gives 120, because
// nothing caps the number at 100.
std::optional<std::int64_t> ImpactRowPresentation::scoreNumber() const {
    // A product beyond the double range is infinite and gives nothing.
    return orvella::wholeNumber(impact_->currentScore * 100.0, TieRounding::awayFromZero);
}

QString ImpactRowPresentation::scoreText() const {
    const auto number = scoreNumber();
    return number ? QLocale().toString(static_cast<qlonglong>(*number))
                  : QString::fromUtf16(PresentationFormatters::placeholder);
}

QString ImpactRowPresentation::accessibilityLabel() const {
    return impactRowText(QT_TRANSLATE_NOOP("ImpactRow", "Current impact"));
}

// The test is on scoreNumber rather than scoreText, so a missing number gives the bare placeholder
// instead of "— out of 100".
QString ImpactRowPresentation::accessibilityValue() const {
    if (!scoreNumber()) {
        return QString::fromUtf16(PresentationFormatters::placeholder);
    }
    return impactRowText(QT_TRANSLATE_NOOP("ImpactRow", "%1 out of 100")).arg(scoreText());
}

// Unlike the number, the bar is clamped: 1.2 fills it, -0.1 empties it, and NaN or an infinity
// gives 0.
double ImpactRowPresentation::barFraction() const {
    const double score = impact_->currentScore;
    return std::isfinite(score) ? std::clamp(score, 0.0, 1.0) : 0.0;
}

} // namespace orvella
