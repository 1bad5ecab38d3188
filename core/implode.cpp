#include "implode.h"

#include "implodeparts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>

namespace tarn {

namespace {

// An array whose elements are left as they are found: a table that is
// written before it is read needs no clearing, and its pages are touched
// (and so faulted in) only where the input reaches.
template <typename T>
class Scratch {
 public:
  // At least `count` elements, their values unspecified.
  T* Reserve(std::size_t count) {
    if (count > size_) {
      data_ = std::make_unique_for_overwrite<T[]>(count);
      size_ = count;
    }
    return data_.get();
  }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t size_ = 0;
};

}  // namespace

// The best level's working memory.
struct Imploder::Tables {
  std::vector<std::uint32_t> head;
  Scratch<std::uint32_t> tree;
  Scratch<std::uint8_t> pairLast;
  std::array<Scratch<std::uint64_t>, 2> way;  // one a parse
};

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
  MatchFinder(std::span<const std::uint8_t> input, unsigned window, Imploder::Tables& tables)
      : data_(input.data()),
        size_(input.size()),
        window_(window),
        cycle_(2 * window),
        head_(tables.head),
        // In an input shorter than a cycle a string's slot is its position,
        // so the tree needs no more slots than bytes: a cycle's worth cost
        // every fresh encoder of a small input pages that the allocator had
        // given back and mapped again.
        tree_(tables.tree.Reserve(2 * std::min<std::size_t>(cycle_, std::max<std::size_t>(size_, 1)))),
        pairLast_(tables.pairLast.Reserve(std::size_t{1} << 16)) {
    hashBits_ = 10;
    while (hashBits_ < MaxHashBits && (std::size_t{1} << hashBits_) < size_) ++hashBits_;
    head_.assign(std::size_t{1} << hashBits_, Empty);
    // The tree is not cleared: a string's links are written when it is
    // entered, and a search reaches only strings entered since the heads
    // were cleared. Of the pairs' table only the entries of the input's
    // pairs are ever read; a small input clears just those.
    if (size_ < (std::size_t{1} << 15)) {
      for (std::size_t pos = 0; pos + 1 < size_; ++pos) pairLast_[data_[pos] | unsigned{data_[pos + 1]} << 8] = 0;
    } else {
      std::fill_n(pairLast_, std::size_t{1} << 16, std::uint8_t{0});
    }
  }

  // Keeps stored positions within 32 bits; call before each run of Find and
  // Skip that spans less than 2^30 positions.
  void Rebase(std::size_t pos) {
    if (pos - base_ < (std::size_t{1} << 30)) return;
    // A whole number of cycles, so that every string keeps its tree slot.
    const std::uint32_t shift = static_cast<std::uint32_t>(((pos - base_) / cycle_ - 1) * cycle_);
    // Every tree entry has been written by now: more than a cycle of
    // strings has been entered.
    auto slide = [shift](std::uint32_t* table, std::size_t count) {
      for (std::size_t i = 0; i < count; ++i) table[i] = table[i] > shift ? table[i] - shift : Empty;
    };
    slide(head_.data(), head_.size());
    slide(tree_, 2 * std::size_t{cycle_});
    base_ += shift;
    walked_.stored = Empty;
  }

  // Matches at `pos` of length 3 or more, longest last, each nearer than any
  // longer one; returns their count. `pairDistance` gets the distance of the
  // nearest copy of length 2 within reach, or 0. Positions must come in
  // order, each through Find or Skip.
  TARN_ALWAYS_INLINE unsigned Find(std::size_t pos, Match* matches, unsigned& pairDistance) {
    // The next walk starts at its bucket's root: that string's links are
    // fetched while this walk runs, not waited for at the next one's first step.
    if constexpr (std::endian::native == std::endian::little) {
      // Away from the end, the pair and both strings' bytes come from one load.
      if (pos + 8 <= size_) {
        std::uint64_t bytes;
        std::memcpy(&bytes, data_ + pos, 8);
        pairDistance = PairDistance(pos, static_cast<unsigned>(bytes & 0xFFFF));
        TARN_PREFETCH(&tree_[2 * (HeadOf(static_cast<std::uint32_t>(bytes >> 8)) & (cycle_ - 1))]);
        return Descend<true, false>(pos, HeadOf(static_cast<std::uint32_t>(bytes)), matches);
      }
    }
    pairDistance = 0;
    if (pos + 2 > size_) return 0;
    pairDistance = PairDistance(pos, data_[pos] | unsigned{data_[pos + 1]} << 8);
    if (pos + 3 > size_) return 0;
    if (pos + 4 <= size_) TARN_PREFETCH(&tree_[2 * (Head(data_ + pos + 1) & (cycle_ - 1))]);
    return Descend<true, false>(pos, matches);
  }

  // Enters the positions from `pos` up to `end` without reporting matches
  // (those inside a long copy taken). Out of line, so as not to crowd the
  // parse loop.
  TARN_NOINLINE void Skip(std::size_t pos, std::size_t end) {
    end = std::min(end, size_ - 1);  // a position is entered with the byte after it (inside a copy, size_ >= 2)
    while (pos < end) {
      pairLast_[data_[pos] | unsigned{data_[pos + 1]} << 8] = static_cast<std::uint8_t>(pos);
      if (pos + 3 > size_) {
        ++pos;
        continue;
      }
      if (const std::size_t last = RunStretchEnd(pos, end); last > pos) {
        TakeOverFromPrevious(pos, last);
        pos = last;
        continue;
      }
      if (data_[pos - 1] == data_[pos]) {
        pos = DescendInRun(pos, end);
      } else {
        Descend<false, false>(pos, nullptr);
        ++pos;
      }
    }
  }

  // Tells the search that the string at `distance` agrees with the one at
  // each later position up to `end` (a copy found); the copy that reaches
  // furthest is kept.
  void Prove(std::size_t end, std::uint32_t distance) {
    if (end > provenEnd_) {
      provenEnd_ = end;
      provenDistance_ = distance;
    }
  }

 private:
  static constexpr std::uint32_t Empty = 0;
  static constexpr unsigned MaxSteps = 32;
  static constexpr unsigned MaxHashBits = 13;  // the window holds 4,096 strings at most
  static constexpr unsigned MinKeptRun = 16;   // a run whose walks are kept for the next position

  // A string's tree slot is its position modulo `cycle_`, a power of two
  // above the window, so no string within reach shares its slot with
  // another; stored positions start at `cycle_`, so Empty is out of reach.
  std::uint32_t Stored(std::size_t pos) const { return static_cast<std::uint32_t>(pos - base_ + cycle_); }

  std::uint32_t& Head(const std::uint8_t* cur) { return HeadOf(cur[0] | unsigned{cur[1]} << 8 | unsigned{cur[2]} << 16); }

  // The head of the bucket of the string whose first three bytes are the
  // low ones of `bytes`, the first least significant.
  std::uint32_t& HeadOf(std::uint32_t bytes) {
    const std::uint32_t key = (bytes & 0xFFFFFF) * 2654435761u;
    return head_[key >> (32 - hashBits_)];
  }

  // The distance of the nearest earlier copy within reach of the byte pair
  // `pair` at `pos`, or 0; the pair is last seen at `pos` from now on.
  TARN_ALWAYS_INLINE unsigned PairDistance(std::size_t pos, unsigned pair) {
    // Only the low byte of the pair's last position is kept: were the pair
    // found at the distance it gives, no later copy of it could exist, so it
    // is the last one. Were it not found, the last is further than 256 back.
    const unsigned distance = ((static_cast<unsigned>(pos) - pairLast_[pair] - 1) & (ShortCopyMaxDistance - 1)) + 1;
    pairLast_[pair] = static_cast<std::uint8_t>(pos);
    // Without a branch: whether the pair is there is unpredictable.
    const std::size_t back = distance <= pos ? pos - distance : pos;
    const unsigned earlier = data_[back] | unsigned{data_[back + 1]} << 8;
    return distance & -static_cast<unsigned>((back != pos) & (earlier == pair));
  }

  // Deep in a run of one byte, the string before ours (the same three
  // bytes, entered last) is the root of our bucket, and the same string as
  // far as a search looks: the search would let ours take its place at its
  // first step. Returns the end of the positions before `end`, from `pos`
  // on, where that holds; `pos` when it does not.
  std::size_t RunStretchEnd(std::size_t pos, std::size_t end) {
    if (pos == 0 || data_[pos - 1] != data_[pos]) return pos;
    if (pos >= runEnd_) {
      runEnd_ = pos + 1;
      while (runEnd_ < size_ && data_[runEnd_] == data_[pos]) ++runEnd_;
    }
    // The run must reach as far as the search looks, MaxLength bytes or the
    // input's end, and the string's three bytes must lie in it.
    const std::size_t stretch = runEnd_ == size_ ? size_ - 2 : runEnd_ >= MaxLength ? runEnd_ - MaxLength + 1 : 0;
    return std::max(pos, std::min(stretch, end));
  }

  // What the searches of the positions from `pos` to `last` would do, each
  // string taking the place of the one before it: the last one's links are
  // the first one's predecessor's, and the strings between are out of the
  // tree.
  void TakeOverFromPrevious(std::size_t pos, std::size_t last) {
    walked_.stored = Empty;
    const std::uint32_t mask = cycle_ - 1;
    const std::uint32_t* const previous = &tree_[2 * ((Stored(pos) - 1) & mask)];
    std::uint32_t* const ours = &tree_[2 * (Stored(last - 1) & mask)];
    const std::uint32_t less = previous[0];
    const std::uint32_t greater = previous[1];
    ours[0] = less;
    ours[1] = greater;
    Head(data_ + last - 1) = Stored(last - 1);
    pairLast_[data_[pos] | unsigned{data_[pos]} << 8] = static_cast<std::uint8_t>(last - 1);
    Prove(last - 1 + std::min<std::size_t>(MaxLength, size_ - (last - 1)), 1);
  }

  // A walk down the tree from some node on: ours is entered as the root,
  // and every string met goes to our less or our greater side, each side a
  // chain of links that the next string met on it is written to.
  struct Walk {
    std::uint32_t node;
    std::uint32_t* lessLink;     // where the next string below ours goes
    std::uint32_t* greaterLink;  // where the next string above ours goes
    unsigned lessLength;         // how far the strings below and above agree with ours
    unsigned greaterLength;
    unsigned steps;              // left of MaxSteps
  };

  // Inlined: a call a position is measurable here.
  template <bool Report, bool Record>
  TARN_ALWAYS_INLINE unsigned Descend(std::size_t pos, Match* matches) {
    return Descend<Report, Record>(pos, Head(data_ + pos), matches);
  }

  // The same, given the head of the string's bucket.
  template <bool Report, bool Record>
  TARN_ALWAYS_INLINE unsigned Descend(std::size_t pos, std::uint32_t& head, Match* matches) {
    const std::uint32_t stored = Stored(pos);
    std::uint32_t* const ours = &tree_[2 * (stored & (cycle_ - 1))];
    const Walk walk{head, &ours[0], &ours[1], 0, 0, MaxSteps};
    head = stored;
    if constexpr (Record) {
      walked_.stored = stored;
      walked_.count = {0, 0};
    }
    return Continue<Report, Record>(pos, walk, matches);
  }

  template <bool Report, bool Record>
  TARN_ALWAYS_INLINE unsigned Continue(std::size_t pos, const Walk& walk, Match* matches) {
    const std::uint8_t* cur = data_ + pos;
    const std::uint32_t stored = Stored(pos);
    // Members in locals: the tree's stores could otherwise alias them.
    const std::uint32_t mask = cycle_ - 1;
    const std::uint32_t window = window_;
    std::uint32_t* const tree = tree_;
    const unsigned limit = static_cast<unsigned>(std::min<std::size_t>(MaxLength, size_ - pos));
    std::uint32_t node = walk.node;
    std::uint32_t* lessLink = walk.lessLink;
    std::uint32_t* greaterLink = walk.greaterLink;
    unsigned lessLength = walk.lessLength;
    unsigned greaterLength = walk.greaterLength;
    unsigned best = 2;
    unsigned found = 0;
    // Inside a long copy that is skipped, the string at the copy's distance
    // is known to agree with ours up to the copy's end: those bytes are not
    // compared again at every position (in a run of one byte, over 500).
    const unsigned proven =
        Report || provenEnd_ <= pos ? 0u : static_cast<unsigned>(std::min<std::size_t>(provenEnd_ - pos, limit));
    const std::uint32_t provenDistance = provenDistance_;
    for (unsigned steps = walk.steps; steps > 0; --steps) {
      const std::uint32_t distance = stored - node;
      if (distance > window) break;
      const std::uint8_t* candidate = cur - distance;
      std::uint32_t* children = &tree[2 * (node & mask)];
      unsigned length = std::min(lessLength, greaterLength);
      if constexpr (!Report) length = std::max(length, distance == provenDistance ? proven : 0u);
      // The side goes by the first byte that differs. Most strings differ
      // within the first word compared, and the side read from the words
      // is known a few cycles sooner than from the byte at the difference:
      // the sooner, the less a mispredicted side costs.
      unsigned side = 2;  // 0: the candidate is below ours, 1: above, 2: not known yet
      if (std::endian::native == std::endian::little && length + 8 <= limit) {
        std::uint64_t theirs;
        std::uint64_t mine;
        std::memcpy(&theirs, candidate + length, 8);
        std::memcpy(&mine, cur + length, 8);
        if (theirs != mine) {
          side = ByteSwapped(theirs) < ByteSwapped(mine) ? 0 : 1;
          length += static_cast<unsigned>(std::countr_zero(theirs ^ mine)) / 8;
        } else {
          length = MatchLength(candidate, cur, length + 8, limit);
        }
      } else {
        length = MatchLength(candidate, cur, length, limit);
      }
      if constexpr (Report) {
        // Written every step and kept only when longer, without a branch:
        // which strings go further than the best so far is unpredictable.
        matches[found] = Match{length, distance};
        found += length > best;
        best = std::max(best, length);
      }
      if (length == limit) {
        // Same string as far as we look: ours takes its place in the tree.
        *lessLink = children[0];
        *greaterLink = children[1];
        if constexpr (Record) walked_.stored = Empty;  // its sides go on below the string replaced
        return found;
      }
      if (side == 2) side = candidate[length] < cur[length] ? 0 : 1;
      if constexpr (Record) walked_.Add(side, node, length);
      if (side == 0) {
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

  // The walk of a position inside a run of one byte c, when the walk just
  // before was the previous position's. Ours is c^r d..., the previous
  // string c^(r+1) d...: our root, on our near side (below ours when c <
  // d), agreeing with ours for r bytes. From it the walk goes on into the
  // chain of strings the previous walk put on its far side. A string of
  // that chain that agreed with the previous one for fewer than r bytes
  // agreed with c's only, and differs from ours at the same byte the same
  // way: it keeps its place and its links. Along a chain each string lies
  // nearer in order than the one before and agrees at least as far, so
  // those come first and only the chain's end is walked again; in a short
  // run, usually nothing. Without this, every position of a run walks the
  // whole chain again (in short runs of a few values, 32 steps each).
  // Returns the position after those entered, up to `end`.
  std::size_t DescendInRun(std::size_t pos, std::size_t end) {
    const std::uint32_t stored = Stored(pos);
    std::uint32_t& head = Head(data_ + pos);
    const std::size_t runEnd = runEnd_;  // of this run: RunStretchEnd looked at it
    const unsigned limit = static_cast<unsigned>(std::min<std::size_t>(MaxLength, size_ - pos));
    const unsigned run = static_cast<unsigned>(std::min<std::size_t>(runEnd - pos, limit));
    if (walked_.stored != stored - 1 || head != stored - 1 || run == limit) {
      // A short run would pay for keeping the walk and gain little.
      if (run < MinKeptRun) {
        Descend<false, false>(pos, nullptr);
      } else {
        Descend<false, true>(pos, nullptr);
      }
      return pos + 1;
    }
    const unsigned near = data_[pos] < data_[pos + run] ? 0 : 1;
    const unsigned far = 1 - near;
    if (const std::size_t last = QuietStretchEnd(pos, end, far); last > pos) {
      EnterQuietStretch(pos, last, near);
      return last;
    }
    head = stored;
    const std::uint32_t previous = stored - 1;
    const std::uint32_t mask = cycle_ - 1;
    std::uint32_t* const ours = &tree_[2 * (stored & mask)];
    std::uint32_t* const before = &tree_[2 * (previous & mask)];
    ours[near] = previous;
    std::array<std::uint32_t*, 2> link;
    std::array<unsigned, 2> length;
    link[near] = &before[far];
    length[near] = run;
    // The chain holds at most MaxSteps - 1 strings: the previous walk's
    // root went to its near side too. Strings are older than those above
    // them, so the chain's last kept is its oldest; a walk stops at the
    // first string out of the window.
    const std::uint32_t* chain = walked_.node[far].data();
    const std::uint16_t* agreed = walked_.length[far].data();
    unsigned kept = walked_.count[far];
    while (kept > 0 && agreed[kept - 1] >= run) --kept;
    if (kept > 0 && stored - chain[kept - 1] > window_) {
      kept = 0;
      while (stored - chain[kept] <= window_) ++kept;
    }
    std::uint32_t node;
    if (kept == 0) {
      link[far] = &ours[far];
      length[far] = 0;
      node = before[far];
    } else {
      ours[far] = chain[0];
      link[far] = &tree_[2 * (chain[kept - 1] & mask) + near];
      length[far] = agreed[kept - 1];
      node = *link[far];
    }
    walked_.stored = stored;
    walked_.count[far] = kept;
    walked_.count[near] = 0;
    walked_.Add(near, previous, run);
    Continue<false, true>(pos, Walk{node, link[0], link[1], length[0], length[1], MaxSteps - 1 - kept}, nullptr);
    return pos + 1;
  }

  // Where the positions from `pos` on stop being quiet: each keeps the
  // whole chain, which ends in Empty, so its walk meets nothing more, and
  // the previous string is its root (the same three bytes of the run).
  std::size_t QuietStretchEnd(std::size_t pos, std::size_t end, unsigned far) const {
    const unsigned count = walked_.count[far];
    // The run must stay longer than the chain's agreement, and than 2.
    const std::size_t run = runEnd_ - pos;
    const std::size_t agreed = std::max<std::size_t>(count == 0 ? 0 : walked_.length[far][count - 1], 2);
    if (run <= agreed) return pos;
    if (count == 0) return std::min(end, runEnd_ - agreed);
    const std::uint32_t age = Stored(pos) - walked_.node[far][count - 1];
    if (age > window_) return pos;
    return std::min({end, runEnd_ - agreed, pos + (window_ - age) + 1});
  }

  // What the walks of quiet positions do: each string takes the one before
  // as its near child and the chain's first as its far child, and the one
  // before loses its far child.
  void EnterQuietStretch(std::size_t pos, std::size_t last, unsigned near) {
    const unsigned far = 1 - near;
    const std::uint32_t mask = cycle_ - 1;
    std::uint32_t* const tree = tree_;
    const std::uint32_t first = Stored(pos);
    const std::uint32_t final = Stored(last - 1);
    tree[2 * ((first - 1) & mask) + far] = Empty;
    for (std::uint32_t stored = first; stored != final; ++stored) {
      tree[2 * (stored & mask) + near] = stored - 1;
      tree[2 * (stored & mask) + far] = Empty;
    }
    tree[2 * (final & mask) + near] = final - 1;
    tree[2 * (final & mask) + far] = walked_.count[far] == 0 ? Empty : walked_.node[far][0];
    Head(data_ + last - 1) = final;
    pairLast_[data_[pos] | unsigned{data_[pos]} << 8] = static_cast<std::uint8_t>(last - 1);
    walked_.stored = final;
    walked_.count[near] = 0;
    walked_.Add(near, final - 1, static_cast<unsigned>(runEnd_ - (last - 1)));
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::uint32_t window_;
  std::uint32_t cycle_;
  std::size_t base_ = 0;
  unsigned hashBits_;
  std::vector<std::uint32_t>& head_;
  std::uint32_t* tree_;     // two links per string
  std::uint8_t* pairLast_;  // per byte pair, the low byte of its last position
  std::size_t provenEnd_ = 0;  // the string at this distance agrees with the current one up to there
  std::uint32_t provenDistance_ = 0;
  std::size_t runEnd_ = 0;  // where the last run of one byte looked at ends
  // The last walk of a skipped position in a run: the strings it met on
  // each side, in order, and how far each agreed with its string.
  struct Walked {
    std::uint32_t stored = Empty;  // its string; Empty: none kept
    std::array<unsigned, 2> count{};
    std::array<std::array<std::uint32_t, MaxSteps>, 2> node;
    std::array<std::array<std::uint16_t, MaxSteps>, 2> length;

    void Add(unsigned side, std::uint32_t string, unsigned agreed) {
      node[side][count[side]] = string;
      length[side][count[side]++] = static_cast<std::uint16_t>(agreed);
    }
  } walked_;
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
  Parse(std::vector<std::uint8_t>& out, LiteralMode mode, unsigned dictionaryBits, std::size_t inputSize,
        Scratch<std::uint64_t>& way)
      : writer_(out, mode, dictionaryBits),
        dictionaryBits_(dictionaryBits),
        wayCount_(std::min(BlockSize, inputSize) + 1),
        way_(way.Reserve(wayCount_)) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      const unsigned bits = mode == LiteralMode::Binary ? 9u : 1u + LiteralCodeLength[byte];
      literalCost_[byte] = Cost(bits, 1) | Token(1, 0);
      literalField_[byte] = LiteralField(mode, static_cast<std::uint8_t>(byte));
    }
  }

  void Start() {
    way_[0] = 0;
    std::fill_n(way_ + 1, wayCount_ - 1, Unreached);
  }

  std::uint64_t* Way() { return way_; }
  const std::array<std::uint64_t, 256>& LiteralCost() const { return literalCost_; }

  // The cheapest parse of a block followed back from its end, a token a
  // step, each token stored over the words from the block's end down: the
  // k-th from the end goes to word count - k + 1, which the trace has
  // passed (every token covers a byte at least), so the words it has still
  // to read stay as they are. The block needs no second array.
  struct Trace {
    std::uint64_t* way;
    std::uint64_t* token;
    std::size_t at;

    bool Step() {
      if (at == 0) return false;
      const std::uint64_t word = way[at];
      *--token = word & TokenMask;
      at -= (word >> 13) & 1023;
      return true;
    }
  };

  Trace StartTrace(std::size_t count) { return Trace{way_, way_ + count + 1, count}; }

  // Writes the tokens of a finished trace of the block's `count` bytes at `block`.
  void Write(const Trace& trace, const std::uint8_t* block, std::size_t count) {
    const std::uint64_t* token = trace.token;
    const std::size_t n = static_cast<std::size_t>(way_ + count + 1 - token);
    const unsigned dictionaryBits = dictionaryBits_;
    std::size_t pos = 0;
    // Both forms of every token, then one is picked without a branch:
    // literals and copies alternate unpredictably.
    writer_.Bits().PutAll(n, MaxTokenBits, [&](std::size_t i) {
      const unsigned length = static_cast<unsigned>(token[i] >> 13) & 1023;
      const TokenField copy = CopyField(length, static_cast<unsigned>(token[i]) & 0x1FFF, dictionaryBits);
      const TokenField literal = literalField_[block[pos]];
      pos += length;
      const std::uint32_t isLiteral = -static_cast<std::uint32_t>(length == 1);
      return TokenField{(literal.value & isLiteral) | (copy.value & ~isLiteral),
                        (literal.bits & isLiteral) | (copy.bits & ~isLiteral)};
    });
  }

  void End() { writer_.End(); }

 private:
  TokenWriter writer_;
  unsigned dictionaryBits_;
  std::size_t wayCount_;
  std::uint64_t* way_;
  std::array<std::uint64_t, 256> literalCost_{};
  std::array<TokenField, 256> literalField_{};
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

// The position whose copies reach furthest in the block so far. The way
// to each end it offered costs at most its own cost, a copy's length
// field and `bits`: an offer from a later position that costs no less
// can never win there (as when the later one lies inside the copy).
template <std::size_t N>
struct Cover {
  std::size_t at = 0;
  std::size_t end = 0;  // its furthest end; none when 0
  unsigned bits = 0;    // the dearest distance field it offered
  std::array<std::uint64_t, N> cost{};

  // Whether the copies of every length in (from, to] from `here`, each
  // with `distanceBits`, cost no less in every parse than the cover's to the
  // same ends. Length fields cost no less as lengths grow, so the bound is
  // the cover's longest against our shortest.
  bool Holds(const std::array<std::uint64_t*, N>& way, std::size_t here, unsigned from, unsigned to,
             unsigned distanceBits) const {
    if (here + to > end) return false;
    const std::size_t ahead = here - at;
    const std::int64_t dearer = static_cast<std::int64_t>(bits + LengthCost[to + ahead]) -
                                static_cast<std::int64_t>(distanceBits + LengthCost[from + 1]);
    const std::int64_t need = dearer * static_cast<std::int64_t>(Cost(1, 0));
    for (std::size_t p = 0; p < N; ++p)
      if (static_cast<std::int64_t>((way[p][here] & ~TokenMask) - cost[p]) < need) return false;
    return true;
  }
};

// Parses `input` once for each of `parses` (they differ only in literal
// costs), block by block, sharing the match search.
template <std::size_t N>
void ImplodeInto(std::span<const std::uint8_t> input, unsigned dictionaryBits, const std::array<Parse*, N>& parses,
                 Imploder::Tables& tables) {
  const unsigned window = 1u << (6 + dictionaryBits);
  MatchFinder finder(input, window, tables);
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
    Cover<N> cover;
    for (std::size_t at = 0; at < count; ++at) {
      const std::size_t pos = start + at;
      unsigned pairDistance = 0;
      const unsigned n = finder.Find(pos, found.data(), pairDistance);
      const unsigned reach = static_cast<unsigned>(std::min<std::size_t>(MaxLength, count - at));

      for (std::size_t p = 0; p < N; ++p) {
        const std::uint64_t candidate = (way[p][at] & ~TokenMask) + parses[p]->LiteralCost()[data[pos]];
        const std::uint64_t old = way[p][at + 1];
        way[p][at + 1] = (candidate | TokenMask) < old ? candidate : old;
      }
      if (reach >= 2) {
        // Offered without a branch: when there is no pair, at a cost
        // (all ones) that never wins.
        const unsigned bits = DistanceCost(2, ((pairDistance - 1) & (ShortCopyMaxDistance - 1)) + 1, dictionaryBits);
        const std::uint64_t field = Cost(bits, 0) + pairDistance + CopyCost[2];
        const std::uint64_t none = -static_cast<std::uint64_t>(pairDistance == 0);
        for (std::size_t p = 0; p < N; ++p) {
          const std::uint64_t candidate = ((way[p][at] & ~TokenMask) + field) | none;
          const std::uint64_t old = way[p][at + 2];
          way[p][at + 2] = (candidate | TokenMask) < old ? candidate : old;
        }
      }
      if (n == 0) continue;

      // Only the longest match of each distance cost: any shorter length
      // costs the same from there.
      unsigned from = 2;
      unsigned bits = DistanceCost(3, found[0].distance, dictionaryBits);
      const unsigned longest = std::min(found[n - 1].length, reach);
      // All of them covered, judged at once: the nearest match's distance
      // field is the cheapest.
      if (longest < NiceLength && cover.Holds(way, at, 2, longest, bits)) continue;
      unsigned dearest = 0;
      for (unsigned i = 0; i < n && from < reach; ++i) {
        const unsigned next = i + 1 < n ? DistanceCost(3, found[i + 1].distance, dictionaryBits) : 0;
        if (next == bits) continue;
        const unsigned to = std::min(found[i].length, reach);
        if (!cover.Holds(way, at, from, to, bits)) OfferCopies(way, at, from, to, found[i].distance, bits);
        dearest = bits;  // the matches lie further as they grow longer
        from = to;
        bits = next;
      }
      // A position that offered no copy (its reach ends the block) covers
      // no end a later copy could reach, so the bound stays sound.
      if (at + from > cover.end) {
        cover.at = at;
        cover.end = at + from;
        cover.bits = dearest;
        for (std::size_t p = 0; p < N; ++p) cover.cost[p] = way[p][at] & ~TokenMask;
      }
      if (longest >= NiceLength) {
        // The positions inside are entered, their copies not weighed.
        finder.Prove(pos + found[n - 1].length, found[n - 1].distance);
        finder.Skip(pos + 1, pos + longest);
        at += longest - 1;
      }
    }
    // The traces side by side: each is a chain of dependent loads.
    std::array<Parse::Trace, N> traces;
    for (std::size_t p = 0; p < N; ++p) traces[p] = parses[p]->StartTrace(count);
    if constexpr (N == 2) {
      while (traces[0].Step() & traces[1].Step()) {
      }
    }
    for (Parse::Trace& trace : traces) {
      while (trace.Step()) {
      }
    }
    for (std::size_t p = 0; p < N; ++p) parses[p]->Write(traces[p], data + start, count);
  }
  for (Parse* parse : parses) parse->End();
}

bool ValidDictionaryBits(unsigned dictionaryBits) { return dictionaryBits >= 4 && dictionaryBits <= 6; }

}  // namespace

Imploder::Imploder() : tables_(std::make_unique<Tables>()) {}
Imploder::~Imploder() = default;

std::vector<std::uint8_t> Imploder::Implode(std::span<const std::uint8_t> input, const ImplodeOptions& options) {
  if (!ValidDictionaryBits(options.dictionaryBits)) return {};
  if (options.level == ImplodeLevel::Fast) return ImplodeFast(input, options.literalMode, options.dictionaryBits);
  std::vector<std::uint8_t> out;
  out.reserve(input.size() / 2 + 16);
  Parse parse(out, options.literalMode, options.dictionaryBits, input.size(), tables_->way[0]);
  ImplodeInto<1>(input, options.dictionaryBits, {&parse}, *tables_);
  return out;
}

std::vector<std::uint8_t> Imploder::ImplodeSmallest(std::span<const std::uint8_t> input, unsigned dictionaryBits,
                                                    LiteralMode* chosen, ImplodeLevel level) {
  if (!ValidDictionaryBits(dictionaryBits)) return {};
  if (level == ImplodeLevel::Fast) return ImplodeFastSmallest(input, dictionaryBits, chosen);
  std::vector<std::uint8_t> binary;
  std::vector<std::uint8_t> ascii;
  binary.reserve(input.size() / 2 + 16);
  ascii.reserve(input.size() / 2 + 16);
  Parse binaryParse(binary, LiteralMode::Binary, dictionaryBits, input.size(), tables_->way[0]);
  Parse asciiParse(ascii, LiteralMode::Ascii, dictionaryBits, input.size(), tables_->way[1]);
  ImplodeInto<2>(input, dictionaryBits, {&binaryParse, &asciiParse}, *tables_);
  const bool useAscii = ascii.size() < binary.size();
  if (chosen != nullptr) *chosen = useAscii ? LiteralMode::Ascii : LiteralMode::Binary;
  return useAscii ? std::move(ascii) : std::move(binary);
}

std::vector<std::uint8_t> Implode(std::span<const std::uint8_t> input, const ImplodeOptions& options) {
  return Imploder().Implode(input, options);
}

std::vector<std::uint8_t> ImplodeSmallest(std::span<const std::uint8_t> input, unsigned dictionaryBits,
                                          LiteralMode* chosen, ImplodeLevel level) {
  return Imploder().ImplodeSmallest(input, dictionaryBits, chosen, level);
}

}  // namespace tarn
