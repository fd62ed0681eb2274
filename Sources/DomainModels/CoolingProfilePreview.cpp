// Normalising construction and comparison of cooling previews.
#include <DomainModels/CoolingProfilePreview.hpp>
#include <DomainModels/CoolingReasonCodes.hpp>
#include <utility>

namespace orvella {

// A non-finite demand has no meaning for a preview, which always holds one: it becomes 0.
CoolingProfilePreview::CoolingProfilePreview(CoolingProfile profile, double normalizedDemand,
                                             std::vector<std::string> reasonCodes, bool simulationOnly)
    : profile_(profile),
      normalizedDemand_(cooling_codes::limitedOptionalDemand(normalizedDemand).value_or(0.0)),
      reasonCodes_(cooling_codes::limited(std::move(reasonCodes))), simulationOnly_(simulationOnly) {}

// Writes the values already normalised by the constructor, so encoding never produces a demand
// outside 0...1 or more than 16 codes.
void encodeValue(CodingValue& out, const CoolingProfilePreview& preview) {
    KeyedEncoder encoder(out);
    encoder.encode("profile", preview.profile());
    encoder.encode("normalizedDemand", preview.normalizedDemand());
    encoder.encode("reasonCodes", preview.reasonCodes());
    encoder.encode("simulationOnly", preview.simulationOnly());
}

CoolingProfilePreview decodeValue(const Decoder& in, As<CoolingProfilePreview>) {
    const KeyedDecoder decoder(in);
    const auto profile = decoder.decode<CoolingProfile>("profile");
    const auto demand = decoder.decode<double>("normalizedDemand");
    auto codes = decoder.decode<std::vector<std::string>>("reasonCodes");
    const auto simulationOnly = decoder.decodeOr<bool>("simulationOnly", true);
    // Decoded values pass the same normalisation as direct construction, e.g. a stored demand of
    // 1.7 comes back as 1.0 and a seventeenth code is dropped.
    return CoolingProfilePreview(profile, demand, std::move(codes), simulationOnly);
}

// Demand is compared with ==, which the constructor keeps meaningful by turning -0 and negatives
// into 0; codes are compared position by position through text::canonicallyEqual instead of byte
// by byte.
bool operator==(const CoolingProfilePreview& a, const CoolingProfilePreview& b) {
    return a.profile_ == b.profile_ && a.normalizedDemand_ == b.normalizedDemand_ &&
           cooling_codes::listsEqual(a.reasonCodes_, b.reasonCodes_) &&
           a.simulationOnly_ == b.simulationOnly_;
}

} // namespace orvella
