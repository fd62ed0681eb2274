// What the cooling screen shows about fan control, derived from its inputs alone: which controls are
// enabled, the header's title, status line, symbol and tint, the availability card's texts and the
// detail rows. Every member computes its value afresh from the stored inputs.
#pragma once

#include <AppFeatures/Cooling/PresentationTint.hpp>
#include <DomainModels/CoolNowDuration.hpp>
#include <DomainModels/CoolingCapability.hpp>
#include <DomainModels/CoolingControlState.hpp>
#include <DomainModels/CoolingIntent.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <DomainModels/DashboardSnapshot.hpp>
#include <Platform/UUID/UUID.hpp>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvella {

class CoolingPresentation {
public:
    // The parts of the screen's inputs that the rules read.
    struct Inputs {
        CoolingCapability capability;
        std::vector<CustomCoolingProfile> customProfiles = {};
        std::optional<UUID> selectedCustomProfileID = std::nullopt;
        // Absent until the agent has reported a control state.
        std::optional<CoolingControlState> controlState = std::nullopt;
        // The one cooling intent in flight, if any.
        std::optional<CoolingIntent> pendingIntent = std::nullopt;
        // Whether the privileged control service is registered with the system.
        bool helperServiceEnabled = false;
    };

    explicit CoolingPresentation(Inputs inputs);
    // Takes the snapshot's capability, custom profiles and selection.
    CoolingPresentation(const DashboardSnapshot& snapshot, std::optional<CoolingControlState> controlState,
                        std::optional<CoolingIntent> pendingIntent, bool helperServiceEnabled);

    const Inputs& inputs() const { return inputs_; }

    // The machine has no fans to control.
    bool isFanless() const;
    // Disables the profile cards, the custom profiles, starting and stopping Cool Now.
    bool controlsDisabled() const;
    bool returnToAppleDisabled() const;
    // Smart control holds the fans right now.
    bool isActivelyControlled() const;
    bool shouldShowAvailability() const;
    // Whether the availability card offers the control service's setup row.
    bool canOfferHelperSetup() const;
    // One text per blocker, in blocker order: its detail, or the code's title when the detail is empty.
    QStringList blockerDetails() const;

    QString effectiveTitle() const;
    QString requestedProfileTitle() const;
    QString statusSummary() const;
    // Symbol names, as the icon registry knows them.
    QString statusSymbol() const;
    PresentationTint statusTint() const;

    QString availabilityTitle() const;
    // The availability card's explanation line.
    QString primaryBlocker() const;
    // The "Capability" detail row.
    QString capabilityReason() const;
    // The "Last control attempt" and "Diagnostic code" rows; nothing without a state or a failure.
    std::optional<QString> controlFailureTitle() const;
    std::optional<QString> controlFailureDiagnosticCode() const;
    QString phaseTitle() const;
    QString helperTitle() const;

    // A control state exists and the requested profile is not yet the effective one: the header's
    // "Requested" label and the availability card's waiting line show.
    bool requestDiffersFromEffective() const;
    // The Cool Now menu needs a controllable machine and enabled controls.
    bool coolNowMenuDisabled() const;
    // "4m 59s remaining · then Balanced" while Cool Now runs; nothing otherwise.
    std::optional<QString> coolNowRemainingText() const;
    // "Requested: Calm", the header's label.
    QString requestedLabelText() const;
    // The state's reason codes joined by " · ", untranslated; empty without a state.
    QString reasonCodesLine() const;

    static QString blockerTitle(CoolingControlBlockerCode code);
    // An entry of the Cool Now menu: "5 minutes".
    static QString durationTitle(CoolNowDuration duration);
    // Remaining time: "4m 59s", or "5 min" on a whole minute.
    static QString duration(std::uint16_t seconds);

private:
    std::optional<QString> customProfileTitle() const;
    static QString pendingStatusSummary(const CoolingIntent& intent);
    bool capabilityIsControllable() const;
    // The title of a profile, the selected custom profile's name standing for custom.
    QString profileTitle(CoolingProfile profile) const;

    Inputs inputs_;
};

} // namespace orvella
