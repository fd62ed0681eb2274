// Decoding and encoding errors.
#include <Platform/Coding/DecodingError.hpp>
#include <Platform/Coding/EncodingError.hpp>

namespace orvella {
namespace {

// Joins coding-path entries with dots. For example, {"ticks", "Index 2"} becomes "ticks.Index 2",
// and an empty path gives an empty string.
std::string joined(const std::vector<std::string>& path) {
    std::string text;
    for (const auto& entry : path) {
        if (!text.empty()) {
            text.push_back('.');
        }
        text += entry;
    }
    return text;
}

// Builds the what() text: the kind, then " at <path>" only when the path has entries, then ": "
// and the description. For example, kind typeMismatch with path {"profile"} gives "typeMismatch at
// profile: ...".
std::string message(const char* kind, const std::vector<std::string>& path, const std::string& description) {
    std::string text = kind;
    if (!path.empty()) {
        text += " at " + joined(path);
    }
    return text + ": " + description;
}

} // namespace

const char* toString(DecodingError::Kind kind) {
    switch (kind) {
    case DecodingError::Kind::typeMismatch:
        return "typeMismatch";
    case DecodingError::Kind::valueNotFound:
        return "valueNotFound";
    case DecodingError::Kind::keyNotFound:
        return "keyNotFound";
    case DecodingError::Kind::dataCorrupted:
        return "dataCorrupted";
    }
    // Reached only for a value outside the four enumerators.
    return "unknown";
}

// The std::runtime_error base is initialised before the members, so message() reads codingPath
// before it is moved into codingPath_.
DecodingError::DecodingError(Kind kind, std::vector<std::string> codingPath, std::string debugDescription)
    : std::runtime_error(message(toString(kind), codingPath, debugDescription)), kind_(kind),
      codingPath_(std::move(codingPath)), debugDescription_(std::move(debugDescription)) {}

std::string DecodingError::codingPathString() const {
    return joined(codingPath_);
}

// Encoding errors have no kind of their own, so their text always starts with "invalidValue".
EncodingError::EncodingError(std::vector<std::string> codingPath, std::string debugDescription)
    : std::runtime_error(message("invalidValue", codingPath, debugDescription)),
      codingPath_(std::move(codingPath)), debugDescription_(std::move(debugDescription)) {}

} // namespace orvella
