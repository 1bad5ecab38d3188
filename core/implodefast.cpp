// The encoder's fast level: a lazy parse over hash chains. At each position
// it takes the longest copy among the few most recent strings sharing the
// next four bytes, the last one sharing the next three, or a byte pair close
// by, unless the next position offers a longer one; a copy is only taken
// where it costs fewer bits than its bytes as literals.
#include <algorithm>
#include <array>
#include <cstring>

#include "implodeparts.h"

namespace tarn::dcl {
namespace {

constexpr unsigned MaxChain = 48;     // strings looked at per position
constexpr unsigned LazyChain = 24;    // the same, one byte ahead of a copy
constexpr unsigned GoodLength = 64;   // a copy this long ends the search
constexpr unsigned LazyLength = 12;   // a copy this long is taken without looking one byte ahead
constexpr unsigned EvenLength = 6;    // up to this long, one as long one byte ahead may be cheaper
constexpr unsigned PassLength = 256;  // inside a copy this long only the last PassKept positions are searchable
constexpr unsigned PassKept = 64;
constexpr unsigned MissRun = 128;
constexpr unsigned MaxStride = 8;
constexpr unsigned SureLength = 7;    // any copy this long costs fewer bits than its literals
constexpr unsigned MinHashBits = 10;
constexpr unsigned MaxHashBits = 16;  // fewer strings of other hashes in each chain of a large input

std::uint16_t Load16(const std::uint8_t* at) {
  std::uint16_t v;
  std::memcpy(&v, at, 2);
  return v;
}

struct Copy {
  unsigned length = 0;  // 0: none
  unsigned distance = 0;
};

// The most recent positions of each hash of four bytes, chained through a
// ring over twice the window; the last position of each hash of three bytes;
// and the low byte of the last position of each byte pair. Chained on four
// bytes, the few strings looked at are not crowded out by common three-byte
// sequences (in programs, zeros and opcodes), while the last string of its
// three bytes still offers a short copy. Positions are kept in 32 bits: a
// stale one can only point at real bytes inside the input, and every
// candidate is compared byte by byte.
class ChainFinder {
 public:
  ChainFinder(std::span<const std::uint8_t> input, unsigned window)
      : data_(input.data()), size_(input.size()), window_(window), prev_(2 * std::size_t{window}, 0),
        pairLast_(std::size_t{1} << 16, 0) {
    hashBits_ = MinHashBits;
    // A quarter as many heads as bytes: the tables are zeroed at every call.
    while (hashBits_ < MaxHashBits && (std::size_t{4} << hashBits_) < size_) ++hashBits_;
    head_.assign(std::size_t{1} << hashBits_, 0);
    last3_.assign(std::size_t{1} << hashBits_, 0);
  }

  // The longest copy at `pos` longer than `shorter` and of 3 bytes or more
  // (the nearest of equally long ones) among the `chain` most recent strings
  // of its hash; enters the positions before it.
  Copy Longest(std::size_t pos, unsigned shorter, unsigned chain) {
    EnterUpTo(pos);
    const unsigned limit = static_cast<unsigned>(std::min<std::size_t>(MaxLength, size_ - pos));
    if (limit < 3) return {};
    const std::uint8_t* cur = data_ + pos;
    const std::uint32_t mask = static_cast<std::uint32_t>(prev_.size() - 1);
    if (shorter >= limit) return {};
    Copy best{std::max(shorter, 2u), 0};
    // Strings of fewer than four bytes left have no chain.
    std::uint32_t node = limit >= 4 ? head_[Hash4(cur)] : static_cast<std::uint32_t>(pos);
    std::uint32_t last = 0;
    for (unsigned n = chain; n > 0; --n) {
      const std::uint32_t distance = static_cast<std::uint32_t>(pos) - node;
      // Chains run back in time; anything else is a reused slot.
      if (distance <= last || distance > window_) break;
      last = distance;
      const std::uint8_t* candidate = cur - distance;
      // Only a longer copy counts: its last two bytes so far, then its first two.
      if (Load16(candidate + best.length - 1) == Load16(cur + best.length - 1) && Load16(candidate) == Load16(cur)) {
        const unsigned length = MatchLength(candidate, cur, 2, limit);
        if (length > best.length) {
          best = Copy{length, distance};
          if (length >= GoodLength || length == limit) break;
        }
      }
      node = prev_[node & mask];
    }
    if (best.length < 4) {
      const std::uint32_t distance = static_cast<std::uint32_t>(pos) - last3_[Hash3(cur)];
      if (distance - 1 < window_) {
        const unsigned length = MatchLength(cur - distance, cur, 0, limit);
        if (length >= 3 && length > best.length) best = Copy{length, distance};
      }
    }
    return best.distance != 0 ? best : Copy{};
  }

  // Leaves the positions before `pos` out of the search, except the last
  // `kept`: inside a long copy they would mostly find the same string again.
  void PassOver(std::size_t pos, std::size_t kept) {
    if (pos > entered_ + kept) entered_ = pos - kept;
  }

  // The nearest copy of 2 bytes at `pos`, within the 256 bytes that such a
  // copy may reach back; 0 when there is none.
  unsigned PairDistance(std::size_t pos) const {
    if (pos + 2 > size_) return 0;
    const std::uint8_t* cur = data_ + pos;
    const unsigned distance = ((static_cast<unsigned>(pos) - pairLast_[Pair(cur)] - 1) & (ShortCopyMaxDistance - 1)) + 1;
    return distance <= pos && cur[-static_cast<std::ptrdiff_t>(distance)] == cur[0] &&
                   cur[1 - static_cast<std::ptrdiff_t>(distance)] == cur[1]
               ? distance
               : 0;
  }

 private:
  static unsigned Pair(const std::uint8_t* at) { return at[0] | unsigned{at[1]} << 8; }
  std::uint32_t Hash3(const std::uint8_t* at) const {
    return ((at[0] | unsigned{at[1]} << 8 | unsigned{at[2]} << 16) * 2654435761u) >> (32 - hashBits_);
  }
  std::uint32_t Hash4(const std::uint8_t* at) const {
    const std::uint32_t bytes = at[0] | unsigned{at[1]} << 8 | unsigned{at[2]} << 16 | std::uint32_t{at[3]} << 24;
    return (bytes * 2654435761u) >> (32 - hashBits_);
  }

  void EnterUpTo(std::size_t end) {
    const std::uint32_t mask = static_cast<std::uint32_t>(prev_.size() - 1);
    const unsigned shift = 32 - hashBits_;
    // Positions followed by four bytes go into all tables, the one
    // followed by three into all but the chains, the one followed by two
    // only into the pairs'.
    const std::size_t triples = std::min(end, size_ >= 3 ? size_ - 2 : 0);
    for (std::size_t pos = entered_; pos < triples; ++pos) {
      const std::uint8_t* at = data_ + pos;
      const std::uint32_t bytes = at[0] | unsigned{at[1]} << 8 | unsigned{at[2]} << 16;
      pairLast_[bytes & 0xFFFF] = static_cast<std::uint8_t>(pos);
      last3_[(bytes * 2654435761u) >> shift] = static_cast<std::uint32_t>(pos);
      if (pos + 4 > size_) continue;
      std::uint32_t& head = head_[Hash4(at)];
      prev_[pos & mask] = head;
      head = static_cast<std::uint32_t>(pos);
    }
    if (size_ >= 2 && entered_ <= size_ - 2 && end > size_ - 2)
      pairLast_[Pair(data_ + size_ - 2)] = static_cast<std::uint8_t>(size_ - 2);
    entered_ = std::max(entered_, end);
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::uint32_t window_;
  std::size_t entered_ = 0;
  unsigned hashBits_;
  std::vector<std::uint32_t> head_;   // chains of four bytes
  std::vector<std::uint32_t> last3_;  // per hash of three bytes, its last position
  std::vector<std::uint32_t> prev_;
  std::vector<std::uint8_t> pairLast_;
};

// Bits of each literal in `mode`.
std::array<std::uint8_t, 256> LiteralBits(LiteralMode mode) {
  std::array<std::uint8_t, 256> bits{};
  for (unsigned byte = 0; byte < 256; ++byte)
    bits[byte] = static_cast<std::uint8_t>(mode == LiteralMode::Binary ? 9 : 1 + LiteralCodeLength[byte]);
  return bits;
}

// The mode whose literals cost fewer bits over every fourth byte of `input`.
LiteralMode CheaperLiterals(std::span<const std::uint8_t> input) {
  std::uint64_t ascii = 0;
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < input.size(); i += 4, ++count) ascii += LiteralCodeLength[input[i]];
  return ascii < 8 * count ? LiteralMode::Ascii : LiteralMode::Binary;
}

// The stream's bits in each literal mode: the same tokens differ only in their literals.
struct Tally {
  std::uint64_t binary = 0;
  std::uint64_t ascii = 0;
};

// Parses `input` and writes its tokens with `writer`, deciding with the
// literal costs of `costs`; returns the tokens' bits in both modes.
Tally FastParse(std::span<const std::uint8_t> input, unsigned dictionaryBits, LiteralMode costs, TokenWriter& writer) {
  const std::array<std::uint8_t, 256> literalBits = LiteralBits(costs);
  const std::uint8_t* data = input.data();
  const std::size_t size = input.size();
  ChainFinder finder(input, 1u << (6 + dictionaryBits));

  // Bits of `copy` in the stream.
  auto bits = [&](const Copy& copy) {
    return LengthCost[copy.length] + DistanceCost(copy.length, copy.distance, dictionaryBits);
  };
  // Bits saved by `copy` at `pos` over literals; positive when worth it.
  auto saving = [&](std::size_t pos, const Copy& copy) {
    if (copy.length >= SureLength) return 1;
    int literals = 0;
    for (unsigned i = 0; i < copy.length; ++i) literals += literalBits[data[pos + i]];
    return literals - static_cast<int>(bits(copy));
  };
  // The copy to take at `pos`, if any: the longest, else a close pair.
  auto choose = [&](std::size_t pos) {
    const Copy longest = finder.Longest(pos, 0, MaxChain);
    if (longest.length != 0 && saving(pos, longest) > 0) return longest;
    const Copy pair{2, finder.PairDistance(pos)};
    if (pair.distance != 0 && saving(pos, pair) > 0) return pair;
    return Copy{};
  };

  Tally tally;
  auto literal = [&](std::uint8_t byte) {
    writer.Literal(byte);
    tally.binary += 9;
    tally.ascii += 1 + LiteralCodeLength[byte];
  };
  // Where copies are scarce (packed data), search ever more sparsely: after
  // every MissRun searches in a row that found nothing, one position more is
  // passed over between searches, up to MaxStride.
  unsigned misses = 0;
  std::size_t nextSearch = 0;
  auto search = [&](std::size_t at) {
    if (at < nextSearch) return Copy{};
    const Copy found = choose(at);
    if (found.length == 0) {
      ++misses;
      const unsigned stride = 1 + std::min(misses / MissRun, MaxStride);
      nextSearch = at + stride;
      // The positions passed over stay out of the tables too.
      if (stride > 1) finder.PassOver(nextSearch, 0);
    }
    return found;
  };
  std::size_t pos = 0;
  Copy copy = search(pos);
  while (pos < size) {
    if (copy.length != 0 && copy.length < LazyLength && pos + 1 < size) {
      // Only a longer copy counts there, or for a short copy one as long
      // (its distance may cost less), so fewer strings are looked at. The
      // literal and that copy win where they cost fewer bits a byte.
      const unsigned shorter = copy.length <= EvenLength ? copy.length - 1 : copy.length;
      const Copy next = finder.Longest(pos + 1, shorter, LazyChain);
      if (next.length != 0 && saving(pos + 1, next) > 0 &&
          (literalBits[data[pos]] + bits(next)) * copy.length < bits(copy) * (next.length + 1)) {
        literal(data[pos]);
        ++pos;
        copy = next;
        continue;
      }
    }
    if (copy.length == 0) {
      literal(data[pos]);
      ++pos;
      copy = pos < size ? search(pos) : Copy{};
      continue;
    }
    {
      if (copy.length > 2) misses = 0;  // pairs turn up by chance even in packed data
      writer.Copy(copy.length, copy.distance);
      if (copy.length >= PassLength) finder.PassOver(pos + copy.length, PassKept);
      const unsigned copyBits = bits(copy);
      tally.binary += copyBits;
      tally.ascii += copyBits;
      pos += copy.length;
    }
    copy = pos < size ? search(pos) : Copy{};
  }
  writer.End();
  return tally;
}

}  // namespace

std::vector<std::uint8_t> ImplodeFast(std::span<const std::uint8_t> input, LiteralMode mode, unsigned dictionaryBits) {
  std::vector<std::uint8_t> out;
  out.reserve(input.size() / 2 + 16);
  TokenWriter writer(out, mode, dictionaryBits);
  FastParse(input, dictionaryBits, mode, writer);
  return out;
}

std::vector<std::uint8_t> ImplodeFastSmallest(std::span<const std::uint8_t> input, unsigned dictionaryBits,
                                              LiteralMode* chosen) {
  // One parse, written in the mode that suits the bytes; written again in
  // the other mode only when the same tokens come out smaller there.
  const LiteralMode costs = CheaperLiterals(input);
  std::vector<std::uint8_t> out;
  out.reserve(input.size() / 2 + 16);
  TokenWriter writer(out, costs, dictionaryBits);
  const Tally tally = FastParse(input, dictionaryBits, costs, writer);
  const bool useAscii = (tally.ascii + 23) / 8 < (tally.binary + 23) / 8;  // whole bytes with the end mark; ties: Binary
  const LiteralMode mode = useAscii ? LiteralMode::Ascii : LiteralMode::Binary;
  if (chosen != nullptr) *chosen = mode;
  if (mode != costs) {
    out.clear();
    TokenWriter again(out, mode, dictionaryBits);
    FastParse(input, dictionaryBits, costs, again);
  }
  return out;
}

}  // namespace tarn::dcl
