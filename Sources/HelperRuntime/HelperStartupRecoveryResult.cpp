// Log codes of the start-up recovery outcomes.
#include <HelperRuntime/HelperStartupRecoveryResult.hpp>

namespace orvella {

namespace {
// Merges the lambdas' call operators into one overload set for std::visit; the deduction guide
// lets Visitor{...} be written without template arguments.
template <class... Cases> struct Visitor : Cases... { using Cases::operator()...; };
template <class... Cases> Visitor(Cases...) -> Visitor<Cases...>;
} // namespace

// Needs one lambda per alternative, or std::visit fails to compile; a Fault's code appends its
// case name, as in "recovery_fault_" plus rawValue(fault).
std::string HelperStartupRecoveryResult::logCode() const {
    return std::visit(
        Visitor{
            [](const Fault& f) { return "recovery_fault_" + std::string{rawValue(f.fault)}; },
            [](const Ready&) { return std::string{"ready"}; },
            [](const RestoredAppleOwnership&) { return std::string{"restored_apple_ownership"}; },
            [](const RecoveryRecordPending&) { return std::string{"recovery_record_pending"}; },
        },
        value);
}

bool HelperStartupRecoveryResult::leftAppleOwned() const {
    // RecoveryRecordPending and Fault answer false: the journal does not record the system's
    // ownership.
    return std::holds_alternative<Ready>(value) || std::holds_alternative<RestoredAppleOwnership>(value);
}

} // namespace orvella
