// UTF-8 and UTF-16 conversions with replacement of malformed input.
#include <Platform/PropertyList/UnicodeTranscoding.hpp>
#include <Platform/Text/Text.hpp>

namespace orvella::unicode {

namespace {
constexpr char32_t replacement = 0xFFFD;
}

std::u16string utf8ToUtf16(std::string_view text) {
    const std::string repaired = text::isValidUTF8(text) ? std::string() : text::repairedUTF8(text);
    std::u16string out;
    out.reserve(text.size());
    text::forEachScalar(repaired.empty() ? text : std::string_view(repaired), [&](char32_t scalar) {
        if (scalar >= 0x10000) {
            const char32_t offset = scalar - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(scalar));
        }
    });
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            text::appendScalar(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            text::appendScalar(out, replacement);
        } else {
            text::appendScalar(out, unit);
        }
    }
    return out;
}

} // namespace orvella::unicode
