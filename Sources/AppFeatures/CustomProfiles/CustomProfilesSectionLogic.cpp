// The custom profiles list's rows, limits and confirmation texts.
#include <AppFeatures/CustomProfiles/CustomProfilesSectionLogic.hpp>
#include <AppFeatures/CustomProfiles/ProfileNumberText.hpp>
#include <AppFeatures/Presentation/DisplayedName.hpp>
#include <QtCore/QCoreApplication>
#include <type_traits>
#include <variant>

namespace orvella {

namespace {

// The translation context of the section's texts, shared with its widgets.
constexpr const char* sectionContext = "CustomProfilesSection";

// The English text is also the lookup key in the section's context.
QString sectionText(const char* english) {
    return QCoreApplication::translate(sectionContext, english);
}

// Gives the digits alone, or the placeholder; the "°C" comes from the format string in
// curveSummary.
QString wholeDegrees(double celsius) {
    const auto whole = ProfileNumberText::wholeNumber(celsius);
    return whole ? QString::number(static_cast<qlonglong>(*whole))
                 : QString::fromUtf16(ProfileNumberText::placeholder);
}

} // namespace

namespace CustomProfilesSectionLogic {

// Both conditions must hold. A stored custom selection while a built-in profile is requested marks
// no row, and an empty selectedProfileID equals no identifier.
bool isSelected(const CustomCoolingProfile& profile, const std::optional<UUID>& selectedProfileID,
                const std::optional<CoolingProfile>& requestedProfile) {
    return selectedProfileID == profile.id() && requestedProfile == CoolingProfile::custom;
}

// Save intents are matched by the profile they carry, select and delete intents by their
// identifier, and every other intent by nothing. For example, selectCustomProfile(profileID(3))
// marks only that profile's row.
bool isPending(const CustomCoolingProfile& profile, const std::optional<CoolingIntent>& pendingIntent) {
    if (!pendingIntent) {
        return false;
    }
    return std::visit(
        [&](const auto& intent) {
            using Case = std::decay_t<decltype(intent)>;
            if constexpr (std::is_same_v<Case, CoolingIntent::SaveCustomProfile>) {
                return intent.profile.id() == profile.id();
            } else if constexpr (std::is_same_v<Case, CoolingIntent::SelectCustomProfile> ||
                                 std::is_same_v<Case, CoolingIntent::DeleteCustomProfile>) {
                return intent.id == profile.id();
            } else {
                return false;
            }
        },
        pendingIntent->value);
}

// An empty curve gets the fixed text. A one-point curve names the same point on both sides of the
// arrow.
QString curveSummary(const CustomCurve& curve) {
    const auto& points = curve.points();
    if (points.empty()) {
        return sectionText("Curve unavailable");
    }
    const auto& first = points.front();
    const auto& last = points.back();
    // The halves are the first and the last point: temperature, a middle dot, demand; then an arrow.
    return sectionText("%1°C · %2 → %3°C · %4")
        .arg(wholeDegrees(first.temperatureCelsius), ProfileNumberText::percentage(first.normalizedDemand),
             wholeDegrees(last.temperatureCelsius), ProfileNumberText::percentage(last.normalizedDemand));
}

QString selectIdentifier(const UUID& id) {
    return QStringLiteral("custom-profile.select.") + QString::fromStdString(id.uuidString());
}

// The trailing mark prefers pending over selected. In threeProfilesOneSelectedOnePending, "Studio"
// shows selected and "Render" shows pending. selectEnabled follows only `disabled`, not a pending
// intent.
std::vector<CustomProfileRow> rows(const CustomProfilesSectionInputs& inputs) {
    std::vector<CustomProfileRow> result;
    result.reserve(inputs.profiles.size());
    for (const auto& profile : inputs.profiles) {
        const bool selected = isSelected(profile, inputs.selectedProfileID, inputs.requestedProfile);
        const bool pending = isPending(profile, inputs.pendingIntent);
        result.push_back(CustomProfileRow{
            .id = profile.id(),
            .name = displayedName(profile.name()),
            .curveSummary = curveSummary(profile.curve()),
            .selected = selected,
            .trailingMark = pending    ? CustomProfileRow::TrailingMark::pending
                            : selected ? CustomProfileRow::TrailingMark::selected
                                       : CustomProfileRow::TrailingMark::none,
            .selectEnabled = !inputs.disabled,
            .selectIdentifier = selectIdentifier(profile.id()),
        });
    }
    return result;
}

// With eleven profiles "New profile" is offered; with twelve it is not.
bool canCreateProfile(const CustomProfilesSectionInputs& inputs) {
    return inputs.profiles.size() < maximumProfileCount;
}

// Any intent in flight, for any profile or none, disables the menus.
bool actionsMenuEnabled(const CustomProfilesSectionInputs& inputs) {
    return !inputs.pendingIntent.has_value();
}

// The same displayed name goes into both the confirm button and the message, without translation.
CustomProfileDeletionTexts deletionTexts(const CustomCoolingProfile& profile) {
    const QString name = displayedName(profile.name());
    return CustomProfileDeletionTexts{
        .title = sectionText("Delete this profile?"),
        .confirmTitle = sectionText("Delete %1").arg(name),
        .cancelTitle = sectionText("Cancel"),
        .message = sectionText("The %1 curve will be removed from this Mac.").arg(name),
    };
}

} // namespace CustomProfilesSectionLogic

// The identifier is copied before reset() destroys the stored profile. A second call after
// confirming returns none, so a deletion is handed on once.
std::optional<UUID> CustomProfilesSectionTargets::confirmDeletion() {
    if (!deletionTarget_) {
        return std::nullopt;
    }
    const UUID id = deletionTarget_->id();
    deletionTarget_.reset();
    return id;
}

} // namespace orvella
