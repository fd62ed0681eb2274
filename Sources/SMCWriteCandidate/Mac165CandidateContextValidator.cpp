// Checks of the certified cell, in the order that decides which rejection is answered.
#include <RuntimePrimitives/RawValueTable.hpp>
#include <SMCWriteCandidate/Mac165CandidateContextValidator.hpp>
#include <SMCWriteCandidate/Mac165CandidateProfile.hpp>
#include <charconv>

namespace orvella {

// The name comes from the architecture table; x8664, for example, gives "x86_64".
std::string_view rawValue(Mac165Architecture architecture) {
    return rawValueIn(mac165ArchitectureCases, architecture);
}

// A text that is not exactly one of the table's names gives none.
std::optional<Mac165Architecture> mac165ArchitectureFromRaw(std::string_view raw) {
    return caseWithRawValue(mac165ArchitectureCases, raw);
}

std::string_view rawValue(Mac165CandidateRejection rejection) {
    return rawValueIn(mac165CandidateRejectionCases, rejection);
}

// Examples: "15.5" gives 15, "-3.1" gives -3, "+7" gives 7, while "", ".5", "-" and "1a.2" give
// none.
std::optional<std::int64_t> operatingSystemMajor(std::string_view version) {
    // With no dot, find gives npos and the whole text is the piece.
    std::string_view piece = version.substr(0, version.find('.'));
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    if (piece.empty()) {
        return std::nullopt;
    }
    // Digits only: from_chars alone would accept a sign of its own after ours.
    for (const char character : piece) {
        if (character < '0' || character > '9') {
            return std::nullopt;
        }
    }
    std::uint64_t magnitude = 0;
    // A run of digits too large for 64 unsigned bits makes from_chars report an error, which gives
    // none.
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), magnitude);
    if (error != std::errc{} || end != piece.data() + piece.size()) {
        return std::nullopt;
    }
    // A negative value may reach one past INT64_MAX, because INT64_MIN has no positive
    // counterpart: "-9223372036854775808" is accepted, "9223372036854775808" is not.
    constexpr std::uint64_t largest = static_cast<std::uint64_t>(INT64_MAX);
    if (magnitude > largest + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    if (negative) {
        // INT64_MIN is returned as is, since casting largest + 1 to int64 before negating it would
        // not fit.
        return magnitude == largest + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    return static_cast<std::int64_t>(magnitude);
}

namespace {

// Model comes before architecture, so a machine that fails both is answered with
// modelIdentifierMismatch.
std::optional<Mac165CandidateRejection> identityRejection(const Mac165CandidateRuntimeContext& context) {
    if (context.modelIdentifier != Mac165CandidateProfile::modelIdentifier) {
        return Mac165CandidateRejection::modelIdentifierMismatch;
    }
    if (context.architecture != Mac165CandidateProfile::architecture) {
        return Mac165CandidateRejection::architectureMismatch;
    }
    return std::nullopt;
}

// Fan count comes before protocol shape; only the incompatible shape is refused, and both other
// shapes pass.
std::optional<Mac165CandidateRejection> interfaceRejection(const Mac165CandidateRuntimeContext& context) {
    if (context.fanCount != Mac165CandidateProfile::fanCount) {
        return Mac165CandidateRejection::fanCountMismatch;
    }
    if (context.protocolShape == Mac165ProtocolShape::incompatible) {
        return Mac165CandidateRejection::protocolShapeMismatch;
    }
    return std::nullopt;
}

} // namespace

std::optional<Mac165CandidateRejection>
Mac165CandidateContextValidator::rejection(const Mac165CandidateRuntimeContext& context) const {
    if (auto rejected = identityRejection(context)) {
        return rejected;
    }
    // The channel is judged before the version, so a preview release is refused as preview even
    // when its major lies in range.
    switch (context.operatingSystemChannel) {
    case Mac165OperatingSystemChannel::preview:
        return Mac165CandidateRejection::previewOperatingSystem;
    case Mac165OperatingSystemChannel::unknown:
        return Mac165CandidateRejection::operatingSystemChannelUnknown;
    case Mac165OperatingSystemChannel::stable:
        break;
    }
    // Majors 13 and 26 pass; 12, 27, or a version whose first piece is not an integer give
    // operatingSystemOutsideSupportedRange.
    const auto major = operatingSystemMajor(context.operatingSystemVersion);
    if (!major || *major < Mac165CandidateProfile::lowestSupportedStableOperatingSystemMajor ||
        *major > Mac165CandidateProfile::highestSupportedStableOperatingSystemMajor) {
        return Mac165CandidateRejection::operatingSystemOutsideSupportedRange;
    }
    return interfaceRejection(context);
}

// Neither validator reads the build or the ownership evidence.
std::optional<Mac165CandidateRejection>
Mac165RecoveryContextValidator::rejection(const Mac165CandidateRuntimeContext& context) const {
    if (auto rejected = identityRejection(context)) {
        return rejected;
    }
    return interfaceRejection(context);
}

} // namespace orvella
