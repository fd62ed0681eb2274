// The user's own cooling behaviour: a name, a validated curve and whether forecasts may add cooling.
#pragma once

#include <DomainModels/CoolingProfile.hpp>
#include <DomainModels/CustomCurve.hpp>
#include <Platform/UUID/UUID.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvella {

enum class CustomCoolingAssistance : std::uint8_t { curveOnly, predictionAssisted };

inline constexpr EnumCaseTable<CustomCoolingAssistance, std::string_view, 2> customCoolingAssistanceCases{{
    {CustomCoolingAssistance::curveOnly, "curveOnly"},
    {CustomCoolingAssistance::predictionAssisted, "predictionAssisted"},
}};
static_assert(listsEveryCaseOnce(customCoolingAssistanceCases));
inline constexpr std::array<CustomCoolingAssistance, 2> allCustomCoolingAssistances =
    allCasesIn(customCoolingAssistanceCases);

std::string_view rawValue(CustomCoolingAssistance assistance);
std::optional<CustomCoolingAssistance> customCoolingAssistanceFromRawValue(std::string_view raw);
void encodeValue(CodingValue& out, CustomCoolingAssistance assistance);
CustomCoolingAssistance decodeValue(const Decoder& in, As<CustomCoolingAssistance>);

enum class CustomCoolingProfileValidationError : std::uint8_t {
    emptyName,
    nameTooLong,
    unsupportedVersion,
    unsupportedTemplate,
};

class CustomCoolingProfileValidationException : public std::runtime_error {
public:
    explicit CustomCoolingProfileValidationException(CustomCoolingProfileValidationError error);
    CustomCoolingProfileValidationError error() const { return error_; }

private:
    CustomCoolingProfileValidationError error_;
};

class CustomCoolingProfile {
public:
    static constexpr std::uint16_t currentVersion = 2;
    static constexpr std::size_t maximumNameLength = 48;

    // Trims the name of white space and line breaks; throws CustomCoolingProfileValidationException for
    // an empty or over-long name, then for any version but the current one.
    static CustomCoolingProfile validating(UUID id, std::uint16_t version, std::string_view name,
                                           CustomCoolingAssistance assistance, CustomCurve curve);
    // A ready-made prediction-assisted curve rising from 55 to 92 °C.
    static CustomCoolingProfile starter(UUID id, std::string_view name);
    // A four-point curve over the band of calm, balanced or aggressive.
    static CustomCoolingProfile seeded(CoolingProfile templateProfile, UUID id, std::string_view name,
                                       CustomCoolingAssistance assistance);

    const UUID& id() const { return id_; }
    std::uint16_t version() const { return version_; }
    const std::string& name() const { return name_; }
    CustomCoolingAssistance assistance() const { return assistance_; }
    const CustomCurve& curve() const { return curve_; }

    friend bool operator==(const CustomCoolingProfile& a, const CustomCoolingProfile& b);

private:
    CustomCoolingProfile(UUID id, std::string name, CustomCoolingAssistance assistance, CustomCurve curve);

    UUID id_;
    std::uint16_t version_ = currentVersion;
    std::string name_;
    CustomCoolingAssistance assistance_;
    CustomCurve curve_;
};

// Always writes version 2. Decoding accepts stored versions 1 and 2, defaults a missing assistance to
// predictionAssisted, validates the curve and applies the name rule.
void encodeValue(CodingValue& out, const CustomCoolingProfile& profile);
CustomCoolingProfile decodeValue(const Decoder& in, As<CustomCoolingProfile>);

} // namespace orvella
