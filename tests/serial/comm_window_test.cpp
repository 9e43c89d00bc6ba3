// The component's queue ("hidden window"): how each message becomes an event, blocks freed in
// every case, and messages that are not the component's.

#include "fakes/fake_device.h"
#include "serial/comm.h"
#include "serial/comm_test_support.h"
#include "serial/receive_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

// A receive block as the reader posts it.
intptr_t Block(const char* text)
{
    size_t n = std::strlen(text);
    uint8_t* block = AllocReceiveBlock(n, std::chrono::system_clock::now(), 0);
    std::memcpy(block, text, n);
    return reinterpret_cast<intptr_t>(block);
}

TEST(CommWindow, EachMessageFiresItsEventInPostingOrder)
{
    TComm comm;
    TEventLog log(comm);
    ASSERT_TRUE(comm.Handle().Post(CWM_RXDATA, 5, Block("hello")));
    ASSERT_TRUE(comm.Handle().Post(CWM_RXERROR, 0, CE_BREAK));
    ASSERT_TRUE(comm.Handle().Post(CWM_MODEMSTATE, 0, ME_RLSD | ME_RING));
    ASSERT_TRUE(comm.Handle().Post(CWM_HANGUP, 0, 0));
    ASSERT_TRUE(comm.Handle().Post(CWM_TXEMPTY, 0, 0));
    ASSERT_TRUE(comm.Handle().Post(CWM_HANGUP, 0, 0));
    EXPECT_EQ(comm.DispatchMessages(2), 2u);
    EXPECT_EQ(log.Events.size(), 2u);
    EXPECT_EQ(comm.DispatchMessages(), 4u);

    using K = TEventKind;
    EXPECT_EQ(log.Kinds(),
        (std::vector<K> { K::Data, K::Error, K::Modem, K::Hangup, K::Empty, K::Hangup }));
    EXPECT_EQ(log.Events[0].Value, 5u);
    EXPECT_EQ(log.Received(), (std::vector<uint8_t> { 'h', 'e', 'l', 'l', 'o' }));
    EXPECT_EQ(log.Events[1].Value, CE_BREAK);
    EXPECT_EQ(log.Events[2].Value, ME_RLSD | ME_RING);
    EXPECT_TRUE(log.SenderWasComm);
    EXPECT_FALSE(comm.IsOpen());
}

TEST(CommWindow, MessagesOfOtherNumbersFireNothing)
{
    TComm comm;
    TEventLog log(comm);
    for (uint32_t number : { 0u, WM_USER, WM_USER + 6, 0xFFFFu })
        ASSERT_TRUE(comm.Handle().Post(number, 1, 2));
    EXPECT_EQ(comm.DispatchMessages(), 4u);
    EXPECT_TRUE(log.Events.empty());
}

// Under AddressSanitizer a block not freed here is reported as a leak.
TEST(CommWindow, DataBlocksAreFreedWithoutAHandlerAndWhenTheHandlerThrows)
{
    TComm comm;
    ASSERT_TRUE(comm.Handle().Post(CWM_RXDATA, 3, Block("abc")));
    EXPECT_EQ(comm.DispatchMessages(), 1u);

    std::vector<std::string> seen;
    comm.OnReceiveData = [&](TComm&, const void* buffer, uint16_t length) {
        seen.emplace_back(static_cast<const char*>(buffer), length);
        if (seen.size() == 1)
            throw std::runtime_error("handler failed");
    };
    ASSERT_TRUE(comm.Handle().Post(CWM_RXDATA, 3, Block("one")));
    ASSERT_TRUE(comm.Handle().Post(CWM_RXDATA, 3, Block("two")));
    EXPECT_THROW(comm.DispatchMessages(), std::runtime_error);
    EXPECT_EQ(comm.DispatchMessages(), 1u) << "the next message waits for the next dispatch";
    EXPECT_EQ(seen, (std::vector<std::string> { "one", "two" }));

    // And blocks still queued when the component goes away.
    ASSERT_TRUE(comm.Handle().Post(CWM_RXDATA, 4, Block("left")));
}

TEST(CommWindow, ReceivedDataWithoutAHandlerIsDroppedAndFreed)
{
    auto fake = std::make_shared<TFakeControl>();
    TComm comm(FakeEnvironment(fake));
    comm.SetReadIntervalTimeout(MAXDWORD);
    comm.StartComm();
    for (const char* text : { "dropped", "as", "well" })
        fake->Feed(text, std::strlen(text));
    // In this mode a reader that found nothing more has posted all it read.
    ASSERT_TRUE(WaitFor([&] {
        comm.DispatchMessages();
        return fake->ReaderCaughtUp() && comm.Handle().Pending() == 0;
    }));

    TEventLog log(comm);
    fake->Feed("kept", 4);
    ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Received().size() == 4; }));
    EXPECT_EQ(log.Received(), (std::vector<uint8_t> { 'k', 'e', 'p', 't' }));
}

} // namespace
