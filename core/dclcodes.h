// The fixed code tables of the imploded stream, shared by the decoder and
// the encoder (and the tests' bit writers), so the format is written down
// once.
//
// Format notes: every table is a canonical prefix code given by its code
// lengths; codes go into the stream most significant bit first with every
// bit inverted. A copy's length is LengthBase[s] plus LengthExtraBits[s]
// plain bits; 519 (symbol 15, all eight extra bits set) ends the stream.
// Distance high parts h (0..63) have the code lengths of DistanceCodeBits.
#pragma once

#include <array>
#include <cstdint>

namespace tarn::dcl {

inline constexpr unsigned MaxCopyLength = 518;
inline constexpr unsigned EndMarkLength = 519;

// Length symbols. Symbol 0 means 3 and symbol 1 means 2.
inline constexpr std::array<std::uint16_t, 16> LengthBase = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
inline constexpr std::array<std::uint8_t, 16> LengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
inline constexpr std::array<std::uint8_t, 16> LengthCodeBits = {2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};

// h 0: 2; h 1-2: 4; h 3-6: 5; h 7-21: 6; h 22-47: 7; h 48-63: 8.
inline constexpr std::array<std::uint8_t, 64> DistanceCodeBits = [] {
  std::array<std::uint8_t, 64> bits{};
  for (unsigned h = 0; h < 64; ++h)
    bits[h] = static_cast<std::uint8_t>(h == 0 ? 2 : h <= 2 ? 4 : h <= 6 ? 5 : h <= 21 ? 6 : h <= 47 ? 7 : 8);
  return bits;
}();

// Coded literals (literal mode 1), a row of 16 per first hex digit.
inline constexpr std::array<std::uint8_t, 256> LiteralCodeBits = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12,  // 0x00
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,  // 0x10
    4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,   // 0x20
    7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11,  // 0x30
    12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,   // 0x40
    7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,   // 0x50
    12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,   // 0x60
    6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12,  // 0x70
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0x80
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0x90
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0xA0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xB0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xC0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xD0
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,  // 0xE0
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0xF0
};

}  // namespace tarn::dcl
