// Proves the imploded-stream encoder: its streams decode to the original with
// our decoder and with outside decoders, in both literal modes, all three
// dictionary sizes and both levels; at the best level they are as small as any
// parse of the input can be, and the fast level's are only a little larger.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "explode.h"
#include "dclcodes.h"
#include "implode.h"
#include "testdata.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using tarn::ImplodeLevel;
using tarn::ImplodeOptions;
using tarn::LiteralMode;

Bytes ReadFile(const fs::path& path) { return tarn::testdata::Read(path); }


// ---- Our decoder ----

struct Decoded {
  tarn::ExplodeStatus status{};
  Bytes output;
};

struct DecodeContext {
  const Bytes* input;
  std::size_t position = 0;
  Bytes* output;
};

unsigned ReadStep(char* buffer, unsigned* size, void* context) {
  auto& c = *static_cast<DecodeContext*>(context);
  const std::size_t n = std::min<std::size_t>(*size, c.input->size() - c.position);
  std::copy_n(c.input->data() + c.position, n, reinterpret_cast<std::uint8_t*>(buffer));
  c.position += n;
  return static_cast<unsigned>(n);
}

void WriteStep(char* buffer, unsigned* size, void* context) {
  auto& c = *static_cast<DecodeContext*>(context);
  c.output->insert(c.output->end(), buffer, buffer + *size);
}

Decoded Explode(const Bytes& stream) {
  Decoded result;
  std::vector<std::uint8_t> workArea(tarn::ExplodeWorkAreaSize);
  DecodeContext context{&stream, 0, &result.output};
  result.status = tarn::Explode(&ReadStep, &WriteStep, workArea.data(), &context);
  return result;
}

// ---- Inputs ----

Bytes Random(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

Bytes Prefix(const fs::path& file, std::size_t size) {
  Bytes bytes = ReadFile(file);
  bytes.resize(std::min(size, bytes.size()));
  return bytes;
}

Bytes Text(std::size_t size) { return Prefix(tarn::testdata::Corpus() / "text" / "licenses.txt", size); }
Bytes Binary(std::size_t size) { return Prefix(tarn::testdata::Corpus() / "program" / "ZLIB1.DLL", size); }

Bytes Repeat(const std::string& phrase, std::size_t size) {
  Bytes bytes;
  while (bytes.size() < size) bytes.insert(bytes.end(), phrase.begin(), phrase.end());
  bytes.resize(size);
  return bytes;
}

// Random bytes where a piece recurs at each distance around the edges of the
// distance codes and the windows, in lengths 2, 3 and longer.
Bytes EveryDistance() {
  Bytes bytes;
  unsigned seed = 100;
  for (unsigned distance : {1u, 2u, 4u, 5u, 12u, 13u, 28u, 29u, 64u, 65u, 88u, 89u, 192u, 193u, 256u, 257u, 448u,
                            449u, 1023u, 1024u, 1025u, 1408u, 1409u, 2047u, 2048u, 2049u, 3072u, 3073u, 4095u,
                            4096u, 4097u}) {
    for (std::size_t length : {2u, 3u, 9u, 40u}) {
      const Bytes head = Random(std::max<std::size_t>(distance, length), ++seed);
      bytes.insert(bytes.end(), head.begin(), head.end());
      // Byte by byte, as a decoder copies: a length above the distance
      // repeats what it has just copied.
      for (std::size_t i = 0; i < length; ++i) bytes.push_back(bytes[bytes.size() - distance]);
      const Bytes gap = Random(7, ++seed);
      bytes.insert(bytes.end(), gap.begin(), gap.end());
    }
  }
  return bytes;
}

struct Input {
  std::string name;
  Bytes bytes;
};

std::vector<Input> Inputs() {
  std::vector<Input> inputs = {
      {"empty", {}},
      {"one byte", {0x41}},
      {"two bytes", {0x00, 0xFF}},
      {"three bytes", {'a', 'a', 'a'}},
      {"two pairs", {'a', 'b', 'a', 'b'}},
      {"1000 a", Bytes(1000, 'a')},
      {"text 5000", Text(5000)},
      {"binary 20000", Binary(20000)},
      {"random 5000", Random(5000, 1)},
      {"phrase", Repeat("the quick brown fox ", 3000)},
      {"every distance", EveryDistance()},
  };
  // Runs around the longest copy (518) and the end mark's length (519).
  for (std::size_t size : {517u, 518u, 519u, 520u, 521u, 1036u, 1037u, 1038u, 1039u}) {
    inputs.push_back({"zeros " + std::to_string(size), Bytes(size, 0)});
    Bytes run = Bytes(size, 'x');
    run.front() = 'y';
    inputs.push_back({"run after a byte " + std::to_string(size), run});
  }
  // 100 KiB of everything, longer than any window and than one parse block.
  Bytes mixed = Text(30000);
  for (const Bytes& part : {Binary(30000), Random(10000, 2), Bytes(20000, 0), Text(12400)})
    mixed.insert(mixed.end(), part.begin(), part.end());
  inputs.push_back({"mixed 100 KiB", mixed});
  return inputs;
}

struct Setting {
  LiteralMode mode;
  unsigned dictionaryBits;
};

constexpr std::array<Setting, 6> Settings = {{{LiteralMode::Binary, 4},
                                              {LiteralMode::Binary, 5},
                                              {LiteralMode::Binary, 6},
                                              {LiteralMode::Ascii, 4},
                                              {LiteralMode::Ascii, 5},
                                              {LiteralMode::Ascii, 6}}};

std::string Name(const Setting& s) {
  return std::string(s.mode == LiteralMode::Binary ? "binary" : "ascii") + " k=" + std::to_string(s.dictionaryBits);
}

// ---- The format's costs ----

constexpr const auto& LengthBase = tarn::dcl::LengthBase;
constexpr const auto& LengthExtra = tarn::dcl::LengthExtraBits;
constexpr const auto& LengthCode = tarn::dcl::LengthCodeBits;
constexpr const auto& LiteralCode = tarn::dcl::LiteralCodeBits;

unsigned DistanceCode(unsigned high) {
  if (high == 0) return 2;
  if (high <= 2) return 4;
  if (high <= 6) return 5;
  if (high <= 21) return 6;
  if (high <= 47) return 7;
  return 8;
}

unsigned LiteralBits(const Setting& s, std::uint8_t byte) {
  return s.mode == LiteralMode::Binary ? 9 : 1 + LiteralCode[byte];
}

unsigned CopyBits(const Setting& s, unsigned length, unsigned distance) {
  unsigned symbol = 15;
  if (length == 2) {
    symbol = 1;
  } else if (length == 3) {
    symbol = 0;
  } else {
    while (LengthBase[symbol] > length) --symbol;
  }
  const unsigned low = length == 2 ? 2 : s.dictionaryBits;
  return 1 + LengthCode[symbol] + LengthExtra[symbol] + DistanceCode((distance - 1) >> low) + low;
}

// Header, `bits` of tokens, the 16-bit end mark, padding.
std::size_t StreamSize(std::uint64_t bits) { return 2 + static_cast<std::size_t>((bits + 16 + 7) / 8); }

// The size of a stream of literals only: no stream may need more.
std::size_t AllLiteralSize(const Bytes& input, const Setting& s) {
  std::uint64_t bits = 0;
  for (std::uint8_t b : input) bits += LiteralBits(s, b);
  return StreamSize(bits);
}

// The smallest stream of any parse, by trying every copy at every distance.
std::size_t SmallestPossibleSize(const Bytes& input, const Setting& s) {
  const std::size_t n = input.size();
  const unsigned window = 1u << (6 + s.dictionaryBits);
  std::vector<std::uint64_t> best(n + 1, UINT64_MAX);
  best[0] = 0;
  for (std::size_t i = 0; i < n; ++i) {
    best[i + 1] = std::min(best[i + 1], best[i] + LiteralBits(s, input[i]));
    const std::size_t limit = std::min<std::size_t>(518, n - i);
    for (unsigned distance = 1; distance <= window && distance <= i; ++distance) {
      std::size_t length = 0;
      while (length < limit && input[i - distance + length] == input[i + length]) ++length;
      for (unsigned l = 2; l <= length; ++l) {
        if (l == 2 && distance > 256) continue;
        best[i + l] = std::min(best[i + l], best[i] + CopyBits(s, l, distance));
      }
    }
  }
  return StreamSize(best[n]);
}

// ---- Round trips and sizes ----

TEST(Implode, RoundTripsThroughOurDecoder) {
  for (const Input& input : Inputs()) {
    for (const Setting& s : Settings) {
      for (ImplodeLevel level : {ImplodeLevel::Best, ImplodeLevel::Fast}) {
        SCOPED_TRACE(input.name + ", " + Name(s) + (level == ImplodeLevel::Fast ? ", fast" : ""));
        const Bytes stream = tarn::Implode(input.bytes, ImplodeOptions{s.mode, s.dictionaryBits, level});
        ASSERT_GE(stream.size(), 4u);
        EXPECT_EQ(stream[0], static_cast<std::uint8_t>(s.mode));
        EXPECT_EQ(stream[1], s.dictionaryBits);
        EXPECT_LE(stream.size(), AllLiteralSize(input.bytes, s));
        const Decoded decoded = Explode(stream);
        if (stream.size() <= 4) {
          // The library's decoder refuses so short a stream: the member is empty either way.
          EXPECT_TRUE(input.bytes.empty());
          EXPECT_EQ(decoded.status, tarn::ExplodeStatus::ShortInput);
        } else {
          EXPECT_EQ(decoded.status, tarn::ExplodeStatus::Ok);
        }
        EXPECT_TRUE(decoded.output == input.bytes) << decoded.output.size() << " bytes decoded";
        EXPECT_TRUE(tarn::Implode(input.bytes, ImplodeOptions{s.mode, s.dictionaryBits, level}) == stream)
            << "not deterministic";
      }
    }
  }
}

TEST(Implode, WritesTheWorkedExampleAndTheEmptyStream) {
  const std::string text = "AIAIAIAIAIAIA";
  EXPECT_EQ(tarn::Implode(Bytes(text.begin(), text.end()), ImplodeOptions{LiteralMode::Binary, 4}),
            (Bytes{0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F}));
  // The end mark alone: a copy flag, length symbol 15 (all zeros once inverted), eight ones.
  EXPECT_EQ(tarn::Implode({}, ImplodeOptions{LiteralMode::Ascii, 6}), (Bytes{0x01, 0x06, 0x01, 0xFF}));
}

TEST(Implode, RefusesADictionaryOutsideTheFormat) {
  const Bytes text = Text(3000);
  for (unsigned k : {0u, 3u, 7u, 12u}) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(tarn::Implode(text, ImplodeOptions{LiteralMode::Binary, k}).empty());
    EXPECT_TRUE(tarn::ImplodeSmallest(text, k).empty());
  }
}

TEST(Implode, ParsesForTheSmallestStream) {
  struct Case {
    std::string name;
    Bytes bytes;
  };
  Bytes shortCopies = Random(1500, 9);  // much of it only worth pairs and triples
  for (std::size_t i = 40; i + 3 < shortCopies.size(); i += 11)
    std::copy_n(shortCopies.begin() + static_cast<std::ptrdiff_t>(i - 3 - i % 37), 2 + i % 3, shortCopies.begin() + static_cast<std::ptrdiff_t>(i));
  const Bytes text = Prefix(tarn::testdata::Corpus() / "text" / "manpages.roff", 2500);
  Bytes code = Binary(16384 + 3000);
  code.erase(code.begin(), code.begin() + 16384);
  const std::vector<Case> cases = {{"text", text}, {"code", code}, {"short copies", shortCopies}};
  for (const Case& c : cases) {
    for (const Setting& s : Settings) {
      SCOPED_TRACE(c.name + ", " + Name(s));
      EXPECT_EQ(tarn::Implode(c.bytes, ImplodeOptions{s.mode, s.dictionaryBits}).size(),
                SmallestPossibleSize(c.bytes, s));
    }
  }
  // A match of 48 bytes or more is taken whole without weighing the
  // positions inside it: on long runs the stream may be a few bits longer.
  const Bytes header = Binary(3000);
  for (const Setting& s : Settings) {
    SCOPED_TRACE("DLL header, " + Name(s));
    const std::size_t smallest = SmallestPossibleSize(header, s);
    const std::size_t size = tarn::Implode(header, ImplodeOptions{s.mode, s.dictionaryBits}).size();
    EXPECT_GE(size, smallest);
    EXPECT_LE(size, smallest + smallest / 500);
  }
}

TEST(Implode, SmallestPicksTheSmallerLiteralMode) {
  struct Case {
    std::string name;
    Bytes bytes;
    LiteralMode expected;
  };
  const std::vector<Case> cases = {{"text", Text(20000), LiteralMode::Ascii},
                                   {"random", Random(20000, 3), LiteralMode::Binary},
                                   {"binary", Binary(20000), LiteralMode::Binary},
                                   {"empty", {}, LiteralMode::Binary}};  // a tie goes to plain literals
  for (const Case& c : cases) {
    for (unsigned k : {4u, 6u}) {
      SCOPED_TRACE(c.name + " k=" + std::to_string(k));
      LiteralMode chosen = LiteralMode::Ascii == c.expected ? LiteralMode::Binary : LiteralMode::Ascii;
      const Bytes smallest = tarn::ImplodeSmallest(c.bytes, k, &chosen);
      EXPECT_EQ(chosen, c.expected);
      const Bytes binary = tarn::Implode(c.bytes, ImplodeOptions{LiteralMode::Binary, k});
      const Bytes ascii = tarn::Implode(c.bytes, ImplodeOptions{LiteralMode::Ascii, k});
      EXPECT_TRUE(smallest == (chosen == LiteralMode::Ascii ? ascii : binary));
      EXPECT_LE(smallest.size(), std::min(binary.size(), ascii.size()));
      EXPECT_EQ(tarn::ImplodeSmallest(c.bytes, k), smallest);
    }
  }
}

// An encoder kept from call to call reuses its tables: what an earlier input,
// dictionary or mode left in them must not reach a later stream.
TEST(Implode, AKeptEncoderGivesTheStreamsOfAFreshOne) {
  struct Call {
    std::string name;
    Bytes bytes;
    unsigned dictionaryBits;
    int mode;  // -1: the smaller of both
    ImplodeLevel level = ImplodeLevel::Best;
  };
  const Bytes large = Binary(90000);  // several blocks, every table full
  // Strings of the random input that the late part meets again only at
  // positions the earlier input also reached: a table not cleared between
  // the two would send the search to them.
  Bytes lateText(57000, 0);
  const Bytes text = Text(3000);
  lateText.insert(lateText.end(), text.begin(), text.end());
  const std::vector<Call> calls = {
      {"text, long", Text(60000), 6, 0},
      {"zeros, then text", lateText, 6, 0},
      {"large", large, 6, -1},
      {"text", Text(3000), 4, -1},
      {"empty", {}, 5, -1},
      {"one byte", Bytes{0x41}, 6, 1},
      {"two bytes", Bytes{0x41, 0x41}, 4, 0},
      {"random", Random(5000, 5), 6, 0},
      {"fast text", Text(8000), 6, -1, ImplodeLevel::Fast},
      {"text again", Text(40000), 5, 1},
      {"large again", large, 4, -1},
      {"tail of large", Bytes(large.end() - 1000, large.end()), 6, -1},
  };
  tarn::Imploder kept;
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    if (c.mode < 0) {
      LiteralMode keptMode = LiteralMode::Binary;
      LiteralMode freshMode = LiteralMode::Binary;
      const Bytes stream = kept.ImplodeSmallest(c.bytes, c.dictionaryBits, &keptMode, c.level);
      EXPECT_TRUE(stream == tarn::ImplodeSmallest(c.bytes, c.dictionaryBits, &freshMode, c.level));
      EXPECT_EQ(keptMode, freshMode);
      EXPECT_TRUE(Explode(stream).output == c.bytes);
    } else {
      const ImplodeOptions options{static_cast<LiteralMode>(c.mode), c.dictionaryBits, c.level};
      const Bytes stream = kept.Implode(c.bytes, options);
      EXPECT_TRUE(stream == tarn::Implode(c.bytes, options));
      EXPECT_TRUE(Explode(stream).output == c.bytes);
    }
  }
}

// Two blocks (random halves, each said twice), apart, then copied side by
// side, a little random, and a piece from inside the first copy to inside the
// second (the blocks meet nowhere else): one copy only if the positions inside
// long copies are still searchable. Little random in a row, so that the
// search does not turn sparse.
Bytes AcrossCopies() {
  auto block = [](unsigned seed) {
    Bytes half = Random(50, seed);
    half.insert(half.end(), half.begin(), half.end());
    return half;
  };
  const Bytes a = block(1);
  const Bytes b = block(2);
  const Bytes gap = Random(60, 3);
  const Bytes x{'x'};
  const Bytes y{'y'};
  Bytes bytes;
  for (const Bytes* part : {&a, &x, &b, &y, &a, &b, &gap}) bytes.insert(bytes.end(), part->begin(), part->end());
  bytes.insert(bytes.end(), a.end() - 60, a.end());
  bytes.insert(bytes.end(), b.begin(), b.begin() + 60);
  return bytes;
}

// Random strings of 3 bytes far back, later each preceded closely by its
// last two bytes and the one after: one byte ahead a copy as long but close
// costs fewer bits than the far one (in the largest window, where far
// distances cost the most).
Bytes CloserOneAhead() {
  std::vector<Bytes> strings;
  for (unsigned i = 0; i < 24; ++i) strings.push_back(Random(4, 100 + i));
  Bytes bytes;
  auto random = [&](std::size_t size) {
    const Bytes r = Random(size, 1000 + static_cast<unsigned>(bytes.size()));
    bytes.insert(bytes.end(), r.begin(), r.end());
  };
  for (const Bytes& s : strings) {
    bytes.insert(bytes.end(), s.begin(), s.begin() + 3);
    random(2);
  }
  // Zeros put them further back without random bytes in a row.
  bytes.insert(bytes.end(), 1500, 0);
  for (const Bytes& s : strings) {
    bytes.insert(bytes.end(), s.begin() + 1, s.end());
    random(20);
    bytes.insert(bytes.end(), s.begin(), s.end());
    random(20);
  }
  return bytes;
}

// The fast level: never smaller than the best level, at most a few per cent
// larger on text and code, and close to it where the copies are plain to see;
// its smallest stream is one of its two modes' streams of the same tokens, in
// the mode its header names, and decodes.
TEST(Implode, FastLevelStaysCloseToTheBest) {
  struct Case {
    std::string name;
    Bytes bytes;
    double slack;  // how much larger than the best level the fast level may be
  };
  const std::vector<Case> cases = {{"text", Text(100000), 0.06},
                                   {"code", Binary(100000), 0.05},
                                   {"random", Random(20000, 5), 0.01},
                                   {"phrase", Repeat("the quick brown fox ", 3000), 0.10},
                                   {"across copies", AcrossCopies(), 0.005},
                                   {"closer one ahead", CloserOneAhead(), 0.004}};
  for (const Case& c : cases) {
    for (unsigned k : {4u, 6u}) {
      SCOPED_TRACE(c.name + " k=" + std::to_string(k));
      LiteralMode bestMode{};
      LiteralMode fastMode{};
      const Bytes best = tarn::ImplodeSmallest(c.bytes, k, &bestMode);
      const Bytes fast = tarn::ImplodeSmallest(c.bytes, k, &fastMode, ImplodeLevel::Fast);
      EXPECT_LE(best.size(), fast.size());
      EXPECT_LE(static_cast<double>(fast.size()), static_cast<double>(best.size()) * (1 + c.slack));
      EXPECT_EQ(fast[0], static_cast<std::uint8_t>(fastMode));
      EXPECT_EQ(fastMode, bestMode);
      EXPECT_TRUE(Explode(fast).output == c.bytes);
      EXPECT_EQ(tarn::ImplodeSmallest(c.bytes, k, nullptr, ImplodeLevel::Fast), fast);
    }
  }
}

// Every original of the golden vectors: ours decodes, and is never larger
// than the stream of the encoder that behaves like the original library.
TEST(Implode, BeatsTheGoldenStreamsOnTheirOriginals) {
  const fs::path dir = tarn::testdata::Vectors();
  for (const fs::path& file : tarn::testdata::Files(dir / "orig")) {
    const Bytes original = ReadFile(file);
    for (const Setting& s : Settings) {
      const std::string name = file.filename().string() + ".lm" +
                               std::to_string(static_cast<int>(s.mode)) + ".ds" + std::to_string(s.dictionaryBits);
      SCOPED_TRACE(name);
      const Bytes stream = tarn::Implode(original, ImplodeOptions{s.mode, s.dictionaryBits});
      const fs::path golden = dir / "imploded" / (name + ".imp");
      ASSERT_TRUE(fs::exists(golden));
      EXPECT_LE(stream.size(), fs::file_size(golden));
      if (!original.empty()) {
        EXPECT_TRUE(Explode(stream).output == original);
      }
    }
  }
}

// ---- Outside decoders ----

#ifndef _WIN32
void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

fs::path NodePkware(const char* command) {
  return fs::path(TARN_SOURCE_DIR) / "build" / "npm" / "node_modules" / ".bin" / command;
}

// Runs `command`; true when it exited with 0.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Decodes `stream` with node-pkware's explode command and, for plain
// literals, with dynamite (under a time limit: it may never stop on a bad
// stream), and checks both against `original`.
void ExpectOutsideDecodersAgree(const Bytes& stream, const Bytes& original, const fs::path& dir,
                                const std::string& name) {
  const fs::path imp = dir / (name + ".imp");
  WriteFile(imp, stream);
  const fs::path byNode = dir / (name + ".node");
  fs::remove(byNode);
  EXPECT_TRUE(Run(Quoted(NodePkware("explode")) + " " + Quoted(imp) + " " + Quoted("--output=" + byNode.string())));
  EXPECT_TRUE(ReadFile(byNode) == original) << "node-pkware decoded it differently";
  if (stream[0] == 0) {
    const fs::path byDynamite = dir / (name + ".dynamite");
    fs::remove(byDynamite);
    EXPECT_TRUE(Run("timeout 60 dynamite " + Quoted(imp) + " " + Quoted(byDynamite)));
    EXPECT_TRUE(ReadFile(byDynamite) == original) << "dynamite decoded it differently";
  }
}
#endif

TEST(Implode, OutsideDecodersReadOurStreams) {
#ifdef _WIN32
  GTEST_SKIP() << "node-pkware and dynamite run natively only; the native build checks this interop";
#else
  ASSERT_TRUE(fs::exists(NodePkware("explode"))) << "node-pkware is missing: './run test' installs it";
  const fs::path dir = fs::path(TARN_BINARY_DIR) / "implode-interop";
  fs::create_directories(dir);
  // Each stream costs two outside processes, so every setting only for the
  // inputs that exercise the most; the edge cases at the largest dictionary.
  const std::vector<std::string> everySetting = {"every distance", "mixed 100 KiB", "text 5000", "zeros 1037"};
  const std::vector<std::string> largest = {"empty",     "one byte",  "two bytes",   "three bytes",  "1000 a",
                                            "zeros 518", "zeros 519", "random 5000", "binary 20000", "phrase"};
  for (const Input& input : Inputs()) {
    const bool all = std::ranges::count(everySetting, input.name) > 0;
    if (!all && std::ranges::count(largest, input.name) == 0) continue;
    for (const Setting& s : Settings) {
      if (!all && s.dictionaryBits != 6) continue;
      const std::string name = input.name + " " + Name(s);
      SCOPED_TRACE(name);
      ExpectOutsideDecodersAgree(tarn::Implode(input.bytes, ImplodeOptions{s.mode, s.dictionaryBits}), input.bytes,
                                 dir, name);
    }
  }
  // The fast level, on the inputs that exercise its searching and sparse stepping most.
  const std::vector<std::string> fast = {"empty",       "one byte",     "two pairs",      "zeros 1037",
                                         "random 5000", "binary 20000", "every distance", "mixed 100 KiB"};
  for (const Input& input : Inputs()) {
    if (std::ranges::count(fast, input.name) == 0) continue;
    for (const Setting& s : Settings) {
      if (s.dictionaryBits == 5) continue;
      const std::string name = "fast " + input.name + " " + Name(s);
      SCOPED_TRACE(name);
      ExpectOutsideDecodersAgree(
          tarn::Implode(input.bytes, ImplodeOptions{s.mode, s.dictionaryBits, ImplodeLevel::Fast}), input.bytes, dir,
          name);
    }
  }
#endif
}

TEST(Implode, OutsideDecodersReadOurStreamsOfTheGoldenOriginals) {
#ifdef _WIN32
  GTEST_SKIP() << "node-pkware and dynamite run natively only; the native build checks this interop";
#else
  ASSERT_TRUE(fs::exists(NodePkware("explode"))) << "node-pkware is missing: './run test' installs it";
  const fs::path dir = fs::path(TARN_BINARY_DIR) / "implode-interop";
  fs::create_directories(dir);
  for (const fs::path& file : tarn::testdata::Files(tarn::testdata::Vectors() / "orig")) {
    const Bytes original = ReadFile(file);
    for (const Setting& s : {Setting{LiteralMode::Binary, 6}, Setting{LiteralMode::Ascii, 6}}) {
      const std::string name = "orig " + file.filename().string() + " " + Name(s);
      SCOPED_TRACE(name);
      ExpectOutsideDecodersAgree(tarn::Implode(original, ImplodeOptions{s.mode, s.dictionaryBits}), original, dir,
                                 name);
    }
  }
#endif
}

}  // namespace
