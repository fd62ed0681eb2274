#include <DomainModels/TemperatureReading.hpp>
#include <Platform/Text/Text.hpp>

namespace orvella {

bool TemperatureReading::operator==(const TemperatureReading& other) const {
    return text::canonicallyEqual(id, other.id) && text::canonicallyEqual(label, other.label) &&
           celsius == other.celsius;
}

} // namespace orvella
