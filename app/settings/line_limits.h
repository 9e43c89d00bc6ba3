#pragma once
// The line settings' limits, shared by the command line, the remembered settings and the
// controls, so that each takes exactly what the others do.

#include <cstdint>

// A typed rate: eight digits, so that the usual 1 to 12 Mbaud of USB adapters fit.
constexpr uint32_t LeastBaudRate = 1;
constexpr uint32_t MostBaudRate = 99999999;
constexpr int BaudRateDigits = 8;
