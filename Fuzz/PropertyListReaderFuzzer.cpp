// Feeds arbitrary bytes to the binary and XML property-list readers and to a binary document read in
// place; any read document is written back and read again.
#include <Platform/PropertyList/BinaryPropertyList.hpp>
#include <Platform/PropertyList/XMLPropertyList.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace orvella;

// What a document read in place holds, as a tree (see BinaryPropertyListTests).
PropertyListValue readInPlace(const BinaryPropertyListDocument& document,
                              BinaryPropertyListDocument::Ref object) {
    switch (document.kind(object)) {
    case PropertyListValue::Kind::boolean:
        return PropertyListValue(document.boolean(object));
    case PropertyListValue::Kind::signedInteger:
        return PropertyListValue(document.signedInteger(object));
    case PropertyListValue::Kind::unsignedInteger:
        return PropertyListValue(document.unsignedInteger(object));
    case PropertyListValue::Kind::real:
        return PropertyListValue(document.real(object));
    case PropertyListValue::Kind::date:
        return PropertyListValue(document.date(object));
    case PropertyListValue::Kind::string:
        return PropertyListValue(document.string(object));
    case PropertyListValue::Kind::data: {
        const auto bytes = document.data(object);
        return PropertyListValue(PropertyListValue::Data(bytes.begin(), bytes.end()));
    }
    case PropertyListValue::Kind::array: {
        PropertyListValue::Array elements;
        for (std::size_t i = 0; i < document.count(object); ++i) {
            elements.push_back(readInPlace(document, document.element(object, i)));
        }
        return PropertyListValue(std::move(elements));
    }
    case PropertyListValue::Kind::dictionary: {
        if (document.hasEqualKeys(object)) {
            return document.tree(object);
        }
        PropertyListValue::Dictionary entries;
        for (std::size_t i = 0; i < document.count(object); ++i) {
            entries.emplace_back(std::string(document.string(document.key(object, i))),
                                 readInPlace(document, document.value(object, i)));
        }
        return PropertyListValue(std::move(entries));
    }
    case PropertyListValue::Kind::null:
        break;
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    // A document read in place is refused exactly when the reader refuses it, and holds the same values.
    std::optional<std::vector<std::uint8_t>> inPlace;
    try {
        const BinaryPropertyListDocument document(bytes);
        inPlace = writeBinaryPropertyList(readInPlace(document, document.top()));
    } catch (const PropertyListError&) {
    }
    PropertyListValue document;
    try {
        document = readBinaryPropertyList(bytes);
        if (!inPlace || *inPlace != writeBinaryPropertyList(document)) {
            std::abort();
        }
    } catch (const PropertyListError&) {
        if (inPlace) {
            std::abort();
        }
        try {
            document = readXMLPropertyList(std::string_view(reinterpret_cast<const char*>(data), size));
        } catch (const PropertyListError&) {
            return 0;
        }
    }
    // What was read must survive our own writer and reader unchanged (NaN aside, which is unequal to itself).
    const std::vector<std::uint8_t> written = writeBinaryPropertyList(document);
    const PropertyListValue again = readBinaryPropertyList(written);
    if (writeBinaryPropertyList(again) != written) {
        std::abort();
    }
    return 0;
}
