/*
 * Tabulates eight bit steps for each byte value; the table must be filled before updates read it.
 */
#include "crc.h"

namespace tarn {

void BuildCrcTable(CrcTableEntries& table) {
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t v = i;
    // For i = 128, seven shifts leave 1 and the eighth gives 0x8404.
    for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ CrcConstant : v >> 1;
    table[i] = v;
  }
}

std::uint32_t UpdateCrc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count,
                        const CrcTableEntries& table) {
  for (std::size_t i = 0; i < count; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

}  // namespace tarn
