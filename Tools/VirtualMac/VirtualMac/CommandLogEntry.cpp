// The command log's text form.
#include <SMCExchange/SMCCallStructure.hpp>
#include <VirtualMac/CommandLogEntry.hpp>
#include <cstdio>

namespace orvella::virtualmac {

// Builds one space-separated line. A key with any character outside printable ASCII (0x20..0x7E)
// is shown whole as eight hex digits, such as "0x0000001F"; otherwise it is shown as its four
// characters.
std::string describe(const CommandLogEntry& entry) {
    std::string key = smc::fourCharText(entry.key);
    for (const char character : key) {
        if (character < 0x20 || character > 0x7E) {
            char hex[11];
            std::snprintf(hex, sizeof hex, "0x%08X", entry.key);
            key = hex;
            break;
        }
    }
    // Spaces become underscores so the key stays one word of the line, so "flt " prints as "flt_".
    for (char& character : key) {
        character = character == ' ' ? '_' : character;
    }
    std::string command;
    switch (entry.command) {
    case smc::keyInformationCommand:
        command = "info";
        break;
    case smc::readCommand:
        command = "read";
        break;
    case smc::writeCommand:
        command = "write";
        break;
    // Commands other than the three known ones print as hex, such as "0x7F".
    default: {
        char hex[5];
        std::snprintf(hex, sizeof hex, "0x%02X", entry.command);
        command = hex;
    }
    }
    std::string bytes;
    // Each byte becomes two uppercase hex digits with no separator. Key-information entries carry
    // no bytes, so they end up as "bytes=" followed by " result=".
    for (const auto byte : entry.bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", byte);
        bytes += hex;
    }
    char result[5];
    std::snprintf(result, sizeof result, "0x%02X", entry.result);
    return "time=" + std::to_string(entry.timeNanoseconds) + " uid=" + std::to_string(entry.peerUserID) +
           " key=" + key + " command=" + command + " size=" + std::to_string(entry.dataSize) +
           " bytes=" + bytes + " result=" + result;
}

} // namespace orvella::virtualmac
