// One request on a running device's control channel, for scripts and people at a terminal:
// `orvella-virtual-mac control [--directory FOLDER] REQUEST...`.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace orvella::virtualmac {

// Sends `request` (one line) to the control socket in `directory` and writes the reply's body to `output`.
// Returns the program's exit status: 0 answered; 1 the device refused the request, could not be reached,
// closed the connection unanswered or stayed silent (the reason goes to `errors`).
int sendControlRequest(const std::filesystem::path& directory, const std::string& request,
                       std::ostream& output, std::ostream& errors);

} // namespace orvella::virtualmac
