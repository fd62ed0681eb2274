// The typed register port and its call structure: exact bytes, the key-information check before every
// read and write, firmware results, and the value codec.
#include <SMCWriteCandidate/Mac165AppleSMCIOPort.hpp>
#include <SMCWriteCandidate/Mac165SMCABIParameter.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>
#include <SMCWriteCandidate/Mac165SMCValueCodec.hpp>
#include <SMCWriteCandidate/Testing/Mac165DeviceHarness.hpp>
#include <VirtualMac/SMCKeyTable.hpp>
#include <gtest/gtest.h>

namespace orvella::mac165_apple_smcio_port_tests {
namespace {

using Bytes = std::vector<std::uint8_t>;
using IOKind = Mac165SMCIOError::Kind;

// Keeps the exact input structure of every call it passes on.
class RecordingTransport final : public Mac165AppleSMCTransportPort {
public:
    // Forwards every call unchanged to the wrapped transport after keeping a copy of its encoded
    // structure.
    explicit RecordingTransport(std::shared_ptr<Mac165AppleSMCTransportPort> inner)
        : inner_(std::move(inner)) {}
    Mac165SMCTransportResponse transact(const Mac165SMCTransportRequest& request) override {
        // The bytes are rebuilt through Mac165SMCABIParameter, so inputs holds what each request
        // encodes to, in call order. A request that fails to encode throws here, before inner_
        // sees it.
        inputs.push_back(Mac165SMCABIParameter(request).bytes());
        return inner_->transact(request);
    }
    // One entry for each transact, key-information calls included, so index 1 is the second call
    // of a read or write.
    std::vector<smc::CallBytes> inputs;

private:
    std::shared_ptr<Mac165AppleSMCTransportPort> inner_;
};

// Runs body and returns the Mac165SMCIOError it throws, or nullopt when it returns normally;
// exceptions of any other type pass through.
template <typename Body> std::optional<Mac165SMCIOError> errorOf(Body&& body) {
    try {
        body();
    } catch (const Mac165SMCIOError& error) {
        return error;
    }
    return std::nullopt;
}

// Only the listed bytes are set; every other byte of the 80 is zero.
smc::CallBytes structure(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    smc::CallBytes expected{};
    for (const auto& [offset, value] : bytes) {
        expected[offset] = value;
    }
    return expected;
}

// Members initialise in declaration order: the harness first, then the recorder around its
// transport, then the port on the recorder. This way the device log and the recorded bytes both
// see every call.
class PortTest : public ::testing::Test {
public:
    test::Mac165DeviceHarness harness;
    std::shared_ptr<RecordingTransport> recorder = std::make_shared<RecordingTransport>(harness.transport);
    Mac165AppleSMCIOPort port{recorder};
};

// Compares each register's key code, size, type and attributes with the virtual device's key
// table, so the port's table and the device cannot drift apart unnoticed.
TEST(Mac165SMCRegisterTest, TheTableIsTheDevicesAndItsCodesAreBigEndianCharacters) {
    EXPECT_EQ(keyCode(Mac165SMCRegister::fanCount), 0x464E756Du);
    EXPECT_EQ(typeCode(Mac165SMCDataFormat::unsignedInteger8), 0x75693820u);
    EXPECT_EQ(typeCode(Mac165SMCDataFormat::littleEndianFloat32), 0x666c7420u);
    for (const auto reg : allMac165SMCRegisters) {
        const auto* definition = virtualmac::findKey(keyCode(reg));
        ASSERT_NE(definition, nullptr) << key(reg);
        EXPECT_EQ(definition->size, size(reg)) << key(reg);
        EXPECT_EQ(definition->type, typeCode(format(reg))) << key(reg);
        EXPECT_EQ(definition->attributes, attributes(reg)) << key(reg);
    }
}

TEST_F(PortTest, SetTargetWritesTheKnownAnswerBytes) {
    // One write becomes two calls: key information first, then the write itself.
    port.write(Mac165SMCWriteOperation::setTarget(Mac165FanChannel::fan1, 2500));
    const auto log = harness.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].command, smc::keyInformationCommand);
    EXPECT_EQ(log[1].key, smc::fourCharCode("F1Tg"));
    EXPECT_EQ(log[1].command, 6);
    EXPECT_EQ(log[1].dataSize, 4u);
    // 2500 is sent as its little-endian float32 bytes.
    EXPECT_EQ(log[1].bytes, (Bytes{0x00, 0x40, 0x1C, 0x45}));
    // "F1Tg" little-endian at 0, size 4 at 28, command 6 at 42, the float at 48.
    EXPECT_EQ(recorder->inputs[1], structure({{0, 0x67},
                                              {1, 0x54},
                                              {2, 0x31},
                                              {3, 0x46},
                                              {28, 4},
                                              {42, 6},
                                              {48, 0x00},
                                              {49, 0x40},
                                              {50, 0x1C},
                                              {51, 0x45}}));
}

TEST_F(PortTest, AReadIsKeyInformationThenTheReadWithTheReportedSize) {
    const auto reading = port.read(Mac165SMCRegister::fanCount);
    // Key information reports size 1 for the fan count, so the second call carries 1 at offset 28
    // with command 5.
    EXPECT_EQ(reading, (Mac165SMCReading{
                           Mac165SMCRegister::fanCount, Mac165SMCDataFormat::unsignedInteger8, 0x80, {2}}));
    ASSERT_EQ(recorder->inputs.size(), 2u);
    EXPECT_EQ(recorder->inputs[0], structure({{0, 0x6D}, {1, 0x75}, {2, 0x4E}, {3, 0x46}, {42, 9}}));
    EXPECT_EQ(recorder->inputs[1], structure({{0, 0x6D}, {1, 0x75}, {2, 0x4E}, {3, 0x46}, {28, 1}, {42, 5}}));
}

TEST_F(PortTest, EachWriteEncodesItsRegisterAndBytes) {
    harness.device.inject({virtualmac::RestorationFault{}, std::nullopt}); // keep the device's state still
    // Each pair holds an operation and the single write the device log should show for it, as key
    // and exact bytes. Clearing a target writes four zero bytes, and 65535 becomes the float bytes
    // 00 FF 7F 47.
    const std::vector<std::pair<Mac165SMCWriteOperation, test::Mac165LoggedWrite>> cases{
        {Mac165SMCWriteOperation::clearTarget(Mac165FanChannel::fan0), {"F0Tg", {0, 0, 0, 0}}},
        {Mac165SMCWriteOperation::setMode(Mac165FanChannel::fan1, Mac165FanMode::manual), {"F1Md", {1}}},
        {Mac165SMCWriteOperation::setMode(Mac165FanChannel::fan0, Mac165FanMode::automatic), {"F0Md", {0}}},
        {Mac165SMCWriteOperation::setForceTest(false), {"Ftst", {0}}},
        {Mac165SMCWriteOperation::setForceTest(true), {"Ftst", {1}}},
        {Mac165SMCWriteOperation::setTarget(Mac165FanChannel::fan0, 65535),
         {"F0Tg", {0x00, 0xFF, 0x7F, 0x47}}},
    };
    for (const auto& [operation, expected] : cases) {
        // Taking the log size first lets harness.writes(before) return only the writes this
        // operation caused.
        const auto before = harness.log().size();
        errorOf([&] { port.write(operation); }); // refusals do not matter here, only what was sent
        EXPECT_EQ(harness.writes(before), std::vector<test::Mac165LoggedWrite>{expected});
    }
}

TEST_F(PortTest, KeyInformationThatDiffersStopsTheCallBeforeAnyReadOrWrite) {
    // The injected key-information answer does not match what the port's table holds for F0Tg, so
    // both the read and the write below must stop.
    harness.inject("metadata F0Tg 4 flt_ 0xD0");
    EXPECT_EQ(errorOf([&] { port.read(Mac165SMCRegister::fan0Target); }),
              Mac165SMCIOError(IOKind::metadataMismatch));
    EXPECT_EQ(errorOf([&] { port.write(Mac165SMCWriteOperation::setTarget(Mac165FanChannel::fan0, 3000)); }),
              Mac165SMCIOError(IOKind::metadataMismatch));
    harness.inject("metadata F1Md 4 ui8_ 0xD0");
    EXPECT_EQ(errorOf([&] { port.read(Mac165SMCRegister::fan1Mode); }),
              Mac165SMCIOError(IOKind::metadataMismatch));
    harness.inject("metadata Ftst 1 flt_ 0xD0");
    EXPECT_EQ(errorOf([&] { port.read(Mac165SMCRegister::forceTest); }),
              Mac165SMCIOError(IOKind::metadataMismatch));
    // Only key-information calls reached the device, so each mismatch stopped its read or write
    // before it was sent.
    for (const auto& entry : harness.log()) {
        EXPECT_EQ(entry.command, smc::keyInformationCommand);
    }
}

TEST_F(PortTest, NonZeroResultBytesAreFirmwareErrorsOrUnknown) {
    // Each injected result fires once, on the named key and step.
    harness.inject("result F0Tg info 0x84 times 1");
    EXPECT_EQ(errorOf([&] { port.read(Mac165SMCRegister::fan0Target); }),
              Mac165SMCIOError::firmware(Mac165SMCFirmwareResult::notFound));
    // A nonzero result byte that the port does not recognise maps to unknownFirmwareResult rather
    // than to a firmware error.
    harness.inject("result F0Tg info 0x42 times 1");
    EXPECT_EQ(errorOf([&] { port.read(Mac165SMCRegister::fan0Target); }),
              Mac165SMCIOError(IOKind::unknownFirmwareResult));
    // This fault hits the read step, after key information succeeded.
    harness.inject("result F0Ac read 0x85 times 1");
    EXPECT_EQ(errorOf([&] { port.read(Mac165SMCRegister::fan0Actual); }),
              Mac165SMCIOError::firmware(Mac165SMCFirmwareResult::notReadable));
    // The device refuses a non-root writer.
    Mac165AppleSMCIOPort unprivileged{
        std::make_shared<test::Mac165VirtualMacTransport>(harness.device, 65534)};
    // The device's refusal comes back as a firmware result, not as a transport failure.
    EXPECT_EQ(errorOf([&] { unprivileged.write(Mac165SMCWriteOperation::setForceTest(true)); }),
              Mac165SMCIOError::firmware(Mac165SMCFirmwareResult::notWritable));
}

TEST_F(PortTest, TransportFaultsAreTransportFailures) {
    // A failing return code and a short reply both count as a transport failure.
    for (const char* fault : {"transport return-code 0xE00002BC times 1", "transport short times 1"}) {
        harness.inject(fault);
        EXPECT_EQ(errorOf([&] { port.read(Mac165SMCRegister::fanCount); }),
                  Mac165SMCIOError(IOKind::transportFailure))
            << fault;
    }
    // With both one-shot faults spent, the same port reads normally again, so a failed call leaves
    // the port usable.
    EXPECT_EQ(port.read(Mac165SMCRegister::fanCount).bytes, Bytes{2});
}

// The payload area runs from offset 48 to 79. 33 bytes are refused with invalidABI, while 32 fill
// it up to byte 79.
TEST(Mac165SMCABIParameterTest, APayloadOverThirtyTwoBytesIsRefused) {
    const Mac165SMCTransportRequest request{Mac165SMCRegister::forceTest, Mac165SMCCommand::write, 1,
                                            Bytes(33, 1)};
    EXPECT_EQ(errorOf([&] { Mac165SMCABIParameter{request}; }), Mac165SMCIOError(IOKind::invalidABI));
    const Mac165SMCTransportRequest full{Mac165SMCRegister::forceTest, Mac165SMCCommand::write, 32,
                                         Bytes(32, 7)};
    EXPECT_EQ(Mac165SMCABIParameter(full).bytes()[79], 7);
}

TEST(Mac165SMCValueCodecTest, ReadingsMustMatchTheirRegisterAndFloatsMustBeFinite) {
    using namespace Mac165SMCValueCodec;
    // Builds a fan-0 target reading from the given bytes, with attributes 0xD4 that the codec
    // accepts for this register.
    const auto target = [](Bytes bytes) {
        return Mac165SMCReading{Mac165SMCRegister::fan0Target, Mac165SMCDataFormat::littleEndianFloat32, 0xD4,
                                bytes};
    };
    EXPECT_EQ(decodeFloat(target({0x00, 0x40, 0x1C, 0x45})), 2500.0f);
    EXPECT_EQ(errorOf([&] {
                  // The IEEE-754 quiet NaN pattern is refused as malformed, and infinity below is
                  // refused the same way.
                  decodeFloat(target({0x00, 0x00, 0xC0, 0x7F}));
              }),
              Mac165SMCIOError(IOKind::malformedValue));
    EXPECT_EQ(errorOf([&] {
                  decodeFloat(target({0x00, 0x00, 0x80, 0x7F}));
              }),
              Mac165SMCIOError(IOKind::malformedValue));
    EXPECT_EQ(errorOf([&] {
                  // Three bytes for a four-byte register is a metadata mismatch, not a malformed
                  // value.
                  decodeFloat(target({0x00, 0x40, 0x1C}));
              }),
              Mac165SMCIOError(IOKind::metadataMismatch));
    auto attributes = target({0, 0, 0, 0});
    // Only the attributes differ from the register's, and validate still refuses the reading.
    attributes.attributes = 0xD0;
    EXPECT_EQ(errorOf([&] { validate(attributes); }), Mac165SMCIOError(IOKind::metadataMismatch));
    const Mac165SMCReading mode{
        Mac165SMCRegister::fan0Mode, Mac165SMCDataFormat::unsignedInteger8, 0xD0, {3}};
    EXPECT_EQ(decodeByte(mode), 3);
    // A one-byte ui8 reading is refused by decodeFloat even though decodeByte accepts it.
    EXPECT_EQ(errorOf([&] { decodeFloat(mode); }), Mac165SMCIOError(IOKind::malformedValue));
    // Negative zero keeps its sign bit, which lands in the last byte.
    EXPECT_EQ(encodeLittleEndianFloat32(-0.0f), (std::array<std::uint8_t, 4>{0, 0, 0, 0x80}));
}

} // namespace
} // namespace orvella::mac165_apple_smcio_port_tests
