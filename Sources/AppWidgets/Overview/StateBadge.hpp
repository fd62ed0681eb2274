// The system's thermal state as a coloured capsule with its symbol and title.
#pragma once

#include <AppWidgets/Overview/CapsuleLabel.hpp>
#include <DomainModels/ProductThermalState.hpp>
#include <optional>

namespace orvella {

class StateBadge : public CapsuleLabel {
    Q_OBJECT

public:
    explicit StateBadge(QWidget* parent = nullptr);

    void setState(ProductThermalState state);
    std::optional<ProductThermalState> state() const { return state_; }

private:
    std::optional<ProductThermalState> state_;
};

} // namespace orvella
