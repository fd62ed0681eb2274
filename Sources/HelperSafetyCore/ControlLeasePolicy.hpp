// The bounds within which the helper grants the lease an agent asks for.
#pragma once

#include <FanControlContracts/LeaseDuration.hpp>
#include <cstdint>
#include <exception>

namespace orvella {

class ControlLeasePolicyError : public std::exception {
public:
    enum Case : std::uint8_t { invalidRange };

    explicit ControlLeasePolicyError(Case errorCase) : case_(errorCase) {}
    Case errorCase() const { return case_; }
    const char* what() const noexcept override;
    friend bool operator==(const ControlLeasePolicyError& a, const ControlLeasePolicyError& b) {
        return a.case_ == b.case_;
    }

private:
    Case case_;
};

class ControlLeasePolicy {
public:
    static constexpr std::uint64_t helperMinimumNanoseconds = 2'000'000'000;

    // The helper's own bounds: 2 s up to the lease the agent requests, 50.4 s.
    static ControlLeasePolicy helper();

    // Throws ControlLeasePolicyError::invalidRange when the maximum lies below the minimum.
    ControlLeasePolicy(LeaseDuration minimum, LeaseDuration maximum);

    LeaseDuration minimum() const { return minimum_; }
    LeaseDuration maximum() const { return maximum_; }

    // The request raised to the minimum, then lowered to the maximum.
    LeaseDuration grantedDuration(LeaseDuration requested) const;

    friend bool operator==(const ControlLeasePolicy&, const ControlLeasePolicy&) = default;

private:
    LeaseDuration minimum_;
    LeaseDuration maximum_;
};

} // namespace orvella
