// The send queue over the engine and the fake device: long sends go out whole through a writer
// queue of two blocks and a device that takes nothing for a while, the event loop runs on while
// they wait, and a port that closes mid-send is reported with how far the send got.

#include "app/ports/port_events.h"
#include "app/send/send_queue.h"
#include "fakes/fake_device.h"
#include "serial/comm.h"
#include "support/text_file.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace {

TTextFile MakeTextFile(qsizetype size)
{
    return ::MakeTextFile(size, 11, 120, 'A');
}

class SendQueueTest : public testing::Test {
protected:
    void Start(size_t writerQueueLimit = 2)
    {
        ASSERT_TRUE(FDir.isValid());
        TCommEnvironment environment = FakeEnvironment(FFake);
        environment.WriterQueueLimit = writerQueueLimit;
        FComm = std::make_unique<TComm>(environment);
        FComm->SetCommName("fake");
        FComm->StartComm();
        FPump = std::make_unique<TPortEvents>(*FComm);
        FQueue = std::make_unique<TSendQueue>(*FComm);
        FComm->OnSendDataEmpty = [this](TComm&) { FQueue->WriterDrained(); };
        QObject::connect(FQueue.get(), &TSendQueue::HandedOver, [this](qint64 n) { FHanded += n; });
        QObject::connect(FQueue.get(), &TSendQueue::Ended,
            [this](const TSendEnd& end) { FEnds.push_back(end); });
    }
    void TearDown() override
    {
        if (FComm)
            FComm->OnSendDataEmpty = nullptr;
        FQueue.reset();
        FPump.reset();
        FComm.reset();
    }
    QString WriteFile(const QByteArray& bytes, const QString& name = QStringLiteral("send.txt"))
    {
        return WriteTestFile(FDir.path(), name, bytes);
    }
    QByteArray Written() const
    {
        const std::vector<uint8_t> bytes = FFake->Written();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    static bool WaitFor(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(condition, 10000);
    }
    // As WaitFor, running the event loop itself: qWaitFor sleeps 10 ms between its turns,
    // longer than a paced send's pauses.
    static bool RunUntil(const std::function<bool()>& condition)
    {
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (condition())
                loop.quit();
        });
        check.start(1);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return condition();
    }
    // Waits for `turns` more turns of the send pump: it keeps waiting, and has not stopped.
    bool PumpTurns(quint64 turns)
    {
        const quint64 until = FQueue->Turns() + turns;
        return WaitFor([&] { return FQueue->Turns() >= until; });
    }

    std::shared_ptr<TFakeControl> FFake = std::make_shared<TFakeControl>();
    QTemporaryDir FDir;
    std::unique_ptr<TComm> FComm;
    std::unique_ptr<TPortEvents> FPump;
    std::unique_ptr<TSendQueue> FQueue;
    qint64 FHanded = 0;
    std::vector<TSendEnd> FEnds;
};

TEST_F(SendQueueTest, FileGoesOutWholeThroughABlockedDeviceAndASmallQueue)
{
    Start();
    const TTextFile text = MakeTextFile(3 << 20);
    FFake->BlockWrites();
    FQueue->AddFile(WriteFile(text.File));
    FQueue->AddText("TAIL");
    // The device takes nothing, yet the event loop goes on and the send waits unfinished.
    ASSERT_TRUE(PumpTurns(5));
    EXPECT_TRUE(FQueue->Busy());
    EXPECT_LT(FHanded, text.Sent.size());
    EXPECT_TRUE(Written().isEmpty());

    FFake->UnblockWrites();
    ASSERT_TRUE(WaitFor([&] { return FEnds.size() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return Written().size() >= text.Sent.size() + 4; }));
    EXPECT_TRUE(Written() == text.Sent + "TAIL") << "written " << Written().size();
    EXPECT_EQ(FHanded, text.Sent.size() + 4);
    EXPECT_EQ(FEnds[0].Kind, TSendEnd::TKind::Done);
    EXPECT_EQ(FEnds[0].Sent, text.Sent.size());
    EXPECT_EQ(FEnds[0].Total, text.Sent.size());
    EXPECT_EQ(FEnds[1].Kind, TSendEnd::TKind::Done);
    EXPECT_EQ(FEnds[1].Sent, 4);
    EXPECT_FALSE(FQueue->Busy());
}

TEST_F(SendQueueTest, LongTextGoesOutWholeThroughPartialWrites)
{
    Start();
    QByteArray text(5 << 20, Qt::Uninitialized);
    QRandomGenerator random(3);
    for (char& c : text)
        c = char(random.bounded(256));
    FFake->ScriptWrites({ 1, 0, -EAGAIN, 4096, 65534, 3 });
    FQueue->AddText(text);
    ASSERT_TRUE(WaitFor([&] { return !FEnds.empty(); }));
    ASSERT_TRUE(WaitFor([&] { return Written().size() >= text.size(); }));
    EXPECT_TRUE(Written() == text);
    EXPECT_EQ(FHanded, text.size());
}

// However slow the device, what waits in the writer's queue stays a few MiB: the rest of the file
// is not read until there is room.
TEST_F(SendQueueTest, HandsOverNoMoreThanItsShareWhileTheDeviceTakesNothing)
{
    Start(TMessageQueue::DefaultLimit);
    const TTextFile text = MakeTextFile(3 * TSendQueue::InFlightBytes);
    FFake->BlockWrites();
    FQueue->AddFile(WriteFile(text.File));
    ASSERT_TRUE(WaitFor([&] { return FHanded >= TSendQueue::InFlightBytes; }));
    ASSERT_TRUE(PumpTurns(10));
    EXPECT_LE(FHanded, TSendQueue::InFlightBytes + TSendQueue::MaxPiece);
    FFake->UnblockWrites();
    ASSERT_TRUE(WaitFor([&] { return !FEnds.empty(); }));
    ASSERT_TRUE(WaitFor([&] { return Written().size() >= text.Sent.size(); }));
    EXPECT_TRUE(Written() == text.Sent);
}

TEST_F(SendQueueTest, PortClosedMidSendReportsBytesSentOfAllThatWasQueued)
{
    Start();
    const TTextFile text = MakeTextFile(2 << 20);
    FFake->BlockWrites();
    FQueue->AddFile(WriteFile(text.File));
    FQueue->AddText("TAIL");
    ASSERT_TRUE(WaitFor([&] { return FHanded > 0; }));
    FComm->StopComm();
    // The file's total comes from a count of its own, which may finish after the close.
    ASSERT_TRUE(WaitFor([&] { return !FEnds.empty(); }));
    ASSERT_EQ(FEnds.size(), 1u);
    EXPECT_EQ(FEnds[0].Kind, TSendEnd::TKind::PortClosed);
    EXPECT_EQ(FEnds[0].Sent, FHanded);
    EXPECT_EQ(FEnds[0].Total, text.Sent.size() + 4);
    EXPECT_LT(FEnds[0].Sent, text.Sent.size());
    EXPECT_FALSE(FQueue->Busy());
}

TEST_F(SendQueueTest, CancelDropsEvenWhatTheWriterHolds)
{
    Start();
    const TTextFile text = MakeTextFile(1 << 20);
    FFake->BlockWrites();
    FQueue->AddFile(WriteFile(text.File));
    ASSERT_TRUE(WaitFor([&] { return FHanded > 0; }));
    FQueue->Cancel();
    ASSERT_EQ(FEnds.size(), 1u);
    EXPECT_EQ(FEnds[0].Kind, TSendEnd::TKind::Cancelled);
    EXPECT_EQ(FEnds[0].Sent, FHanded);
    // The device took nothing before the cancel, so nothing of the file goes out after it; a
    // later send goes out at once.
    FFake->UnblockWrites();
    FQueue->AddText("after");
    ASSERT_TRUE(WaitFor([&] { return Written().size() >= 5; }));
    EXPECT_EQ(Written(), QByteArray("after"));
}

// A paced file goes one character, or one line, at a time, and each piece only once the device
// has taken the one before: the writer never holds more than one piece.
TEST_F(SendQueueTest, PacedFileGoesOutOnePieceAtATimeBehindTheDevice)
{
    const struct {
        TPacing pacing;
        bool byLine;
    } rows[] = {
        { { 1, 0 }, false },
        { { 0, 1 }, true },
        { { 1, 3 }, false },
    };
    Start();
    const TTextFile text = MakeTextFile(600);
    const QString path = WriteFile(text.File);
    for (const auto& row : rows) {
        const QByteArray before = Written();
        std::vector<QByteArray> pieces;
        qsizetype unwritten = 0; // handed over before a piece and not yet on the device
        QObject::connect(
            FQueue.get(), &TSendQueue::PieceHandedOver, FQueue.get(), [&](QByteArrayView bytes) {
                const qsizetype handed = std::accumulate(pieces.begin(), pieces.end(), qsizetype(0),
                    [](qsizetype n, const QByteArray& p) { return n + p.size(); });
                unwritten = std::max(unwritten, before.size() + handed - Written().size());
                pieces.emplace_back(bytes.toByteArray());
            });
        FEnds.clear();
        FQueue->AddFile(path, row.pacing);
        ASSERT_TRUE(RunUntil([&] { return !FEnds.empty(); }));
        QObject::disconnect(FQueue.get(), &TSendQueue::PieceHandedOver, nullptr, nullptr);
        EXPECT_EQ(FEnds[0].Kind, TSendEnd::TKind::Done);
        EXPECT_EQ(unwritten, 0) << "a piece went before the one ahead of it was written";
        QByteArray joined;
        for (const QByteArray& piece : pieces) {
            joined += piece;
            if (row.byLine)
                EXPECT_TRUE(piece.endsWith("\r\n") && piece.count('\n') == 1) << piece.data();
            else
                EXPECT_EQ(piece.size(), 1);
        }
        EXPECT_TRUE(joined == text.Sent);
        ASSERT_TRUE(WaitFor([&] { return Written().size() >= before.size() + text.Sent.size(); }));
        EXPECT_TRUE(Written() == before + text.Sent);
    }
}

TEST_F(SendQueueTest, CancelOfAPacedFileLeavesNothingInTheWriter)
{
    Start();
    const TTextFile text = MakeTextFile(20000);
    FFake->BlockWrites();
    FQueue->AddFile(WriteFile(text.File), { 1, 0 });
    // Pauses pass, but while the device takes nothing the writer keeps its one character.
    ASSERT_TRUE(PumpTurns(5));
    EXPECT_EQ(FHanded, 1);
    FFake->UnblockWrites();
    ASSERT_TRUE(RunUntil([&] { return FHanded >= 20; }));
    FQueue->Cancel();
    ASSERT_EQ(FEnds.size(), 1u);
    EXPECT_EQ(FEnds[0].Kind, TSendEnd::TKind::Cancelled);
    EXPECT_EQ(FEnds[0].Sent, FHanded);
    EXPECT_LT(FHanded, text.Sent.size());
    // At most the last character was still on its way to the device; the cancel drops it.
    const qint64 handed = FHanded;
    const QByteArray before = Written();
    EXPECT_GE(before.size(), handed - 1);
    FQueue->AddText("after");
    ASSERT_TRUE(WaitFor([&] { return Written().endsWith("after"); }));
    const QByteArray file = Written().chopped(5);
    EXPECT_TRUE(file == before && text.Sent.startsWith(file)) << file.size() << " of " << handed;
}

TEST_F(SendQueueTest, FileThatCannotBeReadEndsWithItsReasonAndTheNextSendGoesOn)
{
    Start();
    // Opening a folder succeeds, for root too; reading it fails.
    const QString folder = FDir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    FQueue->AddFile(folder);
    FQueue->AddText("next");
    ASSERT_TRUE(WaitFor([&] { return FEnds.size() == 2; }));
    EXPECT_EQ(FEnds[0].Kind, TSendEnd::TKind::Failed);
    EXPECT_EQ(
        FEnds[0].Error, QStringLiteral("Cannot open file \"%1\". Is a directory").arg(folder));
    EXPECT_EQ(FEnds[0].Sent, 0);
    ASSERT_TRUE(WaitFor([&] { return Written().size() >= 4; }));
    EXPECT_EQ(Written(), QByteArray("next"));
}

} // namespace
