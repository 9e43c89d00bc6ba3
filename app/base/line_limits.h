#pragma once
// The limits and defaults of the line settings and the side panel, shared by the command line,
// the remembered settings and the controls, so that each takes exactly what the others do.

#include <cstdint>

// A typed rate: eight digits, so that the usual 1 to 12 Mbaud of USB adapters fit.
constexpr uint32_t LeastBaudRate = 1;
constexpr uint32_t MostBaudRate = 99999999;
constexpr int BaudRateDigits = 8;

// The side panel's ranges and defaults.
constexpr int LeastPacketGapMs = 1;
constexpr int MostPacketGapMs = 10000;
constexpr int DefaultPacketGapMs = 20;
constexpr int LeastAutoClearRows = 10;
constexpr int MostAutoClearRows = 1000000;
constexpr int DefaultAutoClearRows = 50;
// The Send section's character and line delays, from 0.
constexpr int MostDelayMs = 10000;
