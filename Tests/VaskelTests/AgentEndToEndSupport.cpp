// The installation, the agent's folders and the app of the agent's end-to-end tests.
#include "AgentEndToEndSupport.hpp"

#include <algorithm>
#include <array>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace orvella::test {

namespace fs = std::filesystem;

namespace {

// A folder as an installation's: it and every folder above belong to root and are closed to others'
// writes, and its filesystem honours set-group-ID bits.
std::optional<fs::path> installationBase() {
    // Walks from the folder up to the root. Every level must be a real directory (lstat rejects
    // symlinks), owned by uid 0 and without group or other write bits.
    const auto protectedFolder = [](fs::path folder) {
        for (;; folder = folder.parent_path()) {
            struct stat status {};
            if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != 0 ||
                (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
                return false;
            }
            // parent_path of the root is the root itself, so this check is what ends the walk.
            if (folder == folder.root_path()) {
                return true;
            }
        }
    };
    // The first candidate whose whole chain passes wins, as long as its filesystem isn't mounted
    // nosuid, where the kernel ignores set-group-ID bits.
    for (const char* base : {"/var/lib", "/opt", "/var/cache", "/run"}) {
        struct statvfs filesystem {};
        if (protectedFolder(base) && ::statvfs(base, &filesystem) == 0 &&
            (filesystem.f_flag & ST_NOSUID) == 0) {
            return fs::path{base};
        }
    }
    return std::nullopt;
}

// mkdir's mode is reduced by the umask, so chmod afterwards sets the exact mode. The numeric user
// ID is used for both owner and group, and the call throws if the folder already exists.
void makeOwnedFolder(const fs::path& folder, uid_t user, mode_t mode) {
    if (::mkdir(folder.c_str(), mode) != 0 || ::chown(folder.c_str(), user, user) != 0 ||
        ::chmod(folder.c_str(), mode) != 0) {
        throw std::runtime_error("cannot make " + folder.string());
    }
}

void copyAs(const fs::path& from, const fs::path& to, uid_t owner, gid_t group, mode_t mode) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // chown drops set-group-ID bits: the mode comes after.
    if (::chown(to.c_str(), owner, group) != 0 || ::chmod(to.c_str(), mode) != 0) {
        throw std::runtime_error("cannot install " + to.string());
    }
}

// What the install step makes a missing group with.
constexpr std::array<const char*, 6> groupMakers{"/usr/bin/systemd-sysusers", "/bin/systemd-sysusers",
                                                 "/usr/sbin/groupadd",        "/sbin/groupadd",
                                                 "/usr/bin/groupadd",         "/bin/groupadd"};

// Splits on whitespace and keeps only words containing '=', split at the first one, with later
// duplicates winning. For example, "state=on temp=41 x" gives {state: on, temp: 41}.
std::map<std::string, std::string> fieldsOf(const std::string& line) {
    std::map<std::string, std::string> fields;
    std::istringstream words{line};
    for (std::string word; words >> word;) {
        if (const auto equals = word.find('='); equals != std::string::npos) {
            fields[word.substr(0, equals)] = word.substr(equals + 1);
        }
    }
    return fields;
}

} // namespace

// Returns nullptr and sets whyNot when this machine can't host the tests, checking root, then
// no_new_privs, then the group or a tool that can make it, then the base folder. Once those pass,
// a failing step throws instead.
std::unique_ptr<Installation> Installation::make(std::string& whyNot) {
    if (::geteuid() != 0) {
        whyNot = "needs root to install the agent set-group-ID and to run it as another user";
        return nullptr;
    }
    if (::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1) {
        whyNot = "runs with no_new_privs: the installed agent would not get its set-group-ID group";
        return nullptr;
    }
    if (::getgrnam(ORVELLA_AGENT_GROUP) == nullptr &&
        std::none_of(groupMakers.begin(), groupMakers.end(),
                     [](const char* program) { return ::access(program, X_OK) == 0; })) {
        whyNot =
            "the group " ORVELLA_AGENT_GROUP " does not exist and neither systemd-sysusers nor groupadd can "
            "make it";
        return nullptr;
    }
    const auto base = installationBase();
    if (!base) {
        whyNot = "no root-owned folder that honours set-group-ID bits";
        return nullptr;
    }
    // mkdtemp fills in the X's in place and makes the folder 0700, and chmod 0755 lets other users
    // reach it.
    std::string pattern = (*base / "orvella-install-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr || ::chmod(pattern.c_str(), 0755) != 0) {
        throw std::runtime_error("cannot make a prefix below " + base->string());
    }
    // The Installation takes ownership before the install script runs, so its destructor removes
    // the prefix if a later step throws.
    std::unique_ptr<Installation> installation{new Installation{pattern}};
    ChildProcess install{ORVELLA_SOURCE_DIR "/scripts/install",
                         {"--build", ORVELLA_BUILD_DIR, pattern},
                         ChildProcess::Options{}};
    const auto status = install.wait(std::chrono::minutes(5));
    if (statusText(status) != "exit 0") {
        throw std::runtime_error("scripts/install: " + statusText(status));
    }
    // The app and the injected library are owned by root, and only the app is executable.
    copyAs(ORVELLA_VASKEL_TEST_APP, installation->app(), 0, 0, 0755);
    copyAs(ORVELLA_INJECTED_LIBRARY, installation->injectedLibrary(), 0, 0, 0644);
    return installation;
}

Installation::~Installation() {
    std::error_code ignored;
    fs::remove_all(prefix_, ignored);
}

// Copies Resources and installs the agent binary with the given group and mode, then returns that
// binary's path. The loop sets every folder from MacOS up to the prefix to 0755 regardless of the
// umask, so folder must be a relative path below the prefix for the loop to stop.
fs::path Installation::copyOfAgent(const std::string& folder, gid_t group, mode_t mode) const {
    const auto bundleCopy = prefix_ / folder / "Orvella";
    fs::create_directories(bundleCopy / "MacOS");
    fs::copy(bundle() / "Resources", bundleCopy / "Resources", fs::copy_options::recursive);
    for (auto place = bundleCopy / "MacOS"; place != prefix_; place = place.parent_path()) {
        fs::permissions(place, fs::perms(0755));
    }
    const auto copy = bundleCopy / "MacOS" / "Vaskel";
    copyAs(agent(), copy, 0, group, mode);
    return copy;
}

AgentHome::AgentHome(const fs::path& sandboxRoot, const std::string& name, uid_t user)
    : folder_(sandboxRoot / name) {
    // Both folders are owned by user with mode 0700, and each call throws if its folder already
    // exists.
    makeOwnedFolder(folder_, user, 0700);
    makeOwnedFolder(runtimeFolder(), user, 0700);
}

// Starts from the sandbox variables and points HOME and every ORVELLA_* folder into this home, so
// everything the agent writes stays inside it.
Environment AgentHome::environment(const Environment& sandbox) const {
    Environment variables = sandbox;
    variables["HOME"] = folder_.string();
    variables["ORVELLA_STATE_HOME"] = (folder_ / "state").string();
    variables["ORVELLA_DATA_HOME"] = (folder_ / "data").string();
    variables["ORVELLA_CONFIG_HOME"] = (folder_ / "config").string();
    variables["ORVELLA_RUNTIME_DIR"] = runtimeFolder().string();
    return variables;
}

fs::path AgentHome::socket() const {
    return runtimeFolder() / "orvella" / "tech.larkspan.orvella.agent.sock";
}

std::size_t AgentHome::count(const std::string& event) const {
    std::size_t found = 0;
    for (const auto& entry : events()) {
        found += entry.event == event ? 1 : 0;
    }
    return found;
}

std::vector<std::string> AgentHome::eventNames() const {
    std::vector<std::string> names;
    for (const auto& entry : events()) {
        names.push_back(entry.event);
    }
    return names;
}

TestApp::TestApp(const fs::path& program, const Environment& environment, uid_t user)
    : process_(program.string(), {},
               ChildProcess::Options{.output = ChildProcess::Output::captured,
                                     .input = true,
                                     .environment = environment,
                                     .user = user}) {}

// Any write failure, or no line arriving within reportGuard, turns into "(no answer)", so callers
// compare text instead of handling errors.
std::string TestApp::ask(const std::string& line) {
    if (!process_.writeLine(line)) {
        return "(no answer)";
    }
    return process_.readLine(reportGuard).value_or("(no answer)");
}

std::map<std::string, std::string> TestApp::dashboard() {
    return fieldsOf(ask("dashboard 0"));
}

// Each word must look like "number/text". For example, "3/ok 4/late" gives {(3, "ok"), (4,
// "late")}, but one word without a slash or starting with "error" empties the whole result, and a
// non-numeric prefix makes stoull throw.
std::vector<std::pair<std::uint64_t, std::string>> TestApp::passes() {
    std::vector<std::pair<std::uint64_t, std::string>> found;
    std::istringstream words{ask("passes 600")};
    for (std::string word; words >> word;) {
        const auto slash = word.find('/');
        if (slash == std::string::npos || word.starts_with("error")) {
            return {};
        }
        found.emplace_back(std::stoull(word.substr(0, slash)), word.substr(slash + 1));
    }
    return found;
}

// Polls every 100 ms until the condition holds or guard runs out. The last dashboard is returned
// either way, so callers must check it again.
std::map<std::string, std::string>
awaitDashboard(TestApp& app, const std::function<bool(std::map<std::string, std::string>&)>& condition,
               std::chrono::milliseconds guard) {
    const auto end = std::chrono::steady_clock::now() + guard;
    for (;;) {
        auto dashboard = app.dashboard();
        if (condition(dashboard) || std::chrono::steady_clock::now() >= end) {
            return dashboard;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Lists every non-socket entry that has any group or other permission bit, written as its octal
// mode and path. An iteration error ends the walk quietly with what was found so far.
std::vector<std::string> entriesOpenToOthers(const fs::path& folder) {
    std::vector<std::string> open;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(folder, error); !error && entry != fs::end(entry);
         entry.increment(error)) {
        struct stat status {};
        if (::lstat(entry->path().c_str(), &status) == 0 && !S_ISSOCK(status.st_mode) &&
            (status.st_mode & 077) != 0) {
            std::ostringstream text;
            text << std::oct << (status.st_mode & 07777) << " " << entry->path().string();
            open.push_back(text.str());
        }
    }
    return open;
}

} // namespace orvella::test
