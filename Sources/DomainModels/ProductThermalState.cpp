#include <DomainModels/EnumRawValues.hpp>
#include <DomainModels/ProductThermalState.hpp>

namespace orvella {

std::string_view rawValue(ProductThermalState state) {
    return rawValueIn(productThermalStateRawValues, state);
}

std::optional<ProductThermalState> productThermalStateFromRawValue(std::string_view raw) {
    return caseWithRawValue(productThermalStateRawValues, raw);
}

} // namespace orvella
