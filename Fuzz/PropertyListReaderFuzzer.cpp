// Feeds arbitrary bytes to the binary and XML property-list readers; any read document is written back
// and read again.
#include <Platform/PropertyList/BinaryPropertyList.hpp>
#include <Platform/PropertyList/XMLPropertyList.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    const std::span<const std::uint8_t> bytes(data, size);
    PropertyListValue document;
    try {
        document = readBinaryPropertyList(bytes);
    } catch (const PropertyListError&) {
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
