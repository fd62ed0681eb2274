// What every screen's renderer shares: the fixed window sizes, the fixtures' end time and writing one PNG.
#pragma once

#include <QtCore/QSize>
#include <QtCore/QString>

class QWidget;

namespace orvella::screenshots {

// The default window's detail column, and its minimum.
inline constexpr QSize windowSizes[] = {{750, 660}, {650, 500}};
// 2026-03-02 18:00 UTC: the end of every fixture history.
inline constexpr double fixtureEnd = 1772474400;

// Shows the widget, lets it lay out, and writes <folder>/<name>.png; false (and a message) on failure.
bool save(QWidget& widget, const QString& folder, const QString& name);

// One renderer per screen; each returns false when any of its images could not be written.
bool renderHistory(const QString& folder);
bool renderCooling(const QString& folder);
bool renderCustomProfiles(const QString& folder);
bool renderOverview(const QString& folder);
bool renderImpact(const QString& folder);

} // namespace orvella::screenshots
