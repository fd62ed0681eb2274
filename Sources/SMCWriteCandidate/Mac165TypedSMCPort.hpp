// Typed reads and writes of the twelve fan registers; each checks the key information first.
#pragma once

#include <SMCWriteCandidate/Mac165SMCReading.hpp>
#include <SMCWriteCandidate/Mac165SMCWriteOperation.hpp>

namespace orvella {

class Mac165TypedSMCPort {
public:
    virtual ~Mac165TypedSMCPort() = default;
    // Both throw Mac165SMCIOError.
    virtual Mac165SMCReading read(Mac165SMCRegister reg) = 0;
    // Does not read the register back: confirming the effect is the caller's job.
    virtual void write(const Mac165SMCWriteOperation& operation) = 0;
};

} // namespace orvella
