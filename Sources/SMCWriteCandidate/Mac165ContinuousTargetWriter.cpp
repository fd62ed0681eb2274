// Target writes, tolerating a key-size refusal that the read-back then judges.
#include <FanControlContracts/Mac165ControlTimingBudget.hpp>
#include <SMCWriteCandidate/Mac165ContinuousControlFailure.hpp>
#include <SMCWriteCandidate/Mac165ContinuousTargetWriter.hpp>
#include <SMCWriteCandidate/Mac165RegisterReads.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>
#include <optional>

namespace orvella {

namespace {

using Failure = Mac165ContinuousControlFailure;
namespace Budget = Mac165ControlTimingBudget;

} // namespace

void Mac165ContinuousTargetWriter::apply(const Mac165ContinuousTargetSet& targets) {
    for (const auto channel : allMac165FanChannels) {
        try {
            port_.write(Mac165SMCWriteOperation::setTarget(channel, targets[channel].rpm));
        } catch (const Mac165SMCIOError& error) {
            // A keySizeMismatch refusal is let through because the read-back decides whether the
            // value landed. Any other firmware result or exception aborts immediately, so if
            // fan0's write fails, fan1 is never written.
            if (error.firmwareResult() != Mac165SMCFirmwareResult::keySizeMismatch) {
                throw Failure(Failure::Kind::ioFailure);
            }
        } catch (...) {
            throw Failure(Failure::Kind::ioFailure);
        }
    }
    confirmExactReadback(targets);
}

void Mac165ContinuousTargetWriter::confirmExactReadback(const Mac165ContinuousTargetSet& targets) {
    // Every pass reads both fans even after a mismatch is found, so a read error on either fan
    // still surfaces; firstMismatch keeps the earliest channel.
    for (std::int64_t pass = 0;; ++pass) {
        std::optional<Mac165FanChannel> firstMismatch;
        for (const auto channel : allMac165FanChannels) {
            float value = 0;
            try {
                value = Mac165RegisterReads::readFloat(port_, targetRegister(channel));
            } catch (...) {
                throw Failure(Failure::Kind::ioFailure);
            }
            // Exact float equality is reliable here because every 16-bit rpm converts to float
            // without rounding.
            if (value != static_cast<float>(targets[channel].rpm) && !firstMismatch) {
                firstMismatch = channel;
            }
        }
        if (!firstMismatch) {
            return;
        }
        // Reaching the count means count reads and count−1 waits; no wait follows the last pass.
        if (pass + 1 >= Budget::targetReadbackObservationCount) {
            throw Failure(Failure::Kind::targetReadbackMismatch, *firstMismatch);
        }
        waiter_.wait(Budget::targetReadbackObservationNanoseconds);
    }
}

} // namespace orvella
