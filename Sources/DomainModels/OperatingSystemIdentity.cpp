#include <DomainModels/OperatingSystemIdentity.hpp>
#include <Platform/Text/Text.hpp>

namespace orvella {

bool OperatingSystemIdentity::operator==(const OperatingSystemIdentity& other) const {
    return text::canonicallyEqual(version, other.version) && text::canonicallyEqual(build, other.build) &&
           isPreview == other.isPreview;
}

} // namespace orvella
