// What every screen's renderer shares: the fixed window sizes, the fixtures' end time and writing one PNG.
#pragma once

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtWidgets/QScrollArea>
#include <functional>
#include <memory>

class QWidget;

namespace orvella::screenshots {

// The default window's detail column, and its minimum.
inline constexpr QSize windowSizes[] = {{750, 660}, {650, 500}};
// 2026-03-02 18:00 UTC: the end of every fixture history.
inline constexpr double fixtureEnd = 1772474400;

// The palette the screens are pictured in, set for the whole application; the picture of a screen in the dark
// palette lies beside the light one, its name ending in "-dark".
enum class Appearance { light, dark };
void useAppearance(Appearance appearance);

// Shows the widget, lets it lay out, and writes <folder>/<name>.png (or <name>-dark.png); false (and a
// message) on failure.
bool save(QWidget& widget, const QString& folder, const QString& name);

// Renders a screen in one state at each window size, as the window shows it (<name>-<w>x<h>) and as the whole
// page at that width (…-page), so that what lies below the fold can be reviewed too. `prepare` runs once the
// screen is shown and laid out.
bool saveAtWindowSizes(const QString& folder, const QString& name,
                       const std::function<std::unique_ptr<QScrollArea>()>& make,
                       const std::function<void(QScrollArea&)>& prepare);

template <typename Screen>
bool saveAtWindowSizes(const QString& folder, const QString& name,
                       const std::function<std::unique_ptr<Screen>()>& make,
                       const std::function<void(Screen&)>& prepare) {
    return saveAtWindowSizes(
        folder, name, [&make]() -> std::unique_ptr<QScrollArea> { return make(); },
        [&prepare](QScrollArea& screen) { prepare(static_cast<Screen&>(screen)); });
}

// One renderer per screen; each returns false when any of its images could not be written.
bool renderHistory(const QString& folder);
bool renderCooling(const QString& folder);
bool renderCustomProfiles(const QString& folder);
bool renderOverview(const QString& folder);
bool renderImpact(const QString& folder);
bool renderShell(const QString& folder);

} // namespace orvella::screenshots
