// What the agent's end-to-end tests add to the helper's: the build installed as an installation installs
// it, an agent user's own folders, and the agent and the app started as that user.
#pragma once

#include "EndToEndSupport.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvella::test {

// The agent's user: the test composition's console user.
inline constexpr uid_t agentUser = consoleUser;

// The build installed by scripts/install into a fresh prefix whose folders, up to /, belong to root and are
// closed to others' writes, as an installation's are; with the test app beside the programs and the library
// the tests try to bring into the agent. Removed with the object.
class Installation {
public:
    // None where it cannot be made (without root, or without a root-owned folder that honours set-group-ID
    // bits), with the reason in whyNot; throws std::runtime_error when the install step fails.
    static std::unique_ptr<Installation> make(std::string& whyNot);
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    std::filesystem::path bundle() const { return prefix_ / "lib" / "orvella" / "Orvella"; }
    std::filesystem::path agent() const { return bundle() / "MacOS" / "Vaskel"; }
    std::filesystem::path app() const { return bundle() / "MacOS" / "VaskelTestApp"; }
    std::filesystem::path injectedLibrary() const { return prefix_ / "injected.so"; }
    // A root-owned copy of the installed bundle's agent and resources in a folder of its own in the prefix
    // (<folder>/Orvella), the agent with this group and mode; the path of that agent. Without its resources
    // beside it an agent refuses every app, so the copy is whole.
    std::filesystem::path copyOfAgent(const std::string& folder, gid_t group, mode_t mode) const;

private:
    explicit Installation(std::filesystem::path prefix) : prefix_(std::move(prefix)) {}

    std::filesystem::path prefix_;
};

// An agent user's own folders in a sandbox (home, data, settings, log and runtime folder), and the
// environment that points the agent and the app at them.
class AgentHome {
public:
    AgentHome(const std::filesystem::path& sandboxRoot, const std::string& name, uid_t user = agentUser);

    const std::filesystem::path& folder() const { return folder_; }
    // The sandbox's variables with this home's on top.
    Environment environment(const Environment& sandbox) const;
    std::filesystem::path runtimeFolder() const { return folder_ / "run"; }
    std::filesystem::path socket() const;
    std::filesystem::path log() const { return folder_ / "state" / "Orvella" / "Logs" / "agent.log"; }

    std::vector<HelperLogEvent> events() const { return readHelperLog(log()); }
    std::size_t count(const std::string& event) const;
    // The events' names, in order.
    std::vector<std::string> eventNames() const;

private:
    std::filesystem::path folder_;
};

// The app as the tests play it (VaskelTestApp, as the agent's user): one request, one line.
class TestApp {
public:
    TestApp(const std::filesystem::path& program, const Environment& environment, uid_t user = agentUser);

    std::string ask(const std::string& line);
    // The dashboard's "name=value" words; empty when the request failed.
    std::map<std::string, std::string> dashboard();
    // The monotonic time and phase of each pass in the agent's cooling history, oldest first.
    std::vector<std::pair<std::uint64_t, std::string>> passes();
    ChildProcess& process() { return process_; }

private:
    ChildProcess process_;
};

// Waits until the app's dashboard meets the condition, looking every 100 ms; the last dashboard seen.
std::map<std::string, std::string>
awaitDashboard(TestApp& app, const std::function<bool(std::map<std::string, std::string>&)>& condition,
               std::chrono::milliseconds guard = reportGuard);

// Every folder and file below the folder, with its mode, whose mode lets its group or others in.
std::vector<std::string> entriesOpenToOthers(const std::filesystem::path& folder);

} // namespace orvella::test
