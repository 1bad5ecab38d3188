// The archive's 16-bit member CRC.
//
// A table-driven CRC taken least significant bit first with the constant
// 0x8404 (not the reflected CCITT 0x8408), starting at 0, with no final step.
// The table holds 16-bit values in 32-bit entries, so the register never
// exceeds 0xFFFF and can be compared whole with a 32-bit directory field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn {

constexpr std::uint32_t CrcConstant = 0x8404;
using CrcTableEntries = std::uint32_t[256];

// Fills the 256 entries (1,024 bytes).
void BuildCrcTable(CrcTableEntries& table);

// Folds `count` bytes into `crc` and returns the new register; a count of 0
// returns `crc` unchanged. One table lookup per byte.
std::uint32_t UpdateCrc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count,
                        const CrcTableEntries& table);

}  // namespace tarn
