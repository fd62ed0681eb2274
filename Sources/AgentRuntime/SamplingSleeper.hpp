// The wait between two sampling passes.
#pragma once

#include <RuntimePrimitives/Duration.hpp>
#include <asio/awaitable.hpp>

namespace orvella {

class SamplingSleeper {
public:
    virtual ~SamplingSleeper() = default;
    // Returns once the duration has passed, or earlier when woken; never throws. Called on the runtime's
    // strand, one sleep at a time.
    virtual asio::awaitable<void> sleep(Duration duration) = 0;
    // Ends the sleep in progress, if any. Callable from any thread.
    virtual void wake() = 0;
};

} // namespace orvella
