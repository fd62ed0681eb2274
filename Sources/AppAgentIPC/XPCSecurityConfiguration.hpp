// The copy of the link's compiled facts that ships in the bundle's Resources folder as
// "XPCSecurityConfiguration.plist"; the link comes up only when it equals the build manifest.
#pragma once

#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <cstdint>
#include <string>

namespace orvella {

struct XPCSecurityConfiguration {
    std::int64_t schemaVersion = 0;
    std::string trustMode;
    std::string appBundleIdentifier;
    std::string agentBundleIdentifier;
    std::string helperBundleIdentifier;
    std::string machServiceName;

    // Texts compare exactly: no case folding, no normalisation.
    friend bool operator==(const XPCSecurityConfiguration&, const XPCSecurityConfiguration&) = default;
};

// Keys "schema_version" (integer), "trust_mode", "app_bundle_identifier", "agent_bundle_identifier",
// "helper_bundle_identifier", "mach_service_name" (texts); all six are required, others are ignored.
void encodeValue(CodingValue& out, const XPCSecurityConfiguration& configuration);
XPCSecurityConfiguration decodeValue(const Decoder& in, As<XPCSecurityConfiguration>);

} // namespace orvella
