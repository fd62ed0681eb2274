// Session identifiers drawn as fresh random UUIDs.
#pragma once

#include <HelperSafetyCore/SessionIDGenerating.hpp>

namespace orvella {

class UUIDSessionIDGenerator final : public SessionIDGenerating {
public:
    SessionID makeSessionID() override;
};

} // namespace orvella
