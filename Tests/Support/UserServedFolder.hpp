// A folder served by a user process (bindfs, a FUSE filesystem) that mirrors another, and whose daemon a
// test can stop, so that every request to it waits: what a hostile user's filesystem can do to whoever
// touches it.
#pragma once

#include <Support/SpawnedProgram.hpp>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvella::test {

class UserServedFolder {
public:
    // Mounts source at mountPoint (an empty folder). Where FUSE cannot be used here, nothing is mounted
    // and mounted() says so.
    UserServedFolder(const std::filesystem::path& source, const std::filesystem::path& mountPoint)
        : mountPoint_(mountPoint) {
        daemon_ = spawnProgram({"bindfs", "-f", source.string(), mountPoint.string()});
        if (daemon_ < 0) {
            return;
        }
        struct stat parent {};
        if (::stat(mountPoint.parent_path().c_str(), &parent) != 0) {
            return;
        }
        // A guard, not a timing: the daemon mounts in milliseconds, or fails and exits.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            struct stat served {};
            if (::stat(mountPoint.c_str(), &served) == 0 && served.st_dev != parent.st_dev) {
                mounted_ = true;
                return;
            }
            int status = 0;
            if (::waitpid(daemon_, &status, WNOHANG) == daemon_) {
                daemon_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~UserServedFolder() {
        if (daemon_ < 0) {
            return;
        }
        answerAgain();
        if (!mounted_ || waitForExit(spawnProgram({"fusermount", "-u", mountPoint_.string()})) != 0) {
            ::kill(daemon_, SIGTERM);
        }
        waitForExit(daemon_);
    }
    UserServedFolder(const UserServedFolder&) = delete;
    UserServedFolder& operator=(const UserServedFolder&) = delete;

    bool mounted() const { return mounted_; }
    // From here on every request to the folder waits, until answerAgain().
    void stopAnswering() const { ::kill(daemon_, SIGSTOP); }
    void answerAgain() const { ::kill(daemon_, SIGCONT); }

private:
    std::filesystem::path mountPoint_;
    pid_t daemon_ = -1;
    bool mounted_ = false;
};

} // namespace orvella::test
