// Encoder of the PKWARE Data Compression Library's imploded stream.
//
// Any conforming decoder reads its output. The code lengths of the format are
// fixed, so the encoder knows the exact bit cost of every literal and copy.
// At the best level (the default) it parses for the smallest stream (copies
// of 48 bytes or more are taken whole, which costs a few bits on long runs).
// The fast level looks ahead one byte only and searches less (a lazy parse
// over hash chains): several times faster, its streams a few per cent larger.
// The same input and options always give the same stream. Besides the stream
// itself, memory is bounded whatever the input size (at the best level, which
// parses in blocks of 32 KiB, about 420 KB for one literal mode and 680 KB
// for both; at the fast level at most about 610 KB, from inputs of 256 KiB).
//
// A `dictionaryBits` other than 4, 5 or 6 gives an empty vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tarn {

enum class LiteralMode : std::uint8_t { Binary = 0, Ascii = 1 };
enum class ImplodeLevel : std::uint8_t { Best, Fast };

struct ImplodeOptions {
  LiteralMode literalMode = LiteralMode::Binary;
  unsigned dictionaryBits = 6;  // 4, 5 or 6: a window of 1,024, 2,048 or 4,096 bytes
  ImplodeLevel level = ImplodeLevel::Best;
};

// The whole stream for `input`: header, tokens, end mark.
std::vector<std::uint8_t> Implode(std::span<const std::uint8_t> input, const ImplodeOptions& options);

// The smaller of the two literal modes' streams for `input` (ties: Binary),
// found in one pass that shares the match search; `chosen` gets its mode.
// At the fast level both streams hold the same tokens, chosen with the costs
// of the mode that suits the input's bytes.
std::vector<std::uint8_t> ImplodeSmallest(std::span<const std::uint8_t> input, unsigned dictionaryBits,
                                          LiteralMode* chosen = nullptr, ImplodeLevel level = ImplodeLevel::Best);

// The same two operations with working memory kept from one call to the
// next: a thread that implodes many members allocates (and the system zeroes)
// its tables once instead of once a member. Not for two threads at once.
class Imploder {
 public:
  Imploder();
  ~Imploder();
  Imploder(const Imploder&) = delete;
  Imploder& operator=(const Imploder&) = delete;

  std::vector<std::uint8_t> Implode(std::span<const std::uint8_t> input, const ImplodeOptions& options);
  std::vector<std::uint8_t> ImplodeSmallest(std::span<const std::uint8_t> input, unsigned dictionaryBits,
                                            LiteralMode* chosen = nullptr, ImplodeLevel level = ImplodeLevel::Best);

  struct Tables;

 private:
  std::unique_ptr<Tables> tables_;
};

}  // namespace tarn
