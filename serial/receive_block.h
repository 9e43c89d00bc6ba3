#pragma once
// A received block as CWM_RXDATA carries it: a data block (n data bytes and the zero after
// them, data_block.h) followed, in the same allocation, by the time the reader read it and its
// line-error marks. Freed with FreeDataBlock like any data block, so a queue that drops the
// message frees it whole.

#include "serial/comm_messages.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

struct TReceiveBlockInfo {
    std::chrono::system_clock::time_point ReadAt;
    uint32_t MarkCount = 0;
};

// Null when the memory cannot be had. The info and the zero after the data are filled in; the
// data bytes and the marks are left to the caller.
uint8_t* AllocReceiveBlock(
    size_t n, std::chrono::system_clock::time_point readAt, size_t markCount);
// The parts of a block of n data bytes made by AllocReceiveBlock.
TReceiveBlockInfo& ReceiveBlockInfo(uint8_t* block, size_t n);
TLineErrorMark* ReceiveBlockMarks(uint8_t* block, size_t n);
