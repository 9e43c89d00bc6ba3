// The network open on its worker thread: a server that never negotiates, a name lookup that
// hangs, cancelling, the bound on workers, settings confirmed as events, and the network
// device's bounds on what a hostile peer can make it hold.

#include "fakes/hanging_resolver.h"
#include "fakes/net_peer.h"
#include "serial/comm.h"
#include "serial/comm_test_support.h"
#include "serial/platform/net/net_com_port.h"
#include "serial/platform/net/net_device.h"
#include "serial/platform/open_device.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using namespace Telnet;

namespace {

using TBytes = std::vector<uint8_t>;

TCommEnvironment SlowEnvironment(TNetLimits limits)
{
    TCommEnvironment environment;
    environment.OpenSlowDevice = [limits](const std::string& name, int& error, int cancelFd) {
        TNetLimits mine = limits;
        mine.CancelFd = cancelFd;
        return OpenNetDevice(name, error, mine);
    };
    return environment;
}

struct TOpenOutcome {
    bool Came = false;
    bool Failed = false;
    int Error = 0;
};

void RecordOpen(TComm& comm, TOpenOutcome& outcome)
{
    comm.OnOpened = [&outcome](TComm&, const ECommsError* failure) {
        outcome.Came = true;
        outcome.Failed = failure != nullptr;
        outcome.Error = failure ? failure->SystemError() : 0;
    };
}

bool WorkersEnd()
{
    return WaitFor([] { return TOpenAttempt::Running() == 0; });
}

// A listener that takes connections (the kernel completes them) and never says a word.
std::string SilentServer(TLoopbackListener& listener)
{
    return "rfc2217://127.0.0.1:" + std::to_string(listener.Port());
}

TEST(NetOpenAsync, AServerThatNeverNegotiatesFailsTheOpenLaterWithItsOwnReason)
{
    TLoopbackListener listener;
    TNetLimits limits;
    limits.Connect = std::chrono::milliseconds(300);
    TComm comm(SlowEnvironment(limits));
    TOpenOutcome outcome;
    RecordOpen(comm, outcome);
    comm.SetCommName(SilentServer(listener));
    EXPECT_FALSE(comm.BeginStartComm()) << "the open went on the worker";
    EXPECT_TRUE(comm.Opening());
    EXPECT_FALSE(comm.IsOpen());
    ASSERT_TRUE(DispatchUntil(comm, [&] { return outcome.Came; }));
    EXPECT_TRUE(outcome.Failed);
    EXPECT_EQ(outcome.Error, ETIME);
    EXPECT_FALSE(comm.Opening());
    EXPECT_FALSE(comm.IsOpen());
    const char* reason = OpenFailureReason(comm.CommName(), ETIME);
    ASSERT_NE(reason, nullptr);
    EXPECT_STREQ(reason, "The server did not answer the port-control negotiation within 5 s");
    EXPECT_TRUE(WorkersEnd());
}

// Cancel and close both end the wait at once, and the outcome of an abandoned attempt never
// comes: the worker has ended (it posts before it counts itself out) and its message is not
// in the queue.
TEST(NetOpenAsync, CancellingOrClosingEndsTheWorkerAndNoOutcomeComes)
{
    TLoopbackListener listener;
    for (bool viaStop : { false, true }) {
        SCOPED_TRACE(viaStop ? "StopComm" : "CancelStartComm");
        TComm comm(SlowEnvironment({}));
        TOpenOutcome outcome;
        RecordOpen(comm, outcome);
        comm.SetCommName(SilentServer(listener));
        ASSERT_FALSE(comm.BeginStartComm());
        if (viaStop)
            comm.StopComm();
        else
            comm.CancelStartComm();
        EXPECT_FALSE(comm.Opening());
        ASSERT_TRUE(WorkersEnd()) << "the cancel wakes the negotiation's wait";
        comm.DispatchMessages();
        EXPECT_FALSE(outcome.Came);
        EXPECT_EQ(comm.Handle().Pending(), 0u);
    }
}

// Lookups cannot be woken: abandoned ones are bounded, the one over the bound fails at once,
// and the component that started one may be gone before it returns.
TEST(NetOpenAsync, HangingLookupsAreBoundedAndOutliveTheirComponent)
{
    THangingResolver hanging;
    TNetLimits limits;
    limits.Resolve = hanging.Resolver();
    std::vector<std::unique_ptr<TComm>> comms;
    for (int i = 0; i < TOpenAttempt::MaxRunning; ++i) {
        comms.push_back(std::make_unique<TComm>(SlowEnvironment(limits)));
        comms.back()->SetCommName("rfc2217://hangs.example:2217");
        ASSERT_FALSE(comms.back()->BeginStartComm());
    }
    ASSERT_TRUE(hanging.WaitForLookups(TOpenAttempt::MaxRunning));
    TComm extra(SlowEnvironment(limits));
    extra.SetCommName("rfc2217://hangs.example:2217");
    try {
        extra.BeginStartComm();
        FAIL() << "a worker over the bound started";
    } catch (const ECommsError& e) {
        EXPECT_EQ(e.SystemError(), EBUSY);
        EXPECT_NE(OpenFailureReason(e.PortName(), e.SystemError()), nullptr);
    }
    EXPECT_FALSE(extra.Opening());
    comms.front()->CancelStartComm();
    comms.clear(); // the others are abandoned by their destructors
    hanging.Release();
    ASSERT_TRUE(WorkersEnd());
}

// The device opens behind the worker, and settings changed meanwhile reach it afterwards.
TEST(NetOpenAsync, TheOpenCompletesAsAnEventAndTakesSettingsChangedMeanwhile)
{
    TComPortPeer peer;
    TComm comm(SlowEnvironment({}));
    TEventLog log(comm);
    TOpenOutcome outcome;
    RecordOpen(comm, outcome);
    UseBinaryLine(comm);
    comm.SetCommName(peer.Name());
    ASSERT_FALSE(comm.BeginStartComm());
    comm.SetBaudRate(57600);
    ASSERT_TRUE(DispatchUntil(comm, [&] { return outcome.Came; }));
    ASSERT_FALSE(outcome.Failed);
    EXPECT_TRUE(comm.IsOpen());
    const TBytes rate57600 { ComPort::SetBaudRate, 0, 0, 0xE1, 0x00 };
    EXPECT_TRUE(peer.WaitFor([&](const TComPortPeer& p) {
        return std::find(p.Commands().begin(), p.Commands().end(), rate57600) != p.Commands().end();
    }));
    ASSERT_TRUE(DispatchUntil(comm, [&] { return comm.AppliedBaudRate() == 57600; }));
    const TBytes hello { 'h', 'i' };
    ASSERT_TRUE(comm.WriteCommData(hello.data(), 2));
    EXPECT_TRUE(peer.WaitFor([&](const TComPortPeer& p) { return p.Data() == hello; }));
    comm.StopComm();
}

// A settings change on the running port returns before the server answers; the answer, or its
// absence, comes as an event naming what went unconfirmed.
TEST(NetOpenAsync, SettingsOnARunningPortAreConfirmedByAnEvent)
{
    for (bool answer : { true, false }) {
        SCOPED_TRACE(answer ? "answered" : "unanswered");
        TComPortScript script;
        script.AnswerRate = answer;
        TComPortPeer peer(script);
        TNetLimits limits;
        limits.Reply = std::chrono::milliseconds(300);
        TComm comm(SlowEnvironment(limits));
        TOpenOutcome outcome;
        RecordOpen(comm, outcome);
        std::vector<std::pair<int, uint32_t>> confirmed;
        comm.OnSettingsConfirmed = [&](TComm&, int error, uint32_t unconfirmed) {
            confirmed.emplace_back(error, unconfirmed);
        };
        comm.SetCommName(peer.Name());
        ASSERT_FALSE(comm.BeginStartComm());
        ASSERT_TRUE(DispatchUntil(comm, [&] { return outcome.Came; }));
        ASSERT_FALSE(outcome.Failed);
        comm.SetBaudRate(19200);
        comm.SetParity(TParity::Even); // a plain field: reaches the port with the next change
        comm.SetByteSize(TByteSize::_7);
        EXPECT_EQ(comm.LastSettingsError(), 0) << "nothing waited for the server";
        ASSERT_TRUE(DispatchUntil(comm, [&] { return !confirmed.empty(); }));
        if (answer) {
            EXPECT_EQ(confirmed[0], std::make_pair(0, 0u));
            EXPECT_EQ(comm.AppliedBaudRate(), 19200u);
        } else {
            EXPECT_EQ(confirmed[0], std::make_pair(ETIMEDOUT, SI_BAUDRATE));
            EXPECT_EQ(comm.LastSettingsError(), ETIMEDOUT);
        }
        comm.StopComm();
    }
}

// A peer that asks for our signature over and over and never reads the answers: the answers
// that do not fit the socket are bounded, and crossing the bound ends the connection with its
// own reason.
TEST(NetDeviceBounds, APeerThatFloodsRequestsWithoutReadingIsDisconnected)
{
    TFloodingPeer peer;
    TCommEnvironment environment;
    environment.OpenDevice = [](const std::string& name, int& error) {
        return OpenNetDevice(name, error, TFloodingPeer::Limits());
    };
    TComm comm(environment);
    TEventLog log(comm);
    comm.SetCommName(peer.Name());
    comm.StartComm();
    peer.Flood();
    ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Count(TEventKind::Hangup) >= 1; }));
    EXPECT_EQ(comm.HangupError(), EPROTO);
    EXPECT_NE(LostReason(comm.CommName(), EPROTO), nullptr);
    comm.StopComm();
}

// Data that comes before the server answers the negotiation is held for the reader, up to a
// bound; past it the open fails with its reason.
TEST(NetDeviceBounds, DataHeldDuringTheNegotiationIsBounded)
{
    TLoopbackListener listener;
    std::thread server([&] {
        const int fd = listener.Accept();
        if (fd < 0)
            return;
        SendAll(fd, TBytes(64 * 1024, 'x'));
        (void)ReceiveBytes(fd, SIZE_MAX, std::chrono::seconds(10));
        close(fd);
    });
    TNetLimits limits;
    limits.HeldLimit = 8 * 1024;
    int error = 0;
    EXPECT_EQ(OpenNetDevice(SilentServer(listener), error, limits), nullptr);
    EXPECT_EQ(error, ENOBUFS);
    EXPECT_NE(OpenFailureReason(SilentServer(listener), ENOBUFS), nullptr);
    server.join();
}

} // namespace
