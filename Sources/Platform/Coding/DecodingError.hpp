// A document that does not hold the value asked for, with the coding path of the failing value.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace orvella {

class DecodingError : public std::runtime_error {
public:
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    // The path holds one entry per level: a key, or "Index <n>" for an array element.
    DecodingError(Kind kind, std::vector<std::string> codingPath, std::string debugDescription);

    Kind kind() const { return kind_; }
    const std::vector<std::string>& codingPath() const { return codingPath_; }
    const std::string& debugDescription() const { return debugDescription_; }
    // The path joined with ".", empty for the top-level value.
    std::string codingPathString() const;

private:
    Kind kind_;
    std::vector<std::string> codingPath_;
    std::string debugDescription_;
};

const char* toString(DecodingError::Kind kind);

} // namespace orvella
