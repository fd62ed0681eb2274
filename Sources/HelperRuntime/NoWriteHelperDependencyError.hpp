// What the helper's stand-ins for missing fan hardware answer to a write.
#pragma once

#include <cstdint>
#include <exception>

namespace orvella {

class NoWriteHelperDependencyError : public std::exception {
public:
    enum Case : std::uint8_t { physicalControlUnavailable };

    explicit NoWriteHelperDependencyError(Case errorCase) : case_(errorCase) {}
    Case errorCase() const { return case_; }
    const char* what() const noexcept override { return "physical fan control is unavailable"; }
    friend bool operator==(const NoWriteHelperDependencyError& a, const NoWriteHelperDependencyError& b) {
        return a.case_ == b.case_;
    }

private:
    Case case_;
};

} // namespace orvella
