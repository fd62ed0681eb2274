// Bounds and JSON coding of the diagnostics manifest.
#include <Platform/Text/Text.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <ThermalLogging/Diagnostics/DiagnosticsArchiveManifest.hpp>
#include <ThermalLogging/Model/JSONText.hpp>
#include <limits>
#include <nlohmann/json.hpp>

namespace orvella {

namespace {

using Json = nlohmann::json;

// Invalid UTF-8 is first passed through text::repairedUTF8, so the scalar walk always sees
// well-formed text. A scalar counts toward the limit of 80 only when it is kept: control and
// format characters are dropped without using up room, and the walk still visits the rest of the
// string but appends nothing after the 80th kept scalar. For example "1.2\n" gives "1.2", and 100
// letters give the first 80.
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

} // namespace

// Each of the three strings is bounded on its own, so one long field never shortens the others.
DiagnosticsProductMetadata DiagnosticsProductMetadata::make(std::string_view productName,
                                                            std::string_view version,
                                                            std::string_view build) {
    return DiagnosticsProductMetadata{bounded(productName), bounded(version), bounded(build)};
}

std::string_view rawValue(DiagnosticsArchiveComponentStatus status) {
    return rawValueIn(diagnosticsArchiveComponentStatusCases, status);
}

std::optional<DiagnosticsArchiveComponentStatus>
diagnosticsArchiveComponentStatusFromRaw(std::string_view raw) {
    return caseWithRawValue(diagnosticsArchiveComponentStatusCases, raw);
}

// Components are written in the order of manifest.components, and each status becomes its raw name
// from diagnosticsArchiveComponentStatusCases, the same table
// diagnosticsArchiveComponentStatusFromRaw reads back.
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
    // dump raises a nlohmann exception when a string is not valid UTF-8; it is rethrown as the
    // manifest's own error so callers catch one type. Slash escaping runs on the finished text.
    try {
        // Objects are std::maps: keys come out sorted at every level.
        return jsontext::escapingSlashes(object.dump(2));
    } catch (const nlohmann::json::exception& error) {
        throw DiagnosticsManifestCodingError(error.what());
    }
}

// Only JSONShapeError from the jsontext readers is translated; the manifest's own errors thrown
// inside the try pass straight out, since the handler catches no other type.
DiagnosticsArchiveManifest decodeDiagnosticsManifest(std::string_view json) {
    using namespace jsontext;
    try {
        const Json object = parseObject(json);
        DiagnosticsArchiveManifest manifest;
        // Any 64-bit value is accepted here; it is not compared with currentSchemaVersion.
        manifest.schemaVersion =
            integerMember(object, "schemaVersion", std::numeric_limits<std::int64_t>::min(),
                          std::numeric_limits<std::int64_t>::max());
        const auto& product = member(object, "product");
        // Product strings are stored as read; the 80-scalar bound of make is not applied again on
        // decoding.
        manifest.product =
            DiagnosticsProductMetadata{stringMember(product, "productName"), stringMember(product, "version"),
                                       stringMember(product, "build")};
        manifest.generatedAt = dateMember(object, "generatedAt");
        manifest.privacy = stringMember(object, "privacy");
        const auto& components = member(object, "components");
        if (!components.is_array()) {
            throw DiagnosticsManifestCodingError("expected a list for components");
        }
        // An empty list gives a manifest with no components, and one bad entry fails the whole
        // decode rather than being skipped.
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
    } catch (const JSONShapeError& error) {
        throw DiagnosticsManifestCodingError(error.what());
    }
}

} // namespace orvella
