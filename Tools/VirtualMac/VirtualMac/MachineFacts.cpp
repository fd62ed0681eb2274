// The machine facts as text.
#include <VirtualMac/MachineFacts.hpp>

namespace orvella::virtualmac {

// Splices the build string and the product version into a fixed document. productVersion fills
// both the user-visible and the plain version entries, so those two always match. The values go in
// exactly as given, with no XML escaping.
std::string MachineFacts::systemVersionPropertyList() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           "<dict>\n"
           "\t<key>ProductBuildVersion</key>\n"
           "\t<string>" +
           operatingSystemBuild +
           "</string>\n"
           "\t<key>ProductName</key>\n"
           "\t<string>macOS</string>\n"
           "\t<key>ProductUserVisibleVersion</key>\n"
           "\t<string>" +
           productVersion +
           "</string>\n"
           "\t<key>ProductVersion</key>\n"
           "\t<string>" +
           productVersion +
           "</string>\n"
           "</dict>\n"
           "</plist>\n";
}

// Each fact ends in a newline. The arm64 flag is "1" only when architecture is exactly "arm64", so
// "arm64e" gives "0". With the defaults the first line reads "hw.model=Mac16,5".
std::string MachineFacts::text() const {
    return "hw.model=" + modelIdentifier + "\n" +               //
           "machdep.cpu.brand_string=" + processorName + "\n" + //
           "hw.optional.arm64=" + (architecture == "arm64" ? "1" : "0") + "\n" +
           "kern.osversion=" + operatingSystemBuild + "\n" +              //
           "kern.hv_vmm_present=" + (virtualMachine ? "1" : "0") + "\n" + //
           "os.version=" + operatingSystemVersion + "\n" +                //
           "os.architecture=" + architecture + "\n";
}

} // namespace orvella::virtualmac
