// A confidence as a whole percentage in a capsule of the caller's tint.
#pragma once

#include <AppWidgets/Overview/CapsuleLabel.hpp>

namespace orvella {

class ConfidenceBadge : public CapsuleLabel {
    Q_OBJECT

public:
    explicit ConfidenceBadge(QWidget* parent = nullptr);

    // A fraction, 1 meaning 100 %; one that is not finite shows "—".
    void setValue(double value);
    using CapsuleLabel::setTint;
};

} // namespace orvella
