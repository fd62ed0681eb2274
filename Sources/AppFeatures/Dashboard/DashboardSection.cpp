// Names, titles and symbols of the dashboard's sections.
#include <AppFeatures/Dashboard/DashboardSection.hpp>
#include <QtCore/QCoreApplication>

namespace orvella {

namespace {

// One row per section. `title` is the untranslated English text, marked with QT_TRANSLATE_NOOP
// under the context "DashboardSection" so that translation tools collect it; it is translated only
// when title() looks it up.
struct SectionRow {
    DashboardSection section;
    const char* title;
    std::string_view symbol;
};

// Row i must describe the section whose underlying value is i, because sectionRowOf indexes by
// that value.
constexpr std::array<SectionRow, 5> sectionRows{{
    {DashboardSection::overview, QT_TRANSLATE_NOOP("DashboardSection", "Overview"),
     "gauge.with.dots.needle.50percent"},
    {DashboardSection::impact, QT_TRANSLATE_NOOP("DashboardSection", "App Impact"), "chart.bar.xaxis"},
    {DashboardSection::history, QT_TRANSLATE_NOOP("DashboardSection", "History"), "clock.arrow.circlepath"},
    {DashboardSection::cooling, QT_TRANSLATE_NOOP("DashboardSection", "Cooling"), "fan"},
    {DashboardSection::settings, QT_TRANSLATE_NOOP("DashboardSection", "Settings"), "gearshape"},
}};

// Checked at compile time. Each row must match the same position of allDashboardSections, and its
// section's underlying value must equal its index. Reordering either the enum or the rows stops
// the build instead of returning another section's title.
constexpr bool sectionRowsFollowCases() {
    for (std::size_t i = 0; i < sectionRows.size(); ++i) {
        if (sectionRows[i].section != allDashboardSections[i] ||
            static_cast<std::size_t>(sectionRows[i].section) != i) {
            return false;
        }
    }
    return true;
}
static_assert(sectionRowsFollowCases());

// at() throws std::out_of_range for a value outside 0 to 4, such as a byte cast to
// DashboardSection that names no case.
const SectionRow& sectionRowOf(DashboardSection section) {
    return sectionRows.at(static_cast<std::size_t>(section));
}

} // namespace

std::string_view rawValue(DashboardSection section) {
    return rawValueIn(dashboardSectionCases, section);
}

std::optional<DashboardSection> dashboardSectionFromRawValue(std::string_view raw) {
    return caseWithRawValue(dashboardSectionCases, raw);
}

QString title(DashboardSection section) {
    // The context must match the one given to QT_TRANSLATE_NOOP. Without a loaded translation, Qt
    // returns the English text unchanged.
    return QCoreApplication::translate("DashboardSection", sectionRowOf(section).title);
}

std::string_view symbol(DashboardSection section) {
    return sectionRowOf(section).symbol;
}

} // namespace orvella
