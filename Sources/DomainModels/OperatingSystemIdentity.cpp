/*
 * Compares and codes the operating system identity. version and build compare with
 * text::canonicallyEqual, and isPreview compares plainly. Encoding writes all three keys, and
 * decoding reads each with plain decode, so none has a default.
 */
#include <DomainModels/OperatingSystemIdentity.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/Text/Text.hpp>

namespace orvella {

bool OperatingSystemIdentity::operator==(const OperatingSystemIdentity& other) const {
    return text::canonicallyEqual(version, other.version) && text::canonicallyEqual(build, other.build) &&
           isPreview == other.isPreview;
}

void encodeValue(CodingValue& out, const OperatingSystemIdentity& identity) {
    KeyedEncoder object(out);
    object.encode("version", identity.version);
    object.encode("build", identity.build);
    object.encode("isPreview", identity.isPreview);
}

OperatingSystemIdentity decodeValue(const Decoder& in, As<OperatingSystemIdentity>) {
    const KeyedDecoder object(in);
    OperatingSystemIdentity identity;
    identity.version = object.decode<std::string>("version");
    identity.build = object.decode<std::string>("build");
    identity.isPreview = object.decode<bool>("isPreview");
    return identity;
}

} // namespace orvella
