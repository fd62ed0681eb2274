// The sections of the dashboard window's sidebar.
#pragma once

#include <QtCore/QString>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella {

enum class DashboardSection : std::uint8_t { overview, impact, history, cooling, settings };

inline constexpr EnumCaseTable<DashboardSection, std::string_view, 5> dashboardSectionCases{{
    {DashboardSection::overview, "overview"},
    {DashboardSection::impact, "impact"},
    {DashboardSection::history, "history"},
    {DashboardSection::cooling, "cooling"},
    {DashboardSection::settings, "settings"},
}};
static_assert(listsEveryCaseOnce(dashboardSectionCases));
// In the sidebar's order.
inline constexpr std::array<DashboardSection, 5> allDashboardSections = allCasesIn(dashboardSectionCases);

// The case name, which also identifies the section.
std::string_view rawValue(DashboardSection section);
// Exact, case-sensitive match of one of the five names.
std::optional<DashboardSection> dashboardSectionFromRawValue(std::string_view raw);
// The sidebar's text, translated with the English text as key.
QString title(DashboardSection section);
// The name of the section's symbol image.
std::string_view symbol(DashboardSection section);

} // namespace orvella
