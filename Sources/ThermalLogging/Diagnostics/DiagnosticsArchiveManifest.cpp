// Bounds and JSON coding of the diagnostics manifest.
#include <Platform/Text/Text.hpp>
#include <ThermalLogging/Diagnostics/DiagnosticsArchiveManifest.hpp>
#include <ThermalLogging/Model/JSONText.hpp>
#include <nlohmann/json.hpp>

namespace orvella {

namespace {

using Json = nlohmann::json;

std::string bounded(std::string_view raw) {
    const std::string text = text::isValidUTF8(raw) ? std::string{raw} : text::repairedUTF8(raw);
    std::string kept;
    std::size_t scalars = 0;
    text::forEachScalar(text, [&](char32_t scalar) {
        if (scalars < 80 && !text::isControlOrFormat(scalar)) {
            text::appendScalar(kept, scalar);
            ++scalars;
        }
    });
    return kept;
}

constexpr std::array<std::pair<DiagnosticsArchiveComponentStatus, std::string_view>, 3> statusTable{{
    {DiagnosticsArchiveComponentStatus::included, "included"},
    {DiagnosticsArchiveComponentStatus::partial, "partial"},
    {DiagnosticsArchiveComponentStatus::unavailable, "unavailable"},
}};

const Json& member(const Json& object, const char* key) {
    if (!object.is_object()) {
        throw DiagnosticsManifestCodingError("expected an object");
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        throw DiagnosticsManifestCodingError(std::string{"missing key "} + key);
    }
    return *found;
}

std::string stringMember(const Json& object, const char* key) {
    const auto& value = member(object, key);
    if (!value.is_string()) {
        throw DiagnosticsManifestCodingError(std::string{"expected a string for "} + key);
    }
    return value.get<std::string>();
}

std::vector<std::string> stringsMember(const Json& object, const char* key) {
    const auto& value = member(object, key);
    if (!value.is_array()) {
        throw DiagnosticsManifestCodingError(std::string{"expected a list for "} + key);
    }
    std::vector<std::string> strings;
    for (const auto& element : value) {
        if (!element.is_string()) {
            throw DiagnosticsManifestCodingError(std::string{"expected strings in "} + key);
        }
        strings.push_back(element.get<std::string>());
    }
    return strings;
}

} // namespace

DiagnosticsProductMetadata DiagnosticsProductMetadata::make(std::string_view productName,
                                                            std::string_view version,
                                                            std::string_view build) {
    return DiagnosticsProductMetadata{bounded(productName), bounded(version), bounded(build)};
}

std::string_view rawValue(DiagnosticsArchiveComponentStatus status) {
    for (const auto& [value, raw] : statusTable) {
        if (value == status) {
            return raw;
        }
    }
    return {};
}

std::optional<DiagnosticsArchiveComponentStatus>
diagnosticsArchiveComponentStatusFromRaw(std::string_view raw) {
    for (const auto& [value, name] : statusTable) {
        if (name == raw) {
            return value;
        }
    }
    return std::nullopt;
}

std::string encodeDiagnosticsManifest(const DiagnosticsArchiveManifest& manifest) {
    Json components = Json::array();
    for (const auto& component : manifest.components) {
        components.push_back(Json{{"component", component.component},
                                  {"status", std::string{rawValue(component.status)}},
                                  {"includedFiles", component.includedFiles},
                                  {"rejectedFiles", component.rejectedFiles}});
    }
    const Json object{
        {"schemaVersion", manifest.schemaVersion},
        {"product", Json{{"productName", manifest.product.productName},
                         {"version", manifest.product.version},
                         {"build", manifest.product.build}}},
        {"generatedAt", jsontext::iso8601(manifest.generatedAt)},
        {"privacy", manifest.privacy},
        {"components", components},
    };
    try {
        // Objects are std::maps: keys come out sorted at every level.
        return jsontext::escapingSlashes(object.dump(2));
    } catch (const nlohmann::json::exception& error) {
        throw DiagnosticsManifestCodingError(error.what());
    }
}

DiagnosticsArchiveManifest decodeDiagnosticsManifest(std::string_view json) {
    Json object;
    try {
        object = Json::parse(json);
    } catch (const nlohmann::json::exception& error) {
        throw DiagnosticsManifestCodingError(error.what());
    }
    DiagnosticsArchiveManifest manifest;
    const auto& schema = member(object, "schemaVersion");
    if (!schema.is_number_integer()) {
        throw DiagnosticsManifestCodingError("expected an integer for schemaVersion");
    }
    manifest.schemaVersion = schema.get<std::int64_t>();
    const auto& product = member(object, "product");
    manifest.product =
        DiagnosticsProductMetadata{stringMember(product, "productName"), stringMember(product, "version"),
                                   stringMember(product, "build")};
    const auto generatedAt = jsontext::parseISO8601(stringMember(object, "generatedAt"));
    if (!generatedAt) {
        throw DiagnosticsManifestCodingError("expected an ISO 8601 date for generatedAt");
    }
    manifest.generatedAt = *generatedAt;
    manifest.privacy = stringMember(object, "privacy");
    const auto& components = member(object, "components");
    if (!components.is_array()) {
        throw DiagnosticsManifestCodingError("expected a list for components");
    }
    for (const auto& entry : components) {
        DiagnosticsArchiveComponent component;
        component.component = stringMember(entry, "component");
        const auto status = diagnosticsArchiveComponentStatusFromRaw(stringMember(entry, "status"));
        if (!status) {
            throw DiagnosticsManifestCodingError("unknown component status");
        }
        component.status = *status;
        component.includedFiles = stringsMember(entry, "includedFiles");
        component.rejectedFiles = stringsMember(entry, "rejectedFiles");
        manifest.components.push_back(std::move(component));
    }
    return manifest;
}

} // namespace orvella
