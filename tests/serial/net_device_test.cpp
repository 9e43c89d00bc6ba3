// The RFC 2217 device against a scripted server: what the open sends, line-state and
// modem-state reports reaching the component's events, data that comes while the open is
// still waiting for replies, a server that refuses port control, and two threads sending at
// once through a congested connection.

#include "fakes/net_peer.h"
#include "serial/comm.h"
#include "serial/comm_test_support.h"
#include "serial/platform/net/net_com_port.h"
#include "serial/platform/net/net_device.h"
#include "serial/platform/open_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Telnet;

namespace {

using TBytes = std::vector<uint8_t>;

TBytes Notify(uint8_t command, uint8_t value)
{
    TBytes wire;
    ComPortCommand(static_cast<uint8_t>(command + ComPort::ServerOffset), value, wire);
    return wire;
}

class NetDevice : public ::testing::Test {
protected:
    void Open(TComPortScript script = {}, TNetLimits limits = {})
    {
        Peer = std::make_unique<TComPortPeer>(std::move(script));
        TCommEnvironment environment;
        environment.OpenDevice = [limits](const std::string& name, int& error) {
            return OpenNetDevice(name, error, limits);
        };
        Comm = std::make_unique<TComm>(environment);
        Log = std::make_unique<TEventLog>(*Comm);
        UseBinaryLine(*Comm);
        Comm->SetCommName(Peer->Name());
        Comm->StartComm();
    }

    std::unique_ptr<TComPortPeer> Peer;
    std::unique_ptr<TComm> Comm = std::make_unique<TComm>();
    std::unique_ptr<TEventLog> Log;
};

TEST_F(NetDevice, TheOpenSetsTheReportMasksPurgesAndSendsTheLineSettings)
{
    Open();
    ASSERT_TRUE(Peer->WaitFor([](const TComPortPeer& p) { return p.Commands().size() >= 10; }));
    Peer->WaitFor([&](const TComPortPeer& p) {
        EXPECT_EQ(p.Commands(),
            (std::vector<TBytes> { { ComPort::SetLineStateMask, 0x1E },
                { ComPort::SetModemStateMask, 0xFF }, { ComPort::PurgeData, 3 },
                { ComPort::SetBaudRate, 0, 0, 0x25, 0x80 }, { ComPort::SetDataSize, 8 },
                { ComPort::SetParity, 1 }, { ComPort::SetStopSize, 1 },
                { ComPort::SetControl, ComPort::FlowNone }, { ComPort::SetControl, ComPort::DtrOn },
                { ComPort::SetControl, ComPort::RtsOn } }));
        return true;
    });
}

TEST_F(NetDevice, LineStateReportsBecomeReceiveErrorsAndModemReportsModemEvents)
{
    Open();
    std::vector<TLineErrorKind> kinds;
    Comm->OnLineErrors = [&](TComm&, const TLineErrorMark* marks, size_t count) {
        for (size_t i = 0; i < count; ++i)
            kinds.push_back(marks[i].Kind);
    };
    Peer->Send(Notify(ComPort::NotifyLineState, ComPort::LineFraming | ComPort::LineParity));
    ASSERT_TRUE(DispatchUntil(*Comm, [&] { return Log->Count(TEventKind::Error) == 1; }));
    EXPECT_EQ(Log->Events.back().Value, CE_FRAME | CE_RXPARITY);
    // The marks travel with the next data block.
    Peer->Send({ 'x' });
    ASSERT_TRUE(DispatchUntil(*Comm, [&] { return !Log->Received().empty(); }));
    EXPECT_EQ(
        kinds, (std::vector<TLineErrorKind> { TLineErrorKind::Framing, TLineErrorKind::Parity }));

    Peer->Send(Notify(
        ComPort::NotifyModemState, ComPort::ModemCd | ComPort::ModemDeltaCd | ComPort::ModemCts));
    ASSERT_TRUE(DispatchUntil(*Comm, [&] { return Log->Count(TEventKind::Modem) == 1; }));
    EXPECT_EQ(Log->Events.back().Value, 8u) << "the carrier event";
    EXPECT_EQ(Comm->GetModemState(), MS_RLSD_ON | MS_CTS_ON);

    Peer->Send(Notify(ComPort::NotifyModemState, ComPort::ModemRingEnd));
    ASSERT_TRUE(DispatchUntil(*Comm, [&] { return Log->Count(TEventKind::Modem) == 2; }));
    EXPECT_EQ(Log->Events.back().Value, 12u) << "carrier dropped and a ring ended";
    EXPECT_EQ(Comm->GetModemState(), 0u);
}

// The bytes come between the replies the open waits for, before the reader runs; they must not
// wait for more traffic to be delivered.
TEST_F(NetDevice, DataThatComesDuringTheOpenIsDeliveredWithoutMoreTraffic)
{
    TComPortScript script;
    script.DataBeforeRateReply = { 'h', 'i', 0xFF, '!' };
    Open(script);
    ASSERT_TRUE(DispatchUntil(*Comm, [&] { return Log->Received().size() >= 4; }));
    EXPECT_EQ(Log->Received(), script.DataBeforeRateReply);
}

TEST_F(NetDevice, AServerThatRefusesPortControlFailsTheOpen)
{
    TComPortScript script;
    script.AcceptComPort = false;
    try {
        Open(script);
        FAIL() << "the open succeeded";
    } catch (const ECommsError& e) {
        EXPECT_STREQ(e.what(), "Error opening serial port");
        EXPECT_EQ(e.SystemError(), EPROTONOSUPPORT);
        EXPECT_NE(OpenFailureReason(e.PortName(), e.SystemError()), nullptr);
    }
    EXPECT_FALSE(Comm->IsOpen());
}

TEST_F(NetDevice, AnsweredModemLinesAndRatesAreReadBack)
{
    TComPortScript script;
    script.AnswerDtrRts = true;
    Peer = std::make_unique<TComPortPeer>(script);
    int error = 0;
    std::unique_ptr<TCommDevice> device = OpenNetDevice(Peer->Name(), error);
    ASSERT_TRUE(device) << error;
    TDCB dcb;
    device->GetCommState(dcb);
    dcb.BaudRate = 1234567;
    dcb.Flags = (dcb.Flags & ~(3u << DcbFlag::fDtrControlShift))
        | (DTR_CONTROL_DISABLE << DcbFlag::fDtrControlShift);
    ASSERT_EQ(device->SetCommState(dcb), 0);
    TDCB read;
    device->GetCommState(read);
    EXPECT_EQ(read.BaudRate, 1234567u);
    EXPECT_EQ(DcbDtrControl(read), DTR_CONTROL_DISABLE);
}

TEST_F(NetDevice, BreakGoesOutAsSetControl)
{
    Open();
    EXPECT_EQ(Comm->SetCommBreak(), 0);
    EXPECT_EQ(Comm->ClearCommBreak(), 0);
    ASSERT_TRUE(Peer->WaitFor([](const TComPortPeer& p) {
        return p.Commands().size() >= 2
            && p.Commands()[p.Commands().size() - 2]
            == TBytes { ComPort::SetControl, ComPort::BreakOn }
        && p.Commands().back() == TBytes { ComPort::SetControl, ComPort::BreakOff };
    }));
}

TEST_F(NetDevice, TheAppliedRateIsTheOneTheServerReports)
{
    TComPortScript script;
    script.RateReply = 57600;
    Comm->SetBaudRate(1234567);
    Open(script);
    EXPECT_EQ(Comm->AppliedBaudRate(), 57600u);
    EXPECT_EQ(Comm->LastSettingsError(), 0);
}

TEST_F(NetDevice, AServerThatNeverConfirmsTheRateLeavesItUnknownWithAReason)
{
    TComPortScript script;
    script.AnswerRate = false;
    TNetLimits limits;
    limits.Reply = std::chrono::milliseconds(300);
    Open(script, limits);
    EXPECT_EQ(Comm->AppliedBaudRate(), 0u);
    Comm->SetBaudRate(19200);
    ASSERT_TRUE(DispatchUntil(*Comm, [&] { return Comm->LastSettingsError() == ETIMEDOUT; }));
    EXPECT_TRUE(Comm->IsOpen()) << "a missing reply does not fail the port";
}

// The writer sends data full of IAC while the user-interface thread changes the rate, through a
// connection the server drains slowly: every sequence must arrive whole, the data intact and
// in order.
TEST_F(NetDevice, WriterDataAndControlSequencesNeverMix)
{
    TComPortScript script;
    script.BytesPerMs = 8192;
    script.ReceiveBufferSize = 128 << 10;
    TNetLimits limits;
    limits.SendBuffer = 4096;
    Open(script, limits);
    std::vector<uint8_t> data = RandomBytes(2 << 20, 31);
    for (size_t i = 0; i < data.size(); i += 5)
        data[i] = 0xFF;
    // Each rate change follows more data than the connection holds, so that it meets a full
    // socket.
    const size_t block = 32 << 10, blocksPerChange = 8;
    uint32_t rate = 9600;
    for (size_t queued = 0; queued < data.size(); queued += block) {
        ASSERT_TRUE(WaitFor([&] {
            return Comm->WriteCommData(data.data() + queued, static_cast<uint16_t>(block));
        }));
        if ((queued / block) % blocksPerChange == blocksPerChange - 1)
            Comm->SetBaudRate(rate += 100);
        Comm->DispatchMessages();
    }
    ASSERT_TRUE(
        Peer->WaitFor([&](const TComPortPeer& p) { return p.Data().size() >= data.size(); }));
    Peer->WaitFor([&](const TComPortPeer& p) {
        EXPECT_TRUE(p.Data() == data) << "the data differ";
        uint32_t last = 0;
        for (const TBytes& command : p.Commands()) {
            if (command[0] != ComPort::SetBaudRate)
                continue;
            EXPECT_EQ(command.size(), 5u);
            uint32_t value = uint32_t { command[1] } << 24 | uint32_t { command[2] } << 16
                | uint32_t { command[3] } << 8 | command[4];
            EXPECT_GT(value, last);
            last = value;
        }
        EXPECT_EQ(last, rate);
        return true;
    });
}

} // namespace

namespace {

// A local stream socket takes part of a write when its buffer is nearly full, so writes get
// cut anywhere, also between the two bytes of a doubled IAC or a CR NUL. The device is used
// as the writer thread and the reader's line-event sampling use it.
TEST(NetDeviceWrite, WritesCutByAFullSocketArriveWhole)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
    const int small = 2048;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    TNetDevice device(pair[0], TNetProtocol::Rfc2217, {});
    std::vector<uint8_t> data = RandomBytes(256 << 10, 32);
    for (size_t i = 0; i < data.size(); i += 3)
        data[i] = i % 2 ? 0xFF : '\r';

    std::vector<uint8_t> arrived;
    std::atomic<bool> done = false;
    std::thread drain([&] {
        TTelnetParser parser;
        std::vector<TTelnetEvent> events;
        uint8_t buffer[700];
        while (arrived.size() < data.size() && WaitFor([&] {
            ssize_t n = recv(pair[1], buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            size_t kept = parser.Feed(buffer, static_cast<size_t>(n), buffer, events);
            arrived.insert(arrived.end(), buffer, buffer + kept);
            return true;
        })) { }
        EXPECT_TRUE(events.empty());
        done = true;
    });
    size_t offset = 0;
    while (offset < data.size()) {
        ssize_t n = device.Write(data.data() + offset, data.size() - offset);
        ASSERT_TRUE(n > 0 || n == -EAGAIN) << n;
        if (n > 0)
            offset += static_cast<size_t>(n);
        pollfd out { pair[0], POLLOUT, 0 };
        poll(&out, 1, 10);
    }
    // What a cut left over goes out with the next line-event sample.
    uint32_t fired = 0;
    ASSERT_TRUE(WaitFor([&] { return device.SampleLineEvents(EV_ERR, fired), done.load(); }));
    drain.join();
    close(pair[1]);
    EXPECT_TRUE(arrived == data) << arrived.size() << " of " << data.size() << " bytes";
}

} // namespace
