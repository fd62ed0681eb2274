// What the overview's workload card shows of one recognised workload: its status, how long ago it was last
// seen by the agent's clock, its confidence, maturity, previous matches and first processes.
#pragma once

#include <AppFeatures/Cooling/PresentationTint.hpp>
#include <DomainModels/WorkloadSignatureMatch.hpp>
#include <QtCore/QString>
#include <cstdint>
#include <optional>

namespace orvella {

class WorkloadCardPresentation {
public:
    static constexpr std::size_t shownProcesses = 4;
    static constexpr std::uint64_t nanosecondsPerMinute = 60'000'000'000;

    // `nowRawValue` is the snapshot's own instant on the agent's monotonic clock, the clock of the match's
    // observation; the app's clock never enters. The match must outlive this object.
    WorkloadCardPresentation(const WorkloadSignatureMatch& match, std::uint64_t nowRawValue);
    WorkloadCardPresentation(WorkloadSignatureMatch&&, std::uint64_t) = delete;

    // "Possible high-load pattern", "Recognized workload" or "Recently observed workload".
    QString statusTitle() const;
    QString displayName() const;
    // "just now" when the observation lies after now, else whole minutes rounded down, else "less than a
    // minute ago".
    QString lastSeenText() const;
    // Accent for an active workload, secondary otherwise; the symbol, status title and badge share it.
    PresentationTint tint() const;
    // Nothing for an active workload.
    std::optional<QString> statusLine() const;
    // The confidence as the locale's whole percentage, or "—".
    QString confidenceText() const;
    // "Learning", "Recurring" or "Recognized".
    QString maturityText() const;
    // The occurrence count in the locale's integer format.
    QString previousMatchesText() const;
    // The first four executables joined by ", "; the row is left out when there are none.
    bool showsProcesses() const;
    QString processesText() const;

private:
    const WorkloadSignatureMatch* match_;
    std::uint64_t nowRawValue_;
};

// The "last seen" wording for two raw instants of one monotonic clock, in nanoseconds.
QString lastSeenText(std::uint64_t nowRawValue, std::uint64_t observedRawValue);

// "Learning", "Recurring" or "Recognized", localised.
QString signatureMaturityTitle(SignatureMaturity maturity);

} // namespace orvella
