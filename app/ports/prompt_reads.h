#pragma once
// Reads handed over as soon as bytes are in. The default read time-outs gather a burst into one
// block and complete it after 100 ms of quiet; whatever answers the device (the reply rules, a
// macro that waits) cannot wait that long. While one of them wants it, the reader returns each
// read as soon as it holds bytes; the time-outs in force before come back when none wants it,
// except one that was set meanwhile: that one stays. (One set meanwhile to the very value the
// prompt reads use cannot be told apart, and gives way to the one from before.)

#include <cstdint>
#include <vector>

class TComm;

class TPromptReads {
public:
    explicit TPromptReads(TComm& comm)
        : FComm(comm)
    {
    }

    // `who` wants prompt reads, or no longer does; each one counts once.
    void Want(const void* who, bool on);
    bool Prompt() const { return !FWanting.empty(); }

    // An empty read completes after this long, and the next one starts: no cost, and no limit
    // on how long the line may stay quiet.
    static constexpr uint32_t FirstByteWaitMs = 1000;

private:
    void GiveBack();

    TComm& FComm;
    std::vector<const void*> FWanting;
    uint32_t FInterval = 0;
    uint32_t FMultiplier = 0;
    uint32_t FConstant = 0;
};
