// The failure trace: with VANDREL_TRACE=1 each failure the engine meets, in the threads as in the
// component, is one line on standard error with the function, the port and the reason; without
// it, or with another value, nothing is written.

#include "fakes/fake_device.h"
#include "serial/comm.h"
#include "serial/comm_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <system_error>

namespace {

// Line() builds this name into the expected text, so each test must give it to SetCommName before
// StartComm.
const char* const Port = "/dev/vandrel-trace-port";

// Gives the whole line, newline included, because the tests compare the captured text exactly. On
// Linux, Line("read", EIO) ends in "(errno 5)" and a newline.
std::string Line(const char* function, int error)
{
    return std::string("vandrel: ") + function + " failed on " + Port + ": "
        + std::generic_category().message(error) + " (errno " + std::to_string(error) + ")\n";
}

struct TTraceCase {
    const char* Name;
    // Makes the failure happen on an opened component; returns when it has.
    std::function<void(TFakeControl&, TComm&, TEventLog&)> Fail;
    std::string Expected;
};

// Dispatches on the test's own thread until the log holds exactly one hang-up; false if that takes
// longer than DispatchUntil's default ten seconds.
bool HungUp(TComm& comm, TEventLog& log)
{
    return DispatchUntil(comm, [&] { return log.Count(TEventKind::Hangup) == 1; });
}

const TTraceCase TraceCases[] = {
    { "a read failure",
        [](TFakeControl& f, TComm& c, TEventLog& l) {
            f.FailReads(EIO);
            ASSERT_TRUE(HungUp(c, l));
        },
        Line("read", EIO) },
    { "the invalid handle, which ends the reader without a hang-up",
        [](TFakeControl& f, TComm&, TEventLog&) {
            // No hang-up arrives for this error, so there is no event to dispatch for; the purge
            // seen by the fake device is the sign waited for instead.
            f.FailReads(EBADF);
            ASSERT_TRUE(f.WaitUntil([&] { return f.PurgeCount(PURGE_RXABORT | PURGE_RXCLEAR); }));
        },
        Line("read", EBADF) },
    { "a write failure",
        [](TFakeControl& f, TComm& c, TEventLog& l) {
            // The script takes the error negated, while the traced line carries the positive
            // number.
            f.ScriptWrites({ -ENXIO });
            ASSERT_TRUE(c.WriteCommData("x", 1));
            ASSERT_TRUE(HungUp(c, l));
        },
        Line("write", ENXIO) },
    { "line settings refused",
        [](TFakeControl& f, TComm& c, TEventLog&) {
            f.FailSetCommState(EINVAL);
            c.SetBaudRate(12345);
        },
        Line("SetCommState", EINVAL) },
    { "a break refused",
        [](TFakeControl& f, TComm& c, TEventLog&) {
            f.FailBreak(EIO);
            EXPECT_EQ(c.SetCommBreak(), EIO);
        },
        Line("SetCommBreak", EIO) },
};

class CommTrace : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // A null parameter stands for the variable being unset, which also removes a value
        // inherited from the shell that runs the tests.
        if (GetParam())
            setenv("VANDREL_TRACE", GetParam(), 1);
        else
            unsetenv("VANDREL_TRACE");
    }
    void TearDown() override { unsetenv("VANDREL_TRACE"); }
    // The null test must come first, since a std::string cannot be built from a null pointer. "0"
    // and "yes" both count as not tracing.
    bool Traces() const { return GetParam() != nullptr && std::string(GetParam()) == "1"; }
};

TEST_P(CommTrace, EachFailureIsOneLineOnStandardErrorOnlyWhenAsked)
{
    for (const TTraceCase& c : TraceCases) {
        SCOPED_TRACE(c.Name);
        // A new fake for each case keeps one case's scripted failures and purge counts out of the
        // next.
        auto fake = std::make_shared<TFakeControl>();
        TComm comm(FakeEnvironment(fake));
        TEventLog log(comm);
        comm.SetCommName(Port);
        comm.StartComm();
        testing::internal::CaptureStderr();
        c.Fail(*fake, comm, log);
        // Stopping before the capture is read puts anything written during the stop into the
        // compared text too, so a second line would fail the test.
        comm.StopComm();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), Traces() ? c.Expected : "");
    }
}

TEST_P(CommTrace, AFailedOpeningIsTracedWithTheSystemsReason)
{
    auto fake = std::make_shared<TFakeControl>();
    fake->FailOpen(EACCES);
    TComm comm(FakeEnvironment(fake));
    comm.SetCommName(Port);
    // Here the capture starts before StartComm, because the opening itself is what fails.
    testing::internal::CaptureStderr();
    EXPECT_THROW(comm.StartComm(), ECommsError);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), Traces() ? Line("open", EACCES) : "");
}

INSTANTIATE_TEST_SUITE_P(
    Setting, CommTrace, ::testing::Values("1", nullptr, "0", "yes"), [](const auto& row) {
        // Test names allow only letters, digits and underscores, and a null parameter has no text
        // to print.
        return row.param == nullptr ? std::string("unset") : "value_" + std::string(row.param);
    });

} // namespace
