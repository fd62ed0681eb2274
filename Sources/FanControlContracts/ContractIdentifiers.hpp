// The identifiers of the fan-control contract: one acquire request, one granted session, one running
// agent process. Each wraps a UUID and accepts every UUID; the makers draw fresh ones themselves.
#pragma once

#include <Platform/UUID/UUID.hpp>
#include <compare>
#include <cstddef>
#include <functional>

namespace orvella {

// The three classes share one shape but are distinct types. A RequestID can never be compared
// with, or passed as, a SessionID.
class RequestID {
public:
    // Explicit, so a bare UUID never converts silently into an identifier.
    constexpr explicit RequestID(const UUID& rawValue) : rawValue_(rawValue) {}
    constexpr const UUID& rawValue() const { return rawValue_; }
    // The defaulted == compares only the wrapped UUID.
    friend constexpr bool operator==(const RequestID&, const RequestID&) = default;

private:
    UUID rawValue_;
};

class SessionID {
public:
    constexpr explicit SessionID(const UUID& rawValue) : rawValue_(rawValue) {}
    constexpr const UUID& rawValue() const { return rawValue_; }
    friend constexpr bool operator==(const SessionID&, const SessionID&) = default;

private:
    UUID rawValue_;
};

class ClientInstanceID {
public:
    constexpr explicit ClientInstanceID(const UUID& rawValue) : rawValue_(rawValue) {}
    constexpr const UUID& rawValue() const { return rawValue_; }
    friend constexpr bool operator==(const ClientInstanceID&, const ClientInstanceID&) = default;

private:
    UUID rawValue_;
};

} // namespace orvella

// These hash specialisations delegate to the UUID's hash, so ids that compare equal always hash
// equally and can serve as std::unordered_map keys.
template <> struct std::hash<orvella::RequestID> {
    std::size_t operator()(const orvella::RequestID& id) const noexcept {
        return std::hash<orvella::UUID>{}(id.rawValue());
    }
};
template <> struct std::hash<orvella::SessionID> {
    std::size_t operator()(const orvella::SessionID& id) const noexcept {
        return std::hash<orvella::UUID>{}(id.rawValue());
    }
};
template <> struct std::hash<orvella::ClientInstanceID> {
    std::size_t operator()(const orvella::ClientInstanceID& id) const noexcept {
        return std::hash<orvella::UUID>{}(id.rawValue());
    }
};
