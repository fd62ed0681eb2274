// The real POSIX steps, except that chosen steps fail with an errno, the way the system would at that
// point: a failed write leaves a partly written file behind, a failed removal leaves the file.
#pragma once

#include <HelperSafetyCore/POSIXRecoveryJournalFileSystem.hpp>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>

namespace orvella::test {

// Each override first opens a Call so overlapping steps are counted. It then throws for any step
// chosen with fail() before handing the work to the real POSIX file system, so an injected failure
// reaches the caller exactly like a system error. fail() and heal() take the same mutex as the
// checks, so the test thread can change the chosen steps while a journal runs.
class FaultInjectingRecoveryJournalFileSystem final : public RecoveryJournalFileSystem {
public:
    using Operation = RecoveryJournalFileOperation;

    std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path,
                                                      std::int64_t maximumByteCount) override {
        const Call call{*this};
        // All three read steps are checked before anything is read, so a failing read never
        // touches the record on disk.
        for (const Operation step : {Operation::openForRead, Operation::inspectFile, Operation::readFile}) {
            failAt(step);
        }
        return real_.readFile(path, maximumByteCount);
    }
    void writeNewFile(std::span<const std::uint8_t> data, const std::filesystem::path& path) override {
        const Call call{*this};
        {
            const std::lock_guard guard(lock_);
            // The path is recorded before any step can fail. As a result, temporaries() also lists
            // the attempts that failed at createTemporary.
            temporaries_.push_back(path);
        }
        failAt(Operation::createTemporary);
        if (fails(Operation::writeTemporary)) {
            // Writes half the bytes, by integer division (for example 7 bytes become 3), and then
            // throws. This leaves a partly written temporary file behind for the journal to clean
            // up.
            real_.writeNewFile(data.first(data.size() / 2), path);
            failAt(Operation::writeTemporary);
        }
        real_.writeNewFile(data, path);
        // Checked only after the full write, so a closeFile failure leaves a complete temporary
        // file while the call still throws.
        failAt(Operation::closeFile);
    }
    void synchronizeFile(const std::filesystem::path& path) override {
        const Call call{*this};
        failAt(Operation::synchronizeTemporary);
        real_.synchronizeFile(path);
    }
    void replaceItem(const std::filesystem::path& destination, const std::filesystem::path& source) override {
        const Call call{*this};
        failAt(Operation::replaceRecord);
        real_.replaceItem(destination, source);
    }
    void synchronizeDirectory(const std::filesystem::path& path) override {
        const Call call{*this};
        failAt(Operation::synchronizeParent);
        real_.synchronizeDirectory(path);
    }
    void removeFile(const std::filesystem::path& path) override {
        const Call call{*this};
        // Throws before the real removal, so the temporary file stays on disk just as a failed
        // unlink would leave it.
        failAt(Operation::removeTemporary);
        real_.removeFile(path);
    }

    void fail(Operation step) {
        const std::lock_guard guard(lock_);
        failing_.insert(step);
    }
    void heal() {
        const std::lock_guard guard(lock_);
        failing_.clear();
    }
    std::vector<std::filesystem::path> temporaries() const {
        const std::lock_guard guard(lock_);
        return temporaries_;
    }
    // The most steps that were ever under way at once.
    int maximumOverlap() const { return maximumOverlap_; }

    // Every injected failure carries this errno, so tests can compare against systemCall(step,
    // EIO).
    static constexpr int injectedError = EIO;

private:
    // Counts steps under way, to show that one journal never runs two at once.
    struct Call {
        explicit Call(FaultInjectingRecoveryJournalFileSystem& fs) : fs(fs) {
            // The compare-exchange loop raises maximumOverlap_ to now only if now is larger. When
            // compare_exchange_weak fails it reloads seen, and the loop tries again until either
            // seen is at least now or the store succeeds.
            const int now = ++fs.running_;
            int seen = fs.maximumOverlap_.load();
            while (now > seen && !fs.maximumOverlap_.compare_exchange_weak(seen, now)) {
            }
        }
        // Runs during stack unwinding too, so a step that throws from failAt still lowers the
        // running count.
        ~Call() { --fs.running_; }
        FaultInjectingRecoveryJournalFileSystem& fs;
    };

    bool fails(Operation step) const {
        const std::lock_guard guard(lock_);
        return failing_.count(step) != 0;
    }
    void failAt(Operation step) const {
        if (fails(step)) {
            throw RecoveryJournalFileSystemError::systemCall(step, injectedError);
        }
    }

    POSIXRecoveryJournalFileSystem real_;
    mutable std::mutex lock_;
    std::set<Operation> failing_;
    std::vector<std::filesystem::path> temporaries_;
    std::atomic<int> running_{0};
    std::atomic<int> maximumOverlap_{0};
};

} // namespace orvella::test
