// Every fault the transport survives without a caller to tell reaches the factory's fault sink.
#include "IpcTestSupport.hpp"

#include <Platform/IPC/IpcFault.hpp>
#include <Platform/IPC/IpcMessage.hpp>
#include <Platform/IPC/UnixSocketInternals.hpp>
#include <Platform/Posix/FileDescriptor.hpp>
#include <array>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvella::test {
namespace {

// Fixture whose sink records each fault as its kind's text, a colon and its description, so a test
// can wait for a count of faults and compare them in the order they arrived.
class IpcFaultSinkTest : public SocketTest {
protected:
    void SetUp() override {
        SocketTest::SetUp();
        // The sink goes in after the base setup and before startThreads, so faults raised once the
        // threads run are recorded.
        factory_.setFaultSink([this](const IpcFault& fault) {
            // For example, a service throwing "service failure" is recorded as
            // "service_threw:service failure".
            faults_.add(std::string{rawValue(fault.kind)} + ":" + fault.description);
        });
        startThreads();
    }

    Events faults_;
};

// Each case makes one call that meets a different throwing callback, and the loop expects the i-th
// case to add exactly the i-th fault, so faults_ ends with one entry per case, in case order.
TEST_F(IpcFaultSinkTest, ThrowingChecksDelegatesServicesAndHandlersReachTheSink) {
    // Throws instead of answering whether to accept, for the "delegate" case.
    struct ThrowingDelegate final : IpcListenerDelegate {
        bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>&) override {
            throw std::runtime_error("delegate failure");
        }
    };
    // Echoes any request but throws on "throw". The cases share it, and only the "service" case
    // sends "throw".
    auto failing = std::make_shared<FunctionService>([](IpcBytes request, IpcReplyHandler reply) {
        if (text(request) == "throw") {
            throw std::runtime_error("service failure");
        }
        reply(request, std::nullopt);
    });
    struct Case {
        std::string name;
        // Sets up a listener and a client on the service and makes one call that meets the fault.
        std::function<void(const IpcServiceName&, Events&, std::vector<std::shared_ptr<void>>&)> run;
        std::string expected;
    };
    // Every case ends by making an event the loop waits for: a reply, an error or the handler's
    // "handled".
    const std::vector<Case> cases{
        {"service",
         [&](const IpcServiceName& name, Events& events, auto& keep) {
             keep.push_back(listen(name, std::make_shared<ExportingDelegate>(failing)));
             auto client = connect(name, events);
             keep.push_back(client);
             call(*client, "throw", events);
         },
         "service_threw:service failure"},
        {"listener's peer check",
         [&](const IpcServiceName& name, Events& events, auto& keep) {
             // Built by hand rather than with listen(), so the throwing peer requirement and the
             // delegate are set before activate.
             auto listener = factory_.makeListener(name, {});
             listener->setPeerRequirement([](const IpcPeerCredentials&) -> IpcAdmission {
                 throw std::runtime_error("check failure");
             });
             listener->setDelegate(std::make_shared<ExportingDelegate>(failing));
             listener->activate();
             keep.push_back(listener);
             auto client = connect(name, events);
             keep.push_back(client);
             call(*client, "echo", events);
         },
         "peer_check_threw:check failure"},
        {"delegate",
         [&](const IpcServiceName& name, Events& events, auto& keep) {
             keep.push_back(listen(name, std::make_shared<ThrowingDelegate>()));
             auto client = connect(name, events);
             keep.push_back(client);
             call(*client, "echo", events);
         },
         "delegate_threw:delegate failure"},
        {"client's peer check",
         [&](const IpcServiceName& name, Events& events, auto& keep) {
             keep.push_back(listen(name, std::make_shared<ExportingDelegate>(failing)));
             // Built by hand so the client's own throwing requirement is set before activate;
             // connect() is not used here.
             auto client = factory_.makeConnection(name, {});
             client->setPeerRequirement([](const IpcPeerCredentials&) -> IpcAdmission {
                 throw std::runtime_error("cannot decide");
             });
             client->activate();
             keep.push_back(client);
             call(*client, "echo", events);
         },
         "peer_check_threw:cannot decide"},
        {"reply handler",
         [&](const IpcServiceName& name, Events& events, auto& keep) {
             keep.push_back(listen(name, std::make_shared<ExportingDelegate>(failing)));
             auto client = connect(name, events);
             keep.push_back(client);
             // The proxy's error handler ignores errors. The reply handler logs "handled" for the
             // loop to wait on and then throws, so the fault comes from the caller's code and not
             // from the service.
             client->remoteProxy([](const IpcError&) {})
                 ->perform(bytes("echo"), [&events](std::optional<IpcBytes>, std::optional<IpcError>) {
                     events.add("handled");
                     throw std::runtime_error("caller fault");
                 });
         },
         "handler_threw:caller fault"},
    };
    // Owns every case's listener and client, so they outlive their lambda and stay open while
    // later cases run.
    std::vector<std::shared_ptr<void>> keep;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Events& events = newEvents();
        // Each case gets its own name ("fault-0", "fault-1", ...), so no two cases share a
        // listener.
        cases[i].run(service(IpcServiceScope::user, "fault-" + std::to_string(i)), events, keep);
        ASSERT_TRUE(events.waitFor(1));
        // Faults only accumulate: the third case (i = 2) waits for three faults and compares
        // faults_.all().at(2).
        ASSERT_TRUE(faults_.waitFor(i + 1));
        EXPECT_EQ(faults_.all().at(i), cases[i].expected);
    }
    // No case raised a second fault on top of its own.
    EXPECT_EQ(faults_.all().size(), cases.size());
}

// A refused peer is closed unread and nobody is told but the sink, which learns from every layer what refused
// it and why: the pre-check, the requirement and the delegate.
TEST_F(IpcFaultSinkTest, EveryRefusedPeerReachesTheSinkWithItsCause) {
    // Replaces the fixture's sink, so faults_ stays empty here and each refusal is recorded as
    // "kind cause: description".
    Events refusals;
    factory_.setFaultSink([&refusals](const IpcFault& fault) {
        refusals.add(std::string{rawValue(fault.kind)} + " " + std::string{fault.cause} + ": " +
                     fault.description);
    });
    struct RefusingDelegate final : IpcListenerDelegate {
        bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>&) override { return false; }
    };
    const auto echo = std::make_shared<FunctionService>(
        [](IpcBytes request, IpcReplyHandler reply) { reply(request, std::nullopt); });
    // Returns a check that always refuses with the given cause and reason. The views it captures
    // point at string literals, so the check may outlive this call.
    const auto refuseWith = [](std::string_view cause, std::string_view reason) {
        return [cause, reason](const IpcPeerCredentials&) { return IpcAdmission::refusal(cause, reason); };
    };
    // The description ends with the refused peer's pid and effective uid. The client runs in this
    // process, so they are the test's own.
    const std::string peer =
        " (pid " + std::to_string(::getpid()) + ", uid " + std::to_string(::geteuid()) + ")";
    // Each case refuses at exactly one layer; nullptr leaves that check unset. The case with no
    // cause expects the default cause "refused".
    const struct {
        const char* name;
        IpcPeerCheck preCheck;
        IpcPeerCheck requirement;
        std::shared_ptr<IpcListenerDelegate> delegate;
        std::string expected;
    } cases[] = {
        {"pre-check", refuseWith("not_console_user", "not a process of the console user"), nullptr,
         std::make_shared<ExportingDelegate>(echo),
         "peer_refused not_console_user: not a process of the console user" + peer},
        {"requirement", nullptr, refuseWith("mount_not_found", "mount not found in the peer's table"),
         std::make_shared<ExportingDelegate>(echo),
         "peer_refused mount_not_found: mount not found in the peer's table" + peer},
        {"requirement that names no cause", nullptr,
         [](const IpcPeerCredentials&) { return IpcAdmission::refuse; },
         std::make_shared<ExportingDelegate>(echo), "peer_refused refused: refused by a peer check" + peer},
        {"delegate", nullptr, nullptr, std::make_shared<RefusingDelegate>(),
         "peer_refused refused_by_service: the service refused the connection" + peer},
    };
    std::vector<std::shared_ptr<void>> keep;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto name = service(IpcServiceScope::user, "refusing-" + std::to_string(i));
        auto listener = factory_.makeListener(name, {});
        // A null check is never handed to the listener.
        if (cases[i].preCheck) {
            listener->setPeerPreCheck(cases[i].preCheck);
        }
        if (cases[i].requirement) {
            listener->setPeerRequirement(cases[i].requirement);
        }
        listener->setDelegate(cases[i].delegate);
        listener->activate();
        keep.push_back(listener);
        Events& events = newEvents();
        auto client = connect(name, events);
        keep.push_back(client);
        call(*client, "echo", events);
        // The client's call ends first, then the i-th refusal must have reached the sink.
        ASSERT_TRUE(events.waitFor(1));
        ASSERT_TRUE(refusals.waitFor(i + 1));
        EXPECT_EQ(refusals.all().at(i), cases[i].expected);
    }
}

// The service throws on every call and so does the sink. Both calls must still end the same way,
// and the second call shows the connection survived the first.
TEST_F(IpcFaultSinkTest, ASinkThatThrowsChangesNothing) {
    factory_.setFaultSink([](const IpcFault&) { throw std::runtime_error("sink failure"); });
    auto service = std::make_shared<FunctionService>(
        [](IpcBytes, IpcReplyHandler) { throw std::runtime_error("service failure"); });
    // this-> is needed because the local `service` hides the fixture's service() member.
    auto listener = listen(this->service(), std::make_shared<ExportingDelegate>(service));
    Events& events = newEvents();
    auto client = connect(this->service(), events);
    call(*client, "first", events);
    call(*client, "second", events);
    ASSERT_TRUE(events.waitFor(2));
    EXPECT_EQ(events.all(), (std::vector<std::string>{"error:7", "error:7"})); // noReply, connection kept
}

// Restores the descriptor limit it lowered.
class ScopedDescriptorLimit {
public:
    // Only the soft limit is lowered and the hard limit is left as it was, so the destructor can
    // raise the soft limit back to the saved value.
    explicit ScopedDescriptorLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~ScopedDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

// Exhausts the process's descriptors so the listener's accept fails. Checks that it backs off,
// then that the pending connection is served once the limit is restored.
TEST_F(IpcFaultSinkTest, FailedAcceptsReachTheSinkAndTheListenerGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs free descriptors of its own for its checks";
#endif
    auto echo = std::make_shared<FunctionService>(
        [](IpcBytes request, IpcReplyHandler reply) { reply(request, std::nullopt); });
    const auto name = service();
    auto listener = listen(name, std::make_shared<ExportingDelegate>(echo));
    // A raw client whose connection waits in the backlog until the listener can take it.
    const posix::FileDescriptor client{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most sun_path minus one bytes are copied into a zeroed address, so the path stays
    // NUL-terminated. A longer path would be cut.
    name.socketPath().string().copy(address.sun_path, sizeof address.sun_path - 1);
    {
        // No descriptor left: the next one the process would get is the limit itself.
        const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(next, 0);
        ::close(next);
        // A soft limit of N allows only descriptors 0 to N-1, and next is the lowest free number.
        // For example, next = 9 with a limit of 9 leaves nothing for accept.
        const ScopedDescriptorLimit exhausted{static_cast<rlim_t>(next)};
        // The client socket already exists, so connect needs no new descriptor. The connection
        // waits in the listener's backlog while accept fails.
        ASSERT_EQ(::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_TRUE(faults_.waitFor(1));
        // The listener pauses between tries instead of spinning on the connection it cannot take (a spin
        // fails thousands of times in this while).
        std::this_thread::sleep_for(std::chrono::milliseconds{500});
        // Half a second of failing accepts may report at most ten faults.
        EXPECT_LE(faults_.all().size(), 10u);
    }
    // rfind with position 0 tests that the first fault starts with "accept_failed:".
    EXPECT_EQ(faults_.all().front().rfind("accept_failed:", 0), 0u) << faults_.all().front();

    // Once descriptors are free again, the waiting connection is taken and served.
    const IpcMessageHeader header{4, 1, IpcMessageKind::call};
    const auto headerBytes = header.encoded();
    ASSERT_EQ(::write(client.get(), headerBytes.data(), headerBytes.size()),
              static_cast<ssize_t>(headerBytes.size()));
    ASSERT_EQ(::write(client.get(), "ping", 4), 4);
    // The echo's reply is expected to be exactly one header plus the four echoed bytes.
    std::array<std::uint8_t, IpcMessageHeader::size + 4> answer{};
    std::size_t received = 0;
    // A stream socket may deliver the reply in pieces. A read of 0 (peer closed) or -1 fails the
    // test instead of looping forever.
    while (received < answer.size()) {
        const auto count = ::read(client.get(), answer.data() + received, answer.size() - received);
        ASSERT_GT(count, 0);
        received += static_cast<std::size_t>(count);
    }
    const auto reply = IpcMessageHeader::decode(
        std::span<const std::uint8_t, IpcMessageHeader::size>{answer.data(), IpcMessageHeader::size});
    // A header that does not decode stops the test before its fields are read.
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, IpcMessageKind::reply);
    EXPECT_EQ(std::string(answer.begin() + IpcMessageHeader::size, answer.end()), "ping");
}

// The listener pauses on these instead of spinning on a connection it cannot take yet; asio reports them
// in a category of its own.
TEST(IpcResourceShortageTests, AreRecognisedInEveryCategoryTheyArriveIn) {
    // Each shortage must be recognised whether it comes wrapped in asio's system category or in
    // std's generic category.
    for (const int shortage : {EMFILE, ENFILE, ENOBUFS, ENOMEM}) {
        EXPECT_TRUE(unix_socket::isResourceShortage(std::error_code{shortage, asio::system_category()}));
        EXPECT_TRUE(unix_socket::isResourceShortage(std::error_code{shortage, std::generic_category()}));
    }
    // An aborted connection and a cancelled operation are not shortages.
    EXPECT_FALSE(unix_socket::isResourceShortage(std::error_code{ECONNABORTED, asio::system_category()}));
    EXPECT_FALSE(unix_socket::isResourceShortage(asio::error::operation_aborted));
}

} // namespace
} // namespace orvella::test
