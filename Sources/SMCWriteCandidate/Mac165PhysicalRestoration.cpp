// The five restoring writes and up to six checks, one second apart.
#include <FanControlContracts/Mac165ControlTimingBudget.hpp>
#include <SMCWriteCandidate/Mac165PhysicalPreflightReader.hpp>
#include <SMCWriteCandidate/Mac165PhysicalRestoration.hpp>
#include <SMCWriteCandidate/Mac165RegisterReads.hpp>

namespace orvella {

Mac165CandidateRestorationStatus Mac165PhysicalRestoration::restore() {
    for (const auto& operation : mac165RestoringWrites) {
        try {
            port_.write(operation);
        } catch (...) {
            // Skipped: the remaining writes may still hand the fans back.
        }
    }
    for (std::int64_t check = 0; check < Mac165ControlTimingBudget::restoreObservationCount; ++check) {
        if (check > 0) {
            waiter_.wait(Mac165ControlTimingBudget::restoreObservationNanoseconds);
        }
        try {
            if (appleOwnershipObserved()) {
                return Mac165CandidateRestorationStatus::candidatePostconditionObserved;
            }
        } catch (...) {
            // An unreadable controller counts as not observed.
        }
    }
    return Mac165CandidateRestorationStatus::unverified;
}

bool Mac165PhysicalRestoration::appleOwnershipObserved() {
    const auto forceTest = Mac165RegisterReads::readByte(port_, Mac165SMCRegister::forceTest);
    const auto mode0 = Mac165PhysicalPreflightReader::readMode(port_, Mac165FanChannel::fan0);
    const auto mode1 = Mac165PhysicalPreflightReader::readMode(port_, Mac165FanChannel::fan1);
    const auto automatic = [](std::uint8_t mode) { return mode == 0 || mode == 3; };
    return forceTest == 0 && automatic(mode0) && automatic(mode1);
}

} // namespace orvella
