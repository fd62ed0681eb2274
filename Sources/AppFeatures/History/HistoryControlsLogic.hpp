// What each history control does to the shared window and when it is enabled.
#pragma once

#include <AppFeatures/History/HistoryViewport.hpp>
#include <QtCore/QString>
#include <array>

namespace orvella {

// The navigation controls beside the presets, in the order they are laid out.
enum class HistoryControl { earlier, later, zoomOut, zoomIn, live, showAll };

inline constexpr std::array<HistoryControl, 6> allHistoryControls{
    HistoryControl::earlier, HistoryControl::later, HistoryControl::zoomOut,
    HistoryControl::zoomIn,  HistoryControl::live,  HistoryControl::showAll};

namespace HistoryControlsLogic {

inline constexpr double panFraction = 0.8;
inline constexpr double zoomOutFactor = 0.67;
inline constexpr double zoomInFactor = 1.5;

bool isEnabled(HistoryControl control, const HistoryViewport& viewport);
// The viewport after the control's one operation (a copy: the caller writes it back once).
HistoryViewport applied(HistoryControl control, HistoryViewport viewport);
HistoryViewport applied(HistoryRangePreset preset, HistoryViewport viewport);

// The control's localised text: its label, tooltip and accessible name.
QString text(HistoryControl control);
// The icon's symbol name (compact layout, and full layout where an icon is shown).
QString symbol(HistoryControl control);
// Whether the full layout shows the control as text rather than as an icon.
bool isTextButtonInFullLayout(HistoryControl control);

QString presetTitle(HistoryRangePreset preset);
QString presetAccessibleName(HistoryRangePreset preset);
// The compact layout's menu title: the matching preset's title, else "Range".
QString compactMenuTitle(const HistoryViewport& viewport);

} // namespace HistoryControlsLogic
} // namespace orvella
