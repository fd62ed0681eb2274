// One card of the smart-profile picker: the profile's symbol, title and description, marked requested,
// active or pending; a click runs its action unless the card is disabled.
#pragma once

#include <AppFeatures/Cooling/CoolingProfileButtonPresentation.hpp>
#include <QtWidgets/QAbstractButton>
#include <functional>

class QLabel;

namespace orvella {

class BusyIndicator;
class SymbolLabel;

class CoolingProfileCard : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int minimumCardHeight = 94;
    static constexpr int padding = 14;
    static constexpr double cornerRadius = 14;

    CoolingProfileCard(CoolingProfile profile, std::function<void()> action, QWidget* parent = nullptr);

    // Updates the marks in place; a disabled card keeps its layout and marks.
    void setMarks(bool isRequested, bool isEffective, bool isPending);
    const CoolingProfileButtonPresentation& presentation() const { return presentation_; }

    SymbolLabel* symbolLabel() const { return symbol_; }
    BusyIndicator* progressMark() const { return progress_; }
    SymbolLabel* checkMark() const { return check_; }
    QLabel* activeCaption() const { return active_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void refresh();

    CoolingProfileButtonPresentation presentation_;
    std::function<void()> action_;
    SymbolLabel* symbol_;
    BusyIndicator* progress_;
    SymbolLabel* check_;
    QLabel* title_;
    QLabel* detail_;
    QLabel* active_;
    bool keyboardFocus_ = false;
};

} // namespace orvella
