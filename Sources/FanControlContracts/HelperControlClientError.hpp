// The one error any helper control client throws: the agent cannot tell what became of its request.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

namespace orvella {

// One class carries every failure kind as a case instead of as subclasses, so a single catch
// clause handles them all.
class HelperControlClientError : public std::exception {
public:
    enum Case : std::uint8_t {
        connectionInterrupted,
        connectionInvalidated,
        serviceUnavailable,
        authenticationFailed,
        protocolMismatch,
        requestTooLarge,
        malformedResponse,
        mismatchedResponse,
        requestTimedOut,
        sessionOwnershipMismatch,
    };
    // Holds all ten cases once each, in declaration order, for code that iterates over them.
    static constexpr std::array<Case, 10> allCases{
        connectionInterrupted, connectionInvalidated,   serviceUnavailable, authenticationFailed,
        protocolMismatch,      requestTooLarge,         malformedResponse,  mismatchedResponse,
        requestTimedOut,       sessionOwnershipMismatch};

    // Implicit on purpose, so a bare case can be thrown or compared directly, as in error ==
    // HelperControlClientError::serviceUnavailable.
    HelperControlClientError(Case errorCase) : case_(errorCase) {} // NOLINT: implicit from its case
    Case errorCase() const { return case_; }
    const char* what() const noexcept override;

    friend bool operator==(const HelperControlClientError& a, const HelperControlClientError& b) {
        return a.case_ == b.case_;
    }

private:
    Case case_;
};

} // namespace orvella

// Hashes only the case, consistent with == ignoring everything else.
template <> struct std::hash<orvella::HelperControlClientError> {
    std::size_t operator()(const orvella::HelperControlClientError& error) const noexcept {
        return std::hash<int>{}(error.errorCase());
    }
};
