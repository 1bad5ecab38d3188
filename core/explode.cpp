#include "explode.h"

#include "dclcodes.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tarn {
namespace {

// Format notes. After the two header bytes, bits are taken least significant
// first, so the decoder keeps a 64-bit buffer whose bit 0 is the next bit of
// the stream. Plain fields (literals in mode 0, extra bits) are then simply
// the low bits of the buffer. Prefix codes arrive most significant bit first
// with every bit inverted, so a code's first bit lands in bit 0: the tables
// below are indexed directly by the low bits of the buffer, each code filled
// in at every index whose low bits are its inverted, reversed pattern.
//
// A token is a flag bit, then either a literal or a copy: length code, extra
// bits, distance code, distance low bits. The longest token is
// 1 + 7 + 8 + 8 + 6 = 30 bits, so one refill to 56 bits covers any token.

constexpr int MaxTokenBits = 30;
using dcl::EndMarkLength;
using dcl::MaxCopyLength;
constexpr unsigned HistorySize = 4096;  // the largest dictionary

// ---- Code tables, built at compile time from the format's code lengths ----

using dcl::DistanceCodeBits;
using dcl::LengthBase;
using dcl::LengthCodeBits;
using dcl::LengthExtraBits;
using dcl::LiteralCodeBits;

// Canonical codes (RFC 1951 style) of a table given by its code lengths.
template <std::size_t N>
constexpr std::array<std::uint16_t, N> CanonicalCodes(const std::array<std::uint8_t, N>& lengths) {
  std::array<std::uint16_t, N> codes{};
  unsigned code = 0;
  for (unsigned length = 1; length <= 16; ++length) {
    for (std::size_t s = 0; s < N; ++s)
      if (lengths[s] == length) codes[s] = static_cast<std::uint16_t>(code++);
    code <<= 1;
  }
  return codes;
}

// The pattern a code leaves in the low bits of the bit buffer: inverted and
// with its first (most significant) bit in bit 0.
constexpr unsigned WirePattern(unsigned code, unsigned length) {
  unsigned pattern = 0;
  for (unsigned i = 0; i < length; ++i) pattern |= ((~code >> (length - 1 - i)) & 1u) << i;
  return pattern;
}

// Copy tokens, indexed by the 8 bits after the flag bit. Where the length
// code and its extra bits fit in those 8 bits (lengths 2 to 23, nearly all
// copies), the entry holds the length itself and the bits the token has
// used so far, flag included. Otherwise `length` is 0 and the extra bits of
// `symbol` still follow.
struct CopyEntry {
  std::uint16_t length;
  std::uint8_t bits;
  std::uint8_t symbol;
};

constexpr std::array<CopyEntry, 256> CopyTable = [] {
  std::array<CopyEntry, 256> table{};
  const auto codes = CanonicalCodes(LengthCodeBits);
  for (unsigned s = 0; s < 16; ++s) {
    const unsigned codeBits = LengthCodeBits[s];
    const unsigned extraBits = LengthExtraBits[s];
    const unsigned pattern = WirePattern(codes[s], codeBits);
    const auto symbol = static_cast<std::uint8_t>(s);
    if (codeBits + extraBits <= 8) {
      const unsigned used = codeBits + extraBits;
      for (unsigned extra = 0; extra < 1u << extraBits; ++extra)
        for (unsigned i = pattern | extra << codeBits; i < 256; i += 1u << used)
          table[i] = {static_cast<std::uint16_t>(LengthBase[s] + extra), static_cast<std::uint8_t>(1 + used), symbol};
    } else {
      for (unsigned i = pattern; i < 256; i += 1u << codeBits)
        table[i] = {0, static_cast<std::uint8_t>(1 + codeBits), symbol};
    }
  }
  return table;
}();

struct DistanceEntry {
  std::uint8_t high;
  std::uint8_t codeBits;
};

constexpr std::array<DistanceEntry, 256> DistanceTable = [] {
  std::array<DistanceEntry, 256> table{};
  const auto codes = CanonicalCodes(DistanceCodeBits);
  for (unsigned h = 0; h < 64; ++h) {
    const unsigned length = DistanceCodeBits[h];
    for (unsigned i = WirePattern(codes[h], length); i < 256; i += 1u << length)
      table[i] = {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(length)};
  }
  return table;
}();

// Coded literals (mode 1): one entry for every 13-bit pattern (the longest
// code), so any literal resolves in one lookup: the byte in the low 8 bits,
// the bits its token takes (flag and code) above them.
constexpr unsigned LiteralIndexBits = 13;

constexpr std::array<std::uint16_t, 1u << LiteralIndexBits> LiteralTable = [] {
  std::array<std::uint16_t, 1u << LiteralIndexBits> table{};
  const auto codes = CanonicalCodes(LiteralCodeBits);
  for (unsigned s = 0; s < 256; ++s) {
    const unsigned length = LiteralCodeBits[s];
    for (unsigned i = WirePattern(codes[s], length); i < table.size(); i += 1u << length)
      table[i] = static_cast<std::uint16_t>(s | (1 + length) << 8);
  }
  return table;
}();

// ---- The decoding state, kept whole inside the caller's work area ----

struct State {
  // Output window: up to 4,096 bytes of history, then the block being
  // filled (written out once it reaches 4,096 bytes), then room for the last
  // copy to run over the block's end, then slack for copies done by words.
  static constexpr unsigned CopySlack = 32;
  std::uint8_t window[HistorySize + ExplodeBlockSize + MaxCopyLength + CopySlack];
  std::uint8_t input[ExplodeReadSize];
  std::uint64_t bits;
  int bitCount;
  unsigned inputPos;
  unsigned inputEnd;
  bool inputEnded;
  bool codedLiterals;
  unsigned dictionaryBits;
  void* context;
  ExplodeReadStep read;
  ExplodeWriteStep write;
};

static_assert(sizeof(State) + alignof(State) - 1 <= ExplodeWorkAreaSize,
              "the decoding state must fit the caller's work area");

constexpr unsigned BlockStart = HistorySize;
constexpr unsigned BlockEnd = HistorySize + ExplodeBlockSize;

// The refill puts the next input byte in the low bits of a loaded word.
static_assert(std::endian::native == std::endian::little, "the bit buffer refill assumes a little-endian host");

std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

unsigned ReadInput(State& s, std::uint8_t* buffer) {
  if (s.inputEnded) return 0;
  unsigned size = ExplodeReadSize;
  unsigned n = s.read(reinterpret_cast<char*>(buffer), &size, s.context);
  if (n > ExplodeReadSize) n = ExplodeReadSize;  // a step that claims more than it was asked for
  if (n == 0) s.inputEnded = true;
  return n;
}

void WriteOutput(State& s, std::uint8_t* buffer, unsigned count) {
  unsigned size = count;  // the step may change its copy; ours stays intact
  s.write(reinterpret_cast<char*>(buffer), &size, s.context);
}

// Tops the bit buffer up byte by byte, asking for input when the buffer is
// empty. Used near the end of each input buffer; when the input has ended,
// the bits above bitCount stay zero.
void RefillSlowly(State& s) {
  while (s.bitCount < 56) {
    if (s.inputPos == s.inputEnd) {
      const unsigned n = ReadInput(s, s.input);
      if (n == 0) return;
      s.inputPos = 0;
      s.inputEnd = n;
    }
    s.bits |= std::uint64_t{s.input[s.inputPos++]} << s.bitCount;
    s.bitCount += 8;
  }
}

// Copies `length` bytes from `distance` back. The source may overlap the
// destination, so words are used only where they cannot read bytes not yet
// written. May write up to 15 bytes past the end, into the window's slack.
inline void CopyMatch(std::uint8_t* out, unsigned distance, unsigned length) {
  const std::uint8_t* from = out - distance;
  std::uint8_t* const end = out + length;
  if (distance >= 8) {
    std::memcpy(out, from, 8);
    std::memcpy(out + 8, from + 8, 8);
    for (out += 16, from += 16; out < end; out += 8, from += 8) std::memcpy(out, from, 8);
  } else if (distance == 1) {
    std::memset(out, *from, length);
  } else {
    // Lay down one word of the repeating pattern byte by byte, then repeat
    // it by words, stepping by the largest multiple of the period in a word.
    // Each word is read from bytes already written.
    for (unsigned i = 0; i < 8; ++i) out[i] = from[i];
    const unsigned step = 8 - 8 % distance;
    for (out += step; out < end; out += step) {
      std::uint64_t word;
      std::memcpy(&word, out - step, 8);
      std::memcpy(out, &word, 8);
    }
  }
}

// The decoding loop, one instance per literal mode. The hot state lives in
// locals and goes back to `s` only around the calls of the steps.
template <bool CodedLiterals>
ExplodeStatus Decode(State& s) {
  std::uint8_t* const window = s.window;
  std::uint8_t* out = window + BlockStart;
  std::uint8_t* history = window + BlockStart;  // first byte of valid output
  const unsigned dictionaryBits = s.dictionaryBits;
  const std::uint8_t* in = s.input + s.inputPos;
  const std::uint8_t* inEnd = s.input + s.inputEnd;
  std::uint64_t bits = s.bits;
  int bitCount = s.bitCount;
  ExplodeStatus status;

  for (;;) {
    if (inEnd - in >= 8) {
      bits |= Load64(in) << bitCount;
      in += (63 - bitCount) >> 3;
      bitCount |= 56;
    } else if (bitCount < MaxTokenBits) {
      s.inputPos = static_cast<unsigned>(in - s.input);
      s.bits = bits;
      s.bitCount = bitCount;
      RefillSlowly(s);
      in = s.input + s.inputPos;
      inEnd = s.input + s.inputEnd;
      bits = s.bits;
      bitCount = s.bitCount;
    }

    if ((bits & 1) == 0) {
      // A run of literals, for as long as the buffer surely holds the next.
      constexpr int MaxLiteralBits = CodedLiterals ? 1 + 13 : 1 + 8;
      do {
        unsigned literal;
        unsigned used;
        if constexpr (CodedLiterals) {
          const unsigned e = LiteralTable[(bits >> 1) & ((1u << LiteralIndexBits) - 1)];
          literal = e & 0xFF;
          used = e >> 8;
        } else {
          literal = static_cast<unsigned>(bits >> 1) & 0xFF;
          used = 9;
        }
        bits >>= used;
        bitCount -= static_cast<int>(used);
        if (bitCount < 0) break;
        *out++ = static_cast<std::uint8_t>(literal);
      } while ((bits & 1) == 0 && bitCount >= MaxLiteralBits);
      if (bitCount < 0) {
        status = ExplodeStatus::InputEnded;
        break;
      }
    } else {
      const CopyEntry ce = CopyTable[(bits >> 1) & 0xFF];
      unsigned length = ce.length;
      bits >>= ce.bits;
      bitCount -= ce.bits;
      if (length == 0) {
        const unsigned extraBits = LengthExtraBits[ce.symbol];
        length = LengthBase[ce.symbol] + (static_cast<unsigned>(bits) & ((1u << extraBits) - 1));
        bits >>= extraBits;
        bitCount -= static_cast<int>(extraBits);
        if (length == EndMarkLength) {
          status = bitCount < 0 ? ExplodeStatus::InputEnded : ExplodeStatus::Ok;
          break;
        }
      }
      const DistanceEntry de = DistanceTable[bits & 0xFF];
      const unsigned lowBits = length == 2 ? 2 : dictionaryBits;
      const unsigned distance = (unsigned{de.high} << lowBits) +
                                (static_cast<unsigned>(bits >> de.codeBits) & ((1u << lowBits) - 1)) + 1;
      const unsigned used = de.codeBits + lowBits;
      bits >>= used;
      bitCount -= static_cast<int>(used);
      if (bitCount < 0) {
        status = ExplodeStatus::InputEnded;
        break;
      }
      if (distance > static_cast<unsigned>(out - history)) {
        status = ExplodeStatus::BadDistance;
        break;
      }
      CopyMatch(out, distance, length);
      out += length;
    }

    if (out >= window + BlockEnd) {
      WriteOutput(s, window + BlockStart, ExplodeBlockSize);
      // Keep the last 4,096 bytes as history, with what ran past the block.
      const auto kept = static_cast<std::size_t>(out - (window + BlockStart));
      std::memmove(window, window + BlockStart, kept);
      out = window + kept;
      history = window;
    }
  }

  WriteOutput(s, window + BlockStart, static_cast<unsigned>(out - (window + BlockStart)));
  return status;
}

}  // namespace

ExplodeStatus Explode(ExplodeReadStep read, ExplodeWriteStep write, void* workArea, void* context) {
  // The work area may have any alignment: place the state at the first
  // suitably aligned byte inside it.
  void* place = workArea;
  std::size_t space = ExplodeWorkAreaSize;
  State& s = *static_cast<State*>(std::align(alignof(State), sizeof(State), place, space));
  s.read = read;
  s.write = write;
  s.context = context;
  s.inputEnded = false;

  // The first five bytes decide between refusing the input and decoding
  // it: gather them across reads that may deliver fewer bytes each.
  std::uint8_t head[5];
  unsigned have = 0;
  unsigned n = 0;
  unsigned taken = 0;
  while (have < 5) {
    n = ReadInput(s, s.input);
    if (n == 0) return ExplodeStatus::ShortInput;
    taken = 0;
    while (have < 5 && taken < n) head[have++] = s.input[taken++];
  }
  if (head[0] > 1) return ExplodeStatus::InvalidLiteralMode;
  if (head[1] < 4 || head[1] > 6) return ExplodeStatus::InvalidDictionary;

  s.codedLiterals = head[0] == 1;
  s.dictionaryBits = head[1];
  s.bits = std::uint64_t{head[2]} | std::uint64_t{head[3]} << 8 | std::uint64_t{head[4]} << 16;
  s.bitCount = 24;
  s.inputPos = taken;
  s.inputEnd = n;
  return s.codedLiterals ? Decode<true>(s) : Decode<false>(s);
}

const char* ExplodeStatusText(ExplodeStatus status) {
  switch (status) {
    case ExplodeStatus::Ok:
      return "decoded to the end mark";
    case ExplodeStatus::InvalidLiteralMode:
      return "invalid literal mode in the stream header";
    case ExplodeStatus::InvalidDictionary:
      return "invalid dictionary size in the stream header";
    case ExplodeStatus::ShortInput:
      return "input of 4 bytes or fewer";
    case ExplodeStatus::InputEnded:
      return "input ended before the end mark";
    case ExplodeStatus::BadDistance:
      return "copy distance reaches before the start of output";
  }
  return "unknown status";
}

}  // namespace tarn
