// The typed register port over a transport: key information, the exact metadata check, then the call.
#pragma once

#include <SMCWriteCandidate/Mac165AppleSMCTransportPort.hpp>
#include <SMCWriteCandidate/Mac165TypedSMCPort.hpp>
#include <memory>

namespace orvella {

class Mac165AppleSMCIOPort final : public Mac165TypedSMCPort {
public:
    explicit Mac165AppleSMCIOPort(std::shared_ptr<Mac165AppleSMCTransportPort> transport);

    Mac165SMCReading read(Mac165SMCRegister reg) override;
    void write(const Mac165SMCWriteOperation& operation) override;

private:
    Mac165SMCTransportResponse fetchMetadata(Mac165SMCRegister reg);
    // No read or write command follows key information that differs from the register table.
    static void validate(const Mac165SMCTransportResponse& metadata, Mac165SMCRegister reg);

    std::shared_ptr<Mac165AppleSMCTransportPort> transport_;
};

} // namespace orvella
