// What one card of the smart-profile picker shows: the profile's symbol, tint, title and description, and
// the marks for requested, effective and pending.
#pragma once

#include <AppFeatures/Cooling/PresentationTint.hpp>
#include <DomainModels/CoolingProfile.hpp>
#include <QtCore/QString>
#include <cstdint>

namespace orvella {

class CoolingProfileButtonPresentation {
public:
    enum class TrailingMark : std::uint8_t { none, progress, checkmark };

    CoolingProfileButtonPresentation(CoolingProfile profile, bool isRequested, bool isEffective,
                                     bool isPending);

    CoolingProfile profile() const { return profile_; }
    bool isRequested() const { return isRequested_; }
    bool isEffective() const { return isEffective_; }
    bool isPending() const { return isPending_; }

    QString title() const;
    QString symbol() const;
    PresentationTint tint() const;
    // The one-line description under the title.
    QString detail() const;
    // "Active", else "Requested", else "Not selected".
    QString accessibilityValue() const;
    // "cooling.profile." followed by the profile's raw value in its own case.
    QString identifier() const;
    // Pending wins over requested.
    TrailingMark trailingMark() const;
    // A requested card is filled and bordered in its tint; the others in the neutral fill without a border.
    bool isHighlighted() const { return isRequested_; }
    // The effective card carries the "Active" caption.
    bool showsActiveCaption() const { return isEffective_; }
    QString activeCaption() const;

private:
    CoolingProfile profile_;
    bool isRequested_;
    bool isEffective_;
    bool isPending_;
};

} // namespace orvella
