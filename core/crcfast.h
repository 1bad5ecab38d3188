// The archive's 16-bit member CRC (crc.h) computed sixteen bytes per step.
//
// Same register, same results as UpdateCrc for every input; where the
// byte-at-a-time loop waits on one table lookup per byte, this one folds a
// block of sixteen bytes through sixteen tables whose lookups are
// independent. For paxtool and the benchmarks; the installer keeps the
// byte-at-a-time table. The tables are constants built at compile time
// (8 KiB), so there is nothing to set up and nothing shared that changes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn {

// Folds `count` bytes into `crc` (a register below 0x10000, as UpdateCrc
// keeps it) and returns the new register; any alignment, any count.
std::uint32_t UpdateCrcFast(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count);

}  // namespace tarn
