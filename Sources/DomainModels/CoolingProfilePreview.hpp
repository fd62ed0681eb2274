// What one cooling profile would demand right now, and why.
#pragma once

#include <DomainModels/CoolingProfile.hpp>
#include <string>
#include <vector>

namespace orvella {

class CoolingProfilePreview {
public:
    // Demand within 0...1 (non-finite becomes 0); codes cut to 120 characters, at most 16 kept.
    CoolingProfilePreview(CoolingProfile profile, double normalizedDemand,
                          std::vector<std::string> reasonCodes, bool simulationOnly);

    CoolingProfile profile() const { return profile_; }
    CoolingProfile id() const { return profile_; }
    double normalizedDemand() const { return normalizedDemand_; }
    const std::vector<std::string>& reasonCodes() const { return reasonCodes_; }
    bool simulationOnly() const { return simulationOnly_; }

    friend bool operator==(const CoolingProfilePreview& a, const CoolingProfilePreview& b);

private:
    CoolingProfile profile_;
    double normalizedDemand_;
    std::vector<std::string> reasonCodes_;
    bool simulationOnly_;
};

void encodeValue(CodingValue& out, const CoolingProfilePreview& preview);
// A missing "simulationOnly" reads as true; the values then pass the normalising constructor.
CoolingProfilePreview decodeValue(const Decoder& in, As<CoolingProfilePreview>);

} // namespace orvella
