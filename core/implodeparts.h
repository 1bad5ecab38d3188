// What the encoder's levels share: the codes as they go into the stream, the
// bit cost of every field, a writer of tokens into a growing byte vector, and
// the comparison of two strings. Internal to the core.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

#include "dclcodes.h"
#include "implode.h"

// For the few functions whose call a position costs measurable time, and
// those kept out of a hot loop; a prefetch is only a hint.
#if defined(__GNUC__) || defined(__clang__)
#define TARN_ALWAYS_INLINE [[gnu::always_inline]] inline
#define TARN_NOINLINE [[gnu::noinline]]
#define TARN_PREFETCH(address) __builtin_prefetch(address)
#else
#define TARN_ALWAYS_INLINE inline
#define TARN_NOINLINE
#define TARN_PREFETCH(address) static_cast<void>(address)
#endif

namespace tarn::dcl {

// Format notes. A stream is two header bytes (literal mode, dictionary bits k)
// and then tokens, bits taken from each byte least significant first. A token
// is a flag bit: 0 a literal (8 plain bits, or a prefix code in mode 1), 1 a
// copy: a length code with plain extra bits, then a distance code for the high
// part h and `low` plain bits (2 for length 2, k otherwise), distance =
// (h << low) + lowbits + 1. Prefix codes are canonical, sent most significant
// bit first with every bit inverted. Length 519 ends the stream.

inline constexpr unsigned MinLength = 2;
inline constexpr unsigned MaxLength = MaxCopyLength;
inline constexpr unsigned EndLength = EndMarkLength;
inline constexpr unsigned ShortCopyMaxDistance = 256;  // length 2: h (6 bits) and 2 low bits

inline constexpr const auto& LengthExtra = LengthExtraBits;
inline constexpr const auto& LengthCodeLength = LengthCodeBits;
inline constexpr const auto& DistanceCodeLength = DistanceCodeBits;
inline constexpr const auto& LiteralCodeLength = LiteralCodeBits;

// A code as it goes into the stream: `bits` is written as a plain field of
// `length` bits, so it holds the canonical code inverted and bit-reversed.
struct StreamCode {
  std::uint16_t bits = 0;
  std::uint8_t length = 0;
};

template <std::size_t N>
constexpr std::array<StreamCode, N> BuildStreamCodes(const std::array<std::uint8_t, N>& lengths) {
  constexpr unsigned MaxBits = 16;
  std::array<unsigned, MaxBits + 1> count{};
  for (std::uint8_t len : lengths) ++count[len];
  count[0] = 0;
  std::array<unsigned, MaxBits + 1> next{};
  unsigned code = 0;
  for (unsigned bits = 1; bits <= MaxBits; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  std::array<StreamCode, N> codes{};
  for (std::size_t symbol = 0; symbol < N; ++symbol) {
    const unsigned len = lengths[symbol];
    const unsigned canonical = next[len]++;
    unsigned reversed = 0;
    for (unsigned bit = 0; bit < len; ++bit) reversed |= ((~canonical >> (len - 1 - bit)) & 1u) << bit;
    codes[symbol] = StreamCode{static_cast<std::uint16_t>(reversed), static_cast<std::uint8_t>(len)};
  }
  return codes;
}

inline constexpr auto LengthCodes = BuildStreamCodes(LengthCodeLength);
inline constexpr auto DistanceCodes = BuildStreamCodes(DistanceCodeLength);
inline constexpr auto LiteralCodes = BuildStreamCodes(LiteralCodeLength);

inline constexpr unsigned LengthSymbol(unsigned length) {
  if (length == 2) return 1;
  if (length == 3) return 0;
  unsigned symbol = 15;
  while (LengthBase[symbol] > length) --symbol;
  return symbol;
}

// Bits of the flag and the length field of a copy of `length`.
constexpr std::array<std::uint8_t, EndLength + 1> BuildLengthCost() {
  std::array<std::uint8_t, EndLength + 1> cost{};
  for (unsigned length = MinLength; length <= EndLength; ++length) {
    const unsigned symbol = LengthSymbol(length);
    cost[length] = static_cast<std::uint8_t>(1 + LengthCodeLength[symbol] + LengthExtra[symbol]);
  }
  return cost;
}
inline constexpr auto LengthCost = BuildLengthCost();

// The copy flag and the whole length field of each length, as one plain field.
constexpr std::array<StreamCode, EndLength + 1> BuildLengthFields() {
  std::array<StreamCode, EndLength + 1> fields{};
  for (unsigned length = MinLength; length <= EndLength; ++length) {
    const unsigned symbol = LengthSymbol(length);
    const StreamCode code = LengthCodes[symbol];
    const unsigned value = 1u | unsigned{code.bits} << 1 | (length - LengthBase[symbol]) << (code.length + 1u);
    fields[length] = StreamCode{static_cast<std::uint16_t>(value), static_cast<std::uint8_t>(LengthCost[length])};
  }
  return fields;
}
inline constexpr auto LengthFields = BuildLengthFields();

// Bits of the distance field of a copy of `length` at `distance`.
inline constexpr unsigned DistanceCost(unsigned length, unsigned distance, unsigned dictionaryBits) {
  const unsigned low = length == 2 ? 2 : dictionaryBits;
  return DistanceCodeLength[(distance - 1) >> low] + low;
}

// A whole token as one plain field: what the writer puts, least significant
// bit first.
struct TokenField {
  std::uint32_t value;
  unsigned bits;
};
inline constexpr unsigned MaxTokenBits = 30;  // flag and length field (16), distance code (8), 6 low bits

inline TokenField LiteralField(LiteralMode mode, std::uint8_t byte) {
  if (mode == LiteralMode::Binary) return {std::uint32_t{byte} << 1, 9};
  return {std::uint32_t{LiteralCodes[byte].bits} << 1, LiteralCodes[byte].length + 1u};
}

// A literal's token (length 1, distance 0) reads valid entries too, so that
// both forms of a token can be computed before one is picked.
inline TokenField CopyField(unsigned length, unsigned distance, unsigned dictionaryBits) {
  const unsigned low = length == 2 ? 2 : dictionaryBits;
  const unsigned offset = (distance - 1) & ((64u << dictionaryBits) - 1);
  const StreamCode lengthField = LengthFields[length];
  const StreamCode distanceCode = DistanceCodes[offset >> low];
  return {lengthField.bits | std::uint32_t{distanceCode.bits} << lengthField.length |
              (offset & ((1u << low) - 1)) << (lengthField.length + distanceCode.length),
          lengthField.length + distanceCode.length + low};
}

// Plain fields least significant bit first into a byte vector after
// `header`. The vector grows in large steps and is written through a pointer;
// Flush gives it its true size.
class BitWriter {
 public:
  BitWriter(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> header) : out_(out) {
    out_.insert(out_.end(), header);
    length_ = out_.size();
  }

  void Put(std::uint32_t value, unsigned count) {
    buffer_ |= static_cast<std::uint64_t>(value) << used_;
    used_ += count;
    if (used_ >= 32) {
      // A quarter more at a time: each step is zero-filled, and doubling
      // would fill (and fault in) up to as much again as the stream needs.
      // The capacity still grows geometrically.
      if (out_.size() < length_ + 4) out_.resize(length_ + std::max<std::size_t>(4096, length_ / 4));
      std::uint8_t* bytes = out_.data() + length_;
      for (unsigned i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(buffer_ >> (8 * i));
      length_ += 4;
      buffer_ >>= 32;
      used_ -= 32;
    }
  }

  // Writes `count` fields, the i-th given by `field(i)` as a TokenField,
  // none longer than `maxBits` (32 at most). No branch per field: a whole
  // word is stored each time and the end moves on by the bytes completed.
  template <typename Field>
  void PutAll(std::size_t count, unsigned maxBits, Field&& field) {
    while (used_ >= 8) {
      PutByte(static_cast<std::uint8_t>(buffer_));
      buffer_ >>= 8;
      used_ -= 8;
    }
    const std::size_t room = length_ + (count * maxBits + 7) / 8 + 16;
    if (out_.size() < room) out_.resize(std::max(room, length_ + std::max<std::size_t>(4096, length_ / 4)));
    std::uint8_t* at = out_.data() + length_;
    std::uint64_t buffer = buffer_;  // locals: the stores through `at` could alias members
    unsigned used = used_;
    for (std::size_t i = 0; i < count; ++i) {
      const TokenField f = field(i);
      buffer |= std::uint64_t{f.value} << used;
      used += f.bits;
      StoreWord(at, buffer);
      at += used >> 3;
      buffer >>= used & ~7u;
      used &= 7;
    }
    length_ = static_cast<std::size_t>(at - out_.data());
    buffer_ = buffer;
    used_ = used;
  }

  // The last byte is padded with zero bits.
  void Flush() {
    out_.resize(length_);
    while (used_ > 0) {
      out_.push_back(static_cast<std::uint8_t>(buffer_));
      buffer_ >>= 8;
      used_ = used_ > 8 ? used_ - 8 : 0;
    }
    length_ = out_.size();
  }

 private:
  void PutByte(std::uint8_t byte) {
    if (out_.size() < length_ + 1) out_.resize(length_ + std::max<std::size_t>(4096, length_ / 4));
    out_[length_++] = byte;
  }

  // Eight bytes, least significant first.
  static void StoreWord(std::uint8_t* at, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(at, &word, 8);
    } else {
      for (unsigned i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
  }

  std::vector<std::uint8_t>& out_;
  std::size_t length_ = 0;  // bytes written
  std::uint64_t buffer_ = 0;
  unsigned used_ = 0;
};

class TokenWriter {
 public:
  TokenWriter(std::vector<std::uint8_t>& out, LiteralMode mode, unsigned dictionaryBits)
      : bits_(out, {static_cast<std::uint8_t>(mode), static_cast<std::uint8_t>(dictionaryBits)}),
        mode_(mode),
        dictionaryBits_(dictionaryBits) {}

  void Literal(std::uint8_t byte) {
    const TokenField field = LiteralField(mode_, byte);
    bits_.Put(field.value, field.bits);
  }

  void Copy(unsigned length, unsigned distance) {
    const TokenField field = CopyField(length, distance, dictionaryBits_);
    bits_.Put(field.value, field.bits);
  }

  void End() {
    PutLength(EndLength);
    bits_.Flush();
  }

  BitWriter& Bits() { return bits_; }

 private:
  void PutLength(unsigned length) { bits_.Put(LengthFields[length].bits, LengthFields[length].length); }

  BitWriter bits_;
  LiteralMode mode_;
  unsigned dictionaryBits_;
};

// The bytes of `word` in the opposite order: on a little-endian machine, a
// word loaded from memory then compares as the bytes do, first byte first.
inline std::uint64_t ByteSwapped(std::uint64_t word) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_bswap64(word);
#else
  std::uint64_t swapped = 0;
  for (unsigned i = 0; i < 8; ++i) swapped = swapped << 8 | ((word >> (8 * i)) & 0xFF);
  return swapped;
#endif
}

// How far `a` and `b` agree, from `length` on, up to `limit`.
inline unsigned MatchLength(const std::uint8_t* a, const std::uint8_t* b, unsigned length, unsigned limit) {
  auto differ = [&](unsigned at) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + at, 8);
    std::memcpy(&y, b + at, 8);
    return x ^ y;
  };
  auto firstDifference = [](unsigned at, std::uint64_t bits) {
    const int same = std::endian::native == std::endian::little ? std::countr_zero(bits) : std::countl_zero(bits);
    return at + static_cast<unsigned>(same) / 8;
  };
  // Long copies are common, so two words a round.
  while (length + 16 <= limit) {
    if (const std::uint64_t bits = differ(length)) return firstDifference(length, bits);
    if (const std::uint64_t bits = differ(length + 8)) return firstDifference(length + 8, bits);
    length += 16;
  }
  if (length + 8 <= limit) {
    if (const std::uint64_t bits = differ(length)) return firstDifference(length, bits);
    length += 8;
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

// The fast level: a lazy parse over hash chains (implodefast.cpp).
std::vector<std::uint8_t> ImplodeFast(std::span<const std::uint8_t> input, LiteralMode mode, unsigned dictionaryBits);
std::vector<std::uint8_t> ImplodeFastSmallest(std::span<const std::uint8_t> input, unsigned dictionaryBits,
                                              LiteralMode* chosen);

}  // namespace tarn::dcl
