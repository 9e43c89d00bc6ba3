// Network port names, connecting and its failures, and raw TCP ports against a loopback
// server in the test.

#include "fakes/net_peer.h"
#include "serial/comm.h"
#include "serial/comm_test_support.h"
#include "serial/platform/net/net_connect.h"
#include "serial/platform/net/net_device.h"
#include "serial/platform/open_device.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

using TBytes = std::vector<uint8_t>;

// One row of the name table. A row with a nonzero Error is checked for that errno alone, so its
// protocol, host and port are not compared.
struct TNameCase {
    const char* Name;
    int Error;
    TNetProtocol Protocol;
    const char* Host;
    const char* Port;
};

TEST(NetNames, NetworkNamesParseIntoProtocolHostAndPort)
{
    // The good rows show that the scheme ignores case and that the brackets around an IPv6 address
    // are taken off, zone included. The bad rows mark the edges: a port runs from 1 to 65535, so 0
    // and 65536 fail, and ::1 without brackets fails because its colons cannot be told from the
    // one before the port.
    const TNameCase cases[] = {
        { "rfc2217://lab-pi:2000", 0, TNetProtocol::Rfc2217, "lab-pi", "2000" },
        { "tcp://192.168.1.20:4001", 0, TNetProtocol::Raw, "192.168.1.20", "4001" },
        { "RFC2217://[fe80::1%eth0]:7000", 0, TNetProtocol::Rfc2217, "fe80::1%eth0", "7000" },
        { "tcp://[::1]:65535", 0, TNetProtocol::Raw, "::1", "65535" },
        { "tcp://host", EINVAL, TNetProtocol::Raw, "", "" },
        { "tcp://host:", EINVAL, TNetProtocol::Raw, "", "" },
        { "tcp://:2000", EINVAL, TNetProtocol::Raw, "", "" },
        { "tcp://host:0", EINVAL, TNetProtocol::Raw, "", "" },
        { "tcp://host:65536", EINVAL, TNetProtocol::Raw, "", "" },
        { "tcp://host:20x0", EINVAL, TNetProtocol::Raw, "", "" },
        { "tcp://::1:2000", EINVAL, TNetProtocol::Raw, "", "" },
        { "tcp://[::1:2000", EINVAL, TNetProtocol::Raw, "", "" },
        { "tcp://host/path:2000", EINVAL, TNetProtocol::Raw, "", "" },
        { "/dev/ttyUSB0", EINVAL, TNetProtocol::Raw, "", "" },
    };
    for (const TNameCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TNetName name;
        ASSERT_EQ(ParseNetName(c.Name, name), c.Error);
        if (c.Error != 0)
            continue;
        EXPECT_EQ(name.Protocol, c.Protocol);
        EXPECT_EQ(name.Host, c.Host);
        EXPECT_EQ(name.Port, c.Port);
    }
    // Only the start of the name counts. A missing port does not matter here, though ParseNetName
    // refuses it, and a path that merely contains the scheme is no network name.
    EXPECT_TRUE(IsNetworkName("tcp://x"));
    EXPECT_FALSE(IsNetworkName("/dev/tcp://x:1"));
}

TEST(NetConnect, ResolverFailuresBecomeErrnoValuesWithReasonsOfTheirOwn)
{
    const struct {
        int Eai;
        int Errno;
    } cases[] = { { EAI_NONAME, ENXIO }, { EAI_FAIL, ENXIO }, { EAI_AGAIN, EAGAIN } };
    for (const auto& c : cases) {
        TNetLimits limits;
        // Replaces the resolver, so the outcome does not depend on the machine's DNS. It adds no
        // address and returns the row's code.
        limits.Resolve = [&](const std::string&, const std::string&, std::vector<TNetAddress>&) {
            return c.Eai;
        };
        int error = 0;
        EXPECT_EQ(OpenNetDevice("rfc2217://no-such-host:2000", error, limits), nullptr);
        EXPECT_EQ(error, c.Errno);
        EXPECT_NE(OpenFailureReason("rfc2217://no-such-host:2000", error), nullptr);
    }
    EXPECT_EQ(OpenFailureReason("/dev/ttyUSB0", ENXIO), nullptr) << "a tty's errno says it";
}

// A port held bound but never listening: nobody else can take it, and connecting is refused.
TEST(NetConnect, ARefusedConnectionFailsTheOpenWithItsReason)
{
    int held = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sin_port stays 0, so bind lets the kernel pick a free port, and getsockname writes that port
    // back for use in the name.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(held, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string name = "rfc2217://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    TComm comm;
    comm.SetCommName(name);
    try {
        comm.StartComm();
        FAIL() << "the open succeeded";
    } catch (const ECommsError& e) {
        EXPECT_STREQ(e.what(), "Error opening serial port");
        EXPECT_EQ(e.SystemError(), ECONNREFUSED);
        EXPECT_EQ(e.PortName(), name);
    }
    close(held);
}

// A listener whose queue is full drops further connection requests unanswered.
TEST(NetConnect, AServerThatNeverAnswersTimesOut)
{
    TLoopbackListener listener(AF_INET, 0);
    std::vector<int> fillers;
    // Starts a connection without waiting for it. The socket must not block, because a request
    // that the full queue drops would hold the test here; the descriptor is kept open until the
    // end so that its place stays taken.
    auto connectOne = [&] {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(listener.Port());
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    };
    connectOne();
    connectOne();
    TNetLimits limits;
    // Short enough to keep the test quick, and far below the time the kernel itself would go on
    // retrying.
    limits.Connect = std::chrono::milliseconds(300);
    int error = 0;
    EXPECT_EQ(OpenNetDevice("tcp://127.0.0.1:" + std::to_string(listener.Port()), error, limits),
        nullptr);
    EXPECT_EQ(error, ETIMEDOUT);
    for (int fd : fillers)
        close(fd);
}

// An open raw port with the server's end of its connection in Peer. The parameter is the address
// family, so each test runs over IPv4 and IPv6.
class NetTcp : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        try {
            // Only a listener that cannot be made skips the test; a failure to open the port after
            // this still fails it.
            Listener = std::make_unique<TLoopbackListener>(GetParam());
        } catch (const std::runtime_error&) {
            GTEST_SKIP() << "no IPv6 loopback address here";
        }
        const std::string host = GetParam() == AF_INET6 ? "[::1]" : "127.0.0.1";
        UseBinaryLine(Comm);
        Comm.SetCommName("tcp://" + host + ":" + std::to_string(Listener->Port()));
        Comm.StartComm();
        // Accepting after StartComm works on one thread because the kernel completes the
        // connection in the listener's queue.
        Peer = Listener->Accept();
        ASSERT_GE(Peer, 0);
    }
    // Also runs after SetUp skipped or failed, when Peer can still be -1 and there is nothing to
    // close.
    void TearDown() override
    {
        Comm.StopComm();
        if (Peer >= 0)
            close(Peer);
    }

    std::unique_ptr<TLoopbackListener> Listener;
    int Peer = -1;
    TComm Comm;
    // Built from Comm, so it must be declared after it; it is then destroyed first.
    TEventLog Log { Comm };
};

TEST_P(NetTcp, BytesTravelUntouchedBothWays)
{
    TBytes bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<uint8_t>(value));
    // Bytes that a Telnet layer would change: a doubled 0xFF, the start of a subnegotiation, and
    // CR NUL. A raw port must pass them as they are.
    bytes.insert(bytes.end(), { 0xFF, 0xFF, 0xFA, 0x2C, '\r', 0 });
    ASSERT_TRUE(SendAll(Peer, bytes));
    // The bytes may arrive in several pieces, so the wait is for the total: 256 values and 6 more,
    // 262.
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() >= bytes.size(); }));
    EXPECT_EQ(Log.Received(), bytes);
    // A second block after the first shows that nothing was doubled or added in between.
    const TBytes end { 'e', 'n', 'd' };
    ASSERT_TRUE(Comm.WriteCommData(bytes.data(), static_cast<uint16_t>(bytes.size())));
    ASSERT_TRUE(Comm.WriteCommData(end.data(), static_cast<uint16_t>(end.size())));
    TBytes expected = bytes;
    expected.insert(expected.end(), end.begin(), end.end());
    EXPECT_EQ(ReceiveBytes(Peer, expected.size()), expected);
}

TEST_P(NetTcp, TheServerClosingRequestsAHangup)
{
    close(Peer);
    // Keeps TearDown from closing the same descriptor number a second time.
    Peer = -1;
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Hangup) >= 1; }));
}

INSTANTIATE_TEST_SUITE_P(Loopback, NetTcp, ::testing::Values(AF_INET, AF_INET6),
    [](const ::testing::TestParamInfo<int>& param) {
        return std::string(param.param == AF_INET6 ? "IPv6" : "IPv4");
    });

} // namespace
