// Looking up and recording intent answers.
#include <AgentServices/CoolingIntentReplayCache.hpp>

namespace orvella {

// The identifier alone finds the entry, and then the whole fingerprint must match. For example, an
// identifier first recorded at revision 4 and sent again at revision 5 is a conflict, not a miss.
CoolingIntentReplayLookup CoolingIntentReplayCache::lookup(const UUID& intentID,
                                                           std::uint64_t expectedPreferenceRevision,
                                                           const CoolingIntent& intent) const {
    const auto found = entries_.find(intentID);
    if (found == entries_.end()) {
        return CoolingIntentReplayLookup::miss();
    }
    if (found->second.fingerprint == Fingerprint{expectedPreferenceRevision, intent}) {
        return CoolingIntentReplayLookup::duplicate(found->second.result);
    }
    return CoolingIntentReplayLookup::conflict();
}

void CoolingIntentReplayCache::record(const UUID& intentID, std::uint64_t expectedPreferenceRevision,
                                      const CoolingIntent& intent, const CoolingIntentResult& result) {
    // try_emplace leaves an existing entry untouched, so a second record under the same identifier
    // neither replaces the first answer nor adds a second queue slot.
    const auto [position, inserted] =
        entries_.try_emplace(intentID, Entry{Fingerprint{expectedPreferenceRevision, intent}, result});
    (void)position;
    if (!inserted) {
        return;
    }
    insertionOrder_.push_back(intentID);
    // The 129th distinct identifier pushes the size to 129, so the oldest is erased from both
    // containers and the size returns to 128.
    if (insertionOrder_.size() > capacity) {
        entries_.erase(insertionOrder_.front());
        insertionOrder_.pop_front();
    }
}

} // namespace orvella
