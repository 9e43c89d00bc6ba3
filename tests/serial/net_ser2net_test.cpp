// The network device against a real ser2net on a pseudo-terminal: data both ways through
// RFC 2217, line settings the server applies to the pty and reports back, and the server
// going away. Skipped, with a message, only where ser2net is not installed.

#include "fakes/pty_pair.h"
#include "fakes/ser2net_server.h"
#include "serial/comm.h"
#include "serial/comm_test_support.h"
#include "serial/platform/net/net_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <termios.h>
#include <thread>

namespace {

// Every byte value, runs of 0xFF of each length up to 40, and bytes that look like Telnet
// commands or CR NUL pairs.
std::vector<uint8_t> AwkwardBytes()
{
    std::vector<uint8_t> bytes;
    // The counter is an int because a `uint8_t` would wrap from 255 to 0 and never end the loop.
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<uint8_t>(value));
    // On the wire each 0xFF is doubled, so runs of odd and even length both matter. The 'x' keeps
    // neighbouring runs apart, so a lost or extra 0xFF shifts what follows.
    for (size_t run = 1; run <= 40; ++run) {
        bytes.insert(bytes.end(), run, 0xFF);
        bytes.push_back('x');
    }
    // The first six bytes would form a complete COM-PORT-OPTION subnegotiation if they were sent
    // without escaping. As data they must come through unchanged.
    const std::vector<uint8_t> lookalikes { 0xFF, 0xFA, 0x2C, 0x01, 0xFF, 0xF0, 0xFF, 0xFB, 0x00,
        '\r', 0, '\r', '\n', 0xFF, 0xFF, 0xFE };
    bytes.insert(bytes.end(), lookalikes.begin(), lookalikes.end());
    return bytes;
}

// ser2net's larger buffers: the default ones make a long transfer crawl.
constexpr size_t BufferSize = 65536;

// Opening is separate from `SetUp` so that a test can change the settings first. Members are
// destroyed in reverse order: the log before the component it watches, then the server, and last
// the pty that the server uses.
class NetSer2net : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from `SetUp` with `Server` still null, and the test body does not run.
        if (!TSer2netServer::Installed())
            GTEST_SKIP() << "ser2net is not installed (apt-get install ser2net)";
        Server = std::make_unique<TSer2netServer>(
            std::vector<TSer2netPort> { { Pty.SlaveName() } }, BufferSize);
        UseBinaryLine(Comm);
        Comm.SetCommName(Server->Name(0));
    }

    void Open()
    {
        Comm.StartComm();
        ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Empty) == 1; }));
    }

    bool PtyShows(const std::function<bool(const TPtyLine&)>& condition)
    {
        // The server is another process and changes the pty in its own time, so the condition is
        // polled rather than checked once.
        return WaitFor([&] { return condition(ReadPtyLine(Pty.Master())); });
    }

    TPtyPair Pty;
    std::unique_ptr<TSer2netServer> Server;
    TComm Comm;
    TEventLog Log { Comm };
};

TEST_F(NetSer2net, BytesTravelBothWaysWithEveryValueAndRunsOf0xFF)
{
    Open();
    const std::vector<uint8_t> bytes = AwkwardBytes();
    Pty.Write(bytes);
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() >= bytes.size(); }));
    EXPECT_EQ(Log.Received(), bytes);

    // The length parameter has 16 bits. The 1132 bytes (256 values, 860 for the runs, 16
    // lookalikes) fit in one call.
    ASSERT_TRUE(Comm.WriteCommData(bytes.data(), static_cast<uint16_t>(bytes.size())));
    EXPECT_EQ(Pty.Read(bytes.size()), bytes);
}

TEST_F(NetSer2net, SixteenMebibytesFromTheLineArriveByteForByte)
{
    Open();
    const std::vector<uint8_t> bytes = RandomBytes(16u << 20, 21);
    std::vector<uint8_t> received;
    received.reserve(bytes.size());
    Comm.OnReceiveData = [&](TComm&, const void* data, uint16_t n) {
        auto begin = static_cast<const uint8_t*>(data);
        received.insert(received.end(), begin, begin + n);
    };
    std::atomic<bool> writeFailed = false;
    // The pty cannot hold 16 MiB, so the writing needs its own thread while this one dispatches
    // and drains the other end.
    std::thread writer([&] {
        try {
            // 16 MiB is exactly 256 blocks of 65536, so the end iterator never passes the end of
            // `bytes`. Another size would need a shorter last block.
            for (size_t at = 0; at < bytes.size(); at += 65536)
                Pty.Write({ bytes.begin() + at, bytes.begin() + at + 65536 });
        } catch (const std::exception&) {
            // An exception leaving the thread function would end the whole program, so it is
            // turned into a flag.
            writeFailed = true;
        }
    });
    // The result is kept and asserted only after the join: an ASSERT returning earlier would
    // destroy a joinable thread, which terminates the program.
    bool complete = DispatchUntil(
        Comm, [&] { return received.size() >= bytes.size(); }, std::chrono::seconds(120));
    writer.join();
    ASSERT_FALSE(writeFailed);
    ASSERT_TRUE(complete) << received.size() << " of " << bytes.size() << " bytes came";
    // Comparing inside EXPECT_TRUE keeps a failure from printing the vectors.
    EXPECT_TRUE(received == bytes) << "the bytes differ";
}

TEST_F(NetSer2net, FourMebibytesFullOf0xFFReachTheLineByteForByte)
{
    Open();
    std::vector<uint8_t> bytes = RandomBytes(4u << 20, 22);
    // Every third byte becomes 0xFF, so at least 1398102 bytes need escaping on their way out.
    for (size_t i = 0; i < bytes.size(); i += 3)
        bytes[i] = 0xFF;
    std::vector<uint8_t> arrived;
    size_t queued = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (arrived.size() < bytes.size() && std::chrono::steady_clock::now() < deadline) {
        // 65535 is the most a 16-bit length can carry. The 4 MiB go out as 64 full blocks and one
        // of 64 bytes, after which `n` stays 0 and the loop only drains.
        const size_t n = std::min<size_t>(65535, bytes.size() - queued);
        // A refused write leaves `queued` alone, so the same block is offered again on the next
        // turn, after the pty has been read.
        if (n > 0 && Comm.WriteCommData(bytes.data() + queued, static_cast<uint16_t>(n)))
            queued += n;
        Comm.DispatchMessages();
        // The short wait lets one thread both feed and drain. Waiting here for all the remaining
        // bytes would hold up the blocks not yet queued.
        std::vector<uint8_t> part
            = Pty.Read(bytes.size() - arrived.size(), std::chrono::milliseconds(5));
        arrived.insert(arrived.end(), part.begin(), part.end());
    }
    ASSERT_EQ(arrived.size(), bytes.size());
    EXPECT_TRUE(arrived == bytes) << "the bytes differ";
}

TEST_F(NetSer2net, ARateChangeReachesThePtyAndIsReadBack)
{
    Comm.SetBaudRate(19200);
    Open();
    // No dispatching is needed here because the open itself waits for the server's reply. The
    // change on the running port below is confirmed later, through the message queue.
    EXPECT_EQ(Comm.AppliedBaudRate(), 19200u);
    EXPECT_TRUE(PtyShows([](const TPtyLine& line) { return line.OutputSpeed == 19200; }));
    Comm.SetBaudRate(115200);
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Comm.AppliedBaudRate() == 115200u; }))
        << "the server's reply";
    EXPECT_EQ(Comm.LastSettingsError(), 0);
    EXPECT_TRUE(PtyShows([](const TPtyLine& line) {
        return line.OutputSpeed == 115200 && line.InputSpeed == 115200;
    }));
}

struct TLineCase {
    const char* Name;
    std::function<void(TComm&)> Configure;
    std::function<bool(const TPtyLine&)> Shows;
};

// A pty forces eight data bits and drops PARENB, so only the other flags can be looked at.
TEST_F(NetSer2net, ParityStopBitsAndFlowControlReachThePty)
{
    // CMSPAR turns odd parity into mark and even parity into space, so PARODD and CMSPAR together
    // tell the three parity cases apart. The predicates also require a neighbouring flag to be
    // clear, so that a setting left on by another case is noticed.
    const TLineCase cases[] = {
        { "odd parity", [](TComm& c) { c.SetParity(TParity::Odd); },
            [](const TPtyLine& l) { return (l.CFlag & PARODD) && !(l.CFlag & CMSPAR); } },
        { "mark parity", [](TComm& c) { c.SetParity(TParity::Mark); },
            [](const TPtyLine& l) { return (l.CFlag & PARODD) && (l.CFlag & CMSPAR); } },
        { "space parity", [](TComm& c) { c.SetParity(TParity::Space); },
            [](const TPtyLine& l) { return !(l.CFlag & PARODD) && (l.CFlag & CMSPAR); } },
        { "two stop bits", [](TComm& c) { c.SetStopBits(TStopBits::_2); },
            [](const TPtyLine& l) { return (l.CFlag & CSTOPB) && !(l.CFlag & CRTSCTS); } },
        { "rts/cts", [](TComm& c) { c.SetOutx_CtsFlow(true); },
            [](const TPtyLine& l) { return (l.CFlag & CRTSCTS) && !(l.IFlag & IXON); } },
        { "xon/xoff", [](TComm& c) { c.SetOutx_XonXoffFlow(true); },
            [](const TPtyLine& l) {
                return (l.IFlag & IXON) && (l.IFlag & IXOFF) && !(l.CFlag & CRTSCTS);
            } },
    };
    for (const TLineCase& line : cases) {
        SCOPED_TRACE(line.Name);
        // A new component for each case starts from the default settings, so only what `Configure`
        // changes differs. The fixture's own `Comm` stays closed here.
        TComm comm;
        UseBinaryLine(comm);
        comm.SetCommName(Server->Name(0));
        line.Configure(comm);
        comm.StartComm();
        EXPECT_TRUE(PtyShows(line.Shows));
        comm.StopComm();
    }
}

TEST_F(NetSer2net, LiveChangesOfStopBitsAndFlowControlReachThePty)
{
    Open();
    Comm.SetStopBits(TStopBits::_2);
    EXPECT_TRUE(PtyShows([](const TPtyLine& l) { return (l.CFlag & CSTOPB) != 0; }));
    Comm.SetOutx_CtsFlow(true);
    EXPECT_TRUE(PtyShows([](const TPtyLine& l) { return (l.CFlag & CRTSCTS) != 0; }));
    // Both settings are taken back before one check, which covers clearing the flags as well as
    // setting them.
    Comm.SetOutx_CtsFlow(false);
    Comm.SetStopBits(TStopBits::_1);
    EXPECT_TRUE(PtyShows([](const TPtyLine& l) { return !(l.CFlag & (CRTSCTS | CSTOPB)); }));
}

TEST_F(NetSer2net, TheDeviceReportsWhatTheServerConfirmed)
{
    int error = 0;
    std::unique_ptr<TCommDevice> device = OpenNetDevice(Server->Name(0), error);
    ASSERT_TRUE(device) << error;
    TDCB dcb;
    // The block is filled from the device first, so the fields not changed below go back as
    // reported. The rate comes as 0 and has to be set before the block is used.
    ASSERT_EQ(device->GetCommState(dcb), 0);
    EXPECT_EQ(dcb.BaudRate, 0u) << "no rate is known before the server names one";
    dcb.BaudRate = 57600;
    dcb.Parity = 1;
    dcb.StopBits = 2;
    dcb.Flags |= DcbFlag::fOutxCtsFlow;
    ASSERT_EQ(device->SetCommState(dcb), 0);
    TDCB read;
    ASSERT_EQ(device->GetCommState(read), 0);
    EXPECT_EQ(read.BaudRate, 57600u);
    EXPECT_EQ(read.Parity, 1);
    EXPECT_EQ(read.StopBits, 2);
    EXPECT_TRUE(read.Flags & DcbFlag::fOutxCtsFlow);
    // One read without polling is enough, since the server has already confirmed the rate by the
    // time `SetCommState` returns.
    EXPECT_EQ(ReadPtyLine(Pty.Master()).OutputSpeed, 57600u);
}

TEST_F(NetSer2net, TheServerKilledMidStreamRequestsAHangup)
{
    Open();
    Pty.Write(RandomBytes(4096, 23));
    // Waiting only for the first bytes proves that the connection carries data before the server
    // is killed, without waiting for all 4096.
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return !Log.Received().empty(); }));
    Server->Kill();
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Hangup) >= 1; }));
    // Losing the connection is only reported: the component stays open until its owner closes it.
    EXPECT_TRUE(Comm.IsOpen()) << "the window decides what follows";
}

} // namespace
