// The overview's card for the one recognised workload worth showing: status, name, confidence, and on
// request how it was recognised. Its details stay open or closed while the card lives, also when another
// workload takes its place.
#pragma once

#include <AppWidgets/Kit/CardSurface.hpp>
#include <DomainModels/WorkloadSignatureMatch.hpp>
#include <cstdint>

class QLabel;

namespace orvella {

class ConfidenceBadge;
class Disclosure;
class SymbolLabel;

class WorkloadSignatureCard : public CardSurface {
    Q_OBJECT

public:
    explicit WorkloadSignatureCard(QWidget* parent = nullptr);

    // `nowRawValue` is the snapshot's own instant on the agent's clock. Changes only what differs.
    void setMatch(const WorkloadSignatureMatch& match, std::uint64_t nowRawValue);

    SymbolLabel* symbolLabel() const { return symbol_; }
    QLabel* statusTitleLabel() const { return statusTitle_; }
    QLabel* nameLabel() const { return name_; }
    // Hidden for an active workload.
    QLabel* statusLineLabel() const { return statusLine_; }
    ConfidenceBadge* badge() const { return badge_; }
    Disclosure* details() const { return details_; }
    QLabel* maturityValue() const { return maturity_; }
    QLabel* previousMatchesValue() const { return previousMatches_; }
    // Both hidden when the workload names no process.
    QLabel* processesTitle() const { return processesTitle_; }
    QLabel* processesValue() const { return processes_; }

private:
    SymbolLabel* symbol_;
    QLabel* statusTitle_;
    QLabel* name_;
    QLabel* statusLine_;
    ConfidenceBadge* badge_;
    Disclosure* details_;
    QLabel* maturity_;
    QLabel* previousMatches_;
    QLabel* processesTitle_;
    QLabel* processes_;
};

} // namespace orvella
