/*
 * Translates ProductThermalState to and from its name in productThermalStateCases, and codes the
 * state as that name string.
 */
#include <DomainModels/ProductThermalState.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>

namespace orvella {

std::string_view rawValue(ProductThermalState state) {
    return rawValueIn(productThermalStateCases, state);
}

std::optional<ProductThermalState> productThermalStateFromRawValue(std::string_view raw) {
    return caseWithRawValue(productThermalStateCases, raw);
}

void encodeValue(CodingValue& out, ProductThermalState state) {
    encodeValue(out, rawValue(state));
}

// Reads a string and maps it back through productThermalStateFromRawValue, the inverse lookup in
// the same table that encodeValue uses.
ProductThermalState decodeValue(const Decoder& in, As<ProductThermalState>) {
    return decodeStringRawValue<ProductThermalState>(in, "ProductThermalState",
                                                     productThermalStateFromRawValue);
}

} // namespace orvella
