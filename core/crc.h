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

// The same register eight bytes a step, for the installer's extraction: the
// eight lookups of a step do not wait on each other, where the loop above
// waits on each. Eight tables of 16-bit entries (4 KiB), built at run time,
// so that they cost the program nothing in size.
struct CrcSlices {
  std::uint16_t table[8][256];
};

void BuildCrcSlices(CrcSlices& slices);

// Folds `count` bytes into `crc` and returns the new register, as UpdateCrc
// does for a register below 0x10000 (which UpdateCrc keeps from a start of
// 0); bits above are dropped. Any alignment, any count.
std::uint32_t UpdateCrcSlices(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count,
                              const CrcSlices& slices);

}  // namespace tarn
