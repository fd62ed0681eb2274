// The look of each cooling profile's card, over all six profiles although the picker shows four.
#include <AppFeatures/Cooling/CoolingProfileButtonPresentation.hpp>
#include <AppFeatures/Cooling/CoolingTextTableInternals.hpp>
#include <AppFeatures/Presentation/PresentationFormatters.hpp>
#include <array>

namespace orvella {

namespace {

// One row of the card table: the symbol name and tint the card shows, and the untranslated
// description that detail() translates on each call.
struct ProfileLook {
    CoolingProfile profile;
    const char* symbol;
    PresentationTint tint;
    const char* detail;
};

// The descriptions repeat the built-in bands as fixed texts rather than formatting them.
constexpr std::array<ProfileLook, 6> looks{{
    {CoolingProfile::appleSystem, "apple.logo", PresentationTint::secondary,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Managed by macOS")},
    {CoolingProfile::systemMaximum, "fan.fill", PresentationTint::red,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Maximum cooling continuously")},
    {CoolingProfile::calm, "leaf.fill", PresentationTint::blue,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Temperature curve 78–96°C")},
    {CoolingProfile::balanced, "scale.3d", PresentationTint::green,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Temperature curve 72–92°C")},
    {CoolingProfile::aggressive, "snowflake", PresentationTint::orange,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Temperature curve 65–86°C")},
    {CoolingProfile::custom, "slider.horizontal.3", PresentationTint::purple,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Your temperature curve")},
}};

// True only when row i of the table names case i of allCoolingProfiles and both hold the same
// number of entries, so adding, dropping or reordering a profile case stops the build until the
// table matches.
constexpr bool followsProfiles() {
    for (std::size_t i = 0; i < looks.size(); ++i) {
        if (looks[i].profile != allCoolingProfiles[i]) {
            return false;
        }
    }
    return looks.size() == allCoolingProfiles.size();
}
static_assert(followsProfiles());

// Linear search over the six rows; a value not in the table gets the first row, the system-managed
// look, though the static_assert above gives every listed case its own row.
const ProfileLook& lookOf(CoolingProfile profile) {
    for (const auto& look : looks) {
        if (look.profile == profile) {
            return look;
        }
    }
    return looks.front();
}

} // namespace

CoolingProfileButtonPresentation::CoolingProfileButtonPresentation(CoolingProfile profile, bool isRequested,
                                                                   bool isEffective, bool isPending)
    : profile_(profile), isRequested_(isRequested), isEffective_(isEffective), isPending_(isPending) {}

// The title comes from the shared formatter rather than this table, so the card names a profile
// the same way the formatter does elsewhere.
QString CoolingProfileButtonPresentation::title() const {
    return PresentationFormatters::coolingProfile(profile_);
}

QString CoolingProfileButtonPresentation::symbol() const {
    return QString::fromLatin1(lookOf(profile_).symbol);
}

PresentationTint CoolingProfileButtonPresentation::tint() const {
    return lookOf(profile_).tint;
}

// Translated at each call under the CoolingPresentation context, the same context the table's
// QT_TRANSLATE_NOOP marks record, so a language change shows on the next read.
QString CoolingProfileButtonPresentation::detail() const {
    return cooling_text::translated(lookOf(profile_).detail);
}

// Effective wins over requested: a card both requested and effective reads "Active", matching its
// caption.
QString CoolingProfileButtonPresentation::accessibilityValue() const {
    if (isEffective_) {
        return activeCaption();
    }
    if (isRequested_) {
        return cooling_text::translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Requested"));
    }
    return cooling_text::translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Not selected"));
}

// The raw value's characters are taken as Latin-1 with their explicit length, so the view need not
// end in a terminating zero.
QString CoolingProfileButtonPresentation::identifier() const {
    const auto raw = rawValue(profile_);
    return QStringLiteral("cooling.profile.") +
           QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

// A pending card shows the progress mark even when it is also requested; only a requested card
// without a pending change gets the checkmark.
CoolingProfileButtonPresentation::TrailingMark CoolingProfileButtonPresentation::trailingMark() const {
    if (isPending_) {
        return TrailingMark::progress;
    }
    return isRequested_ ? TrailingMark::checkmark : TrailingMark::none;
}

QString CoolingProfileButtonPresentation::activeCaption() const {
    return cooling_text::translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Active"));
}

} // namespace orvella
