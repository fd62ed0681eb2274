// Feeds untrusted bytes to the decoders of dashboard snapshots (stored JSON rows, property-list replies)
// and cooling intents (property-list requests). Only decoding and validation errors may escape them; a
// JSON document that decodes must re-encode and decode again to an equal value.
#include <DomainModels/CoolingIntent.hpp>
#include <DomainModels/DashboardSnapshot.hpp>
#include <Platform/Coding/Coding.hpp>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace {

using namespace orvella;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

template <class T> void fuzzJSON(std::string_view text) {
    try {
        const T value = decodeJSON<T>(text);
        std::string again;
        try {
            again = encodeJSON(value);
        } catch (const EncodingError&) {
            return; // a number too large for a double reads as infinity, which JSON cannot write back
        }
        check(decodeJSON<T>(again) == value);
    } catch (const DecodingError&) {
    } catch (const CustomCurveValidationException&) {
    } catch (const CustomCoolingProfileValidationException&) {
    }
}

template <class T> void fuzzPropertyList(std::span<const std::uint8_t> bytes) {
    try {
        const T value = decodePropertyList<T>(bytes);
        // NaN reals survive a property list but never compare equal, so only the second decoding is checked.
        (void)decodePropertyList<T>(encodePropertyList(value));
    } catch (const DecodingError&) {
    } catch (const CustomCurveValidationException&) {
    } catch (const CustomCoolingProfileValidationException&) {
    }
}

} // namespace

// The first byte picks the decoder, the rest is the document.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::span<const std::uint8_t> document(data + 1, size - 1);
    const std::string_view text(reinterpret_cast<const char*>(document.data()), document.size());
    switch (data[0] % 4) {
    case 0:
        fuzzJSON<DashboardSnapshot>(text);
        break;
    case 1:
        fuzzPropertyList<DashboardSnapshot>(document);
        break;
    case 2:
        fuzzJSON<CoolingIntent>(text);
        break;
    default:
        fuzzPropertyList<CoolingIntent>(document);
        break;
    }
    return 0;
}
