// Line events over the fake device: errors and modem line changes become OnReceiveError and
// OnModemStateChange in that order; a wait that reports nothing asked for, or fails, ends the
// reader with a hang-up (silently for the invalid-handle error).

#include "fakes/fake_device.h"
#include "serial/comm.h"
#include "serial/comm_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The codes a handler sees are fixed numbers, whatever the names.
static_assert(ME_RLSD == 8 && ME_RING == 4);

struct TLineCase {
    const char* Name;
    int Result; // of the line-event wait: 0 or an errno
    uint32_t Fired;
    int ClearError; // of ClearCommError
    std::vector<TEventKind> Kinds;
    std::vector<uint32_t> Values;
    bool ReaderGoesOn;
};

TEST(CommLineEvents, EachWaitBecomesItsEventsOrEndsTheReader)
{
    using K = TEventKind;
    const TLineCase cases[] = {
        { "error and DCD", 0, EV_ERR | EV_RLSD, 0, { K::Error, K::Modem },
            { CE_FRAME | CE_OVERRUN, ME_RLSD }, true },
        { "error, DCD and ring", 0, EV_ERR | EV_RLSD | EV_RING, 0, { K::Error, K::Modem },
            { CE_FRAME | CE_OVERRUN, ME_RLSD | ME_RING }, true },
        { "DCD and ring", 0, EV_RLSD | EV_RING, 0, { K::Modem }, { ME_RLSD | ME_RING }, true },
        { "ring", 0, EV_RING, 0, { K::Modem }, { ME_RING }, true },
        { "error", 0, EV_ERR, 0, { K::Error }, { CE_FRAME | CE_OVERRUN }, true },
        { "nothing asked for", 0, 0, 0, { K::Hangup }, { 0 }, false },
        { "wait fails", EIO, 0, 0, { K::Hangup }, { 0 }, false },
        { "wait meets an invalid handle", EBADF, 0, 0, {}, {}, false },
        { "error word cannot be read", 0, EV_ERR | EV_RLSD, EIO, { K::Hangup }, { 0 }, false },
        { "error word meets an invalid handle", 0, EV_ERR, EBADF, {}, {}, false },
    };
    for (const TLineCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto fake = std::make_shared<TFakeControl>();
        fake->SetLineEventPeriodMs(5);
        TComm comm(FakeEnvironment(fake));
        TEventLog log(comm);
        comm.StartComm();
        ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Count(K::Empty) == 1; }));
        log.Events.clear();

        fake->SetCommErrors(CE_FRAME | CE_OVERRUN);
        fake->FailClearCommError(c.ClearError);
        fake->ScriptLineEvent(c.Result, c.Fired);
        if (c.ReaderGoesOn) {
            // The reader still reads after the events.
            fake->Feed(std::vector<uint8_t> { 'o', 'k' });
            ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Count(K::Data) == 1; }));
            EXPECT_EQ(log.Received(), (std::vector<uint8_t> { 'o', 'k' }));
            // The marks the error word leaves have their own tests.
            std::erase_if(log.Events,
                [](const TCommEvent& e) { return e.Kind == K::Data || e.Kind == K::LineErrors; });
        } else {
            ASSERT_TRUE(fake->WaitUntil(
                [&] { return fake->PurgeCount(PURGE_RXABORT | PURGE_RXCLEAR) == 1; }));
        }
        comm.StopComm();
        comm.DispatchMessages();
        ASSERT_EQ(log.Kinds(), c.Kinds);
        for (size_t i = 0; i < c.Values.size(); ++i)
            EXPECT_EQ(log.Events[i].Value, c.Values[i]) << i;
        EXPECT_TRUE(log.SenderWasComm);
    }
}

TEST(CommLineEvents, ADeviceWithoutLineEventsIsNeverAsked)
{
    auto fake = std::make_shared<TFakeControl>();
    TComm comm(FakeEnvironment(fake));
    TEventLog log(comm);
    comm.StartComm();
    fake->ScriptLineEvent(0, EV_RLSD);
    fake->Feed(std::vector<uint8_t> { 'x' });
    ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Count(TEventKind::Data) == 1; }));
    EXPECT_EQ(fake->LineEventsPending(), 1u);
    EXPECT_EQ(log.Count(TEventKind::Modem), 0u);
}

} // namespace
