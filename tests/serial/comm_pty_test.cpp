// The component over a real pseudo-terminal: data both ways, large bursts and blocks, data that
// outlives StopComm, and the other side going away.

#include "fakes/pty_pair.h"
#include "serial/comm.h"
#include "serial/comm_test_support.h"
#include "serial/platform/tty/tty_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <poll.h>

namespace {

// Opens the port on the slave side and takes the writer's first empty notice, which stays in the
// log: a test that sends waits for a count of 2. The members' order matters, as the log is made
// over the component and goes before it, and the pseudo-terminal outlives both.
class CommPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseBinaryLine(Comm);
        Comm.SetCommName(Pty.SlaveName());
        Comm.StartComm();
        ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Empty) == 1; }));
    }

    TPtyPair Pty;
    TComm Comm;
    TEventLog Log { Comm };
};

TEST_F(CommPty, DataTravelsBothWays)
{
    std::vector<uint8_t> in = RandomBytes(300, 5);
    Pty.Write(in);
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == in.size(); }));
    EXPECT_EQ(Log.Received(), in);

    std::vector<uint8_t> out = RandomBytes(500, 6);
    ASSERT_TRUE(Comm.WriteCommData(out.data(), static_cast<uint16_t>(out.size())));
    EXPECT_EQ(Pty.Read(out.size()), out);
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Empty) == 2; }));
    EXPECT_TRUE(Log.ZeroAfterData);
}

TEST_F(CommPty, ABurstLongerThanOneReadArrivesAsSeveralBlocksInOrder)
{
    std::vector<uint8_t> burst = RandomBytes(20000, 7);
    Pty.Write(burst);
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == burst.size(); }));
    EXPECT_EQ(Log.Received(), burst);
    std::vector<uint32_t> sizes = Log.DataSizes();
    // 20000 bytes in blocks of at most 2048 need at least 10, as nine carry only 18432.
    EXPECT_GE(sizes.size(), 10u);
    for (uint32_t size : sizes) {
        EXPECT_GE(size, 1u);
        EXPECT_LE(size, 2048u);
    }
    EXPECT_TRUE(Log.ZeroAfterData);
}

// 65535 is the most the 16-bit length can carry. The terminal buffers far less, so the writer
// finishes only while the master reads, and the empty notice is awaited after that.
TEST_F(CommPty, ALargestBlockIsWrittenWhole)
{
    std::vector<uint8_t> block = RandomBytes(65535, 8);
    ASSERT_TRUE(Comm.WriteCommData(block.data(), 65535));
    EXPECT_EQ(Pty.Read(block.size()), block);
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Empty) == 2; }));
}

TEST_F(CommPty, DataPostedBeforeStopCommIsDeliveredAfterIt)
{
    std::vector<uint8_t> bytes { 'b', 'y', 'e' };
    Pty.Write(bytes);
    // Polling the queue's descriptor shows that the reader has posted without delivering anything,
    // so the log is still empty after StopComm and the bytes can only come from the later
    // DispatchMessages.
    pollfd queue { Comm.Handle().EventFd(), POLLIN, 0 };
    ASSERT_EQ(poll(&queue, 1, 10000), 1) << "the reader posted the bytes";
    Comm.StopComm();
    EXPECT_TRUE(Log.Received().empty());
    Comm.DispatchMessages();
    EXPECT_EQ(Log.Received(), bytes);
}

TEST_F(CommPty, TheOtherSideClosingRequestsAHangup)
{
    Pty.CloseMaster();
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Hangup) >= 1; }));
    EXPECT_TRUE(Comm.IsOpen()) << "nothing is done about it but the event";
    Comm.StopComm();
}

// The kernel's own marking, forced on a pseudo-terminal: every 0xFF arrives doubled and leaves
// the component single, with no mark.
TEST(CommPtyMarked, ARealFFStaysOneByte)
{
    TPtyPair pty;
    TCommEnvironment environment;
    // Replaces only how the device is opened, to force the marking on.
    environment.OpenDevice = [](const std::string& name, int& error) {
        return OpenTtyDevice(name, error, TLineMarking::On);
    };
    TComm comm(environment);
    TEventLog log(comm);
    UseBinaryLine(comm);
    comm.SetCommName(pty.SlaveName());
    comm.StartComm();
    std::vector<uint8_t> in = RandomBytes(20000, 9);
    // Puts real bytes next to each other that look like the kernel's marks, where 0xFF 0 starts an
    // error sequence. The tail arrives as FF FF FF FF 00 FF FF, and a decoder that lost its
    // pairing would see a mark in it.
    in.insert(in.end(), { 0xFF, 0xFF, 0, 0xFF });
    // Random data holds about 20000 / 256 = 78 such bytes; the check makes sure the doubling is
    // really exercised.
    ASSERT_GT(std::count(in.begin(), in.end(), 0xFF), 50);
    pty.Write(in);
    ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Received().size() >= in.size(); }));
    comm.StopComm();
    // Delivers what was posted before the stop, so that a surplus byte or a late mark still fails
    // the checks below.
    comm.DispatchMessages();
    EXPECT_EQ(log.Received(), in);
    EXPECT_EQ(log.Count(TEventKind::LineErrors), 0u);
}

} // namespace
