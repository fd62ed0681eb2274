// Keyed coding of the bundled security configuration.
#include <AppAgentIPC/XPCSecurityConfiguration.hpp>

namespace orvella {

// Writes the six keys that decodeValue reads; a key spelled differently on either side would make
// a written configuration unreadable.
void encodeValue(CodingValue& out, const XPCSecurityConfiguration& configuration) {
    KeyedEncoder encoder(out);
    encoder.encode("schema_version", configuration.schemaVersion);
    encoder.encode("trust_mode", configuration.trustMode);
    encoder.encode("app_bundle_identifier", configuration.appBundleIdentifier);
    encoder.encode("agent_bundle_identifier", configuration.agentBundleIdentifier);
    encoder.encode("helper_bundle_identifier", configuration.helperBundleIdentifier);
    encoder.encode("mach_service_name", configuration.machServiceName);
}

// The result starts from the struct's defaults (schemaVersion 0, empty texts) and each field is
// overwritten from its key; it is returned only after all six reads have completed.
XPCSecurityConfiguration decodeValue(const Decoder& in, As<XPCSecurityConfiguration>) {
    const KeyedDecoder decoder(in);
    XPCSecurityConfiguration configuration;
    // Read as std::int64_t, the type of the field and of the encoded value, so the integer
    // round-trips unchanged.
    configuration.schemaVersion = decoder.decode<std::int64_t>("schema_version");
    configuration.trustMode = decoder.decode<std::string>("trust_mode");
    configuration.appBundleIdentifier = decoder.decode<std::string>("app_bundle_identifier");
    configuration.agentBundleIdentifier = decoder.decode<std::string>("agent_bundle_identifier");
    configuration.helperBundleIdentifier = decoder.decode<std::string>("helper_bundle_identifier");
    configuration.machServiceName = decoder.decode<std::string>("mach_service_name");
    return configuration;
}

} // namespace orvella
