// The rules of the custom profiles list, apart from any widget: which row is selected or pending, each
// row's curve summary and identifier, when "New profile" and the actions menus are available, the
// delete confirmation's texts, and which editor or confirmation is open.
#pragma once

#include <DomainModels/CoolingIntent.hpp>
#include <DomainModels/CoolingProfile.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <DomainModels/CustomCurve.hpp>
#include <Platform/UUID/UUID.hpp>
#include <QtCore/QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace orvella {

struct CustomProfilesSectionInputs {
    std::vector<CustomCoolingProfile> profiles = {};
    std::optional<UUID> selectedProfileID = std::nullopt;
    std::optional<CoolingProfile> requestedProfile = std::nullopt;
    std::optional<CoolingIntent> pendingIntent = std::nullopt;
    // Makes the rows' select buttons inert.
    bool disabled = false;
};

struct CustomProfileRow {
    // What the row shows at its end: the spinner of a pending intent wins over the selected mark.
    enum class TrailingMark { none, selected, pending };

    UUID id;
    // Shown as stored, never translated.
    QString name;
    QString curveSummary;
    bool selected = false;
    TrailingMark trailingMark = TrailingMark::none;
    bool selectEnabled = true;
    // "custom-profile.select." and the identifier in upper case.
    QString selectIdentifier;

    friend bool operator==(const CustomProfileRow&, const CustomProfileRow&) = default;
};

struct CustomProfileDeletionTexts {
    QString title;
    QString confirmTitle;
    QString cancelTitle;
    QString message;
};

namespace CustomProfilesSectionLogic {

// The agent keeps at most twelve custom profiles.
inline constexpr std::size_t maximumProfileCount = 12;

// The agent holds this profile as selected and the custom profile is the one requested.
bool isSelected(const CustomCoolingProfile& profile, const std::optional<UUID>& selectedProfileID,
                const std::optional<CoolingProfile>& requestedProfile);
// The intent in flight saves, selects or deletes this profile.
bool isPending(const CustomCoolingProfile& profile, const std::optional<CoolingIntent>& pendingIntent);
// "55°C · 0% → 92°C · 100%": the first and last points, temperatures rounded halves away from zero.
QString curveSummary(const CustomCurve& curve);
QString selectIdentifier(const UUID& id);

// One row per profile, in the given order.
std::vector<CustomProfileRow> rows(const CustomProfilesSectionInputs& inputs);
// "New profile" while the list has room for one more.
bool canCreateProfile(const CustomProfilesSectionInputs& inputs);
// Edit and Delete wait while any intent is in flight.
bool actionsMenuEnabled(const CustomProfilesSectionInputs& inputs);

// The delete confirmation for a profile (its name shown as stored).
CustomProfileDeletionTexts deletionTexts(const CustomCoolingProfile& profile);

} // namespace CustomProfilesSectionLogic

// Which editor or delete confirmation the section has open. Each editor opening has a fresh identity, so
// editing the same profile twice opens a fresh editor; the confirmation keeps its own copy of the profile,
// so it still names it and deletes it after the profile has left the list.
class CustomProfilesSectionTargets {
public:
    struct EditorTarget {
        // The identity of this opening of the editor, never the profile's identifier.
        UUID id;
        // None for a new profile.
        std::optional<CustomCoolingProfile> profile;
    };

    const std::optional<EditorTarget>& editorTarget() const { return editorTarget_; }
    const std::optional<CustomCoolingProfile>& deletionTarget() const { return deletionTarget_; }

    void openNewProfileEditor() { editorTarget_ = EditorTarget{UUID::random(), std::nullopt}; }
    void openEditor(const CustomCoolingProfile& profile) {
        editorTarget_ = EditorTarget{UUID::random(), profile};
    }
    void editorClosed() { editorTarget_.reset(); }

    void requestDeletion(const CustomCoolingProfile& profile) { deletionTarget_ = profile; }
    // The identifier to delete, once per request: the confirmation closes with it.
    std::optional<UUID> confirmDeletion();
    // Cancel, Escape or a close of the confirmation.
    void deletionDismissed() { deletionTarget_.reset(); }

private:
    std::optional<EditorTarget> editorTarget_;
    std::optional<CustomCoolingProfile> deletionTarget_;
};

} // namespace orvella
