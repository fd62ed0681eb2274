// One user notification raised by a thermal episode.
#pragma once

#include <Platform/Coding/CodingValue.hpp>
#include <Platform/UUID/UUID.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvella {

// Each kind's name in the table below is what gets stored.
enum class ThermalNotificationKind { warning, critical, resolved };

// Both rawValue directions read this one table. Renaming a string means stored events holding the
// old name match no case.
inline constexpr EnumCaseTable<ThermalNotificationKind, std::string_view, 3> thermalNotificationKindCases{{
    {ThermalNotificationKind::warning, "warning"},
    {ThermalNotificationKind::critical, "critical"},
    {ThermalNotificationKind::resolved, "resolved"},
}};
static_assert(listsEveryCaseOnce(thermalNotificationKindCases));
// The size 3 here and in the table must both follow the number of enum cases.
inline constexpr std::array<ThermalNotificationKind, 3> allThermalNotificationKinds =
    allCasesIn(thermalNotificationKindCases);

std::string_view rawValue(ThermalNotificationKind kind);
std::optional<ThermalNotificationKind> thermalNotificationKindFromRawValue(std::string_view raw);

// Fields are private and read only through getters, so no later write can undo the cuts the
// constructor makes. Assigning another event only brings in values that were cut the same way.
class ThermalNotificationEvent {
public:
    // These limits are applied by text::prefixCharacters in the constructor. Raising them also
    // changes what decodeValue keeps from stored events.
    static constexpr std::size_t maximumIDCharacters = 180;
    static constexpr std::size_t maximumReasonCodeCharacters = 120;

    // Built by name: ThermalNotificationEvent{ThermalNotificationEvent::Fields{.id = ..., ...}}.
    struct Fields {
        // Taken whole here; the constructor cuts it to maximumIDCharacters.
        std::string id;
        UUID episodeID;
        ThermalNotificationKind kind;
        // Taken whole here; the constructor cuts it to maximumReasonCodeCharacters.
        std::string reasonCode;
        MonotonicInstant createdAt;
    };

    // Cuts id and reasonCode to their first 180 and 120 user-perceived characters; never fails.
    explicit ThermalNotificationEvent(Fields fields);

    // The app's key for notifications already delivered.
    const std::string& id() const { return id_; }
    const UUID& episodeID() const { return episodeID_; }
    ThermalNotificationKind kind() const { return kind_; }
    const std::string& reasonCode() const { return reasonCode_; }
    MonotonicInstant createdAt() const { return createdAt_; }

    // Compares all five fields, with the two texts going through text::canonicallyEqual.
    bool operator==(const ThermalNotificationEvent& other) const;

private:
    std::string id_;
    UUID episodeID_;
    ThermalNotificationKind kind_;
    std::string reasonCode_;
    MonotonicInstant createdAt_;
};

class Decoder;

void encodeValue(CodingValue& out, ThermalNotificationKind kind);
ThermalNotificationKind decodeValue(const Decoder& in, As<ThermalNotificationKind>);
void encodeValue(CodingValue& out, const ThermalNotificationEvent& event);
// Applies the constructor's cuts to what it reads.
ThermalNotificationEvent decodeValue(const Decoder& in, As<ThermalNotificationEvent>);

} // namespace orvella
