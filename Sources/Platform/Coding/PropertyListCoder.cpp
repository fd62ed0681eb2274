// Property-list back-end of the keyed coding.
#include <Platform/Coding/EncodingError.hpp>
#include <Platform/Coding/PropertyListCoder.hpp>
#include <Platform/PropertyList/BinaryPropertyList.hpp>
#include <Platform/PropertyList/XMLPropertyList.hpp>

namespace orvella {

// Turns the writer's PropertyListError into an EncodingError with an empty coding path, keeping
// its message, so callers of the keyed coding see only coding errors.
std::vector<std::uint8_t> writePropertyListDocument(const CodingValue& document) {
    try {
        return writeBinaryPropertyList(document);
    } catch (const PropertyListError& error) {
        throw EncodingError({}, error.what());
    }
}

BinaryPropertyListDocument readBinaryPropertyListInPlace(std::span<const std::uint8_t> bytes) {
    try {
        // Any failure to check the bytes becomes dataCorrupted with an empty path, the fixed
        // sentence first and the property-list message after it.
        return BinaryPropertyListDocument(bytes);
    } catch (const PropertyListError& error) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                            std::string("The given data was not a valid property list. ") + error.what());
    }
}

CodingValue readPropertyListDocument(std::span<const std::uint8_t> bytes) {
    try {
        // Failures are reported exactly as in readBinaryPropertyListInPlace, so both branches of
        // decodePropertyList give the same error for an invalid list.
        return readPropertyList(bytes);
    } catch (const PropertyListError& error) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                            std::string("The given data was not a valid property list. ") + error.what());
    }
}

} // namespace orvella
