// The settings screen, a grouped form: monitoring, fan control (on a controllable Mac only), the menu bar
// item, diagnostics, privacy, this Mac, the app and its legal documents. It decides nothing: every button
// calls the action it was given, and new inputs update the same widgets. Deleting the history asks first.
#pragma once

#include <AppFeatures/Product/LegalDocument.hpp>
#include <AppFeatures/Product/ProductInformation.hpp>
#include <DomainModels/CapabilitySnapshot.hpp>
#include <QtCore/QPointer>
#include <QtWidgets/QScrollArea>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvella {

class ConfirmationDialog;
class Disclosure;

struct SettingsInputs {
    // The snapshot's capability: the screen reads nothing else of it.
    CapabilitySnapshot capability;
    // The services' registration, shown verbatim.
    QString serviceStatus;
    bool monitoringEnabled = false;
    QString helperServiceStatus;
    bool helperServiceEnabled = false;
    QString helperServiceActionTitle;
};

class SettingsView : public QScrollArea {
    Q_OBJECT

public:
    // Each runs once per press, synchronously, and returns at once.
    struct Actions {
        std::function<void()> enableMonitoring;
        std::function<void()> disableMonitoring;
        std::function<void()> enableFanControlService;
        std::function<void()> deleteHistory;
        std::function<void()> openUserLogFolder;
        std::function<void()> openHelperLogFolder;
        std::function<void()> shareDiagnostics;
        std::function<void()> showMenuBarItem;
        std::function<void(LegalDocument)> openLegalDocument;
        std::function<void()> openWebsite;
    };

    SettingsView(SettingsInputs inputs, Actions actions, ProductInformation productInformation,
                 QWidget* parent = nullptr);

    void setInputs(SettingsInputs inputs);
    const SettingsInputs& inputs() const { return inputs_; }

    static QString title();

    // Whether the delete confirmation is open, and the confirmation itself while it is.
    bool confirmsDeletion() const { return confirmsDeletion_; }
    ConfirmationDialog* deletionConfirmation() const;
    bool showsVersionHistory() const;
    Disclosure* versionHistory() const { return versionHistory_; }
    // The group's header and card; the fan-control group is hidden on a Mac it does not apply to.
    QWidget* fanControlGroup() const { return fanControlGroup_; }
    QPushButton* monitoringButton() const { return monitoringButton_; }

private:
    QWidget* addGroup(QVBoxLayout* column, const QString& header, QVBoxLayout*& rows);
    QLabel* addValueRow(QVBoxLayout* rows, const QString& title);
    void buildMonitoring(QVBoxLayout* column);
    void buildFanControl(QVBoxLayout* column);
    void buildMenuBar(QVBoxLayout* column);
    void buildDiagnostics(QVBoxLayout* column);
    void buildPrivacy(QVBoxLayout* column);
    void buildAboutThisMac(QVBoxLayout* column);
    void buildAboutOrvella(QVBoxLayout* column);
    void buildLegal(QVBoxLayout* column);
    void confirmDeletion();
    void refresh();

    SettingsInputs inputs_;
    Actions actions_;
    ProductInformation productInformation_;

    QLabel* agentStatus_ = nullptr;
    QPushButton* monitoringButton_ = nullptr;
    QWidget* fanControlGroup_ = nullptr;
    QLabel* helperStatus_ = nullptr;
    QWidget* helperRegistered_ = nullptr;
    QPushButton* enableFanControl_ = nullptr;
    QLabel* model_ = nullptr;
    QLabel* system_ = nullptr;
    Disclosure* versionHistory_ = nullptr;
    QPointer<ConfirmationDialog> confirmation_;
    bool confirmsDeletion_ = false;
};

} // namespace orvella
