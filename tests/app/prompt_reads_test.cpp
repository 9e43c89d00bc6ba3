// Prompt reads: wanted by any of several, the time-outs in force before come back only when the
// last lets go.

#include "app/ports/prompt_reads.h"
#include "serial/comm.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

TEST(PromptReads, TheLastToLetGoBringsBackTheTimeOutsInForceBefore)
{
    TComm comm;
    comm.SetReadIntervalTimeout(250);
    comm.SetReadTotalTimeoutMultiplier(3);
    comm.SetReadTotalTimeoutConstant(7);
    TPromptReads reads { comm };
    const int replies = 0, macro = 0;
    // Who, wants, then whether reads are prompt.
    const std::array<std::tuple<const void*, bool, bool>, 6> steps { {
        { &replies, true, true },
        { &replies, true, true }, // counted once
        { &macro, true, true },
        { &replies, false, true }, // the macro still wants them
        { &replies, false, true }, // letting go twice changes nothing
        { &macro, false, false },
    } };
    for (const auto& [who, on, prompt] : steps) {
        reads.Want(who, on);
        EXPECT_EQ(reads.Prompt(), prompt);
        EXPECT_EQ(comm.ReadIntervalTimeout(), prompt ? MAXDWORD : 250u);
        EXPECT_EQ(comm.ReadTotalTimeoutMultiplier(), prompt ? MAXDWORD : 3u);
        EXPECT_EQ(comm.ReadTotalTimeoutConstant(), prompt ? TPromptReads::FirstByteWaitMs : 7u);
    }
}

// Whoever sets a time-out while the reads are prompt wants it after them; the others come back
// as they were before.
TEST(PromptReads, ATimeOutSetWhileWantedIsTheOneThatComesBack)
{
    using TSetter = void (TComm::*)(uint32_t);
    const std::array<TSetter, 3> setters { &TComm::SetReadIntervalTimeout,
        &TComm::SetReadTotalTimeoutMultiplier, &TComm::SetReadTotalTimeoutConstant };
    for (size_t which = 0; which < setters.size(); ++which) {
        SCOPED_TRACE(which);
        TComm comm;
        comm.SetReadIntervalTimeout(250);
        comm.SetReadTotalTimeoutMultiplier(3);
        comm.SetReadTotalTimeoutConstant(7);
        TPromptReads reads { comm };
        const int replies = 0;
        reads.Want(&replies, true);
        (comm.*setters[which])(40);
        reads.Want(&replies, false);
        EXPECT_EQ(comm.ReadIntervalTimeout(), which == 0 ? 40u : 250u);
        EXPECT_EQ(comm.ReadTotalTimeoutMultiplier(), which == 1 ? 40u : 3u);
        EXPECT_EQ(comm.ReadTotalTimeoutConstant(), which == 2 ? 40u : 7u);
    }
}
