// What one row of heat-associated processes shows: the name, two evidence phrases, the current score as a
// whole number out of 100 and as a bar.
#pragma once

#include <DomainModels/ProcessImpact.hpp>
#include <QtCore/QString>
#include <cstdint>
#include <optional>

namespace orvella {

class ImpactRowPresentation {
public:
    static constexpr int evidenceItems = 2;

    // The impact must outlive this object.
    explicit ImpactRowPresentation(const ProcessImpact& impact);
    explicit ImpactRowPresentation(ProcessImpact&&) = delete;

    // Shown in full, never cut.
    QString executableName() const;
    // The first two evidence phrases joined by " · "; empty without evidence.
    QString evidenceLine() const;
    // The current score times 100, halves away from zero; nothing when the score is not finite or the
    // product leaves the signed 64-bit range.
    std::optional<std::int64_t> scoreNumber() const;
    // The score number in the locale's digits, or "—".
    QString scoreText() const;
    QString accessibilityLabel() const;
    // "38 out of 100", or "—" with the score text.
    QString accessibilityValue() const;
    // How full the bar is, 0 to 1; an empty bar for a score that is not finite.
    double barFraction() const;

private:
    const ProcessImpact* impact_;
};

} // namespace orvella
