// The workload card's texts.
#include <AppFeatures/Overview/WorkloadCardPresentation.hpp>
#include <AppFeatures/Presentation/DisplayedName.hpp>
#include <AppFeatures/Presentation/PresentationFormatters.hpp>
#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <algorithm>

namespace orvella {

namespace {

// Every card text translates in the "WorkloadSignatureCard" context named by the QT_TRANSLATE_NOOP
// marks below, so the marked and looked-up keys agree.
QString workloadCardText(const char* english) {
    return QCoreApplication::translate("WorkloadSignatureCard", english);
}

} // namespace

// Keeps a pointer, so the match must outlive the presentation; nowRawValue is the nanosecond
// instant that last-seen texts are measured from.
WorkloadCardPresentation::WorkloadCardPresentation(const WorkloadSignatureMatch& match,
                                                   std::uint64_t nowRawValue)
    : match_(&match), nowRawValue_(nowRawValue) {}

// Recently observed, and any value outside the three listed, reaches the shared return below.
QString WorkloadCardPresentation::statusTitle() const {
    switch (match_->activityState()) {
    case WorkloadActivityState::candidate:
        return workloadCardText(QT_TRANSLATE_NOOP("WorkloadSignatureCard", "Possible high-load pattern"));
    case WorkloadActivityState::active:
        return workloadCardText(QT_TRANSLATE_NOOP("WorkloadSignatureCard", "Recognized workload"));
    case WorkloadActivityState::recentlyObserved:
        break;
    }
    return workloadCardText(QT_TRANSLATE_NOOP("WorkloadSignatureCard", "Recently observed workload"));
}

// The match's name goes through displayedName, as each executable does in processesText.
QString WorkloadCardPresentation::displayName() const {
    return displayedName(match_->displayName());
}

QString WorkloadCardPresentation::lastSeenText() const {
    return orvella::lastSeenText(nowRawValue_, match_->observedAt().rawValue());
}

PresentationTint WorkloadCardPresentation::tint() const {
    return match_->activityState() == WorkloadActivityState::active ? PresentationTint::accent
                                                                    : PresentationTint::secondary;
}

// Active has no status line; recently observed puts the last-seen text in place of %1, e.g. "Not
// currently confirmed · last seen 3 min ago".
std::optional<QString> WorkloadCardPresentation::statusLine() const {
    switch (match_->activityState()) {
    case WorkloadActivityState::candidate:
        return workloadCardText(
            QT_TRANSLATE_NOOP("WorkloadSignatureCard", "Currently observed, but not confirmed yet."));
    case WorkloadActivityState::recentlyObserved:
        return workloadCardText(
                   QT_TRANSLATE_NOOP("WorkloadSignatureCard", "Not currently confirmed \u00B7 last seen %1"))
            .arg(lastSeenText());
    case WorkloadActivityState::active:
        break;
    }
    return std::nullopt;
}

QString WorkloadCardPresentation::confidenceText() const {
    return PresentationFormatters::percentage(match_->confidence());
}

QString WorkloadCardPresentation::maturityText() const {
    return signatureMaturityTitle(match_->maturity());
}

// The count in locale integer format, so 1284 reads "1,284" in an English locale.
QString WorkloadCardPresentation::previousMatchesText() const {
    return QLocale().toString(static_cast<qlonglong>(match_->occurrenceCount()));
}

bool WorkloadCardPresentation::showsProcesses() const {
    return !match_->matchedExecutables().empty();
}

// Joins at most shownProcesses executables with ", ", each passed through displayedName, in the
// match's order; an empty list gives an empty string, which callers can avoid by checking
// showsProcesses.
QString WorkloadCardPresentation::processesText() const {
    const auto& executables = match_->matchedExecutables();
    const auto count = std::min(executables.size(), shownProcesses);
    QString text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text.append(u", ");
        }
        text.append(displayedName(executables[i]));
    }
    return text;
}

// An observation later than now reads "just now", which also keeps the unsigned subtraction below
// from wrapping; under one minute reads "less than a minute ago", and otherwise the minutes are
// counted whole and rounded down.
QString lastSeenText(std::uint64_t nowRawValue, std::uint64_t observedRawValue) {
    if (nowRawValue < observedRawValue) {
        return workloadCardText(QT_TRANSLATE_NOOP("WorkloadSignatureCard", "just now"));
    }
    const std::uint64_t elapsed = nowRawValue - observedRawValue;
    if (elapsed >= WorkloadCardPresentation::nanosecondsPerMinute) {
        const std::uint64_t minutes = elapsed / WorkloadCardPresentation::nanosecondsPerMinute;
        return workloadCardText(QT_TRANSLATE_NOOP("WorkloadSignatureCard", "%1 min ago"))
            .arg(QLocale().toString(static_cast<qulonglong>(minutes)));
    }
    return workloadCardText(QT_TRANSLATE_NOOP("WorkloadSignatureCard", "less than a minute ago"));
}

// Looked up in the shared "PresentationFormatters" context; mature, and any value not listed,
// reads "Recognized".
QString signatureMaturityTitle(SignatureMaturity maturity) {
    switch (maturity) {
    case SignatureMaturity::learning:
        return QCoreApplication::translate("PresentationFormatters", "Learning");
    case SignatureMaturity::recurring:
        return QCoreApplication::translate("PresentationFormatters", "Recurring");
    case SignatureMaturity::mature:
        break;
    }
    return QCoreApplication::translate("PresentationFormatters", "Recognized");
}

} // namespace orvella
