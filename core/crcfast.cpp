#include "crcfast.h"

#include <array>

#include "crc.h"

namespace tarn {

namespace {

constexpr std::size_t Slices = 16;
using SliceTables = std::array<std::array<std::uint16_t, 256>, Slices>;

// Table k gives what a byte contributes to the register when k more bytes
// follow it: table 0 is the byte-at-a-time table, each further table pushes
// the previous one's entries through one more (zero) byte.
constexpr SliceTables MakeTables() {
  SliceTables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t v = i;
    for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ CrcConstant : v >> 1;
    t[0][i] = static_cast<std::uint16_t>(v);
  }
  for (std::size_t k = 1; k < Slices; ++k)
    for (std::size_t i = 0; i < 256; ++i)
      t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
  return t;
}

constexpr SliceTables Tables = MakeTables();

}  // namespace

std::uint32_t UpdateCrcFast(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
  const auto& t = Tables;
  std::uint32_t r = crc & 0xFFFF;
  // The register's two bytes meet the block's first two; every byte's
  // lookup is then independent of the others.
  while (count >= Slices) {
    const std::uint8_t* p = bytes;
    r = t[15][(p[0] ^ r) & 0xFF] ^ t[14][p[1] ^ (r >> 8)] ^ t[13][p[2]] ^ t[12][p[3]] ^ t[11][p[4]] ^
        t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]] ^
        t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
    bytes += Slices;
    count -= Slices;
  }
  for (std::size_t i = 0; i < count; ++i) r = t[0][(r ^ bytes[i]) & 0xFF] ^ (r >> 8);
  return r;
}

}  // namespace tarn
