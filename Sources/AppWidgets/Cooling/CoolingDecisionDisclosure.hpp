// The "Why this decision" card: collapsed a single line; expanded the current temperature, the 60-second
// forecast, the requested profile's temperature span, the evaluated demand and one sentence per reason.
#pragma once

#include <AppWidgets/Kit/CardSurface.hpp>
#include <DomainModels/CoolingControlState.hpp>
#include <DomainModels/DashboardSnapshot.hpp>
#include <QtCore/QStringList>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace orvella {

class Disclosure;
class Separator;
class SymbolTextLabel;

class CoolingDecisionDisclosure : public CardSurface {
    Q_OBJECT

public:
    explicit CoolingDecisionDisclosure(QWidget* parent = nullptr);

    // Updates the rows in place; the expansion stays as the user left it.
    void setInputs(const DashboardSnapshot& snapshot, const CoolingControlState& state);

    Disclosure* disclosure() const { return disclosure_; }
    // The four values as shown, in row order.
    QStringList values() const;
    // The reason sentences shown, in order.
    QStringList reasons() const;
    bool showsDivider() const;

private:
    QLabel* addRow(QVBoxLayout* layout, const QString& title);

    Disclosure* disclosure_;
    QLabel* current_ = nullptr;
    QLabel* forecast_ = nullptr;
    QLabel* band_ = nullptr;
    QLabel* demand_ = nullptr;
    Separator* divider_ = nullptr;
    QVBoxLayout* reasonLayout_ = nullptr;
    // Reused across updates; those beyond the current count are hidden.
    std::vector<SymbolTextLabel*> reasonLines_;
};

} // namespace orvella
