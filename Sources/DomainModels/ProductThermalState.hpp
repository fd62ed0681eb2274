// The thermal state the operating system publishes, or none.
#pragma once

#include <Platform/Coding/CodingValue.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace orvella {

// The first four are the published states in rising severity.
enum class ProductThermalState { nominal, fair, serious, critical, unavailable };

// Both rawValue directions read this one table, and its strings are what gets stored. Renaming one
// means records holding the old name no longer match any case.
inline constexpr EnumCaseTable<ProductThermalState, std::string_view, 5> productThermalStateCases{{
    {ProductThermalState::nominal, "nominal"},
    {ProductThermalState::fair, "fair"},
    {ProductThermalState::serious, "serious"},
    {ProductThermalState::critical, "critical"},
    {ProductThermalState::unavailable, "unavailable"},
}};
// Checked at compile time. The size 5 in this table and in allProductThermalStates must both
// follow the number of enum cases.
static_assert(listsEveryCaseOnce(productThermalStateCases));
// Cases come out in table order, which is declaration order with unavailable last.
inline constexpr std::array<ProductThermalState, 5> allProductThermalStates =
    allCasesIn(productThermalStateCases);

std::string_view rawValue(ProductThermalState state);
std::optional<ProductThermalState> productThermalStateFromRawValue(std::string_view raw);

class Decoder;

void encodeValue(CodingValue& out, ProductThermalState state);
ProductThermalState decodeValue(const Decoder& in, As<ProductThermalState>);

} // namespace orvella
