// The controller's result bytes that the helper knows by name.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella {

// Each value is the controller's raw result byte. success (0x00) is the only one that is not an
// error.
enum class Mac165SMCFirmwareResult : std::uint8_t {
    success = 0x00,
    genericError = 0x01,
    communicationCollision = 0x80,
    spuriousData = 0x81,
    badCommand = 0x82,
    badParameter = 0x83,
    notFound = 0x84,
    notReadable = 0x85,
    notWritable = 0x86,
    keySizeMismatch = 0x87,
    framingError = 0x88,
    badArgument = 0x89,
};

// Twelve rows, one per enumerator. The static_assert rejects a case listed twice, which keeps the
// lookup below and rawValue unambiguous.
inline constexpr EnumCaseTable<Mac165SMCFirmwareResult, std::string_view, 12> mac165SMCFirmwareResultCases{{
    {Mac165SMCFirmwareResult::success, "success"},
    {Mac165SMCFirmwareResult::genericError, "genericError"},
    {Mac165SMCFirmwareResult::communicationCollision, "communicationCollision"},
    {Mac165SMCFirmwareResult::spuriousData, "spuriousData"},
    {Mac165SMCFirmwareResult::badCommand, "badCommand"},
    {Mac165SMCFirmwareResult::badParameter, "badParameter"},
    {Mac165SMCFirmwareResult::notFound, "notFound"},
    {Mac165SMCFirmwareResult::notReadable, "notReadable"},
    {Mac165SMCFirmwareResult::notWritable, "notWritable"},
    {Mac165SMCFirmwareResult::keySizeMismatch, "keySizeMismatch"},
    {Mac165SMCFirmwareResult::framingError, "framingError"},
    {Mac165SMCFirmwareResult::badArgument, "badArgument"},
}};
static_assert(listsNoCaseTwice(mac165SMCFirmwareResultCases));

// The case of a result byte; any byte outside the table has none.
constexpr std::optional<Mac165SMCFirmwareResult> mac165SMCFirmwareResult(std::uint8_t byte) {
    // A linear constexpr scan. A byte matching no row, for example 0x8A, yields nullopt.
    for (const auto& row : mac165SMCFirmwareResultCases) {
        if (static_cast<std::uint8_t>(row.value) == byte) {
            return row.value;
        }
    }
    return std::nullopt;
}

// The row's name for a case, looked up in the table above.
std::string_view rawValue(Mac165SMCFirmwareResult result);

} // namespace orvella
