// The device program started in a child process, for tests that talk to it over its sockets as another
// process would.
#pragma once

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvella::test {

class VirtualMacProcess {
public:
    // Starts `program` serving in `directory` (ORVELLA_VIRTUAL_MAC_DIR) with `arguments`, and reads the
    // first line it prints ("ready <directory>" once its sockets are up).
    VirtualMacProcess(const std::string& program, const std::filesystem::path& directory,
                      std::vector<std::string> arguments = {}) {
        // Everything the child needs is made before the fork.
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const std::string folder = directory.string();
        int output[2];
        if (::pipe(output) != 0) {
            throw std::runtime_error("pipe");
        }
        pid_ = ::fork();
        if (pid_ < 0) {
            ::close(output[0]);
            ::close(output[1]);
            throw std::runtime_error("fork");
        }
        if (pid_ == 0) {
            ::dup2(output[1], STDOUT_FILENO);
            ::close(output[0]);
            ::close(output[1]);
            ::setenv("ORVELLA_VIRTUAL_MAC_DIR", folder.c_str(), 1);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(output[1]);
        firstLine_ = readLine(output[0]);
        ::close(output[0]);
    }
    ~VirtualMacProcess() { stop(); }
    VirtualMacProcess(const VirtualMacProcess&) = delete;
    VirtualMacProcess& operator=(const VirtualMacProcess&) = delete;

    // The first line without its newline; none when the program ended, or stayed silent past a generous
    // guard (a hang, not a timing), before printing one.
    const std::optional<std::string>& firstLine() const { return firstLine_; }

    // Asks the program to stop and waits for it: its wait status, or none when it was already stopped.
    std::optional<int> stop() {
        if (pid_ <= 0) {
            return std::nullopt;
        }
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    static std::optional<std::string> readLine(int fd) {
        std::string line;
        for (;;) {
            pollfd entry{fd, POLLIN, 0};
            char byte = 0;
            if (::poll(&entry, 1, 20'000) != 1 || ::read(fd, &byte, 1) != 1) {
                return std::nullopt;
            }
            if (byte == '\n') {
                return line;
            }
            line.push_back(byte);
        }
    }

    pid_t pid_ = -1;
    std::optional<std::string> firstLine_;
};

} // namespace orvella::test
