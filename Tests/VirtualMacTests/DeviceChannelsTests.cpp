// The control and facts channels' requests, answered by the interpreters without a socket.
#include "DeviceTestSupport.hpp"

#include <Platform/PropertyList/XMLPropertyList.hpp>
#include <VirtualMac/DeviceChannels.hpp>

namespace orvella::virtualmac::testing {
namespace {

class ChannelTest : public DeviceTest {
public:
    // Runs one control line through the same interpreter the socket uses and records a non-fatal
    // failure if it is refused, so a test can chain many control lines and still see which one
    // went wrong; it returns only the reply body.
    std::string control(std::string_view line) {
        const auto reply = performControl(device_, line);
        EXPECT_TRUE(reply.ok) << line << ": " << reply.body;
        return reply.body;
    }
};

// An encoded reply is "ok", the body's byte count and a newline, then the body: "a=1\n" is four
// bytes, so it becomes "ok 4\na=1\n". A failure has no length, and any newline in its message
// becomes a space, so a reader can always stop at the first newline.
TEST(ChannelReplyTest, RepliesCarryTheirLengthAndErrorsStayOnOneLine) {
    EXPECT_EQ(ChannelReply::success("a=1\n").encoded(), "ok 4\na=1\n");
    EXPECT_EQ(ChannelReply::success().encoded(), "ok 0\n");
    EXPECT_EQ(ChannelReply::failure("bad\nthing").encoded(), "error bad thing\n");
    EXPECT_EQ(powerEventLine(PowerEvent::willSleep, 3), "will-sleep 3\n");
    EXPECT_EQ(powerEventLine(PowerEvent::hasPoweredOn, 4), "has-powered-on 4\n");
}

TEST_F(ChannelTest, ControlLinesDriveTheDevice) {
    // Load is a share from 0 to 1; a pinned temperature of 95 makes the die read 95 and the
    // pressure serious.
    control("load 0.75");
    control("temperature 95");
    auto status = control("status");
    EXPECT_NE(status.find("drive=script\nload=0.75\ntemperature=95\ndie=95\nthermal-pressure=serious\n"),
              std::string::npos)
        << status;
    control("temperature free");
    // Script times are in seconds, so the step at 10 is reached by advancing 10,000 ms, after
    // which status shows its load of 0.2.
    control("script 0 load 0.1; 10 load 0.2");
    advance(10'000);
    EXPECT_NE(control("status").find("load=0.2\ntemperature=free\n"), std::string::npos);
    control("drive host");
    EXPECT_NE(control("status").find("drive=host\n"), std::string::npos);
    control("drive script");
    EXPECT_NE(control("status").find("drive=script\n"), std::string::npos);

    takeManualControl();
    // The delay is in seconds: after 1,000 ms force-test and fan 0's mode both read 0 again.
    control("takeback after 1");
    advance(1'000);
    EXPECT_NE(control("status").find("Ftst=0\nF0Md=0\n"), std::string::npos);
    takeManualControl();
    // Without "after" the take-back is immediate, so no advance is needed before reading F1Md.
    control("takeback");
    EXPECT_EQ(readByte("F1Md"), 0);

    std::vector<PowerEvent> events;
    // The handler runs for both the sleep and the wake control lines, in that order.
    device_.setPowerEventHandler([&](PowerEvent event, std::uint64_t) { events.push_back(event); });
    control("sleep");
    EXPECT_NE(control("status").find("asleep=1\n"), std::string::npos);
    control("wake");
    EXPECT_EQ(events, (std::vector<PowerEvent>{PowerEvent::willSleep, PowerEvent::hasPoweredOn}));
}

TEST_F(ChannelTest, FaultsAndTheLogAreListedAndCleared) {
    control("fault value FNum 3 times 1");
    control("fault transport drop");
    // The faults are listed one per line, in the order they were injected, each in the text that
    // injected it.
    EXPECT_EQ(control("faults"), "value FNum 3 times 1\ntransport drop\n");
    control("fault clear");
    EXPECT_EQ(control("faults"), "");

    advance(1);
    read("FNum");
    // Log times count nanoseconds from the device's creation, so advancing 1 ms gives
    // time=1000000; the read of FNum is logged with its reply byte 02.
    EXPECT_EQ(control("log"), "time=1000000 uid=0 key=FNum command=read size=1 bytes=02 result=0x00\n");
    control("log clear");
    EXPECT_EQ(control("log"), "");
}

TEST_F(ChannelTest, MalformedControlLinesAreRefusedAndChangeNothing) {
    // Each line breaks exactly one rule: an empty line, an extra word, a load above 1, a missing
    // value, an out-of-range temperature, a bad script step, an unknown drive, a negative or
    // unknown take-back form, a fault with no kind or an unknown kind, an unknown log word, or an
    // unknown command.
    for (const char* line :
         {"", "status now", "load 2", "load", "temperature 200", "script 0 load 9", "drive fast",
          "takeback after -1", "takeback before 1", "fault", "fault explode", "log everything", "reboot"}) {
        const auto reply = performControl(device_, line);
        EXPECT_FALSE(reply.ok) << line;
        EXPECT_FALSE(reply.body.empty()) << line;
    }
    // A refused line must leave no fault injected and the load at its starting value of 0.05.
    EXPECT_TRUE(device_.faults().empty());
    EXPECT_EQ(device_.status().load, 0.05);
}

TEST_F(ChannelTest, FactsDescribeAReleaseMac165ThatIsNotVirtualised) {
    const auto facts = performFacts(device_, "facts");
    ASSERT_TRUE(facts.ok);
    EXPECT_EQ(facts.body, "hw.model=Mac16,5\n"
                          "machdep.cpu.brand_string=Apple M4 Max\n"
                          "hw.optional.arm64=1\n"
                          "kern.osversion=24F74\n"
                          "kern.hv_vmm_present=0\n"
                          "os.version=15.5.0\n"
                          "os.architecture=arm64\n");

    const auto plist = performFacts(device_, "system-version-plist");
    ASSERT_TRUE(plist.ok);
    const auto parsed = readXMLPropertyList(plist.body);
    ASSERT_EQ(parsed.kind(), PropertyListValue::Kind::dictionary);
    // Finds a string entry by name in the parsed dictionary; a missing key and a value of another
    // kind both give "<absent>", so the two cases cannot be told apart here.
    const auto text = [&](const char* key) -> std::string {
        for (const auto& [name, value] : parsed.dictionary()) {
            if (name == key && value.kind() == PropertyListValue::Kind::string) {
                return value.string();
            }
        }
        return "<absent>";
    };
    EXPECT_EQ(text("ProductVersion"), "15.5");
    EXPECT_EQ(text("ProductBuildVersion"), "24F74");
    EXPECT_EQ(text("ProductVersionExtra"), "<absent>"); // a release, not a preview

    // Thermal pressure follows the die: nominal at rest, critical once the temperature is pinned
    // at 101.
    EXPECT_EQ(performFacts(device_, "thermal-pressure"), ChannelReply::success("nominal\n"));
    device_.pinTemperature(101);
    EXPECT_EQ(performFacts(device_, "thermal-pressure"), ChannelReply::success("critical\n"));
    EXPECT_FALSE(performFacts(device_, "load 1").ok); // the facts channel changes nothing
    EXPECT_FALSE(performFacts(device_, "facts please").ok);
}

} // namespace
} // namespace orvella::virtualmac::testing
