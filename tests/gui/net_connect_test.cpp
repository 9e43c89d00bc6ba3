// The window while a network port connects, retries or changes settings: its event loop keeps
// turning (a timer in the test measures the longest gap between its ticks), Open/Close cancels
// a connect, reconnecting backs off, and failures say why.

#include "fakes/hanging_resolver.h"
#include "fakes/net_peer.h"
#include "fakes/pty_pair.h"
#include "fakes/ser2net_server.h"
#include "panel_fixture.h"
#include "serial/platform/net/net_device.h"

#include <QElapsedTimer>

#include <atomic>
#include <termios.h>
#include <thread>

namespace {

// Far above a turn of a loaded machine's event loop, far below the seconds a blocking connect
// or negotiation would hold it.
constexpr qint64 StallBoundMs = 400;

// Ticks every 10 ms and keeps the longest gap between two ticks.
class TStallMeter {
public:
    // The clock has to run before the first tick, since restart() reads the time passed since the
    // last start.
    TStallMeter()
    {
        FTimer.setInterval(10);
        // restart() returns the milliseconds since the last tick and begins the next gap in one
        // call. A loop held for 250 ms delivers its tick late, and that tick records about 250
        // instead of 10.
        QObject::connect(
            &FTimer, &QTimer::timeout, [this] { FLongest = std::max(FLongest, FClock.restart()); });
        FClock.start();
        FTimer.start();
    }
    // Counts the gap still open as well: a stall just before this call has had no later tick to
    // record it.
    qint64 LongestMs() const { return std::max(FLongest, FClock.elapsed()); }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLongest = 0;
};

class NetConnectTest : public PanelWindowTest {
protected:
    void TearDown() override
    {
        PanelWindowTest::TearDown();
        // The count is shared by the whole process, so a worker left over from one test would
        // still be counted when the next test waits for zero.
        EXPECT_TRUE(WaitFor([] { return TOpenAttempt::Running() == 0; }))
            << "every worker ends once abandoned";
    }

    // The limits are captured by value because the window calls the opener long after this
    // function has returned.
    void MakeNetWindow(TNetLimits limits = {})
    {
        MakeWindowWith([&](TFrmMainOptions& options) {
            options.CommEnvironment.OpenSlowDevice
                = [limits](const std::string& name, int& error, int cancelFd) {
                      // Each attempt gets its own copy, as the cancel descriptor differs from one
                      // attempt to the next while the captured limits stay as the test set them.
                      TNetLimits mine = limits;
                      mine.CancelFd = cancelFd;
                      return OpenNetDevice(name, error, mine);
                  };
        });
    }

    // Picks the row just added at the end, so a name already in the list does not matter.
    void PickName(const QString& name)
    {
        Ui().ComboBox1->addItem(name);
        Pick(Ui().ComboBox1, Ui().ComboBox1->count() - 1);
    }

    void ClickSwitch() { QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton); }
    QString Status() { return Window().StatusText(); }
    static QString Local(uint16_t port, const char* scheme = "rfc2217")
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port);
    }
};

TEST_F(NetConnectTest, ASilentServerShowsConnectingAndOpenCloseCancels)
{
    TLoopbackListener listener; // the kernel completes the connection; nobody ever answers
    MakeNetWindow();
    TStallMeter meter;
    const QString name = Local(listener.Port());
    PickName(name);
    ClickSwitch();
    // Read straight after the click, with no wait: the click itself must leave the window in the
    // connecting state.
    EXPECT_EQ(Status(), QStringLiteral(" STATUS: Connecting to %1\u2026").arg(name));
    EXPECT_EQ(Window().Session().State(), TPortState::Opening);
    EXPECT_EQ(Ui().btnSwitch->text(), QStringLiteral("Close COM"));
    EXPECT_FALSE(Ui().ComboBox1->isEnabled());
    // Clicks are answered while the server says nothing.
    int accepted = -1;
    // Accept gets no time to wait, so each poll returns at once. Waiting inside it would hold the
    // event loop, and the meter would count that as a stall. The descriptor is kept for the close
    // below.
    ASSERT_TRUE(
        WaitFor([&] { return (accepted = listener.Accept(std::chrono::milliseconds(0))) >= 0; }));
    close(accepted);
    ClickSwitch();
    EXPECT_EQ(Window().Session().State(), TPortState::Closed);
    EXPECT_EQ(Status(), QStringLiteral(" STATUS: COM Port Closed"));
    EXPECT_EQ(Ui().btnSwitch->text(), QStringLiteral("Open COM"));
    EXPECT_TRUE(Ui().ComboBox1->isEnabled());
    // The box check comes after the worker has ended, so that a failure reported late by the
    // cancelled attempt has had its chance to show.
    ASSERT_TRUE(WaitFor([] { return TOpenAttempt::Running() == 0; }));
    EXPECT_TRUE(FDialogs.Boxes.empty()) << "a cancel is no failure";
    EXPECT_LT(meter.LongestMs(), StallBoundMs);
}

struct TNoAnswerCase {
    const char* Name;
    bool Accepts; // false: the listener's queue is full and connections are never taken
    QString Detail;
};

TEST_F(NetConnectTest, AServerThatNeverAnswersFailsLaterWithItsReason)
{
    const TNoAnswerCase cases[] = {
        { "accepts, never negotiates", true,
            QStringLiteral("The server did not answer the port-control negotiation within 5 s") },
        { "never accepts", false, QStringLiteral("Connection timed out") },
    };
    TNetLimits limits;
    // Shortens only the connect, for the second case. The first case connects at once and runs
    // into the negotiation limit, which stays at its default because the expected text names 5 s.
    limits.Connect = std::chrono::milliseconds(500);
    MakeNetWindow(limits);
    for (const TNoAnswerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // One window serves both cases. A box left from the first would end the second one's wait
        // at once.
        FDialogs.Boxes.clear();
        TLoopbackListener listener(AF_INET, c.Accepts ? 4 : 0);
        std::vector<int> fillers;
        if (!c.Accepts) {
            // On Linux a backlog of 0 still leaves room for one finished connection. The first
            // filler takes it and the second is spare, so the window's own connect gets no answer
            // and runs into its limit.
            for (int i = 0; i < 2; ++i) {
                // Non-blocking, because a filler that finds the queue full would otherwise hold
                // the test in connect().
                int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                sockaddr_in address {};
                address.sin_family = AF_INET;
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                address.sin_port = htons(listener.Port());
                (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
                fillers.push_back(fd);
            }
        }
        TStallMeter meter;
        PickName(Local(listener.Port()));
        ClickSwitch();
        EXPECT_TRUE(Status().startsWith(QStringLiteral(" STATUS: Connecting to ")));
        ASSERT_TRUE(WaitFor([&] { return !FDialogs.Boxes.empty(); }));
        EXPECT_EQ(FDialogs.Boxes[0].Text, QStringLiteral("Error opening serial port."));
        EXPECT_EQ(FDialogs.Boxes[0].Detail, c.Detail);
        EXPECT_EQ(Window().Session().State(), TPortState::Closed);
        EXPECT_EQ(Status(), QStringLiteral(" STATUS: COM Port Closed"));
        EXPECT_LT(meter.LongestMs(), StallBoundMs);
        for (int fd : fillers)
            close(fd);
    }
}

TEST_F(NetConnectTest, AHangingNameLookupNeverHoldsTheWindow)
{
    THangingResolver lookup;
    TNetLimits limits;
    limits.Resolve = lookup.Resolver();
    MakeNetWindow(limits);
    TStallMeter meter;
    PickName(QStringLiteral("rfc2217://hangs.example:2217"));
    ClickSwitch();
    EXPECT_EQ(Window().Session().State(), TPortState::Opening);
    // A few turns of the loop with the lookup hanging, then the cancel.
    QElapsedTimer turns;
    turns.start();
    // Waits by turning the event loop. A plain sleep of 300 ms would stop the ticks and be
    // measured as a stall of the window.
    ASSERT_TRUE(WaitFor([&] { return turns.elapsed() >= 300; }));
    ClickSwitch();
    EXPECT_EQ(Window().Session().State(), TPortState::Closed);
    EXPECT_LT(meter.LongestMs(), StallBoundMs);
    // Released only after the checks, so the cancel is shown to work while the lookup still hangs.
    // TearDown then waits until no worker is left.
    lookup.Release();
}

TEST_F(NetConnectTest, ARawTcpPortSaysNoLineSettingsApply)
{
    TLoopbackListener listener;
    MakeNetWindow();
    const QString name = Local(listener.Port(), "tcp");
    PickName(name);
    ClickSwitch();
    // The listener never says a word, yet the port opens: raw TCP has no negotiation to wait for,
    // unlike the rfc2217 name in the first test.
    ASSERT_TRUE(WaitFor([&] { return Window().Session().IsOpen(); }));
    EXPECT_EQ(Status(), QStringLiteral(" STATUS: %1 Opened (raw TCP, no line settings)").arg(name));
}

// The server goes away: each try fails at once (nothing listens), and the tries back off.
TEST_F(NetConnectTest, ReconnectingToANetworkNameBacksOffAndSaysWhen)
{
    // Held by pointer so that the test can take the server away in mid-run.
    auto peer = std::make_unique<TComPortPeer>();
    MakeNetWindow();
    ASSERT_TRUE(Window().Port().Reconnect()) << "on by default";
    PickName(QString::fromStdString(peer->Name()));
    ClickSwitch();
    ASSERT_TRUE(WaitFor([&] { return Window().Session().IsOpen(); }));
    TStallMeter meter;
    peer.reset();
    ASSERT_TRUE(WaitFor([&] { return Window().Session().State() == TPortState::Lost; }));
    // The delay doubles after each failed try. The texts must appear in this order, so the 4 s one
    // is reached only after the waits of 1 s and 2 s.
    for (int seconds : { 1, 2, 4 }) {
        const QString expected
            = QStringLiteral(" STATUS: COM Port Lost, trying again in %1 s").arg(seconds);
        ASSERT_TRUE(WaitFor([&] { return Status() == expected; })) << Status().toStdString();
    }
    EXPECT_TRUE(Window().Port().WaitingForPort());
    ClickSwitch(); // ends the wait, and opens anew: the refusal is said
    ASSERT_TRUE(WaitFor([&] { return !FDialogs.Boxes.empty(); }));
    EXPECT_EQ(FDialogs.Boxes[0].Detail, QStringLiteral("Connection refused"));
    EXPECT_FALSE(Window().Port().WaitingForPort());
    EXPECT_LT(meter.LongestMs(), StallBoundMs);
}

TEST_F(NetConnectTest, APeerFloodingRequestsWithoutReadingIsCutOffWithTheReason)
{
    TFloodingPeer peer;
    MakeNetWindow(TFloodingPeer::Limits());
    PickName(QString::fromStdString(peer.Name()));
    ClickSwitch();
    ASSERT_TRUE(WaitFor([&] { return Window().Session().IsOpen(); }));
    peer.Flood();
    TStallMeter meter;
    ASSERT_TRUE(WaitFor([&] { return !Window().Session().IsOpen(); }));
    EXPECT_TRUE(Status().startsWith(QStringLiteral(" STATUS: COM Port Lost: the server sent "
                                                   "control requests faster than it read the "
                                                   "answers")))
        << Status().toStdString();
    EXPECT_LT(meter.LongestMs(), StallBoundMs);
    // Reconnecting is on by default; turned off here, the window does not go on trying a peer that
    // is destroyed before TearDown runs.
    Window().Port().SetReconnect(false);
}

TEST_F(NetConnectTest, ASettingTheServerDoesNotConfirmGetsTheWarningNamingIt)
{
    TComPortScript script;
    script.AnswerFlow = false;
    TComPortPeer peer(script);
    TNetLimits limits;
    // Short, so that the missing confirmation is reported soon.
    limits.Reply = std::chrono::milliseconds(300);
    MakeNetWindow(limits);
    const QString name = QString::fromStdString(peer.Name());
    PickName(name);
    ClickSwitch();
    ASSERT_TRUE(WaitFor([&] { return Window().Session().IsOpen(); }));
    TStallMeter meter;
    Window().Line().SetFlowControl(TFlowControl::RtsCts);
    // Checked before the loop turns again. A setter that blocked for the reply would take about
    // 300 ms, which is below the stall bound, so this check tells the two apart where the meter
    // could not.
    EXPECT_TRUE(FDialogs.Boxes.empty()) << "nothing waited for the server";
    ASSERT_TRUE(WaitFor([&] { return !FDialogs.Boxes.empty(); }));
    EXPECT_EQ(FDialogs.Boxes[0].Text,
        QStringLiteral("Could not apply the line settings to %1").arg(name));
    EXPECT_EQ(FDialogs.Boxes[0].Detail,
        QStringLiteral("The server did not confirm in time: flow control"));
    EXPECT_LT(meter.LongestMs(), StallBoundMs);
}

// Settings changed while ser2net floods the window with data: each change returns at once, the
// server's confirmation comes as an event, and no false time-out is shown.
TEST_F(NetConnectTest, SettingsChangedDuringAFloodThroughSer2netNeverStallTheWindow)
{
    if (!TSer2netServer::Installed())
        GTEST_SKIP() << "ser2net is not installed (apt-get install ser2net)";
    TPtyPair pty;
    TSer2netServer server({ { pty.SlaveName() } }, 65536);
    MakeNetWindow();
    PickName(QString::fromStdString(server.Name(0)));
    ClickSwitch();
    ASSERT_TRUE(WaitFor([&] { return Window().Session().IsOpen(); }));
    std::atomic<bool> stop = false;
    std::thread flood([&] {
        // The byte 'x' is neither XON nor XOFF, so the data itself cannot pause the line while
        // software flow control is on.
        const std::vector<uint8_t> block(16384, 'x');
        // An exception leaving a thread's function would end the whole test program.
        try {
            while (!stop.load())
                pty.Write(block);
        } catch (const std::exception&) {
            // The window stopped reading: the checks below say so.
        }
    });
    // More than six blocks of 16384 bytes have arrived, so the flood is well under way before the
    // first change.
    ASSERT_TRUE(WaitFor([&] { return Window().Receive().RXNum() > 100000; }));
    TStallMeter meter;
    // Each value differs from the one before it, so every step is a real change. The last one
    // leaves a state that neither of the others gives.
    const TFlowControl flows[] = { TFlowControl::XonXoff, TFlowControl::None, TFlowControl::XonXoff,
        TFlowControl::RtsCts };
    for (TFlowControl flow : flows) {
        Window().Line().SetFlowControl(flow);
        Window().Line().SetDtr(!Window().Line().Dtr());
        // Taken after both setters, so the 50000 further bytes show that data still flows once the
        // change has been asked for.
        const qint64 before = Window().Receive().RXNum();
        ASSERT_TRUE(WaitFor([&] { return Window().Receive().RXNum() > before + 50000; }));
    }
    // The result is kept and checked further down, not asserted here: leaving the test now would
    // destroy a thread not yet joined, which ends the program.
    const bool reached = WaitFor([&] {
        const TPtyLine line = ReadPtyLine(pty.Master());
        // Both halves are needed: the new mode must be set and the XON/XOFF of the step before
        // must be gone.
        return (line.CFlag & CRTSCTS) && !(line.IFlag & IXON);
    });
    // Read before the join, which holds this thread and would count as a stall.
    EXPECT_LT(meter.LongestMs(), StallBoundMs);
    stop = true;
    flood.join();
    EXPECT_TRUE(reached) << "the last flow control reached the line";
    // The streamed text is evaluated only when the check fails, and then there is a first box to
    // read.
    EXPECT_TRUE(FDialogs.Boxes.empty()) << FDialogs.Boxes[0].Detail.toStdString();
}

} // namespace
