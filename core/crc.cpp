#include "crc.h"

namespace tarn {

void BuildCrcTable(CrcTableEntries& table) {
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t v = i;
    for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ CrcConstant : v >> 1;
    table[i] = v;
  }
}

std::uint32_t UpdateCrc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count,
                        const CrcTableEntries& table) {
  for (std::size_t i = 0; i < count; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

void BuildCrcSlices(CrcSlices& slices) {
  auto& t = slices.table;
  CrcTableEntries first;
  BuildCrcTable(first);
  for (std::size_t i = 0; i < 256; ++i) t[0][i] = static_cast<std::uint16_t>(first[i]);
  // Table k: what a byte gives the register when k more bytes follow it.
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t i = 0; i < 256; ++i)
      t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
}

std::uint32_t UpdateCrcSlices(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count,
                              const CrcSlices& slices) {
  const auto& t = slices.table;
  std::uint32_t r = crc & 0xFFFF;
  // The register's two bytes meet the step's first two.
  while (count >= 8) {
    const std::uint8_t* p = bytes;
    r = static_cast<std::uint32_t>(t[7][(p[0] ^ r) & 0xFF] ^ t[6][(p[1] ^ (r >> 8)) & 0xFF] ^ t[5][p[2]] ^
                                   t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    bytes += 8;
    count -= 8;
  }
  for (std::size_t i = 0; i < count; ++i) r = t[0][(r ^ bytes[i]) & 0xFF] ^ (r >> 8);
  return r;
}

}  // namespace tarn
