// Why a message of the app-agent link could not be encoded or decoded.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace orvella {

class WireCodecError : public std::exception {
public:
    // The number of each case is its code when the error travels to the peer.
    enum class Case : std::uint8_t {
        oversizedPayload = 0,     // more bytes than the message's budget
        incompatibleProtocol = 1, // a major protocol version other than the current one
        malformedPayload = 2,     // bytes that are not an envelope of the expected payload
    };

    static WireCodecError oversizedPayload(std::size_t actual, std::size_t maximum) {
        return WireCodecError(Case::oversizedPayload, actual, maximum);
    }
    static WireCodecError incompatibleProtocol() { return WireCodecError(Case::incompatibleProtocol, 0, 0); }
    static WireCodecError malformedPayload() { return WireCodecError(Case::malformedPayload, 0, 0); }

    Case errorCase() const { return case_; }
    std::int64_t code() const { return static_cast<std::int64_t>(case_); }
    // The byte count and the budget of oversizedPayload; 0 for the other cases.
    std::size_t actual() const { return actual_; }
    std::size_t maximum() const { return maximum_; }

    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const WireCodecError& a, const WireCodecError& b) {
        return a.case_ == b.case_ && a.actual_ == b.actual_ && a.maximum_ == b.maximum_;
    }

private:
    WireCodecError(Case errorCase, std::size_t actual, std::size_t maximum);

    Case case_;
    std::size_t actual_;
    std::size_t maximum_;
    std::string description_;
};

inline constexpr EnumCaseTable<WireCodecError::Case, std::string_view, 3> wireCodecErrorCases{{
    {WireCodecError::Case::oversizedPayload, "oversizedPayload"},
    {WireCodecError::Case::incompatibleProtocol, "incompatibleProtocol"},
    {WireCodecError::Case::malformedPayload, "malformedPayload"},
}};
static_assert(listsEveryCaseOnce(wireCodecErrorCases));

std::string_view rawValue(WireCodecError::Case errorCase);

} // namespace orvella
