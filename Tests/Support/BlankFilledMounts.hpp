// Many FUSE mounts (bindfs) whose mount points and names are long runs of blanks, each printed as "\040" in a
// mount table: what any user may leave behind with fusermount, making every process's mount table several
// MiB long. Unmounted and their daemons reaped when it goes, on every path.
#pragma once

#include <Support/SpawnedProgram.hpp>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvella::test {

class BlankFilledMounts {
public:
    // Mounts count of them below folder (which must exist). Where FUSE cannot be used here, fewer (or none)
    // are made: mounted() says how many.
    BlankFilledMounts(const std::filesystem::path& folder, std::size_t count) {
        try {
            mountAll(folder, count);
        } catch (...) {
            release();
            throw;
        }
    }
    ~BlankFilledMounts() { release(); }
    BlankFilledMounts(const BlankFilledMounts&) = delete;
    BlankFilledMounts& operator=(const BlankFilledMounts&) = delete;

    std::size_t mounted() const {
        std::size_t count = 0;
        for (const auto& entry : mounts_) {
            count += entry.mounted ? 1 : 0;
        }
        return count;
    }

private:
    struct Mount {
        std::filesystem::path point;
        pid_t daemon;
        bool mounted;
    };

    void mountAll(const std::filesystem::path& folder, std::size_t count) {
        // Mount points of about 3800 blanks in components of 250, and a source (the name the table shows) of
        // 3000: some 27 KiB of mount table per mount.
        const std::string component(250, ' ');
        auto source = folder / "source";
        for (int depth = 0; depth < 12; ++depth) {
            source /= component;
        }
        std::error_code error;
        std::filesystem::create_directories(source, error);
        struct stat parent {};
        if (error || ::stat(folder.c_str(), &parent) != 0) {
            return;
        }
        for (std::size_t index = 0; index < count; ++index) {
            auto point = folder / std::to_string(index);
            for (int depth = 0; depth < 15; ++depth) {
                point /= component;
            }
            std::filesystem::create_directories(point, error);
            if (error) {
                break;
            }
            const pid_t daemon = spawnProgram(
                {"bindfs", "-f", "-o", "fsname=" + source.string(), source.string(), point.string()});
            if (daemon < 0) {
                break;
            }
            mounts_.push_back({point, daemon, false});
        }
        // A guard, not a timing: each daemon mounts in milliseconds, or fails and exits.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (auto& entry : mounts_) {
            while (std::chrono::steady_clock::now() < end) {
                struct stat served {};
                if (::stat(entry.point.c_str(), &served) == 0 && served.st_dev != parent.st_dev) {
                    entry.mounted = true;
                    break;
                }
                int status = 0;
                if (::waitpid(entry.daemon, &status, WNOHANG) == entry.daemon) {
                    entry.daemon = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    void release() {
        for (auto& entry : mounts_) {
            if (entry.mounted && ::umount2(entry.point.c_str(), MNT_DETACH) != 0) {
                waitForExit(spawnProgram({"fusermount", "-u", "-z", entry.point.string()}));
            }
        }
        for (auto& entry : mounts_) {
            if (entry.daemon > 0) {
                // Unmounted, it ends by itself; one that never mounted may still wait.
                ::kill(entry.daemon, SIGTERM);
                waitForExit(entry.daemon);
            }
        }
        mounts_.clear();
    }

    std::vector<Mount> mounts_;
};

} // namespace orvella::test
