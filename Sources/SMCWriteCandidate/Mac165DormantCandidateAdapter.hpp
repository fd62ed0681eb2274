// Describes, as plans handed to a plan port, what taking or restoring the fans would do; it reads and
// writes no register itself.
#pragma once

#include <FanControlContracts/NormalizedDemand.hpp>
#include <SMCWriteCandidate/Mac165CandidateContextValidator.hpp>
#include <SMCWriteCandidate/Mac165CandidateRuntimeContext.hpp>
#include <SMCWriteCandidate/Mac165CandidateSequence.hpp>
#include <SMCWriteCandidate/Mac165DemandTargetMapper.hpp>
#include <memory>

namespace orvella {

// The guards every candidate shares: before taking the fans, and before giving them back.
std::optional<Mac165CandidateRejection>
mac165CandidateApplyRejection(const Mac165CandidateContextValidator& validator, NormalizedDemand demand,
                              const Mac165CandidateRuntimeContext& context);
// A rejection, or no operation when the system already manages the fans; none when restoring may go on.
std::optional<std::variant<Mac165CandidateRejection, Mac165CandidateNoOperationReason>>
mac165CandidateRestoreGuard(const Mac165CandidateContextValidator& validator,
                            const Mac165CandidateRuntimeContext& context);

class Mac165DormantCandidateAdapter {
public:
    explicit Mac165DormantCandidateAdapter(std::shared_ptr<Mac165CandidateIOPort> ioPort)
        : ioPort_(std::move(ioPort)) {}

    Mac165CandidateSubmissionResult apply(NormalizedDemand demand,
                                          const Mac165CandidateRuntimeContext& context);
    Mac165CandidateSubmissionResult restore(const Mac165CandidateRuntimeContext& context);

private:
    Mac165CandidateSequence acquireSequence(NormalizedDemand demand) const;
    Mac165CandidateSubmissionResult submit(Mac165CandidateSequence sequence);

    std::shared_ptr<Mac165CandidateIOPort> ioPort_;
    Mac165DemandTargetMapper mapper_;
    Mac165CandidateContextValidator contextValidator_;
};

} // namespace orvella
