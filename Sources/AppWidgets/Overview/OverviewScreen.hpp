// The Overview section: the thermal state in words, four headline metrics, the recent temperature chart,
// the processes heating the Mac now, the recognised workload and, on request, the snapshot's technical
// details. Each snapshot updates the same widgets.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <QtWidgets/QScrollArea>
#include <array>

class QLabel;
class QVBoxLayout;

namespace orvella {

class DashboardViewModel;
class Disclosure;
class ImpactRow;
class MetricCard;
class OverviewTemperatureCard;
class StateBadge;
class TechnicalDetails;
class WorkloadSignatureCard;

class OverviewScreen : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int shownImpacts = 5;

    explicit OverviewScreen(QWidget* parent = nullptr);

    void setSnapshot(const DashboardSnapshot& snapshot);

    // Keeps the technical details' expansion and the model's property equal both ways: the model's value
    // now, then every change on either side. A value that is already in place is not written back.
    void bindShowsAdvanced(DashboardViewModel& model);

    bool showsAdvanced() const;

    static QString title();

    QWidget* header() const { return header_; }
    QLabel* thermalTitleLabel() const { return thermalTitle_; }
    QLabel* thermalSummaryLabel() const { return thermalSummary_; }
    StateBadge* stateBadge() const { return badge_; }
    const std::array<MetricCard*, 4>& metricCards() const { return cards_; }
    OverviewTemperatureCard* temperatureCard() const { return chart_; }
    QWidget* heatingNow() const { return heatingNow_; }
    const std::array<ImpactRow*, shownImpacts>& impactRows() const { return rows_; }
    // How many impact rows the last snapshot filled.
    int shownImpactCount() const { return impactCount_; }
    QLabel* collectingLabel() const { return collecting_; }
    // Null while no workload is worth a card.
    WorkloadSignatureCard* workloadCard() const { return workloadCard_; }
    Disclosure* technicalDetailsDisclosure() const { return disclosure_; }
    TechnicalDetails* technicalDetails() const { return details_; }

public slots:
    // Opens or closes the technical details; signals only a real change.
    void setShowsAdvanced(bool shows);

signals:
    // The technical details opened or closed, by the user or through setShowsAdvanced.
    void showsAdvancedToggled(bool shows);

private:
    QWidget* header_ = nullptr;
    QLabel* thermalTitle_ = nullptr;
    QLabel* thermalSummary_ = nullptr;
    StateBadge* badge_ = nullptr;
    std::array<MetricCard*, 4> cards_{};
    OverviewTemperatureCard* chart_ = nullptr;
    QWidget* heatingNow_ = nullptr;
    std::array<ImpactRow*, shownImpacts> rows_{};
    int impactCount_ = 0;
    QLabel* collecting_ = nullptr;
    QVBoxLayout* workloadSlot_ = nullptr;
    WorkloadSignatureCard* workloadCard_ = nullptr;
    Disclosure* disclosure_ = nullptr;
    TechnicalDetails* details_ = nullptr;
};

} // namespace orvella
