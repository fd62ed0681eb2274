// The custom curves on the cooling screen: one row per stored profile with its select button and actions
// menu, "New profile", the editor sheet and the delete confirmation.
#pragma once

#include <AppFeatures/CustomProfiles/CustomProfilesSectionLogic.hpp>
#include <AppWidgets/CustomProfiles/CustomProfileEditor.hpp>
#include <AppWidgets/Kit/ConfirmationDialog.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <Platform/UUID/UUID.hpp>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>
#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvella {

class CardSurface;
class CustomProfileRowView;

class CustomProfilesSection : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // Each is called once per user action, synchronously, with the value the user chose.
        std::function<void(const CustomCoolingProfile&)> saveProfile;
        std::function<void(const UUID&)> selectProfile;
        std::function<void(const UUID&)> deleteProfile;
    };

    explicit CustomProfilesSection(Actions actions, QWidget* parent = nullptr);
    ~CustomProfilesSection() override;

    // Every new set of inputs updates the rows in place; an open editor takes the live readings as its
    // preview without touching its draft.
    void setInputs(CustomProfilesSectionInputs inputs, std::optional<double> currentTemperatureCelsius,
                   std::vector<double> currentFanRPM);

    QPushButton* newProfileButton() const { return newProfile_; }
    QToolButton* emptyStateButton() const { return emptyButton_; }
    CardSurface* emptyState() const { return empty_; }
    // The listed rows in list order (rows that left the list while their menu was open are not among them).
    const std::vector<CustomProfileRowView*>& rows() const { return rows_; }
    // The open editor or delete confirmation, if any.
    CustomProfileEditor* editor() const { return editor_; }
    ConfirmationDialog* deleteConfirmation() const { return confirmation_; }

protected:
    // Leaving the screen closes the editor and the confirmation without saving or deleting.
    void hideEvent(QHideEvent* event) override;

private:
    CustomProfileRowView* makeRow(const CustomCoolingProfile& profile);
    void openEditor(std::optional<CustomCoolingProfile> profile);
    void confirmDeletion(const CustomCoolingProfile& profile);
    void closeEditor();
    void closeConfirmation();

    Actions actions_;
    CustomProfilesSectionInputs inputs_;
    std::optional<double> currentTemperatureCelsius_;
    std::vector<double> currentFanRPM_;
    CustomProfilesSectionTargets targets_;
    QPushButton* newProfile_;
    QVBoxLayout* rowsLayout_;
    CardSurface* empty_;
    QToolButton* emptyButton_;
    std::vector<CustomProfileRowView*> rows_;
    QPointer<CustomProfileEditor> editor_;
    QPointer<ConfirmationDialog> confirmation_;
};

} // namespace orvella
