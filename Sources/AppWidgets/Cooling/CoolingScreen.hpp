// The Cooling section: who owns the fans and why, the smart profiles and custom curves, Cool Now, the
// return to the system, the control service's setup and the details of the last decision. The screen
// keeps its widgets and updates them in place from each new set of inputs, so open menus, the Details and
// the decision card stay as the user left them.
#pragma once

#include <AppWidgets/CustomProfiles/CustomProfilesSection.hpp>
#include <DomainModels/CoolNowDuration.hpp>
#include <DomainModels/CoolingControlState.hpp>
#include <DomainModels/CoolingIntent.hpp>
#include <DomainModels/DashboardSnapshot.hpp>
#include <QtWidgets/QScrollArea>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvella {

class BusyIndicator;
class CardSurface;
class CoolingDecisionDisclosure;
class CoolingProfileCard;
class Disclosure;
class StatusBadge;
class SymbolLabel;
class SymbolTextLabel;
class TintedPanel;

struct CoolingScreenInputs {
    DashboardSnapshot snapshot;
    // The control state shown to the user; absent until the agent reports one.
    std::optional<CoolingControlState> controlState = std::nullopt;
    // The one intent in flight.
    std::optional<CoolingIntent> pendingIntent = std::nullopt;
    // The error of the last failed cooling action; an empty text is still an error to show.
    std::optional<QString> actionError = std::nullopt;
    // The privileged control service's registration: its status text, whether it is registered, and the
    // title of the button that registers it.
    QString helperServiceStatus = {};
    bool helperServiceEnabled = false;
    QString helperServiceActionTitle = {};
};

class CoolingScreen : public QScrollArea {
    Q_OBJECT

public:
    // Each is called once per user action, synchronously, with the value the user chose.
    struct Actions {
        std::function<void(CoolingProfile)> selectProfile;
        std::function<void(const CustomCoolingProfile&)> saveCustomProfile;
        std::function<void(const UUID&)> selectCustomProfile;
        std::function<void(const UUID&)> deleteCustomProfile;
        std::function<void(CoolNowDuration)> beginCoolNow;
        std::function<void()> stopCoolNow;
        std::function<void()> returnToApple;
        std::function<void()> enableFanControlService;
        std::function<void()> dismissError;
    };

    CoolingScreen(CoolingScreenInputs inputs, Actions actions, QWidget* parent = nullptr);

    void setInputs(CoolingScreenInputs inputs);
    const CoolingScreenInputs& inputs() const { return inputs_; }

    static QString title();

    const std::array<CoolingProfileCard*, 4>& profileCards() const { return profileCards_; }
    CustomProfilesSection* customProfiles() const { return customProfiles_; }
    QToolButton* coolNowMenuButton() const { return coolNowMenu_; }
    // The menu's entries, in the order of the durations.
    const std::array<QAction*, 4>& coolNowActions() const { return coolNowActions_; }
    CoolingDecisionDisclosure* decisionDisclosure() const { return decision_; }
    Disclosure* details() const { return details_; }
    QWidget* page() const { return widget(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    // A "title … value" line of the Details.
    struct DetailRow {
        QWidget* row = nullptr;
        QLabel* value = nullptr;
    };

    QWidget* buildHeader();
    QWidget* buildFanlessCard();
    QWidget* buildProfilePicker();
    void buildQuickActions(QVBoxLayout* column);
    QWidget* buildActionErrorCard();
    QWidget* buildAvailabilityCard();
    QWidget* buildDetails();
    DetailRow addDetailRow(QVBoxLayout* layout, const QString& title);
    void refresh();

    CoolingScreenInputs inputs_;
    Actions actions_;

    StatusBadge* badge_ = nullptr;
    QLabel* effectiveTitle_ = nullptr;
    QLabel* statusSummary_ = nullptr;
    SymbolTextLabel* requestedLabel_ = nullptr;
    BusyIndicator* pending_ = nullptr;

    QWidget* fanlessCard_ = nullptr;
    QWidget* profilePicker_ = nullptr;
    std::array<CoolingProfileCard*, 4> profileCards_{};
    CustomProfilesSection* customProfiles_ = nullptr;

    CardSurface* coolNowRunning_ = nullptr;
    QLabel* coolNowRemaining_ = nullptr;
    QPushButton* stopCoolNow_ = nullptr;
    QWidget* quickActionsRow_ = nullptr;
    QToolButton* coolNowMenu_ = nullptr;
    std::array<QAction*, 4> coolNowActions_{};
    QPushButton* returnToApple_ = nullptr;

    CoolingDecisionDisclosure* decision_ = nullptr;

    TintedPanel* actionErrorCard_ = nullptr;
    QLabel* actionErrorMessage_ = nullptr;

    CardSurface* availabilityCard_ = nullptr;
    SymbolLabel* availabilitySymbol_ = nullptr;
    QLabel* availabilityTitle_ = nullptr;
    QLabel* primaryBlocker_ = nullptr;
    QLabel* waitingForControl_ = nullptr;
    QWidget* serviceRow_ = nullptr;
    QLabel* serviceStatus_ = nullptr;
    SymbolLabel* serviceRegistered_ = nullptr;
    QPushButton* enableService_ = nullptr;

    Disclosure* details_ = nullptr;
    DetailRow phaseRow_;
    DetailRow helperRow_;
    DetailRow capabilityRow_;
    DetailRow failureRow_;
    DetailRow diagnosticRow_;
    QVBoxLayout* blockerLayout_ = nullptr;
    // Reused across updates; those beyond the current count are hidden.
    std::vector<SymbolTextLabel*> blockerLines_;
    QLabel* reasonCodes_ = nullptr;
};

} // namespace orvella
