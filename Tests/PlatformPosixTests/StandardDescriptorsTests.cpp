// A program started with its standard descriptors closed gets /dev/null on them, and its own files
// never take their numbers.
#include <Platform/Posix/StandardDescriptors.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvella {
namespace {

bool isDevNull(int descriptor, int accessMode) {
    struct stat opened {};
    struct stat devNull {};
    return ::fstat(descriptor, &opened) == 0 && ::stat("/dev/null", &devNull) == 0 &&
           opened.st_rdev == devNull.st_rdev && S_ISCHR(opened.st_mode) &&
           (::fcntl(descriptor, F_GETFL) & O_ACCMODE) == accessMode;
}

// Runs the check in a child with the given descriptors closed; the child's exit code is the first
// failed step.
int childWithClosed(std::initializer_list<int> closed) {
    const pid_t child = ::fork();
    if (child == 0) {
        for (const int descriptor : closed) {
            ::close(descriptor);
        }
        if (!posix::openMissingStandardDescriptors()) {
            ::_exit(10);
        }
        const int modes[] = {O_RDONLY, O_WRONLY, O_WRONLY};
        for (const int descriptor : closed) {
            if (!isDevNull(descriptor, modes[descriptor])) {
                ::_exit(20 + descriptor);
            }
        }
        const int file = ::open("/dev/zero", O_RDONLY);
        ::_exit(file > 2 ? 0 : 30);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptorsTest, ClosedOnesGetDevNullAndLaterFilesStayAbove) {
    EXPECT_EQ(childWithClosed({0, 1, 2}), 0);
    EXPECT_EQ(childWithClosed({1}), 0);
    EXPECT_EQ(childWithClosed({0, 2}), 0);
}

TEST(StandardDescriptorsTest, OpenOnesAreLeftAlone) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], 1);
        ::_exit(posix::openMissingStandardDescriptors() && ::write(1, "x", 1) == 1 ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    char got = 0;
    EXPECT_EQ(::read(pipeEnds[0], &got, 1), 1);
    EXPECT_EQ(got, 'x');
    ::close(pipeEnds[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
} // namespace orvella
