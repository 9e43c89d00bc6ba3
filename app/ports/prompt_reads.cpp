#include "app/ports/prompt_reads.h"

#include "serial/comm.h"

#include <algorithm>

void TPromptReads::Want(const void* who, bool on)
{
    const auto at = std::find(FWanting.begin(), FWanting.end(), who);
    if (on == (at != FWanting.end()))
        return;
    if (!on) {
        FWanting.erase(at);
        if (FWanting.empty())
            GiveBack();
        return;
    }
    if (FWanting.empty()) {
        FInterval = FComm.ReadIntervalTimeout();
        FMultiplier = FComm.ReadTotalTimeoutMultiplier();
        FConstant = FComm.ReadTotalTimeoutConstant();
        // All-ones interval and multiplier with a constant: a read returns at once with the bytes
        // there are, or with the first that comes.
        FComm.SetReadTotalTimeoutConstant(FirstByteWaitMs);
        FComm.SetReadTotalTimeoutMultiplier(MAXDWORD);
        FComm.SetReadIntervalTimeout(MAXDWORD);
    }
    FWanting.push_back(who);
}

// A time-out that no longer holds what the claim set was set by someone else meanwhile: that
// one is newer than the one kept, and stays.
void TPromptReads::GiveBack()
{
    if (FComm.ReadIntervalTimeout() == MAXDWORD)
        FComm.SetReadIntervalTimeout(FInterval);
    if (FComm.ReadTotalTimeoutMultiplier() == MAXDWORD)
        FComm.SetReadTotalTimeoutMultiplier(FMultiplier);
    if (FComm.ReadTotalTimeoutConstant() == FirstByteWaitMs)
        FComm.SetReadTotalTimeoutConstant(FConstant);
}
