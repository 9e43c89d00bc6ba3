// Over a real serial adapter whose transmit line is wired to its own receive line, named by the
// environment variable VANDREL_LOOPBACK_PORT (for example /dev/ttyUSB0). Only a real line can
// show a break or the driver's own line-error marking; pseudo-terminals and the fake stand in
// everywhere else. Without the variable every case skips and says why: no port of the machine
// is ever opened unasked.

#include "serial/comm.h"
#include "serial/comm_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

class CommLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* port = std::getenv("VANDREL_LOOPBACK_PORT");
        if (port == nullptr || *port == '\0')
            GTEST_SKIP() << "VANDREL_LOOPBACK_PORT is not set: it names a serial adapter whose "
                            "TX is wired to its RX; without one there is no real line to test";
        UseBinaryLine(Comm);
        Comm.SetBaudRate(115200);
        Comm.SetCommName(port);
        ASSERT_NO_THROW(Comm.StartComm()) << port;
        ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Empty) == 1; }));
        Log.Events.clear();
    }

    bool Send(const std::vector<uint8_t>& bytes)
    {
        return Comm.WriteCommData(bytes.data(), static_cast<uint16_t>(bytes.size()));
    }

    TComm Comm;
    TEventLog Log { Comm };
};

TEST_F(CommLoopback, EveryByteValueComesBackUnchanged)
{
    std::vector<uint8_t> bytes = RandomBytes(4096, 11);
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<uint8_t>(i));
    ASSERT_TRUE(Send(bytes));
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() >= bytes.size(); }));
    EXPECT_EQ(Log.Received(), bytes);
    EXPECT_TRUE(Log.StreamMarks().empty());
    EXPECT_NE(Comm.AppliedBaudRate(), 0u) << "a real driver reports its rate";
}

TEST_F(CommLoopback, ABreakComesBackAsABreakMark)
{
    ASSERT_EQ(Comm.SetCommBreak(), 0);
    // Holds the line in break long enough for any UART to see it; no timing is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_EQ(Comm.ClearCommBreak(), 0);
    const std::vector<uint8_t> after { 'a', 'f', 't', 'e', 'r' };
    ASSERT_TRUE(Send(after));
    ASSERT_TRUE(DispatchUntil(Comm, [&] {
        std::vector<uint8_t> got = Log.Received();
        return got.size() >= after.size() && std::equal(after.begin(), after.end(), got.end() - 5);
    }));
    std::vector<TStreamMark> marks = Log.StreamMarks();
    EXPECT_TRUE(std::any_of(marks.begin(), marks.end(),
        [](const TStreamMark& m) { return m.Kind == TLineErrorKind::Break; }))
        << marks.size() << " marks, none a break";
}

} // namespace
