// Ownership of descriptors: each one closed exactly once, by whoever holds it last.
#include <Platform/Posix/FileDescriptor.hpp>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace orvella {
namespace {

using posix::FileDescriptor;

// F_GETFD fails on a descriptor number that is not open, which gives a closed-or-not test without
// side effects.
bool isOpen(int descriptor) {
    return ::fcntl(descriptor, F_GETFD) != -1;
}

// Gives two fresh descriptors with close-on-exec set; it never closes them itself, so each test
// hands them to an owner or closes them.
struct Pipe {
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot make a pipe");
        }
        first = ends[0];
        second = ends[1];
    }
    int first;
    int second;
};

TEST(FileDescriptorTests, ClosesWhatItHeldWhenOwnershipEnds) {
    // Three ways ownership can end; only plain reset leaves the owner empty, so the loop body
    // closes the second end itself in that case.
    const std::pair<const char*, std::function<void(FileDescriptor&, int)>> endings[] = {
        {"reset", [](FileDescriptor& owner, int) { owner.reset(); }},
        {"reset to another", [](FileDescriptor& owner, int other) { owner.reset(other); }},
        {"moved over", [](FileDescriptor& owner, int other) { owner = FileDescriptor{other}; }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        const Pipe pipe;
        FileDescriptor owner{pipe.first};
        end(owner, pipe.second);
        EXPECT_FALSE(isOpen(pipe.first));
        // After reset to another or a move, the owner must hold the other end and keep it open.
        if (owner.valid()) {
            EXPECT_EQ(owner.get(), pipe.second);
            EXPECT_TRUE(isOpen(pipe.second));
        } else {
            ::close(pipe.second);
        }
    }
}

TEST(FileDescriptorTests, MovingOrReleasingNeverClosesEarly) {
    const Pipe pipe;
    {
        FileDescriptor first{pipe.first};
        FileDescriptor second{std::move(first)};
        EXPECT_FALSE(first.valid());
        auto& self = second;
        // Moving into itself and resetting to its own descriptor must both keep that descriptor
        // open and owned.
        second = std::move(self);
        second.reset(second.get());
        EXPECT_EQ(second.get(), pipe.first);
        EXPECT_TRUE(isOpen(pipe.first));
    }
    // Leaving the scope closes it once, through its last owner.
    EXPECT_FALSE(isOpen(pipe.first));

    int released = -1;
    {
        FileDescriptor owner{pipe.second};
        // release hands the descriptor back without closing it; from then on the caller must close
        // it.
        released = owner.release();
        EXPECT_FALSE(owner.valid());
    }
    EXPECT_EQ(released, pipe.second);
    EXPECT_TRUE(isOpen(released));
    ::close(released);
}

} // namespace
} // namespace orvella
