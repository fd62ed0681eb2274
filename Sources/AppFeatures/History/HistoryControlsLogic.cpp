// Actions, enabled rules and texts of the history controls.
#include <AppFeatures/History/HistoryControlsLogic.hpp>
#include <QtCore/QCoreApplication>

namespace orvella::HistoryControlsLogic {
namespace {

// The translation context shared by every control string in this file.
const char* const controlsContext = "HistoryControls";

} // namespace

bool isEnabled(HistoryControl control, const HistoryViewport& viewport) {
    // Live and Show all depend on both ranges being known; without them those two controls stay
    // disabled.
    const bool ranged = viewport.fullRange() && viewport.visibleRange();
    switch (control) {
    case HistoryControl::earlier:
        return viewport.canPanEarlier();
    case HistoryControl::later:
        return viewport.canPanLater();
    case HistoryControl::zoomOut:
        return viewport.canZoomOut();
    case HistoryControl::zoomIn:
        return viewport.canZoomIn();
    case HistoryControl::live:
        // Enabled only when pressing would change the window: Live when it is not at the live
        // edge, Show all when it does not already show everything.
        return ranged && !viewport.isAtLiveEdge();
    case HistoryControl::showAll:
        return ranged && !viewport.isShowingAll();
    }
    // Reached only for a value outside the enum, which is treated as disabled.
    return false;
}

// The viewport is taken by value and returned changed, so nothing is written back until the caller
// stores the result.
HistoryViewport applied(HistoryControl control, HistoryViewport viewport) {
    switch (control) {
    case HistoryControl::earlier:
        // Earlier and Later pan by the same fraction in opposite directions.
        viewport.pan(-panFraction);
        break;
    case HistoryControl::later:
        viewport.pan(panFraction);
        break;
    case HistoryControl::zoomOut:
        // Button zooms are anchored at the window's middle (0.5), whereas pinches use the last
        // pointer fraction.
        viewport.zoom(zoomOutFactor, 0.5);
        break;
    case HistoryControl::zoomIn:
        viewport.zoom(zoomInFactor, 0.5);
        break;
    case HistoryControl::live:
        viewport.moveToLiveEdge();
        break;
    case HistoryControl::showAll:
        viewport.showAll();
        break;
    }
    return viewport;
}

HistoryViewport applied(HistoryRangePreset preset, HistoryViewport viewport) {
    // A preset replaces the window with the most recent span it names.
    viewport.selectRecent(preset);
    return viewport;
}

QString text(HistoryControl control) {
    switch (control) {
    case HistoryControl::earlier:
        return QCoreApplication::translate(controlsContext, "Earlier");
    case HistoryControl::later:
        return QCoreApplication::translate(controlsContext, "Later");
    case HistoryControl::zoomOut:
        return QCoreApplication::translate(controlsContext, "Zoom out");
    case HistoryControl::zoomIn:
        return QCoreApplication::translate(controlsContext, "Zoom in");
    case HistoryControl::live:
        return QCoreApplication::translate(controlsContext, "Live");
    case HistoryControl::showAll:
        return QCoreApplication::translate(controlsContext, "Show all");
    }
    // Empty text for a value outside the enum.
    return {};
}

QString symbol(HistoryControl control) {
    switch (control) {
    case HistoryControl::earlier:
        // Symbol names are identifiers, so they are not translated.
        return QStringLiteral("chevron.left");
    case HistoryControl::later:
        return QStringLiteral("chevron.right");
    case HistoryControl::zoomOut:
        return QStringLiteral("minus.magnifyingglass");
    case HistoryControl::zoomIn:
        return QStringLiteral("plus.magnifyingglass");
    case HistoryControl::live:
        return QStringLiteral("dot.radiowaves.right");
    case HistoryControl::showAll:
        return QStringLiteral("arrow.counterclockwise");
    }
    return {};
}

bool isTextButtonInFullLayout(HistoryControl control) {
    // Only these two controls are text buttons in the full layout.
    return control == HistoryControl::live || control == HistoryControl::showAll;
}

QString presetTitle(HistoryRangePreset preset) {
    // Read as Latin-1 with its explicit length, so the title needs no terminating null and is not
    // translated.
    const std::string_view text = title(preset);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString presetAccessibleName(HistoryRangePreset preset) {
    // The preset's accessible name: the translated "Show the most recent" phrase with the preset's
    // title filled in.
    return QCoreApplication::translate(controlsContext, "Show the most recent %1").arg(presetTitle(preset));
}

QString compactMenuTitle(const HistoryViewport& viewport) {
    // The compact menu shows the preset the window matches, else the generic "Range".
    if (const auto preset = viewport.matchingPreset()) {
        return presetTitle(*preset);
    }
    return QCoreApplication::translate(controlsContext, "Range");
}

} // namespace orvella::HistoryControlsLogic
