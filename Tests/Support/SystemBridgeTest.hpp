// Every root the system bridge reads moved into a temporary folder: a /proc tree copied from the captured
// fixtures (which live with the bridge's tests), an empty /sys, and a device folder where nothing listens
// until a test serves the model there. Tests that include it link VirtualMacTesting.
#pragma once

#include <RuntimePrimitives/MonotonicClock.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <VirtualMac/Testing/VirtualMacServer.hpp>
#include <VirtualMac/VirtualMacDevice.hpp>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace orvella::test {

inline std::filesystem::path bridgeFixture(const std::string& name) {
    return std::filesystem::path{ORVELLA_TEST_FIXTURES}.parent_path().parent_path() / "CSystemBridgeTests" /
           "Fixtures" / name;
}

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(sys());
        std::filesystem::create_directories(device());
        environment_.set("ORVELLA_PROC_ROOT", proc().string());
        environment_.set("ORVELLA_SYS_ROOT", sys().string());
        environment_.set("ORVELLA_VIRTUAL_MAC_DIR", device().string());
    }

    std::filesystem::path proc() const { return folder_.path() / "proc"; }
    std::filesystem::path sys() const { return folder_.path() / "sys"; }
    std::filesystem::path device() const { return folder_.path() / "device"; }

    // The /proc root becomes a copy of a captured tree, to be changed by the test.
    void useProcTree(const std::string& fixture) {
        std::filesystem::remove_all(proc());
        std::filesystem::copy(bridgeFixture(fixture), proc(), std::filesystem::copy_options::recursive);
    }
    void writeProc(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((proc() / relative).parent_path());
        writeFile(proc() / relative, text);
    }

    // The model on a hand-moved clock, served on the device folder's sockets.
    void startDevice() {
        model_ = std::make_unique<virtualmac::VirtualMacDevice>(clock_);
        server_ = std::make_unique<VirtualMacServer>(*model_, device());
    }
    void stopDevice() {
        server_.reset();
        model_.reset();
    }

    TemporaryFolder folder_;
    ScopedEnvironment environment_;
    ManualMonotonicClock clock_{1'000'000'000};
    std::unique_ptr<virtualmac::VirtualMacDevice> model_;
    std::unique_ptr<VirtualMacServer> server_;
};

} // namespace orvella::test
