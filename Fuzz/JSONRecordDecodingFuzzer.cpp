// Decodes arbitrary JSON text as a sample record through the keyed coding; a decoded record must
// re-encode and decode to itself through both back-ends.
#include "../Tests/PlatformCodingTests/SampleRecords.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sample::Reading reading;
    try {
        reading = decodeJSON<sample::Reading>(text);
    } catch (const DecodingError&) {
        return 0;
    }
    try {
        const std::string json = encodeJSON(reading);
        const auto again = decodeJSON<sample::Reading>(json);
        if (encodeJSON(again) != json) {
            std::abort();
        }
    } catch (const EncodingError&) {
        // A real beyond the range of doubles reads as infinity, which JSON cannot write back.
    }
    const auto bytes = encodePropertyList(reading);
    const auto fromList = decodePropertyList<sample::Reading>(bytes);
    if (encodePropertyList(fromList) != bytes) {
        std::abort();
    }
    return 0;
}
