// Name rule, construction and seeding of custom cooling profiles.
#include <DomainModels/CustomCoolingProfile.hpp>
#include <Platform/Text/Text.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <string>
#include <utility>
#include <vector>

namespace orvella {
namespace {

using ProfileError = CustomCoolingProfileValidationError;
// These names are used only to build the exception message.
constexpr EnumCaseTable<ProfileError, std::string_view, 4> profileErrorNames{{
    {ProfileError::emptyName, "emptyName"},
    {ProfileError::nameTooLong, "nameTooLong"},
    {ProfileError::unsupportedVersion, "unsupportedVersion"},
    {ProfileError::unsupportedTemplate, "unsupportedTemplate"},
}};
static_assert(listsEveryCaseOnce(profileErrorNames));

std::string_view describe(CustomCoolingProfileValidationError error) {
    return rawValueIn(profileErrorNames, error);
}

// Trims first, so "  Quiet  " becomes "Quiet" and a name of only spaces fails as emptyName.
std::string validatedName(std::string_view raw) {
    std::string name = text::trimmingWhitespaceAndNewlines(raw);
    if (name.empty()) {
        throw CustomCoolingProfileValidationException(CustomCoolingProfileValidationError::emptyName);
    }
    // The byte size is tested first because a name of at most 48 bytes cannot hold more than 48
    // characters; only longer strings are counted by text::characterCount, so e.g. a 60-byte name
    // of 30 multibyte characters passes.
    if (name.size() > CustomCoolingProfile::maximumNameLength &&
        text::characterCount(name) > CustomCoolingProfile::maximumNameLength) {
        throw CustomCoolingProfileValidationException(CustomCoolingProfileValidationError::nameTooLong);
    }
    return name;
}

} // namespace

std::string_view rawValue(CustomCoolingAssistance assistance) {
    return rawValueIn(customCoolingAssistanceCases, assistance);
}

std::optional<CustomCoolingAssistance> customCoolingAssistanceFromRawValue(std::string_view raw) {
    return caseWithRawValue(customCoolingAssistanceCases, raw);
}

// The message is the prefix plus the case name, e.g. "invalid custom cooling profile:
// nameTooLong"; error() gives the case itself for callers that branch on it.
CustomCoolingProfileValidationException::CustomCoolingProfileValidationException(
    CustomCoolingProfileValidationError error)
    : std::runtime_error("invalid custom cooling profile: " + std::string(describe(error))), error_(error) {}

// Performs no checks. Every shown caller passes a name that went through validatedName and a curve
// built through CustomCurve::validating.
CustomCoolingProfile::CustomCoolingProfile(UUID id, std::string name, CustomCoolingAssistance assistance,
                                           CustomCurve curve)
    : id_(id), name_(std::move(name)), assistance_(assistance), curve_(std::move(curve)) {}

// The name is checked before the version, so an input with both faults reports emptyName or
// nameTooLong, not unsupportedVersion.
CustomCoolingProfile CustomCoolingProfile::validating(UUID id, std::uint16_t version, std::string_view name,
                                                      CustomCoolingAssistance assistance, CustomCurve curve) {
    std::string trimmed = validatedName(name);
    if (version != currentVersion) {
        throw CustomCoolingProfileValidationException(
            CustomCoolingProfileValidationError::unsupportedVersion);
    }
    return CustomCoolingProfile(id, std::move(trimmed), assistance, std::move(curve));
}

// Fixed four-point curve; only the name can make this throw. The assistance is always
// predictionAssisted, unlike seeded, which takes it as an argument.
CustomCoolingProfile CustomCoolingProfile::starter(UUID id, std::string_view name) {
    auto curve = CustomCurve::validating({{55, 0}, {70, 0.25}, {82, 0.65}, {92, 1.0}});
    return CustomCoolingProfile(id, validatedName(name), CustomCoolingAssistance::predictionAssisted,
                                std::move(curve));
}

// Only calm, balanced and aggressive have a band; appleSystem, systemMaximum and custom throw
// unsupportedTemplate before the name is looked at.
CustomCoolingProfile CustomCoolingProfile::seeded(CoolingProfile templateProfile, UUID id,
                                                  std::string_view name, CustomCoolingAssistance assistance) {
    const auto band = builtInTemperatureBand(templateProfile);
    if (!band) {
        throw CustomCoolingProfileValidationException(
            CustomCoolingProfileValidationError::unsupportedTemplate);
    }
    const double lower = band->lowerCelsius;
    const double upper = band->upperCelsius;
    // The four points divide the band into three equal steps of rising demand. For balanced, 72 to
    // 92 with span 20: (72, 0), (78.67, 1/3), (85.33, 2/3), (92, 1), a straight line from no
    // demand to full demand.
    const double span = upper - lower;
    auto curve = CustomCurve::validating(
        {{lower, 0.0}, {lower + span / 3, 1.0 / 3.0}, {lower + (span + span) / 3, 2.0 / 3.0}, {upper, 1.0}});
    return CustomCoolingProfile(id, validatedName(name), assistance, std::move(curve));
}

void encodeValue(CodingValue& out, CustomCoolingAssistance assistance) {
    encodeValue(out, rawValue(assistance));
}

CustomCoolingAssistance decodeValue(const Decoder& in, As<CustomCoolingAssistance>) {
    return decodeStringRawValue<CustomCoolingAssistance>(in, "CustomCoolingAssistance",
                                                         customCoolingAssistanceFromRawValue);
}

// The version written is always version_, which every constructor leaves at currentVersion.
void encodeValue(CodingValue& out, const CustomCoolingProfile& profile) {
    KeyedEncoder encoder(out);
    encoder.encode("id", profile.id());
    encoder.encode("version", profile.version());
    encoder.encode("name", profile.name());
    encoder.encode("assistance", profile.assistance());
    encoder.encode("curve", profile.curve());
}

CustomCoolingProfile decodeValue(const Decoder& in, As<CustomCoolingProfile>) {
    const KeyedDecoder decoder(in);
    // Version 1 profiles were stored before the assistance choice existed.
    const auto version = decoder.decode<std::uint16_t>("version");
    // Any version but 1 or 2 throws unsupportedVersion before any other field is read.
    if (version != 1 && version != CustomCoolingProfile::currentVersion) {
        throw CustomCoolingProfileValidationException(
            CustomCoolingProfileValidationError::unsupportedVersion);
    }
    const auto id = decoder.decode<UUID>("id");
    const auto name = decoder.decode<std::string>("name");
    // A version 1 profile has no "assistance" key and gets predictionAssisted; a version 2 profile
    // without the key gets the same.
    const auto assistance =
        decoder.decodeOr<CustomCoolingAssistance>("assistance", CustomCoolingAssistance::predictionAssisted);
    // The curve is validated while it is decoded, so a bad curve throws
    // CustomCurveValidationException, not the profile's exception.
    auto curve = decoder.decode<CustomCurve>("curve");
    // Passing currentVersion makes the version check in validating always pass, so a stored
    // version 1 profile comes back as version 2 while its name is still trimmed and checked.
    return CustomCoolingProfile::validating(id, CustomCoolingProfile::currentVersion, name, assistance,
                                            std::move(curve));
}

// Names compare through text::canonicallyEqual; the other fields compare exactly.
bool operator==(const CustomCoolingProfile& a, const CustomCoolingProfile& b) {
    return a.id_ == b.id_ && a.version_ == b.version_ && text::canonicallyEqual(a.name_, b.name_) &&
           a.assistance_ == b.assistance_ && a.curve_ == b.curve_;
}

} // namespace orvella
