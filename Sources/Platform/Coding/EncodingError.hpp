// A value that the chosen back-end cannot write (a non-finite double in JSON, a null in a property list).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace orvella {

class EncodingError : public std::runtime_error {
public:
    EncodingError(std::vector<std::string> codingPath, std::string debugDescription);

    const std::vector<std::string>& codingPath() const { return codingPath_; }
    const std::string& debugDescription() const { return debugDescription_; }

private:
    std::vector<std::string> codingPath_;
    std::string debugDescription_;
};

} // namespace orvella
