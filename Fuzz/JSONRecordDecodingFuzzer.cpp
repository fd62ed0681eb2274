// Reads arbitrary text as JSON beside an independent JSON parser: both accept the same texts (ours also
// refuses containers nested deeper than 512 levels, and any NUL byte) and build the same values. Then decodes it as a
// sample record through the keyed coding; a decoded record must re-encode and decode to itself through
// both back-ends.
#include "../Tests/PlatformCodingTests/SampleRecords.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace {

using namespace orvella;

// The other parser's value as a tree (its objects keep their keys in order), and the most containers
// nested in it.
CodingValue fromReference(const nlohmann::json& value, std::size_t depth, std::size_t& deepest) {
    if (value.is_array() || value.is_object()) {
        deepest = std::max(deepest, depth + 1);
    }
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return CodingValue();
    case nlohmann::json::value_t::boolean:
        return CodingValue(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return CodingValue(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return CodingValue(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return CodingValue(value.get<double>());
    case nlohmann::json::value_t::string:
        return CodingValue(value.get<std::string>());
    case nlohmann::json::value_t::array: {
        CodingValue::Array elements;
        for (const auto& element : value) {
            elements.push_back(fromReference(element, depth + 1, deepest));
        }
        return CodingValue(std::move(elements));
    }
    case nlohmann::json::value_t::object: {
        CodingValue::Dictionary members;
        for (const auto& [key, member] : value.items()) {
            members.emplace_back(key, fromReference(member, depth + 1, deepest));
        }
        return CodingValue(std::move(members));
    }
    default:
        std::abort();
    }
}

// Orders each object's keys, so that trees compare whatever order their keys were written in.
void sortKeys(CodingValue& value) {
    if (value.kind() == CodingValue::Kind::array) {
        for (auto& element : value.array()) {
            sortKeys(element);
        }
    } else if (value.kind() == CodingValue::Kind::dictionary) {
        auto& members = value.dictionary();
        for (auto& member : members) {
            sortKeys(member.second);
        }
        std::sort(members.begin(), members.end(),
                  [](const auto& left, const auto& right) { return left.first < right.first; });
    }
}

void compareWithReference(std::string_view text) {
    std::optional<CodingValue> ours;
    try {
        ours = readJSON(text);
    } catch (const DecodingError&) {
    }
    // The other parser takes a NUL byte for the end of the text; JSON has no place for one.
    if (text.find('\0') != std::string_view::npos) {
        if (ours) {
            std::abort();
        }
        return;
    }
    nlohmann::json reference;
    try {
        reference = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        if (ours) {
            std::abort();
        }
        return;
    }
    std::size_t deepest = 0;
    const CodingValue expected = fromReference(reference, 0, deepest);
    if (!ours) {
        if (deepest <= 512) {
            std::abort();
        }
        return;
    }
    sortKeys(*ours);
    if (*ours != expected) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    compareWithReference(text);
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
