// The answers to the last 128 cooling intents, by intent identifier, so that an intent the app sends again
// (after a lost reply, say) gets the answer it was first given and changes nothing a second time.
#pragma once

#include <AppAgentContracts/CoolingIntentResult.hpp>
#include <DomainModels/CoolingIntent.hpp>
#include <Platform/UUID/UUID.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <variant>

namespace orvella {

struct CoolingIntentReplayLookup {
    // The same identifier with the same revision and intent: the first answer.
    struct Duplicate {
        CoolingIntentResult result;
        friend bool operator==(const Duplicate&, const Duplicate&) = default;
    };
    struct Miss {
        friend bool operator==(const Miss&, const Miss&) = default;
    };
    // The same identifier with another revision or intent.
    struct Conflict {
        friend bool operator==(const Conflict&, const Conflict&) = default;
    };

    using Value = std::variant<Duplicate, Miss, Conflict>;
    Value value;

    static CoolingIntentReplayLookup duplicate(CoolingIntentResult result) {
        return {Duplicate{std::move(result)}};
    }
    static CoolingIntentReplayLookup miss() { return {Miss{}}; }
    static CoolingIntentReplayLookup conflict() { return {Conflict{}}; }

    friend bool operator==(const CoolingIntentReplayLookup&, const CoolingIntentReplayLookup&) = default;
};

class CoolingIntentReplayCache {
public:
    static constexpr std::size_t capacity = 128;

    CoolingIntentReplayLookup lookup(const UUID& intentID, std::uint64_t expectedPreferenceRevision,
                                     const CoolingIntent& intent) const;
    // Keeps the first answer for an identifier; beyond the capacity the identifier recorded first is
    // forgotten. Looking an answer up does not make it younger.
    void record(const UUID& intentID, std::uint64_t expectedPreferenceRevision, const CoolingIntent& intent,
                const CoolingIntentResult& result);

    std::size_t size() const { return entries_.size(); }

    friend bool operator==(const CoolingIntentReplayCache&, const CoolingIntentReplayCache&) = default;

private:
    // For a saved custom profile the whole profile takes part, name and curve included.
    struct Fingerprint {
        std::uint64_t expectedPreferenceRevision;
        CoolingIntent intent;
        friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
    };
    struct Entry {
        Fingerprint fingerprint;
        CoolingIntentResult result;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::unordered_map<UUID, Entry> entries_;
    // Exactly the keys of entries_, oldest first.
    std::deque<UUID> insertionOrder_;
};

} // namespace orvella
