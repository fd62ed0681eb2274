// Vaskel: the per-user agent. It samples the machine every 2 s, keeps a day of history, analyses and
// decides, serves the app and drives the fans through the helper.
#include <AgentRuntime/VaskelMain.hpp>
#include <Platform/Posix/StandardDescriptors.hpp>

int main() {
    orvella::posix::openMissingStandardDescriptors();
    orvella::VaskelMain::main();
}
