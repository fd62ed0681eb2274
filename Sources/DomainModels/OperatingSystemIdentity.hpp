// The running operating system release.
#pragma once

#include <Platform/Coding/CodingValue.hpp>
#include <string>

namespace orvella {

// Defaults to an empty version and build with isPreview false. Its operator== is defined out of
// line so that the strings compare canonically.
struct OperatingSystemIdentity {
    std::string version;
    std::string build;
    bool isPreview = false;

    bool operator==(const OperatingSystemIdentity& other) const;
};

class Decoder;

void encodeValue(CodingValue& out, const OperatingSystemIdentity& identity);
OperatingSystemIdentity decodeValue(const Decoder& in, As<OperatingSystemIdentity>);

} // namespace orvella
