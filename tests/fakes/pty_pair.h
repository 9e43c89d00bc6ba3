#pragma once
// A pseudo-terminal for the engine's tests: the test holds the master side, the component opens
// the slave by name. The master side is raw (no echo, no translation) and non-blocking.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TPtyPair {
public:
    TPtyPair();
    ~TPtyPair();
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    const std::string& SlaveName() const { return FSlaveName; }
    int Master() const { return FMaster; }

    // Writes all bytes to the master side (the slave reads them).
    void Write(const std::vector<uint8_t>& bytes);
    // Reads from the master side until `n` bytes came or `limit` ran out.
    std::vector<uint8_t> Read(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10));
    void CloseMaster();

private:
    int FMaster = -1;
    std::string FSlaveName;
};

// The slave's line settings as the kernel holds them (read through the master side).
struct TPtyLine {
    uint32_t InputSpeed = 0;
    uint32_t OutputSpeed = 0;
    uint32_t CFlag = 0;
    uint32_t IFlag = 0;
    uint32_t OFlag = 0;
    uint32_t LFlag = 0;
    uint8_t Start = 0; // VSTART
    uint8_t Stop = 0; // VSTOP
};
TPtyLine ReadPtyLine(int master);
