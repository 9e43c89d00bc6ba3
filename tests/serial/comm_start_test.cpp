// Opening and stopping the port: every StartComm failure with its message, each leaving the
// component closed and reusable; repeated openings; stopping; destruction with the port open.

#include "fakes/fake_device.h"
#include "fakes/pty_pair.h"
#include "serial/close_event.h"
#include "serial/comm.h"
#include "serial/comm_faults.h"
#include "serial/comm_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs StartComm and returns the message it raised ("" when it did not raise).
std::string StartFailure(TComm& comm, int* systemError = nullptr)
{
    // Only ECommsError is caught; any other exception goes through and fails the test. The system
    // error is stored only on failure, so a caller should preset its variable, as the path test
    // does with 0.
    try {
        comm.StartComm();
    } catch (const ECommsError& e) {
        if (systemError)
            *systemError = e.SystemError();
        return e.what();
    }
    return "";
}

// Inject prepares one fault in the fake device or in the environment, and the function it returns
// removes that fault, so that the same component can be started again.
struct TFailureCase {
    const char* Message;
    // Makes the step fail; returns the undo.
    std::function<std::function<void()>(TFakeControl&, TCommEnvironment&)> Inject;
};

TEST(CommStart, EachFailingStepRaisesItsMessageAndLeavesThePortClosedAndReusable)
{
    const TFailureCase cases[] = {
        { "Error opening serial port",
            [](TFakeControl& f, TCommEnvironment&) {
                f.FailOpen(EBUSY);
                // The undo holds a reference to the fake, which works because the loop that calls
                // it keeps the fake alive until the end of the round.
                return std::function<void()>([&f] { f.FailOpen(0); });
            } },
        { "Cannot setup comm buffer",
            [](TFakeControl& f, TCommEnvironment&) {
                f.FailSetupComm(ENOTTY);
                return std::function<void()>([&f] { f.FailSetupComm(0); });
            } },
        { "Unable to create event",
            [](TFakeControl&, TCommEnvironment& e) {
                // The flag is shared because the hook and the undo both outlive this lambda: the
                // undo clears it, and the hook sees the change at its next call.
                auto fail = std::make_shared<bool>(true);
                auto faults = std::make_shared<TCommFaults>();
                // The hook fails like a system call, with -1 and errno set. Once the flag is
                // cleared it passes on to the real CreateCloseEvent, so the second start gets a
                // working event.
                faults->CreateCloseEvent = [fail]() -> int {
                    if (*fail) {
                        errno = EMFILE;
                        return -1;
                    }
                    return CreateCloseEvent();
                };
                e.Faults = faults;
                return std::function<void()>([fail] { *fail = false; });
            } },
        { "Unable to create read thread",
            [](TFakeControl&, TCommEnvironment& e) {
                auto fail = std::make_shared<bool>(true);
                auto faults = std::make_shared<TCommFaults>();
                faults->FailThreadCreation
                    = [fail](const char* which) { return *fail && std::string(which) == "read"; };
                e.Faults = faults;
                return std::function<void()>([fail] { *fail = false; });
            } },
        { "Unable to create write thread",
            [](TFakeControl&, TCommEnvironment& e) {
                auto fail = std::make_shared<bool>(true);
                auto faults = std::make_shared<TCommFaults>();
                // Only the thread named "write" is refused; a request for "read" is let through,
                // so the failed start must also leave no reader behind with the port.
                faults->FailThreadCreation
                    = [fail](const char* which) { return *fail && std::string(which) == "write"; };
                e.Faults = faults;
                return std::function<void()>([fail] { *fail = false; });
            } },
    };
    for (const TFailureCase& c : cases) {
        SCOPED_TRACE(c.Message);
        auto fake = std::make_shared<TFakeControl>();
        TCommEnvironment environment = FakeEnvironment(fake);
        // The fault has to be in place before the component is built, since some rows put their
        // hooks into the environment handed to the constructor.
        std::function<void()> undo = c.Inject(*fake, environment);
        TComm comm(environment);
        TEventLog log(comm);
        comm.SetCommName("/dev/fake0");

        EXPECT_EQ(StartFailure(comm), c.Message);
        EXPECT_FALSE(comm.IsOpen());
        EXPECT_FALSE(fake->DeviceOpen()) << "the port opened on the way is closed again";
        EXPECT_FALSE(comm.WriteCommData("x", 1));
        comm.StopComm(); // harmless on the closed component

        undo();
        ASSERT_EQ(StartFailure(comm), "");
        EXPECT_TRUE(comm.IsOpen());
        // The event shows that the writer really runs after the retry. Exactly one is expected: a
        // second would come from a writer left over from the failed attempt.
        EXPECT_TRUE(DispatchUntil(comm, [&] { return log.Count(TEventKind::Empty) == 1; }))
            << "the retried opening starts its writer";
        EXPECT_EQ(log.Count(TEventKind::Empty), 1u) << "the failed attempt ran no writer";
    }
}

TEST(CommStart, FailureCarriesTheSystemErrorAndThePortName)
{
    auto fake = std::make_shared<TFakeControl>();
    fake->FailOpen(EACCES);
    TComm comm(FakeEnvironment(fake));
    comm.SetCommName("/dev/ttyFAKE");
    // The exception is caught here and not through StartFailure, which drops the port name.
    try {
        comm.StartComm();
        FAIL() << "no exception";
    } catch (const ECommsError& e) {
        EXPECT_STREQ(e.what(), "Error opening serial port");
        EXPECT_EQ(e.SystemError(), EACCES);
        EXPECT_EQ(e.PortName(), "/dev/ttyFAKE");
    }
}

TEST(CommStart, SecondStartLeavesTheOpenPortRunning)
{
    auto fake = std::make_shared<TFakeControl>();
    TComm comm(FakeEnvironment(fake));
    TEventLog log(comm);
    comm.StartComm();
    EXPECT_EQ(StartFailure(comm), "This serial port already opened");
    EXPECT_TRUE(comm.IsOpen());
    EXPECT_EQ(fake->Opens(), 1);

    // Bytes go both ways after the refused start, which shows that the reader and the writer of
    // the first opening still work.
    fake->Feed(std::vector<uint8_t> { 'o', 'k' });
    ASSERT_TRUE(comm.WriteCommData("go", 2));
    ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Received().size() == 2; }));
    EXPECT_TRUE(fake->WaitUntil([&] { return fake->Written().size() == 2; }));
}

// Real paths: what the tty layer refuses.
TEST(CommStart, PathsThatAreNoUsableTerminalFailToOpen)
{
    // mkstemp writes the chosen name into this array, so it must be a writable buffer and not a
    // pointer to a literal.
    char regular[] = "/tmp/vandrel-not-a-tty-XXXXXX";
    int fd = mkstemp(regular);
    ASSERT_GE(fd, 0);
    close(fd);
    // Three kinds of refusal: a path that does not exist, a character device that is no terminal,
    // and a regular file.
    const char* paths[] = { "/dev/vandrel-no-such-port", "/dev/null", regular };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        TComm comm;
        comm.SetCommName(path);
        int error = 0;
        EXPECT_EQ(StartFailure(comm, &error), "Error opening serial port");
        EXPECT_NE(error, 0);
        EXPECT_FALSE(comm.IsOpen());
    }
    unlink(regular);
}

TEST(CommStart, PortLockedByAnotherProcessFailsUntilReleased)
{
    TPtyPair pty;
    int locked[2], release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);
    // The fork comes before the component is created, so the child inherits none of its threads or
    // descriptors. A separate process is used so that the lock has another owner.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int port = open(pty.SlaveName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        char ok = (port >= 0 && flock(port, LOCK_EX | LOCK_NB) == 0) ? '1' : '0';
        (void)!write(locked[1], &ok, 1);
        // The child holds the lock until the parent sends a byte. It then leaves through _exit,
        // which skips the test framework's and the parent's clean-up code.
        char done;
        (void)!read(release[0], &done, 1);
        _exit(0);
    }
    char ok = 0;
    // This read blocks until the child has tried to lock, so the start below cannot run ahead of
    // it; '1' confirms that the lock is held.
    ASSERT_EQ(read(locked[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');

    TComm comm;
    comm.SetCommName(pty.SlaveName());
    EXPECT_EQ(StartFailure(comm), "Error opening serial port");
    EXPECT_FALSE(comm.IsOpen());

    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status = 0;
    // Waiting for the child's end guarantees that its descriptor is closed and the lock gone
    // before the retry.
    waitpid(child, &status, 0);
    EXPECT_EQ(StartFailure(comm), "") << "reusable once the other process let go";
    EXPECT_TRUE(comm.IsOpen());
    for (int f : { locked[0], locked[1], release[0], release[1] })
        close(f);
}

TEST(CommStart, OpenCloseOpenAnnouncesAnEmptySendQueueAfterEachOpening)
{
    TPtyPair pty;
    TComm comm;
    TEventLog log(comm);
    UseBinaryLine(comm);
    comm.SetCommName(pty.SlaveName());
    // Each round adds two Empty events, one when the port opens and one when the written bytes
    // have left. Round 3 therefore waits for 2 * 3 - 1 = 5 and then for 6.
    for (size_t opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        comm.StartComm();
        EXPECT_TRUE(comm.IsOpen());
        ASSERT_TRUE(
            DispatchUntil(comm, [&] { return log.Count(TEventKind::Empty) == 2 * opening - 1; }));
        EXPECT_TRUE(comm.SendDataEmpty());
        // Each opening runs fresh threads: data goes through.
        std::vector<uint8_t> bytes { 'a', static_cast<uint8_t>('0' + opening) };
        ASSERT_TRUE(comm.WriteCommData(bytes.data(), 2));
        EXPECT_EQ(pty.Read(2), bytes);
        ASSERT_TRUE(
            DispatchUntil(comm, [&] { return log.Count(TEventKind::Empty) == 2 * opening; }));
        comm.StopComm();
        // The second stop finds the port closed and must do nothing, with no event or error.
        comm.StopComm();
        EXPECT_FALSE(comm.IsOpen());
        EXPECT_FALSE(comm.WriteCommData("x", 1));
        EXPECT_EQ(comm.GetModemState(), 0u);
    }
    EXPECT_EQ(log.Count(TEventKind::Hangup), 0u);
}

TEST(CommStart, DestroyingAnOpenComponentStopsThePort)
{
    auto fake = std::make_shared<TFakeControl>();
    {
        TComm comm(FakeEnvironment(fake));
        comm.StartComm();
        fake->BlockWrites();
        ASSERT_TRUE(comm.WriteCommData("stuck", 5));
        // Destruction must begin while the writer is inside a blocked write, so the test waits
        // until the device has seen the call. The end of this scope then has to stop both threads,
        // or the test would hang.
        ASSERT_TRUE(fake->WaitUntil([&] { return fake->WriteCalls() >= 1; }));
    }
    EXPECT_FALSE(fake->DeviceOpen());
    EXPECT_EQ(fake->PurgeCount(PURGE_RXABORT | PURGE_RXCLEAR), 2)
        << "stop and the reader's clean-up";
    EXPECT_EQ(fake->PurgeCount(PURGE_TXABORT | PURGE_TXCLEAR), 2)
        << "stop and the writer's clean-up";
}

} // namespace
