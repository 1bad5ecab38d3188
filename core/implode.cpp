#include "implode.h"

#include "implodeparts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace tarn {
namespace {

using namespace dcl;

struct Match {
  unsigned length;
  unsigned distance;
};

// Finds, for each position in order, the nearest earlier string matching each
// length: a binary tree of the window's strings per hash bucket, newest at the
// root, so the search from the root meets, for every length, the most recent
// string sharing that prefix. Nearest is cheapest here, since distance codes
// only grow with the distance. A separate table holds where each byte pair
// was last seen, for copies of length 2.
class MatchFinder {
 public:
  MatchFinder(std::span<const std::uint8_t> input, unsigned window)
      : data_(input.data()),
        size_(input.size()),
        window_(window),
        cycle_(2 * window),
        tree_(2 * std::size_t{cycle_}, Empty),
        pairLast_(std::size_t{1} << 16, 0) {
    hashBits_ = 10;
    while (hashBits_ < MaxHashBits && (std::size_t{1} << hashBits_) < size_) ++hashBits_;
    head_.assign(std::size_t{1} << hashBits_, Empty);
  }

  // Keeps stored positions within 32 bits; call before each run of Find and
  // Skip that spans less than 2^30 positions.
  void Rebase(std::size_t pos) {
    if (pos - base_ < (std::size_t{1} << 30)) return;
    // A whole number of cycles, so that every string keeps its tree slot.
    const std::uint32_t shift = static_cast<std::uint32_t>(((pos - base_) / cycle_ - 1) * cycle_);
    auto slide = [shift](std::vector<std::uint32_t>& table) {
      for (std::uint32_t& v : table) v = v > shift ? v - shift : Empty;
    };
    slide(head_);
    slide(tree_);
    base_ += shift;
  }

  // Matches at `pos` of length 3 or more, longest last, each nearer than any
  // longer one; returns their count. `pairDistance` gets the distance of the
  // nearest copy of length 2 within reach, or 0. Positions must come in
  // order, each through Find or Skip.
  unsigned Find(std::size_t pos, Match* matches, unsigned& pairDistance) {
    pairDistance = 0;
    if (pos + 2 > size_) return 0;
    // Only the low byte of the pair's last position is kept: were the pair
    // found at the distance it gives, no later copy of it could exist, so it
    // is the last one. Were it not found, the last is further than 256 back.
    const unsigned pair = data_[pos] | unsigned{data_[pos + 1]} << 8;
    const unsigned distance = ((static_cast<unsigned>(pos) - pairLast_[pair] - 1) & (ShortCopyMaxDistance - 1)) + 1;
    pairLast_[pair] = static_cast<std::uint8_t>(pos);
    if (distance <= pos && data_[pos - distance] == data_[pos] && data_[pos - distance + 1] == data_[pos + 1])
      pairDistance = distance;
    if (pos + 3 > size_) return 0;
    return Descend<true>(pos, matches);
  }

  // Enters `pos` without reporting matches.
  void Skip(std::size_t pos) {
    if (pos + 2 > size_) return;
    pairLast_[data_[pos] | unsigned{data_[pos + 1]} << 8] = static_cast<std::uint8_t>(pos);
    if (pos + 3 > size_) return;
    Descend<false>(pos, nullptr);
  }

 private:
  static constexpr std::uint32_t Empty = 0;
  static constexpr unsigned MaxSteps = 32;
  static constexpr unsigned MaxHashBits = 13;  // the window holds 4,096 strings at most

  // A string's tree slot is its position modulo `cycle_`, a power of two
  // above the window, so no string within reach shares its slot with
  // another; stored positions start at `cycle_`, so Empty is out of reach.
  std::uint32_t Stored(std::size_t pos) const { return static_cast<std::uint32_t>(pos - base_ + cycle_); }

  template <bool Report>
  unsigned Descend(std::size_t pos, Match* matches) {
    const std::uint8_t* cur = data_ + pos;
    const std::uint32_t stored = Stored(pos);
    // Members in locals: the tree's stores could otherwise alias them.
    const std::uint32_t mask = cycle_ - 1;
    const std::uint32_t window = window_;
    std::uint32_t* const tree = tree_.data();
    const unsigned limit = static_cast<unsigned>(std::min<std::size_t>(MaxLength, size_ - pos));
    const std::uint32_t key = (cur[0] | unsigned{cur[1]} << 8 | unsigned{cur[2]} << 16) * 2654435761u;
    std::uint32_t& head = head_[key >> (32 - hashBits_)];
    std::uint32_t node = head;
    head = stored;

    std::uint32_t* lessLink = &tree[2 * (stored & mask)];         // where the next string below ours goes
    std::uint32_t* greaterLink = &tree[2 * (stored & mask) + 1];  // where the next string above ours goes
    unsigned lessLength = 0;
    unsigned greaterLength = 0;
    unsigned best = 2;
    unsigned found = 0;
    for (unsigned steps = MaxSteps; steps > 0; --steps) {
      const std::uint32_t distance = stored - node;
      if (distance > window) break;
      const std::uint8_t* candidate = cur - distance;
      std::uint32_t* children = &tree[2 * (node & mask)];
      unsigned length = std::min(lessLength, greaterLength);
      length = MatchLength(candidate, cur, length, limit);
      if (Report && length > best) {
        best = length;
        matches[found++] = Match{length, distance};
      }
      if (length == limit) {
        // Same string as far as we look: ours takes its place in the tree.
        *lessLink = children[0];
        *greaterLink = children[1];
        return found;
      }
      if (candidate[length] < cur[length]) {
        *lessLink = node;
        lessLink = &children[1];
        lessLength = length;
        node = *lessLink;
      } else {
        *greaterLink = node;
        greaterLink = &children[0];
        greaterLength = length;
        node = *greaterLink;
      }
    }
    *lessLink = Empty;
    *greaterLink = Empty;
    return found;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::uint32_t window_;
  std::uint32_t cycle_;
  std::size_t base_ = 0;
  unsigned hashBits_;
  std::vector<std::uint32_t> head_;
  std::vector<std::uint32_t> tree_;
  std::vector<std::uint8_t> pairLast_;  // per byte pair, the low byte of its last position
};

// One parse of a block: the cheapest way to reach each position from the
// block's start. Each position holds one 64-bit word: the cost of reaching
// it above bit 23 (the stream's bits, then the token count in 16 bits, so
// among equally short parses the one with fewer, longer tokens wins, which
// the decoder copies faster), and below it the last token of that way, its
// length (1 for a literal) and distance. A candidate replaces a word only
// when its cost is strictly lower, whatever the token bits.
constexpr std::size_t BlockSize = std::size_t{1} << 15;  // keeps the token count below 2^16
constexpr unsigned NiceLength = 48;  // a match this long is taken without weighing the positions it covers
constexpr unsigned TokenShift = 23;
constexpr unsigned CountBits = 16;
constexpr std::uint64_t TokenMask = (std::uint64_t{1} << TokenShift) - 1;
constexpr std::uint64_t Unreached = std::numeric_limits<std::uint64_t>::max();

constexpr std::uint64_t Cost(unsigned bits, unsigned tokens) {
  return (std::uint64_t{bits} << CountBits | tokens) << TokenShift;
}
constexpr std::uint64_t Token(unsigned length, unsigned distance) { return length << 13 | distance; }

// A copy's cost without its distance field, and its length.
constexpr std::array<std::uint64_t, MaxLength + 1> BuildCopyCost() {
  std::array<std::uint64_t, MaxLength + 1> cost{};
  for (unsigned length = MinLength; length <= MaxLength; ++length)
    cost[length] = Cost(LengthCost[length], 1) | Token(length, 0);
  return cost;
}
constexpr auto CopyCost = BuildCopyCost();

class Parse {
 public:
  Parse(std::vector<std::uint8_t>& out, LiteralMode mode, unsigned dictionaryBits, std::size_t inputSize)
      : writer_(out, mode, dictionaryBits), way_(std::min(BlockSize, inputSize) + 1) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      const unsigned bits = mode == LiteralMode::Binary ? 9u : 1u + LiteralCodeLength[byte];
      literalCost_[byte] = Cost(bits, 1) | Token(1, 0);
    }
  }

  void Start() {
    way_[0] = 0;
    std::fill(way_.begin() + 1, way_.end(), Unreached);
  }

  std::uint64_t* Way() { return way_.data(); }
  const std::array<std::uint64_t, 256>& LiteralCost() const { return literalCost_; }

  // Writes the cheapest parse of the block's `count` bytes at `block`.
  void Emit(const std::uint8_t* block, std::size_t count) {
    path_.clear();
    for (std::size_t at = count; at > 0; at -= (way_[at] >> 13) & 1023) path_.push_back(way_[at]);
    std::size_t pos = 0;
    for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
      const unsigned length = (*it >> 13) & 1023;
      if (length == 1) {
        writer_.Literal(block[pos]);
      } else {
        writer_.Copy(length, *it & 0x1FFF);
      }
      pos += length;
    }
  }

  void End() { writer_.End(); }

 private:
  TokenWriter writer_;
  std::vector<std::uint64_t> way_;
  std::vector<std::uint64_t> path_;
  std::array<std::uint64_t, 256> literalCost_{};
};

// Offers every parse the copies of each length in (from, to] at `distance`
// from `at`, each costing its length field plus `distanceBits`.
template <std::size_t N>
inline void OfferCopies(std::array<std::uint64_t*, N>& way, std::size_t at, unsigned from, unsigned to,
                        unsigned distance, unsigned distanceBits) {
  const std::uint64_t field = Cost(distanceBits, 0) + distance;
  // Branch-free: which lengths win is unpredictable. Plain locals, as the
  // stores through the targets could otherwise alias them.
  std::uint64_t* const a = way[0] + at;
  const std::uint64_t baseA = (a[0] & ~TokenMask) + field;
  if constexpr (N == 1) {
    for (unsigned length = from + 1; length <= to; ++length) {
      const std::uint64_t candidate = baseA + CopyCost[length];
      const std::uint64_t old = a[length];
      a[length] = (candidate | TokenMask) < old ? candidate : old;
    }
  } else {
    static_assert(N == 2);
    std::uint64_t* const b = way[1] + at;
    const std::uint64_t baseB = (b[0] & ~TokenMask) + field;
    for (unsigned length = from + 1; length <= to; ++length) {
      const std::uint64_t copy = CopyCost[length];
      const std::uint64_t candidateA = baseA + copy;
      const std::uint64_t candidateB = baseB + copy;
      const std::uint64_t oldA = a[length];
      const std::uint64_t oldB = b[length];
      a[length] = (candidateA | TokenMask) < oldA ? candidateA : oldA;
      b[length] = (candidateB | TokenMask) < oldB ? candidateB : oldB;
    }
  }
}

// Parses `input` once for each of `parses` (they differ only in literal
// costs), block by block, sharing the match search.
template <std::size_t N>
void ImplodeInto(std::span<const std::uint8_t> input, unsigned dictionaryBits, const std::array<Parse*, N>& parses) {
  const unsigned window = 1u << (6 + dictionaryBits);
  MatchFinder finder(input, window);
  std::array<Match, MaxLength> found{};
  const std::uint8_t* data = input.data();

  for (std::size_t start = 0; start < input.size(); start += BlockSize) {
    const std::size_t count = std::min(BlockSize, input.size() - start);
    finder.Rebase(start);
    std::array<std::uint64_t*, N> way;
    for (std::size_t p = 0; p < N; ++p) {
      parses[p]->Start();
      way[p] = parses[p]->Way();
    }
    std::size_t skipTo = 0;  // positions inside a long match already taken
    for (std::size_t at = 0; at < count; ++at) {
      const std::size_t pos = start + at;
      if (at < skipTo) {
        finder.Skip(pos);
        continue;
      }
      unsigned pairDistance = 0;
      const unsigned n = finder.Find(pos, found.data(), pairDistance);
      const unsigned reach = static_cast<unsigned>(std::min<std::size_t>(MaxLength, count - at));

      for (std::size_t p = 0; p < N; ++p) {
        const std::uint64_t candidate = (way[p][at] & ~TokenMask) + parses[p]->LiteralCost()[data[pos]];
        if ((candidate | TokenMask) < way[p][at + 1]) way[p][at + 1] = candidate;
      }
      if (pairDistance != 0 && reach >= 2)
        OfferCopies(way, at, 1, 2, pairDistance, DistanceCost(2, pairDistance, dictionaryBits));
      if (n == 0) continue;

      // Only the longest match of each distance cost: any shorter length
      // costs the same from there.
      unsigned from = 2;
      for (unsigned i = 0; i < n && from < reach; ++i) {
        const unsigned bits = DistanceCost(3, found[i].distance, dictionaryBits);
        if (i + 1 < n && DistanceCost(3, found[i + 1].distance, dictionaryBits) == bits) continue;
        const unsigned to = std::min(found[i].length, reach);
        OfferCopies(way, at, from, to, found[i].distance, bits);
        from = to;
      }
      const unsigned longest = std::min(found[n - 1].length, reach);
      if (longest >= NiceLength) skipTo = at + longest;
    }
    for (Parse* parse : parses) parse->Emit(data + start, count);
  }
  for (Parse* parse : parses) parse->End();
}

bool ValidDictionaryBits(unsigned dictionaryBits) { return dictionaryBits >= 4 && dictionaryBits <= 6; }

}  // namespace

std::vector<std::uint8_t> Implode(std::span<const std::uint8_t> input, const ImplodeOptions& options) {
  if (!ValidDictionaryBits(options.dictionaryBits)) return {};
  if (options.level == ImplodeLevel::Fast) return ImplodeFast(input, options.literalMode, options.dictionaryBits);
  std::vector<std::uint8_t> out;
  out.reserve(input.size() / 2 + 16);
  Parse parse(out, options.literalMode, options.dictionaryBits, input.size());
  ImplodeInto<1>(input, options.dictionaryBits, {&parse});
  return out;
}

std::vector<std::uint8_t> ImplodeSmallest(std::span<const std::uint8_t> input, unsigned dictionaryBits,
                                          LiteralMode* chosen, ImplodeLevel level) {
  if (!ValidDictionaryBits(dictionaryBits)) return {};
  if (level == ImplodeLevel::Fast) return ImplodeFastSmallest(input, dictionaryBits, chosen);
  std::vector<std::uint8_t> binary;
  std::vector<std::uint8_t> ascii;
  binary.reserve(input.size() / 2 + 16);
  ascii.reserve(input.size() / 2 + 16);
  Parse binaryParse(binary, LiteralMode::Binary, dictionaryBits, input.size());
  Parse asciiParse(ascii, LiteralMode::Ascii, dictionaryBits, input.size());
  ImplodeInto<2>(input, dictionaryBits, {&binaryParse, &asciiParse});
  const bool useAscii = ascii.size() < binary.size();
  if (chosen != nullptr) *chosen = useAscii ? LiteralMode::Ascii : LiteralMode::Binary;
  return useAscii ? std::move(ascii) : std::move(binary);
}

}  // namespace tarn
