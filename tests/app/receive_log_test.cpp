// The continuous log and the stamps it shares with the receive pane.

#include "app/log/receive_log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Stamps read in UTC here, so the expected texts do not depend on the machine's zone.
class UtcZone : public ::testing::Environment {
public:
    void SetUp() override
    {
        // tzset makes the C library read TZ again, so it has to follow setenv. The zone then holds
        // for the whole process.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};
// Registered during static initialisation, so SetUp runs before the first test. The framework
// takes ownership of the object and deletes it.
const auto* const kUtc = ::testing::AddGlobalTestEnvironment(new UtcZone);

// Counts from the clock's epoch, which is midnight in UTC. Hours may pass 23: At(25, 2, 3, 4) is
// 01:02:03.004 on the following day.
TStampClock::time_point At(int h, int m, int s, int ms)
{
    return TStampClock::time_point(std::chrono::hours(h) + std::chrono::minutes(m)
        + std::chrono::seconds(s) + std::chrono::milliseconds(ms));
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // The marker text keeps a file that cannot be opened distinct from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every byte value, in a random order, so nothing is taken for a control.
QByteArray Binary(qsizetype size)
{
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = static_cast<char>(random() & 0xFF);
    return bytes;
}

} // namespace

TEST(TimeStamp, FormatsLocalTimeToTheMillisecond)
{
    TStampFormatter formatter;
    EXPECT_EQ(formatter.Format(At(0, 0, 0, 0)), "00:00:00.000 ");
    EXPECT_EQ(formatter.Format(At(12, 34, 56, 789)), "12:34:56.789 ");
    EXPECT_EQ(formatter.Format(At(12, 34, 56, 790)), "12:34:56.790 ") << "same second, cached";
    EXPECT_EQ(formatter.Format(At(23, 59, 59, 999)), "23:59:59.999 ");
    EXPECT_EQ(formatter.Format(At(24 + 1, 2, 3, 4)), "01:02:03.004 ") << "the next day";
}

TEST(LineStarts, StampsGoBeforeEachLinesFirstByteWhereverTheBlocksAreCut)
{
    const struct {
        const char* text;
        const char* stamped; // '|' marks a line start
    } rows[] = {
        { "ab\r\ncd\ne\rf", "|ab\r\n|cd\n|e\r|f" },
        { "\r\n\r\n", "|\r\n|\r\n" },
        { "\n\r\r\n", "|\n|\r|\r\n" },
        { "x\r", "|x\r" }, // the next line has not begun yet
        { "", "" },
    };
    for (const auto& row : rows) {
        const QByteArray text(row.text);
        // Both ends are included, so an empty first or second block is tried too. A cut between \r
        // and \n checks that the scanner remembers the \r from one block to the next.
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            SCOPED_TRACE(
                testing::Message() << testing::PrintToString(row.text) << " cut at " << cut);
            TLineStarts starts;
            QByteArray got;
            for (const QByteArray& part : { text.left(cut), text.mid(cut) }) {
                qsizetype from = 0;
                // The index counts within the current block. For "ab\r\ncd" cut at 3, the first
                // block reports 0 and gives "|ab\r"; the second, "\ncd", reports 1, which adds
                // "\n|" before "cd".
                starts.Scan(part.constData(), part.size(), [&](qsizetype i) {
                    got += part.mid(from, i - from) + '|';
                    from = i;
                });
                got += part.mid(from);
            }
            EXPECT_EQ(got, QByteArray(row.stamped));
        }
    }
}

TEST(PacketGap, ANewPacketStartsOnlyAfterAQuietGapLongerThanTheSetting)
{
    TPacketGap gap;
    const auto t0 = At(1, 0, 0, 0);
    EXPECT_TRUE(gap.StartsPacket(t0, 20));
    EXPECT_FALSE(gap.StartsPacket(t0 + 20ms, 20)) << "exactly the gap is not longer";
    // This is 21 ms after the previous call, just past the limit of 20; the next call comes 9 ms
    // later and stays in the packet.
    EXPECT_TRUE(gap.StartsPacket(t0 + 41ms, 20));
    EXPECT_FALSE(gap.StartsPacket(t0 + 50ms, 20));
    gap.Reset();
    EXPECT_TRUE(gap.StartsPacket(t0 + 51ms, 20)) << "a new stream starts a packet";
}

class ReceiveLogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    QString Path() const { return FDir.filePath(QStringLiteral("Log-251231-235907.txt")); }
    // Declared before FLog, so it is destroyed after it: the log object is gone before the folder
    // is removed.
    QTemporaryDir FDir;
    TReceiveLog FLog;
};

TEST_F(ReceiveLogTest, KeepsEveryByteAsReceivedAndAppendsToAnExistingFile)
{
    {
        // The inner block closes this file, and so flushes it, before the log opens the same path.
        QFile before(Path());
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("kept\n");
    }
    ASSERT_EQ(FLog.Open(Path()), 0);
    const QByteArray data = Binary(3 * 1024 * 1024 + 17);
    for (qsizetype at = 0; at < data.size();) {
        // Block sizes run from 1 to 4093 bytes: 1, 2, 4, 8 and so on at first. The minimum cuts
        // the last block to what is left.
        const qsizetype n = std::min<qsizetype>(1 + at % 4093, data.size() - at);
        FLog.Append(QByteArrayView(data).sliced(at, n), At(1, 2, 3, 4));
        at += n;
    }
    FLog.Close();
    EXPECT_EQ(FLog.Failure(), 0);
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(ReadAll(Path()) == "kept\n" + data);
}

TEST_F(ReceiveLogTest, WritesWithinASecondWhileStillOpen)
{
    ASSERT_EQ(FLog.Open(Path()), 0);
    FLog.Append("first line\r\n", At(1, 2, 3, 4));
    QByteArray seen;
    // Polls every 50 ms, 100 times at most, and stops at the first read that returns anything.
    for (int i = 0; i < 100 && seen.isEmpty(); ++i) {
        std::this_thread::sleep_for(50ms);
        seen = ReadAll(Path());
    }
    EXPECT_EQ(seen, "first line\r\n");
}

TEST_F(ReceiveLogTest, StampsEachLineInTextAndEachPacketInHex)
{
    ASSERT_EQ(FLog.Open(Path()), 0);
    FLog.SetStamps(TLogStamps::Lines, 20);
    FLog.Append("boot\r\nok", At(10, 0, 0, 1));
    // This \r ends the "ok" line and the \n in the next block completes the pair, so no line
    // begins at .002 and that stamp never appears in the file.
    FLog.Append("\r", At(10, 0, 0, 2));
    FLog.Append("\nready\xff\n", At(10, 0, 0, 3));
    FLog.SetStamps(TLogStamps::Packets, 20);
    FLog.Append("\x01\x02", At(10, 0, 1, 0));
    // 10 ms after the last block is within the gap of 20, so the byte joins the packet. The next
    // block comes 490 ms later and opens a new one.
    FLog.Append("\x03", At(10, 0, 1, 10));
    FLog.Append("\r\n", At(10, 0, 1, 500));
    FLog.Close();
    // A packet stamp is preceded by a line break of its own, even where the text before it already
    // ended a line. The received \r\n follows its stamp as plain data.
    EXPECT_EQ(ReadAll(Path()),
        QByteArray("10:00:00.001 boot\r\n10:00:00.001 ok\r\n10:00:00.003 ready\xff\n"
                   "\r\n10:00:01.000 \x01\x02\x03"
                   "\r\n10:00:01.500 \r\n"));
}

TEST_F(ReceiveLogTest, AFailedWriteStopsLoggingAndKeepsTheFailure)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here to make writes fail";
    // Opening this device succeeds and only writing to it fails, so the error must come back
    // through Failure.
    ASSERT_EQ(FLog.Open(QStringLiteral("/dev/full")), 0);
    FLog.Append("lost", At(1, 0, 0, 0));
    FLog.Close();
    EXPECT_EQ(FLog.Failure(), ENOSPC);
    EXPECT_FALSE(FLog.IsOpen());
}

TEST_F(ReceiveLogTest, AFolderThatIsGoneFailsToOpenWithItsReason)
{
    EXPECT_EQ(FLog.Open(FDir.filePath(QStringLiteral("gone/Log.txt"))), ENOENT);
    EXPECT_FALSE(FLog.IsOpen());
    FLog.Append("ignored", At(1, 0, 0, 0)); // closed: nothing happens
}

// A log to a named pipe: opening never waits for a reader, and a reader that stops or goes away
// ends logging with its reason instead of stalling the window or growing memory.
class ReceiveLogPipeTest : public ReceiveLogTest {
protected:
    void SetUp() override
    {
        ReceiveLogTest::SetUp();
        ASSERT_EQ(::mkfifo(Fifo().toLocal8Bit().constData(), 0600), 0);
    }
    void TearDown() override
    {
        // A test that closes the reader itself sets FReader to -1, which keeps the descriptor from
        // being closed twice.
        if (FReader >= 0)
            ::close(FReader);
    }
    QString Fifo() const { return FDir.filePath(QStringLiteral("pipe")); }
    void OpenReader()
    {
        // O_NONBLOCK lets the open return before there is a writer, and makes a read of an empty
        // pipe fail at once instead of waiting.
        FReader = ::open(Fifo().toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(FReader, 0);
    }
    // Reads what the pipe holds now.
    QByteArray Drain()
    {
        QByteArray got;
        char buffer[65536];
        ssize_t n;
        // Ends on 0, when no writer is left, and on -1, when the pipe is empty for now.
        while ((n = ::read(FReader, buffer, sizeof buffer)) > 0)
            got.append(buffer, n);
        return got;
    }
    int FReader = -1;
};

TEST_F(ReceiveLogPipeTest, APipeWithoutAReaderFailsToOpenAtOnce)
{
    EXPECT_EQ(FLog.Open(Fifo()), ENXIO);
    EXPECT_FALSE(FLog.IsOpen());
}

TEST_F(ReceiveLogPipeTest, AReaderThatStopsEndsLoggingAtTheBoundAndCloseDoesNotWaitForIt)
{
    // A fatal assertion only leaves the function it is in, so this wrapper is needed to stop the
    // test when OpenReader fails. The reader must come first, as the log cannot open a pipe
    // without one.
    ASSERT_NO_FATAL_FAILURE(OpenReader());
    ASSERT_EQ(FLog.Open(Fifo()), 0);
    const QByteArray block(1024 * 1024, 'x');
    // The writer may hold one batch of up to the bound besides what waits for it.
    for (qsizetype sent = 0; sent <= 2 * TReceiveLog::MaxPending + 2 * block.size();
         sent += block.size())
        FLog.Append(block, At(1, 0, 0, 0));
    EXPECT_EQ(FLog.Failure(), ENOBUFS);
    FLog.Close(); // returns although the reader never takes the rest
    EXPECT_FALSE(FLog.IsOpen());
    EXPECT_EQ(FLog.Failure(), ENOBUFS) << "the first failure is the one kept";
}

TEST_F(ReceiveLogPipeTest, CloseDropsWhatAStoppedReaderLeavesAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(OpenReader());
    ASSERT_EQ(FLog.Open(Fifo()), 0);
    FLog.Append(QByteArray(1024 * 1024, 'y'), At(1, 0, 0, 0)); // more than the pipe holds
    FLog.Close();
    EXPECT_EQ(FLog.Failure(), ETIMEDOUT);
    EXPECT_TRUE(Drain().startsWith("yyyy")) << "what the pipe took stays";
}

TEST_F(ReceiveLogPipeTest, AReaderThatKeepsReadingGetsEveryByteAtClose)
{
    ASSERT_NO_FATAL_FAILURE(OpenReader());
    ASSERT_EQ(FLog.Open(Fifo()), 0);
    const QByteArray data = Binary(3 * 1024 * 1024);
    std::atomic<bool> closed = false;
    QByteArray got;
    std::thread reader([&] {
        for (bool last = false; !last;) {
            // Read before draining, so once the flag is seen set, one more drain still follows the
            // end of Close.
            last = closed.load();
            // The 10 ms limit lets the loop look at the flag again when no data arrives.
            pollfd ready { FReader, POLLIN, 0 };
            ::poll(&ready, 1, 10);
            got += Drain();
        }
    });
    FLog.Append(data, At(1, 0, 0, 0));
    FLog.Close();
    closed = true;
    reader.join();
    // Safe to touch got here only because join has ended the other thread that appends to it.
    got += Drain();
    EXPECT_EQ(FLog.Failure(), 0);
    EXPECT_TRUE(got == data) << got.size() << " of " << data.size();
}

TEST_F(ReceiveLogPipeTest, AReaderThatGoesAwayFailsTheWriteWithoutEndingTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(OpenReader());
    ASSERT_EQ(FLog.Open(Fifo()), 0);
    ::close(FReader);
    FReader = -1;
    FLog.Append("after the reader went", At(1, 0, 0, 0));
    FLog.Close();
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process;
    // getting here shows that it did not.
    EXPECT_EQ(FLog.Failure(), EPIPE);
}
