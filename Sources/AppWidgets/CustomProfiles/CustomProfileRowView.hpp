// One custom curve in the list: a select button over the whole row (symbol, name, curve summary and the
// selected or pending mark) and an actions menu with Edit and Delete.
#pragma once

#include <AppFeatures/CustomProfiles/CustomProfilesSectionLogic.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace orvella {

class BusyIndicator;
class SymbolLabel;

class CustomProfileRowView : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 12;

    explicit CustomProfileRowView(const CustomCoolingProfile& profile, QWidget* parent = nullptr);

    // Shows the row's state in place; `actionsEnabled` is false while any cooling intent is in flight.
    void setContent(const CustomProfileRow& row, const CustomCoolingProfile& profile, bool actionsEnabled);

    // The profile as last shown: Edit and Delete work on this copy even after it has left the list.
    const CustomCoolingProfile& profile() const { return profile_; }
    bool isSelected() const { return selected_; }
    QAbstractButton* selectButton() const { return select_; }
    QToolButton* actionsButton() const { return actionsButton_; }
    QMenu* actionsMenu() const { return menu_; }
    QAction* editAction() const { return edit_; }
    QAction* deleteAction() const { return delete_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* summaryLabel() const { return summary_; }
    BusyIndicator* pendingIndicator() const { return pending_; }
    QWidget* selectedMark() const { return selectedMark_; }
    bool isMenuOpen() const;

    // The row has left the list; it is deleted once its menu is closed.
    void retire();
    bool isRetired() const { return retired_; }

signals:
    void selectClicked();
    void editRequested();
    void deleteRequested();
    void menuClosed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showMenu();

    CustomCoolingProfile profile_;
    bool selected_ = false;
    bool retired_ = false;
    QAbstractButton* select_;
    SymbolLabel* symbol_;
    QLabel* name_;
    QLabel* summary_;
    BusyIndicator* pending_;
    QWidget* selectedMark_;
    QToolButton* actionsButton_;
    QMenu* menu_;
    QAction* edit_;
    QAction* delete_;
};

} // namespace orvella
