// Proves the imploded-stream decoder: it decodes the golden and outside
// encoders' streams, reports every kind of damage, and keeps its contract
// with the caller's steps and work area on any input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dclcodes.h"
#include "explode.h"
#include "testdata.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using tarn::ExplodeStatus;

Bytes ReadFile(const fs::path& path) { return tarn::testdata::Read(path); }

// Only the interop test calls this, and the Windows build compiles that test's body out; the
// attribute keeps that build from warning of an unused function.
[[maybe_unused]] void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// ---- Running the decoder with steps that check its contract ----

constexpr std::size_t Guard = 64;
// Fills the guards and, unless a test asks for another value, the work area too, so a decoder that
// counted on zeroed memory would not find it.
constexpr std::uint8_t Poison = 0xA5;

// Everything one decoding run observed.
struct Outcome {
  ExplodeStatus status{};
  Bytes output;
  std::vector<unsigned> blocks;  // the size of every write, in order
  // Counts every call of the read step, the one that delivers 0 included: four bytes served singly
  // make five reads.
  unsigned reads = 0;
  bool readAfterEnd = false;     // asked again after a delivered 0
  bool badRequest = false;       // a read not asking for exactly 2,048 bytes
  bool bufferOutside = false;    // a step got a buffer outside the work area
  bool wrongContext = false;
  bool guardsTouched = false;    // bytes around the work area changed
};

// The steps keep no state of their own: all of it comes through the context pointer. Decode fills
// this struct by position, so a field added or moved here has to be added or moved in that
// initialiser as well.
struct StepContext {
  const Bytes* input;
  std::vector<unsigned> pieces;  // sizes served by successive reads, cycled
  std::size_t position = 0;
  std::size_t nextPiece = 0;
  bool ended = false;
  const std::uint8_t* workArea;
  Outcome* run;
  StepContext* self;             // what the context pointer must be
};

// The end is inclusive, so an empty final block may also point just past the last byte of the work
// area.
bool InsideWorkArea(const StepContext& c, const char* buffer, std::size_t size) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(buffer);
  return p >= c.workArea && p + size <= c.workArea + tarn::ExplodeWorkAreaSize;
}

unsigned ReadStep(char* buffer, unsigned* size, void* context) {
  auto& c = *static_cast<StepContext*>(context);
  if (c.self != &c) {
    c.run->wrongContext = true;
    return 0;
  }
  Outcome& run = *c.run;
  ++run.reads;
  // Judged before this call can set the flag itself: the first read that delivers 0 is allowed,
  // and only a later one counts as reading after the end.
  if (c.ended) run.readAfterEnd = true;
  if (*size != tarn::ExplodeReadSize) run.badRequest = true;
  // Nothing is copied to a buffer outside the work area. The breach is noted and the 0 ends the
  // input, so the test fails with a message instead of damaging memory.
  if (!InsideWorkArea(c, buffer, *size)) {
    run.bufferOutside = true;
    return 0;
  }
  // The list needs at least one size, because the index is taken modulo its length. A size of 0
  // would end the input early.
  const std::size_t piece = c.pieces[c.nextPiece++ % c.pieces.size()];
  // The smallest of the planned piece, the request and what is left. With pieces 7, 3, 2048 and 12
  // bytes of input, the reads give 7, 3, 2 and then 0.
  const std::size_t n = std::min({piece, std::size_t{*size}, c.input->size() - c.position});
  std::copy_n(c.input->data() + c.position, n, reinterpret_cast<std::uint8_t*>(buffer));
  c.position += n;
  if (n == 0) c.ended = true;
  return static_cast<unsigned>(n);
}

void WriteStep(char* buffer, unsigned* size, void* context) {
  auto& c = *static_cast<StepContext*>(context);
  if (c.self != &c) {
    c.run->wrongContext = true;
    return;
  }
  Outcome& run = *c.run;
  // Recorded before the bounds check, so the list of block sizes stays complete even when the
  // bytes themselves are refused.
  run.blocks.push_back(*size);
  if (!InsideWorkArea(c, buffer, *size)) {
    run.bufferOutside = true;
    return;
  }
  run.output.insert(run.output.end(), buffer, buffer + *size);
  *size = 0;  // the decoder must not rely on the step leaving it alone
}

// Decodes `input` with a work area at an odd address inside a larger,
// poisoned buffer; reads serve `pieces` bytes in turn.
Outcome Decode(const Bytes& input, std::vector<unsigned> pieces = {tarn::ExplodeReadSize},
           std::uint8_t workAreaFill = Poison) {
  Bytes memory(Guard + 1 + tarn::ExplodeWorkAreaSize + Guard, Poison);
  // The vector's storage starts at an even address, so offset 65 is odd. The extra byte is checked
  // along with the front guard: 65 bytes before the area and 64 behind it must still hold the
  // poison.
  std::uint8_t* workArea = memory.data() + Guard + 1;
  std::fill_n(workArea, tarn::ExplodeWorkAreaSize, workAreaFill);
  Outcome run;
  StepContext c{&input, std::move(pieces), 0, 0, false, workArea, &run, nullptr};
  // Both steps compare this with the pointer they receive, so c must stay where it is until
  // Explode returns: a copy would carry the wrong address.
  c.self = &c;
  run.status = tarn::Explode(ReadStep, WriteStep, workArea, &c);
  run.guardsTouched = !std::all_of(memory.begin(), memory.begin() + Guard + 1,
                                   [](std::uint8_t b) { return b == Poison; }) ||
                      !std::all_of(memory.end() - Guard, memory.end(),
                                   [](std::uint8_t b) { return b == Poison; });
  return run;
}

// The checks every run must pass, whatever the input.
void ExpectContractKept(const Outcome& run) {
  EXPECT_FALSE(run.readAfterEnd) << "read again after the input ended";
  EXPECT_FALSE(run.badRequest) << "a read asked for other than 2,048 bytes";
  EXPECT_FALSE(run.bufferOutside) << "a step got a buffer outside the work area";
  EXPECT_FALSE(run.wrongContext) << "a step got another context";
  EXPECT_FALSE(run.guardsTouched) << "bytes around the work area changed";
  // These three statuses turn the input away before anything is decoded. InputEnded and
  // BadDistance are found on the way, so, like Ok, they must deliver what was decoded before the
  // damage and a final block.
  const bool refused = run.status == ExplodeStatus::ShortInput ||
                       run.status == ExplodeStatus::InvalidLiteralMode ||
                       run.status == ExplodeStatus::InvalidDictionary;
  if (refused) {
    EXPECT_TRUE(run.blocks.empty()) << "wrote for a refused input";
    return;
  }
  // An ASSERT, because the last check calls back(), which is undefined on an empty list. It leaves
  // only this helper; the calling test goes on.
  ASSERT_FALSE(run.blocks.empty()) << "no final block";
  for (std::size_t i = 0; i + 1 < run.blocks.size(); ++i) EXPECT_EQ(run.blocks[i], 4096u) << "block " << i;
  // A full last block is refused as well: output of exactly 4,096 bytes has to be followed by an
  // empty block.
  EXPECT_LT(run.blocks.back(), 4096u) << "the final block holds the rest only";
}

// ---- Building streams bit by bit ----

// Canonical codes from code lengths, shortest first, then by symbol.
std::vector<unsigned> CanonicalCodes(const std::vector<unsigned>& lengths) {
  std::vector<unsigned> codes(lengths.size());
  unsigned code = 0;
  // Lengths {2, 1, 2} show the order: symbol 1 takes the one-bit code 0, the counter goes to 1 and
  // is doubled to 2, then symbols 0 and 2 take the two-bit codes 10 and 11.
  for (unsigned length = 1; length <= 16; ++length) {
    for (std::size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] == length) codes[s] = code++;
    // Adding a zero bit to the next free code makes it the first code of the next length, so no
    // shorter code is the beginning of a longer one.
    code <<= 1;
  }
  return codes;
}

template <std::size_t N>
std::vector<unsigned> Lengths(const std::array<std::uint8_t, N>& table) {
  return std::vector<unsigned>(table.begin(), table.end());
}

// StreamWriter builds its code tables from these vectors when the first token is written, inside a
// test, when the vectors of this file are already initialised.
const std::vector<unsigned> LengthCodeLengths = Lengths(tarn::dcl::LengthCodeBits);
const std::vector<unsigned> LengthBase(tarn::dcl::LengthBase.begin(), tarn::dcl::LengthBase.end());
const std::vector<unsigned> LengthExtra = Lengths(tarn::dcl::LengthExtraBits);
const std::vector<unsigned> LiteralCodeLengths = Lengths(tarn::dcl::LiteralCodeBits);

std::vector<unsigned> DistanceCodeLengths() { return Lengths(tarn::dcl::DistanceCodeBits); }

// Writes a stream token by token.
class StreamWriter {
 public:
  // The mode and the dictionary bits go into the two header bytes unchecked. Any mode other than 1
  // leaves the literals as plain bytes.
  explicit StreamWriter(unsigned dictionaryBits, std::uint8_t literalMode = 0)
      : bytes_{literalMode, static_cast<std::uint8_t>(dictionaryBits)},
        k_(dictionaryBits),
        codedLiterals_(literalMode == 1) {}

  // n plain bits, least significant first.
  StreamWriter& Plain(unsigned value, unsigned n) {
    // The value 6 in three bits goes out as 0, 1, 1. With n = 0 nothing is written, which Copy
    // needs for length symbols without extra bits.
    for (unsigned i = 0; i < n; ++i) Bit((value >> i) & 1);
    return *this;
  }
  // A prefix code: most significant bit first, every bit inverted.
  StreamWriter& Code(unsigned code, unsigned n) {
    // Code 01 of two bits goes out as 1, 0. The counter is tested before it is lowered, so the
    // unsigned value ends the loop cleanly after bit 0, and n = 0 writes nothing.
    for (unsigned i = n; i-- > 0;) Bit(~(code >> i) & 1);
    return *this;
  }
  StreamWriter& Literal(std::uint8_t byte) {
    static const std::vector<unsigned> literalCodes = CanonicalCodes(LiteralCodeLengths);
    // A 0 bit announces a literal, a 1 bit a copy. An uncoded 'A' (0x41) after the header gives 0
    // and then 1,0,0,0,0,0,1,0, which is the byte 0x82 of the worked example.
    Plain(0, 1);
    return codedLiterals_ ? Code(literalCodes[byte], LiteralCodeLengths[byte]) : Plain(byte, 8);
  }
  StreamWriter& Literals(const std::string& text) {
    for (char ch : text) Literal(static_cast<std::uint8_t>(ch));
    return *this;
  }
  // length 2..519 (519 is the end mark, which takes no distance).
  StreamWriter& Copy(unsigned length, unsigned distance) {
    static const std::vector<unsigned> lengthCodes = CanonicalCodes(LengthCodeLengths);
    static const std::vector<unsigned> distanceLengths = DistanceCodeLengths();
    static const std::vector<unsigned> distanceCodes = CanonicalCodes(distanceLengths);
    // Finds the symbol whose range of base and extra bits covers the length. The search has no
    // other stop, so a length below 2 or above 519 would run past the tables.
    unsigned s = 0;
    while (!(length >= LengthBase[s] && length < LengthBase[s] + (1u << LengthExtra[s]))) ++s;
    // Copy(11, 2) with 4 dictionary bits writes the flag 1, the code of the symbol with base 10,
    // and one extra bit holding 11 - 10 = 1.
    Plain(1, 1).Code(lengthCodes[s], LengthCodeLengths[s]).Plain(length - LengthBase[s], LengthExtra[s]);
    if (length == 519) return *this;
    // A copy of two bytes keeps 2 low distance bits whatever the dictionary is, any other length
    // as many as the header says. Encoder and decoder must agree on this, or all later bits are
    // read out of step.
    const unsigned low = length == 2 ? 2 : k_;
    const unsigned d = distance - 1;
    // The distance is stored less one, its upper part as a symbol and the rest as plain bits.
    // Distance 4096 with 6 low bits is 4095: symbol 63, low bits 63, the furthest reach. A greater
    // distance would index past the 64 distance codes.
    return Code(distanceCodes[d >> low], distanceLengths[d >> low]).Plain(d & ((1u << low) - 1), low);
  }
  // The 0 is a filler: Copy returns after the length, before it would subtract one from the
  // distance and wrap.
  StreamWriter& End() { return Copy(519, 0); }
  // Bits written so far, header included.
  std::size_t BitCount() const { return bytes_.size() * 8 + used_; }
  // The bytes so far, the last one padded with zero bits.
  Bytes Finish() const {
    // Works on a copy, so tokens may still be added afterwards. The padding is at most 7 zero
    // bits, too few for an uncoded literal of 9, so a stream left without an end mark does not
    // gain a token from it.
    Bytes out = bytes_;
    if (used_ != 0) out.push_back(partial_);
    return out;
  }

 private:
  void Bit(unsigned bit) {
    // Earlier bits take the lower places of a byte, the order in which the decoder has to use them
    // up.
    partial_ = static_cast<std::uint8_t>(partial_ | bit << used_);
    if (++used_ == 8) {
      bytes_.push_back(partial_);
      partial_ = 0;
      used_ = 0;
    }
  }
  Bytes bytes_;
  unsigned k_;
  bool codedLiterals_;
  std::uint8_t partial_ = 0;
  unsigned used_ = 0;
};

// ---- The format's worked example and the golden vectors ----

TEST(Explode, WorkedExampleOfTheFormatNotes) {
  // Sixteen header bits, two literals of 9, a copy of 13 and an end mark of 16 make 63 bits: eight
  // bytes with one bit of padding.
  const Bytes stream = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f};
  const Outcome run = Decode(stream);
  ExpectContractKept(run);
  EXPECT_EQ(run.status, ExplodeStatus::Ok);
  // The copy is 11 bytes long at distance 2, so most of its source is written by the copy itself.
  // Moving the source as one finished range would give other bytes.
  EXPECT_EQ(run.output, ToBytes("AIAIAIAIAIAIA"));
  EXPECT_EQ(run.blocks, std::vector<unsigned>{13});
  // The test's own writer agrees with the example bit for bit.
  EXPECT_EQ(StreamWriter(4).Literals("AI").Copy(11, 2).End().Finish(), stream);
}

struct Vector {
  std::string stream;
  std::string original;
};

// Lists the streams that have a known original. If the manifest cannot be opened the loops read
// nothing and the list is empty, which the caller's minimum count turns into a failure.
std::vector<Vector> GoldenVectors() {
  std::ifstream manifest(tarn::testdata::Vectors() / "MANIFEST.tsv");
  std::vector<Vector> vectors;
  std::string line;
  std::getline(manifest, line);  // column names
  while (std::getline(manifest, line)) {
    std::istringstream fields(line);
    std::string file, bytes, sha, original;
    // The fields are split at white space, so the file names in the manifest must contain none.
    // Size and checksum are read only to reach the fourth column.
    fields >> file >> bytes >> sha >> original;
    // A dash stands in rows without an original to compare with, and these are left out.
    if (original != "-") vectors.push_back({file, original});
  }
  return vectors;
}

TEST(Explode, GoldenVectorsDecodeToTheirOriginals) {
  const fs::path dir = tarn::testdata::Vectors();
  const std::vector<Vector> vectors = GoldenVectors();
  ASSERT_GE(vectors.size(), 60u) << "manifest not found or short: " << dir;
  for (const Vector& v : vectors) {
    const Bytes stream = ReadFile(dir / v.stream);
    const Bytes original = ReadFile(dir / v.original);
    // Whole requests, single bytes and an uneven cycle put the refills at different places within
    // the tokens, so the decoder has to keep its bit position across each one.
    for (const auto& pieces : std::vector<std::vector<unsigned>>{{2048}, {1}, {7, 3, 2048}}) {
      SCOPED_TRACE(v.stream + " read in pieces of " + std::to_string(pieces[0]));
      const Outcome run = Decode(stream, pieces);
      ExpectContractKept(run);
      if (stream.size() <= 4) {
        // An empty original's stream is refused whole: no write at all.
        EXPECT_EQ(run.status, ExplodeStatus::ShortInput);
        EXPECT_TRUE(original.empty());
        continue;
      }
      EXPECT_EQ(run.status, ExplodeStatus::Ok);
      EXPECT_TRUE(run.output == original) << "output differs; " << run.output.size() << " bytes";
    }
  }
}

// ---- Tokens of every shape against a plain model of the format ----

TEST(Explode, RandomTokensMatchAPlainModel) {
  // The fixed seed repeats the same rounds on each run with one standard library, so a failing k
  // and round can be run again.
  std::mt19937 random(1234);
  auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  for (unsigned k : {4u, 5u, 6u}) {
    for (int round = 0; round < 20; ++round) {
      StreamWriter writer(k);
      Bytes expected;
      const std::size_t target = std::uniform_int_distribution<std::size_t>(1, 20000)(random);
      while (expected.size() < target) {
        // A copy may reach back only to the first byte of output, and never further than the
        // dictionary: 1,024, 2,048 or 4,096 bytes for k of 4, 5 and 6.
        const auto maxDistance = static_cast<unsigned>(std::min<std::size_t>(expected.size(), 64u << k));
        if (maxDistance == 0 || pick(3) == 0) {
          const auto byte = static_cast<std::uint8_t>(random());
          writer.Literal(byte);
          expected.push_back(byte);
          continue;
        }
        // Every length symbol and extra value, short and far distances.
        const unsigned length = 2 + pick(517);
        // With 2 low bits the 64 distance symbols reach 64 * 4 = 256 bytes, so a two-byte copy
        // from further back cannot be written at all. The length itself stops at 518, since 519 is
        // the end mark.
        const unsigned limit = length == 2 ? std::min(maxDistance, 256u) : maxDistance;
        // Half of the copies stay within 9 bytes, where source and target mostly overlap; an even
        // choice over thousands of bytes would seldom test that.
        const unsigned distance = pick(2) ? 1 + pick(std::min(limit, 9u)) : 1 + pick(limit);
        writer.Copy(length, distance);
        // The model appends one byte at a time, so an overlapping copy reads what it has just
        // produced, as the format means it.
        for (unsigned i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
      }
      const Bytes stream = writer.End().Finish();
      SCOPED_TRACE("k " + std::to_string(k) + " round " + std::to_string(round));
      const Outcome run = Decode(stream, {2048, 5});
      ExpectContractKept(run);
      EXPECT_EQ(run.status, ExplodeStatus::Ok);
      EXPECT_TRUE(run.output == expected);
    }
  }
}

// ---- Errors, each from a hand-built stream ----

struct ErrorCase {
  const char* name;
  Bytes stream;
  ExplodeStatus status;
  std::string output;  // for damage after the header: what comes before it
};

TEST(Explode, EveryErrorStatus) {
  const Bytes sound = StreamWriter(4).Literals("AB").End().Finish();
  // The sound stream has 16 + 9 + 9 + 16 = 50 bits, so its seventh byte holds the last two bits of
  // the end mark. Without it both letters are still whole.
  Bytes trailing = sound;
  trailing.resize(sound.size() - 1);  // the end mark cut short
  // The header cases carry more than 4 bytes so that they get past the length check; the four
  // bytes of 9 show that this check comes before the header is judged. In the distance cases the
  // output so far is shorter than the distance, and nothing of the copy may be written.
  const std::vector<ErrorCase> cases = {
      {"literal mode 2", {2, 4, 0xff, 0xff, 0xff}, ExplodeStatus::InvalidLiteralMode, ""},
      {"literal mode 0xFF", {0xff, 6, 0xff, 0xff, 0xff, 0xff}, ExplodeStatus::InvalidLiteralMode, ""},
      {"dictionary 3", {0, 3, 0xff, 0xff, 0xff}, ExplodeStatus::InvalidDictionary, ""},
      {"dictionary 7", {1, 7, 0xff, 0xff, 0xff}, ExplodeStatus::InvalidDictionary, ""},
      {"dictionary 0", {0, 0, 0xff, 0xff, 0xff}, ExplodeStatus::InvalidDictionary, ""},
      {"no input", {}, ExplodeStatus::ShortInput, ""},
      {"header only", {0, 4}, ExplodeStatus::ShortInput, ""},
      {"empty stream of 4 bytes", StreamWriter(6).End().Finish(), ExplodeStatus::ShortInput, ""},
      {"4 bytes with a bad header", {9, 9, 9, 9}, ExplodeStatus::ShortInput, ""},
      {"no end mark", StreamWriter(5).Literals("ABCDEF").Finish(), ExplodeStatus::InputEnded, "ABCDEF"},
      {"end mark cut short", trailing, ExplodeStatus::InputEnded, "AB"},
      {"copy cut short", [] {
         Bytes s = StreamWriter(4).Literals("ABC").Copy(40, 3).Finish();
         // The last byte holds the end of the copy's distance. The length of 40 is already known
         // by then, but none of those bytes may appear in the output.
         s.pop_back();
         return s;
       }(), ExplodeStatus::InputEnded, "ABC"},
      {"copy before any output", StreamWriter(4).Copy(5, 1).End().Finish(), ExplodeStatus::BadDistance, ""},
      {"one byte too far", StreamWriter(6).Literals("xyz").Copy(3, 4).End().Finish(),
       ExplodeStatus::BadDistance, "xyz"},
      {"length 2 one too far", StreamWriter(6).Literals("xyz").Copy(2, 4).End().Finish(),
       ExplodeStatus::BadDistance, "xyz"},
      {"far reach in a big dictionary", StreamWriter(6).Literals("hello").Copy(10, 4096).End().Finish(),
       ExplodeStatus::BadDistance, "hello"},
  };
  for (const ErrorCase& c : cases) {
    // Byte by byte, the input also runs out or turns bad right after a refill, and the status must
    // be the same.
    for (const auto& pieces : std::vector<std::vector<unsigned>>{{2048}, {1}}) {
      SCOPED_TRACE(std::string(c.name) + (pieces[0] == 1 ? ", byte by byte" : ""));
      const Outcome run = Decode(c.stream, pieces);
      ExpectContractKept(run);
      EXPECT_EQ(run.status, c.status) << tarn::ExplodeStatusText(run.status);
      EXPECT_EQ(run.output, ToBytes(c.output));
    }
  }
}

TEST(Explode, DistanceUpToTheStartOfOutputIsSound) {
  // After "xyz" and a copy of six there are 9 bytes. Two bytes from 4 back are those at positions
  // 5 and 6, "z" and "x", which gives "xyzxyzxyzzx".
  const Outcome reach = Decode(StreamWriter(6).Literals("xyz").Copy(6, 3).Copy(2, 4).End().Finish());
  EXPECT_EQ(reach.status, ExplodeStatus::Ok);
  EXPECT_EQ(reach.output, ToBytes("xyzxyzxyzzx"));
  // Once a block is out, the whole dictionary lies behind every position,
  // even right after a block that ended exactly at a token's end.
  StreamWriter writer(6);
  writer.Literals("rq");
  // The sizes are chosen to fill one block exactly at a token's end: 2 + 7 * 518 + 468 = 4096.
  for (int i = 0; i < 7; ++i) writer.Copy(518, 1);
  // From position 4096 a distance of 4096 leads to the very first byte, so the copy gives "rqq". A
  // decoder that dropped the old block, or still counted its reach from the start of the current
  // one, would fail here.
  writer.Copy(468, 1).Copy(3, 4096).End();
  const Outcome far = Decode(writer.Finish());
  ExpectContractKept(far);
  EXPECT_EQ(far.status, ExplodeStatus::Ok);
  EXPECT_EQ(far.blocks, (std::vector<unsigned>{4096, 3}));
  ASSERT_EQ(far.output.size(), 4099u);
  EXPECT_EQ(std::string(far.output.end() - 3, far.output.end()), "rqq");
}

TEST(Explode, StatusTextsAreDistinct) {
  std::vector<std::string> texts;
  for (auto s : {ExplodeStatus::Ok, ExplodeStatus::InvalidLiteralMode, ExplodeStatus::InvalidDictionary,
                 ExplodeStatus::ShortInput, ExplodeStatus::InputEnded, ExplodeStatus::BadDistance})
    texts.emplace_back(tarn::ExplodeStatusText(s));
  // unique compares neighbours only, so equal texts have to be brought together first.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
}

// ---- Input arriving in pieces and cut short ----

TEST(Explode, FirstFiveBytesGatheredAcrossShortReads) {
  // Five bytes in all decide: an empty stream with a stray byte is decoded
  // (one empty final block), the same four bytes alone are refused.
  Bytes five = StreamWriter(5).End().Finish();
  // Two bytes of header and two of end mark: the shortest complete stream is still one byte too
  // short to be accepted.
  ASSERT_EQ(five.size(), 4u);
  five.push_back(0);
  for (const auto& pieces : std::vector<std::vector<unsigned>>{{1}, {2, 3}, {4, 1}, {3, 1, 1}}) {
    const Outcome run = Decode(five, pieces);
    ExpectContractKept(run);
    EXPECT_EQ(run.status, ExplodeStatus::Ok);
    // Accepted input ends with a final block even when there is no output, so the one write has
    // size 0.
    EXPECT_EQ(run.blocks, std::vector<unsigned>{0});
  }
  // Served one byte at a time, so the decoder cannot tell that the input is too short until a read
  // gives 0.
  const Outcome four = Decode(Bytes(five.begin(), five.end() - 1), {1});
  EXPECT_EQ(four.status, ExplodeStatus::ShortInput);
  EXPECT_TRUE(four.blocks.empty());
  EXPECT_EQ(four.reads, 5u) << "four bytes and the 0 that ends the input";
}

TEST(Explode, TruncatedAtEveryOffset) {
  const fs::path dir = tarn::testdata::Vectors();
  for (const char* name : {"text_5000.txt.lm1.ds6.imp", "bytes_0_255.bin.lm1.ds4.imp",
                           "elf_64k.bin.lm0.ds5.imp", "aiai_13.txt.lm0.ds4.imp"}) {
    const Bytes stream = ReadFile(dir / "imploded" / name);
    const std::string base(name);
    // The original's name is the part before ".lm": "text_5000.txt.lm1.ds6.imp" leads to
    // "text_5000.txt".
    const Bytes original = ReadFile(dir / "orig" / base.substr(0, base.find(".lm")));
    // The 64 KiB binary is long: every offset in its first 3 KiB, then a stride.
    for (std::size_t cut = 0; cut < stream.size(); cut += cut < 3000 ? 1 : 97) {
      const Bytes input(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
      for (const auto& pieces : std::vector<std::vector<unsigned>>{{2048}, {7}, {1}}) {
        if (pieces[0] == 1 && cut > 600) continue;  // byte-wise reads add nothing new past here
        SCOPED_TRACE(base + " cut at " + std::to_string(cut) + ", pieces " + std::to_string(pieces[0]));
        const Outcome run = Decode(input, pieces);
        ExpectContractKept(run);
        // Each cut loses at least the last byte, and with it part of the end mark, so no cut
        // stream may be reported as Ok.
        EXPECT_EQ(run.status, cut <= 4 ? ExplodeStatus::ShortInput : ExplodeStatus::InputEnded);
        // The length comes first and as an ASSERT, because the comparison below reads as many
        // bytes of the original as were decoded.
        ASSERT_LE(run.output.size(), original.size());
        ASSERT_TRUE(std::equal(run.output.begin(), run.output.end(), original.begin()))
            << "output is not a prefix of the original";
      }
    }
  }
}

TEST(Explode, CutStreamGivesEveryWholeToken) {
  // Random tokens in both literal modes; the writer notes where each token
  // ends, so for every cut the output must be exactly the whole tokens.
  std::mt19937 random(99);
  for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}}) {
    StreamWriter writer(5, mode);
    Bytes expected;
    std::vector<std::pair<std::size_t, std::size_t>> ends;  // bit where a token ends, output so far
    const std::string text = "the quick brown fox jumps over the lazy dog, THEN {0x80 \xFF} AGAIN";
    while (expected.size() < 3000) {
      // The first four tokens are always literals, so the copies have some output to reach back
      // into.
      if (expected.size() < 4 || random() % 3 != 0) {
        const auto byte = random() % 5 == 0 ? static_cast<std::uint8_t>(random())
                                            : static_cast<std::uint8_t>(text[random() % text.size()]);
        writer.Literal(byte);
        expected.push_back(byte);
      } else {
        // Keeping within 256 bytes makes the distance valid for each length, the two-byte copy
        // included, so the length can be chosen afterwards.
        const auto distance = static_cast<unsigned>(1 + random() % std::min<std::size_t>(expected.size(), 256));
        const auto length = static_cast<unsigned>(2 + random() % (random() % 4 == 0 ? 517 : 12));
        writer.Copy(length, distance);
        for (unsigned i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
      }
      ends.emplace_back(writer.BitCount(), expected.size());
    }
    const Bytes stream = writer.End().Finish();
    // Starts at 5, the shortest input that is decoded at all, and stops before the whole stream,
    // so the end mark is never complete.
    for (std::size_t cut = 5; cut < stream.size(); ++cut) {
      // In mode 0 the first literals end at bits 25, 34 and 43. A cut at 5 bytes leaves 40 bits,
      // so exactly two bytes must come out. The ends rise, so the last one that fits decides.
      std::size_t whole = 0;
      for (const auto& [end, produced] : ends)
        if (end <= cut * 8) whole = produced;
      SCOPED_TRACE("mode " + std::to_string(mode) + ", cut at " + std::to_string(cut));
      const Outcome run = Decode(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)),
                                 {cut % 2 ? 2048u : 3u});
      ExpectContractKept(run);
      EXPECT_EQ(run.status, ExplodeStatus::InputEnded);
      ASSERT_EQ(run.output.size(), whole);
      ASSERT_TRUE(std::equal(run.output.begin(), run.output.end(), expected.begin()));
    }
  }
}

TEST(Explode, TrailingBytesAfterTheEndMarkAreIgnored) {
  Bytes stream = StreamWriter(4).Literals("tail").End().Finish();
  // More than two further requests' worth of bytes, so a decoder that went on reading after the
  // end mark would show it in the count of reads.
  stream.insert(stream.end(), 5000, 0xEE);
  const Outcome run = Decode(stream);
  ExpectContractKept(run);
  EXPECT_EQ(run.status, ExplodeStatus::Ok);
  EXPECT_EQ(run.output, ToBytes("tail"));
  // The end mark lies in the first 2,048 bytes, so no second request is made.
  EXPECT_EQ(run.reads, 1u);
}

TEST(Explode, ACountAboveTheRequestCountsAsTheRequest) {
  // The step fills the whole request with a stream that needs more than
  // 2,048 bytes, then claims far more: the decoder takes 2,048 and asks again.
  struct Claim {
    Bytes stream;
    std::size_t position = 0;
    Bytes output;
  };
  StreamWriter writer(4);
  Bytes expected;
  for (int i = 0; i < 2000; ++i) {
    writer.Literal(static_cast<std::uint8_t>(i * 7));
    expected.push_back(static_cast<std::uint8_t>(i * 7));
  }
  Claim claim{writer.End().Finish(), 0, {}};
  // The stream has 16 + 2000 * 9 + 16 = 18,032 bits, or 2,254 bytes: one full request and 206
  // bytes of a second one.
  ASSERT_GT(claim.stream.size(), 2048u);
  auto read = [](char* buffer, unsigned* size, void* context) -> unsigned {
    auto& c = *static_cast<Claim*>(context);
    const std::size_t n = std::min<std::size_t>(*size, c.stream.size() - c.position);
    std::copy_n(c.stream.data() + c.position, n, buffer);
    c.position += n;
    // The second call also claims 100,000 although it copied only 206 bytes. The end mark lies
    // within those, so the decoder finishes before it reaches the stale bytes behind them.
    return n == 0 ? 0u : 100000u;
  };
  auto write = [](char* buffer, unsigned* size, void* context) {
    auto& c = *static_cast<Claim*>(context);
    c.output.insert(c.output.end(), buffer, buffer + *size);
  };
  auto workArea = std::make_unique<std::uint8_t[]>(tarn::ExplodeWorkAreaSize);
  EXPECT_EQ(tarn::Explode(read, write, workArea.get(), &claim), ExplodeStatus::Ok);
  EXPECT_TRUE(claim.output == expected);
}

// ---- Output blocks ----

TEST(Explode, BlocksOf4096ThenTheRest) {
  struct Case {
    std::size_t size;
    std::vector<unsigned> blocks;
  };
  // The sizes lie on and beside the block limits. Exactly 4,096 or 8,192 bytes still end with an
  // empty block, because the final write is made whatever is left over.
  const std::vector<Case> cases = {
      {0, {0}}, {1, {1}}, {4095, {4095}}, {4096, {4096, 0}}, {4097, {4096, 1}},
      {8192, {4096, 4096, 0}}, {10000, {4096, 4096, 1808}},
  };
  for (const Case& c : cases) {
    // A counting pattern, so a block out of place shows in the bytes too.
    StreamWriter writer(6);
    Bytes expected;
    // The byte at position p is p modulo 251. As 4096 leaves 80 when divided by 251, two
    // neighbouring blocks never start alike, while a period of 256 would make them equal.
    for (std::size_t i = 0; i < std::min<std::size_t>(c.size, 251); ++i) {
      writer.Literal(static_cast<std::uint8_t>(i));
      expected.push_back(static_cast<std::uint8_t>(i));
    }
    while (expected.size() < c.size) {
      const auto length = static_cast<unsigned>(std::min<std::size_t>(518, c.size - expected.size()));
      // The shortest copy has two bytes, so a single one left over is written as a literal that
      // continues the pattern.
      if (length < 2) {
        writer.Literal(expected[expected.size() - 251]);
        expected.push_back(expected[expected.size() - 251]);
        continue;
      }
      // A distance of one full period carries the pattern on, and being below 256 it also suits a
      // last copy of two bytes.
      writer.Copy(length, 251);
      for (unsigned i = 0; i < length; ++i) expected.push_back(expected[expected.size() - 251]);
    }
    Bytes stream = writer.End().Finish();
    stream.push_back(0);  // past the end mark: keeps even the empty stream over 4 bytes
    SCOPED_TRACE("output of " + std::to_string(c.size));
    const Outcome run = Decode(stream);
    ExpectContractKept(run);
    EXPECT_EQ(run.status, ExplodeStatus::Ok);
    EXPECT_EQ(run.blocks, c.blocks);
    EXPECT_TRUE(run.output == expected);
  }
}

TEST(Explode, DamageAfterFullBlocksWritesTheRest) {
  // 5,000 bytes decoded, then a stream that stops: one full block, then 904.
  StreamWriter writer(4);
  writer.Literal('z');
  for (int i = 0; i < 9; ++i) writer.Copy(518, 1);
  // 1 + 9 * 518 + 337 = 5000, and 5000 - 4096 = 904 bytes are left for the block written when the
  // input runs out.
  writer.Copy(337, 1);
  const Outcome run = Decode(writer.Finish());
  ExpectContractKept(run);
  EXPECT_EQ(run.status, ExplodeStatus::InputEnded);
  EXPECT_EQ(run.blocks, (std::vector<unsigned>{4096, 904}));
  EXPECT_EQ(run.output, Bytes(5000, 'z'));
}

// ---- Memory ----

TEST(Explode, ResultDoesNotDependOnTheWorkAreaContents) {
  const Bytes stream = ReadFile(tarn::testdata::Vectors() / "imploded" / "text_5000.txt.lm1.ds5.imp");
  // Both fills differ from the guards' value. A table entry or a stretch of dictionary used before
  // it was set would make the two runs differ.
  const Outcome zeros = Decode(stream, {2048}, 0x00);
  const Outcome ones = Decode(stream, {2048}, 0xFF);
  ExpectContractKept(zeros);
  ExpectContractKept(ones);
  EXPECT_EQ(zeros.status, ExplodeStatus::Ok);
  EXPECT_TRUE(zeros.output == ones.output);
  EXPECT_EQ(zeros.blocks, ones.blocks);
}

// ---- Interop with node-pkware's encoder ----

Bytes Sample(const std::string& kind, std::size_t size) {
  Bytes bytes;
  if (kind == "text") {
    const Bytes text = ReadFile(tarn::testdata::Corpus() / "text" / "licenses.txt");
    // Gives fewer bytes than asked when the corpus file is shorter; the caller names its files by
    // the size asked for.
    bytes.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(size, text.size())));
  } else if (kind == "binary") {
    const Bytes dll = ReadFile(tarn::testdata::Corpus() / "program" / "ZLIB1.DLL");
    bytes.assign(dll.begin(), dll.begin() + static_cast<std::ptrdiff_t>(std::min(size, dll.size())));
  } else {  // runs with a little noise, where long copies dominate
    std::mt19937 random(7);
    while (bytes.size() < size) bytes.insert(bytes.end(), 1 + random() % 700, static_cast<std::uint8_t>(random() % 4));
    // The last run may go past the size, and the excess is cut off here.
    bytes.resize(size);
  }
  return bytes;
}

TEST(Explode, DecodesNodePkwareStreams) {
#ifdef _WIN32
  GTEST_SKIP() << "node-pkware runs natively only; the native build checks this interop";
#else
  const fs::path implode = fs::path(TARN_SOURCE_DIR) / "build" / "npm" / "node_modules" / ".bin" / "implode";
  ASSERT_TRUE(fs::exists(implode)) << implode << " is missing: './run test' installs node-pkware";
  const fs::path dir = fs::path(TARN_BINARY_DIR) / "explode-interop";
  fs::create_directories(dir);
  struct Input {
    std::string kind;
    std::size_t size;
  };
  // node-pkware writes invalid streams for 0 to 2 bytes and for input that
  // does not compress, so those are left out.
  for (const Input& in : std::vector<Input>{{"text", 3}, {"text", 5000}, {"text", 70000},
                                           {"binary", 40000}, {"runs", 30000}}) {
    const Bytes original = Sample(in.kind, in.size);
    const fs::path source = dir / (in.kind + std::to_string(in.size) + ".in");
    WriteFile(source, original);
    // The six settings' encoders run side by side: node's start-up dominates.
    std::vector<std::pair<std::string, fs::path>> streams;
    std::string command;
    for (const char* literals : {"--binary", "--ascii"}) {
      for (const char* dictionary : {"--small", "--medium", "--large"}) {
        const fs::path stream = dir / (source.stem().string() + literals + dictionary + ".imp");
        // A stream left by an earlier run would otherwise pass for a new one if the encoder failed
        // this time.
        fs::remove(stream);
        streams.emplace_back(std::string(literals) + " " + dictionary, stream);
        command += "'" + implode.string() + "' '" + source.string() + "' " + literals + " " + dictionary +
                   " '--output=" + stream.string() + "' >/dev/null 2>&1 & ";
      }
    }
    // The shell waits for all six encoders, so the files are complete before they are read.
    command += "wait";
    // A plain wait gives 0 even if an encoder failed, so this shows only that the shell ran.
    // Whether each stream was made is checked by its file below.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const auto& [setting, stream] : streams) {
      SCOPED_TRACE(in.kind + " " + std::to_string(in.size) + " " + setting);
      ASSERT_TRUE(fs::exists(stream)) << "node-pkware made no stream";
      const Outcome run = Decode(ReadFile(stream));
      ExpectContractKept(run);
      EXPECT_EQ(run.status, ExplodeStatus::Ok);
      EXPECT_TRUE(run.output == original);
    }
  }
#endif
}

}  // namespace
