// Proves the best level's streams stay exactly what they were when this
// table was taken: for every file of the benchmark corpus and every golden
// original, the stream sizes under both literal modes and all three
// dictionaries, and a hash of those six streams and of the smallest stream at
// dictionary 4,096; and the same hash for inputs made of runs of one byte
// (long, short, at the ends, across blocks, repeated), where the encoder
// enters strings without searching. Any speed-up of the encoder must leave
// these bytes alone.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "implode.h"
#include "testdata.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Encodes fixed inputs and compares the results with recorded numbers. The first test loads its
// inputs from disk through ReadFile, the second makes them in memory with Build and Bitmap, and
// both hand them to StreamsHash, which chains Fnv1a over seven encoded streams. Nothing is carried
// from one input to the next, but order matters within one: the modes, the dictionary sizes and
// the final smallest stream must be hashed in the recorded order. A change to that order, or to
// the way the inputs are generated, breaks the recorded values even when the encoder is untouched.
struct Pinned {
  const char* file;                   // corpus/... or vectors/...
  // The index is the position in StreamsHash's double loop, so index 4 is ascii with k=5, which is
  // 65743 for licenses.txt. The seventh stream has no entry here and shows only in the hash.
  std::array<std::size_t, 6> sizes;   // binary k=4, 5, 6, then ascii k=4, 5, 6
  // Depends on the encoded bytes alone, not on the file's name: EMPTY.TXT and empty.bin hold the
  // same input and so carry the same value.
  std::uint64_t hash;                 // FNV-1a over those streams, then the smallest at k=6
};

// Taken with the encoder before it was tuned for speed.
constexpr Pinned Table[] = {
    {"corpus/text/licenses.txt", {76992,70080,64202,70960,65743,61115}, 0x17e351958f8786e9ull},
    {"corpus/text/manpages.roff", {220993,199330,182224,202448,186164,172963}, 0x716ca97cafc1173dull},
    {"corpus/program/EMPTY.TXT", {4,4,4,4,4,4}, 0x0a68d543a855bd8aull},
    {"corpus/program/GCCRT.DLL", {324324,303570,294746,358921,334429,322840}, 0x9b9252910d013865ull},
    {"corpus/program/PARALLEL.DLL", {738743,703668,680545,811620,769745,741168}, 0xb229f3f90908afecull},
    {"corpus/program/QUADMATH.DLL", {603728,569836,547526,680778,640452,613065}, 0x55eeb526037fef44ull},
    {"corpus/program/Thread Support Library.dll", {133993,128973,125656,145147,139258,135235}, 0x15226a67b5a545f1ull},
    {"corpus/program/ZLIB1.DLL", {77747,74361,71887,90301,85519,81929}, 0x5319b3aee5620c23ull},
    {"corpus/program/adduser-README.gz", {5735,5735,5735,7420,7420,7420}, 0x2f4a30e9e2d1664bull},
    {"corpus/program/application-x-addon.png", {31428,31366,31300,40611,40503,40381}, 0x1dd20cac0a6cb6dfull},
    {"corpus/program/application-x-executable.png", {22275,22217,22166,28724,28621,28527}, 0x5c333610c0f1a596ull},
    {"corpus/program/application-x-firmware.png", {25089,25000,24905,32478,32334,32185}, 0x8f99bb11e8535a07ull},
    {"corpus/program/application-x-generic.png", {5844,5831,5815,7543,7516,7487}, 0x3cb7ccb2b50e6d96ull},
    {"corpus/program/application-x-sharedlib.png", {20678,20601,20545,26770,26629,26524}, 0x57aa5962e759c826ull},
    {"corpus/program/apt-README.md.gz", {5162,5162,5162,6686,6686,6686}, 0xe1fece83eda3d529ull},
    {"corpus/program/at-spi2-core-README.md.gz", {2185,2185,2185,2823,2823,2823}, 0x7e778028770e15deull},
    {"corpus/program/audio-x-generic.png", {31074,31037,31005,40274,40201,40139}, 0xab0f49d33096458bull},
    {"corpus/program/base-files-README", {2413,2254,2213,2180,2067,2038}, 0xb06d2b3c7ac44cfdull},
    {"corpus/program/base-files-README.FHS", {660,664,668,587,591,595}, 0x52d8bd4e46a56b49ull},
    {"corpus/program/base-passwd-README", {1771,1506,1454,1580,1353,1320}, 0x8375e30cae815f36ull},
    {"corpus/program/bash-README.Debian.gz", {2157,2157,2157,2814,2814,2814}, 0x0db03f5afcd8a87full},
    {"corpus/program/bash-README.abs-guide", {739,743,749,648,651,657}, 0x3e36e51b05a7d61dull},
    {"corpus/program/bash-README.commands.gz", {3388,3388,3388,4391,4391,4391}, 0xc9e0acffdd213d06ull},
    {"corpus/program/bash-README.gz", {2249,2249,2249,2908,2908,2908}, 0xbe279dd0077731e2ull},
    {"corpus/program/bats-README.md.gz", {2138,2138,2139,2765,2765,2765}, 0x08612659488bdf91ull},
    {"corpus/program/bc-README", {1983,1897,1892,1777,1723,1721}, 0xe0e1ad6ed791de8aull},
    {"corpus/program/binutils-README.cross.gz", {593,593,593,776,776,776}, 0x8a0f01d634aa7e88ull},
    {"corpus/program/ca-certificates-README.Debian", {1286,1250,1249,1150,1125,1126}, 0xa63c5e0e79812319ull},
    {"corpus/program/ca-certificates-java-README.Debian", {434,436,437,373,376,376}, 0xf6cb507477de52cdull},
    {"corpus/program/coreutils-README.Debian", {273,275,276,233,235,236}, 0x3dcff7e34f6ff893ull},
    {"corpus/program/coreutils-README.gz", {5590,5588,5588,7198,7197,7197}, 0xed7a79e8fe9401e5ull},
    {"corpus/program/cpp-12-README.Bugs", {5642,5202,4958,5132,4817,4644}, 0x54b6840c433745f0ull},
    {"corpus/program/cpp-12-README.Debian.amd64.gz", {3513,3513,3513,4572,4572,4572}, 0x7d31c1c3f5f15783ull},
    {"corpus/program/cpp-12-README.Debian.i386.gz", {3521,3521,3521,4564,4564,4564}, 0xd93b4d4bc8e4c8e3ull},
    {"corpus/program/folder-documents.png", {17008,16735,16508,21873,21426,21023}, 0xa58a50c2a764d9c0ull},
    {"corpus/program/folder-download.png", {16424,16135,15894,21194,20696,20276}, 0x5ee6efee21a3009bull},
    {"corpus/program/folder-drag-accept.png", {11286,11176,11108,14484,14302,14192}, 0xc26dcfba6ff3acc7ull},
    {"corpus/program/folder-music.png", {20891,20660,20481,27098,26707,26381}, 0x6b96d19dca334b01ull},
    {"corpus/program/folder-open.png", {12639,12455,12352,16062,15779,15622}, 0x1055c024d46cc453ull},
    {"corpus/program/folder-pictures.png", {21522,21299,21081,27914,27546,27156}, 0xc29e1761a6df7597ull},
    {"corpus/program/folder-publicshare.png", {22746,22469,22169,29300,28829,28310}, 0x8c108b4cc0d9444aull},
    {"corpus/program/folder-remote.png", {15574,15321,15185,19929,19528,19299}, 0x3d369074e62a4d4dull},
    {"corpus/program/folder-saved-search.png", {21085,20807,20601,27388,26917,26553}, 0x66f1eb0899ba03edull},
    {"corpus/program/folder-templates.png", {17104,16812,16562,22088,21592,21157}, 0x3f04f853fe712342ull},
    {"corpus/program/folder-videos.png", {18476,18208,17994,23819,23362,22991}, 0x7c80d3339ba474bcull},
    {"corpus/program/folder.png", {14442,13945,13657,18384,17637,17184}, 0x85a1a5cb6bc21c2dull},
    {"corpus/program/font-x-generic.png", {12704,12642,12586,16280,16173,16066}, 0x70f6eb28e587d166ull},
    {"corpus/program/gvim.png", {361,363,364,442,443,444}, 0xbcad71a9c0b476b1ull},
    {"corpus/program/image-x-generic.png", {79618,79460,79302,103948,103676,103399}, 0xa1bb31d6d6a0e846ull},
    {"corpus/program/inode-directory.png", {14410,13942,13661,18387,17681,17237}, 0x1c595f7e01187d08ull},
    {"corpus/program/network-server.png", {19460,19401,19341,25166,25061,24945}, 0xa96cde69b70899aeull},
    {"corpus/program/network-workgroup.png", {5360,5311,5309,6914,6851,6848}, 0xf5f821a0eee76ee3ull},
    // packed.dat is generated (tests/data/corpus/README.md): its row was taken
    // later, with the tuned encoder, whose streams match on every other row.
    {"corpus/program/packed.dat", {336730,336696,336660,436100,436045,435986}, 0x31d3dd24298aa7c0ull},
    {"corpus/program/text-html.png", {19647,19603,19538,25186,25101,24984}, 0xaa66940185d66392ull},
    {"corpus/program/text-x-generic-template.png", {10827,10785,10758,13816,13743,13696}, 0x2652d196faab09b9ull},
    {"corpus/program/text-x-generic.png", {6268,6241,6236,8083,8037,8025}, 0xd3ed96a18632c8fbull},
    {"corpus/program/text-x-script.png", {15882,15822,15769,20369,20271,20172}, 0x745fdb15697dc1a9ull},
    {"corpus/program/user-bookmarks.png", {21929,21608,21361,28228,27675,27227}, 0xa98bdb0b27abbc16ull},
    {"corpus/program/user-desktop.png", {16728,16479,16226,21529,21117,20687}, 0x0f9740a1d3175c3dull},
    {"corpus/program/user-home.png", {19202,18903,18653,24769,24270,23821}, 0x1f7eaa4127f1108bull},
    {"corpus/program/video-x-generic.png", {24550,23893,23441,31334,30364,29632}, 0x8a64f468e08ac3f3ull},
    {"corpus/program/x-office-address-book.png", {17635,17533,17345,22627,22448,22143}, 0x65d75e62ec5e2ba6ull},
    {"corpus/program/x-office-document-template.png", {11986,11924,11889,15292,15193,15125}, 0xfe59712bb1032addull},
    {"corpus/program/x-office-document.png", {45745,45601,45474,59227,59009,58800}, 0x9948ef6164e6ef1cull},
    {"corpus/program/x-office-drawing-template.png", {13962,13907,13852,17854,17755,17650}, 0xe84aef4f31c4b804ull},
    {"corpus/program/x-office-drawing.png", {14491,14445,14400,18482,18400,18317}, 0x4167f1c02d046a09ull},
    {"corpus/program/x-office-presentation-template.png", {15505,15447,15410,19945,19845,19773}, 0x27e3e7012f77a34dull},
    {"corpus/program/x-office-spreadsheet-template.png", {11617,11561,11523,14815,14721,14640}, 0x5368eccd165c5f6cull},
    {"vectors/orig/aiai_13.txt", {8,8,9,8,8,8}, 0xb1d3656657cfdc9dull},
    {"vectors/orig/binary_300k.bin", {78808,76546,75381,85191,82701,81445}, 0x1b2ec497af600656ull},
    {"vectors/orig/bytes_0_255.bin", {292,292,292,378,378,378}, 0x4aea8e87d8e40be2ull},
    {"vectors/orig/elf_64k.bin", {16251,16142,16096,17209,17065,16982}, 0x0a676f252f3485f1ull},
    {"vectors/orig/empty.bin", {4,4,4,4,4,4}, 0x0a68d543a855bd8aull},
    {"vectors/orig/one_byte.bin", {6,6,6,5,5,5}, 0x896db899e08bd1bcull},
    {"vectors/orig/random_4k.bin", {4603,4603,4603,5954,5954,5954}, 0x36ea576152edca90ull},
    {"vectors/orig/run_a_1000.bin", {11,11,12,11,11,11}, 0x8c6640f3744de970ull},
    {"vectors/orig/text_100k.txt", {44950,40281,36839,40806,37262,34623}, 0x2a4a8d40ca840e0full},
    {"vectors/orig/text_5000.txt", {2552,2304,2232,2307,2109,2056}, 0x2eaf9ac54c486b06ull},
    {"vectors/orig/two_bytes.bin", {7,7,7,6,6,6}, 0xdbef777dcd315f35ull},
    {"vectors/orig/zeros_64k.bin", {357,373,389,357,373,389}, 0x6c2cf4a2c0c20862ull},
};

// Turns a table name into a path by replacing its first part with a test data root. A new row must
// begin with one of the two prefixes, spelled with a forward slash.
Bytes ReadFile(const std::string& name) {
  const std::string corpus = "corpus/", vectors = "vectors/";
  // "corpus/program/ZLIB1.DLL" loses its first 7 characters and is read as "program/ZLIB1.DLL"
  // under the corpus root.
  if (name.starts_with(corpus)) return tarn::testdata::Read(tarn::testdata::Corpus() / name.substr(corpus.size()));
  // Reached by every name without the corpus prefix, and cuts 8 characters without looking at
  // them: "vectors/orig/empty.bin" becomes "orig/empty.bin".
  return tarn::testdata::Read(tarn::testdata::Vectors() / name.substr(vectors.size()));
}

// Takes the hash so far and returns it extended, so hashing two streams in turn gives the same
// value as hashing them joined together. An empty vector leaves the hash as it was.
std::uint64_t Fnv1a(std::uint64_t hash, const Bytes& bytes) {
  for (std::uint8_t b : bytes) {
    // The exclusive-or must come before the multiplication: the other order is plain FNV-1, which
    // gives different values.
    hash ^= b;
    // The 64-bit FNV prime. The product is meant to wrap modulo 2^64, which is well defined for
    // unsigned integers.
    hash *= 1099511628211u;
  }
  return hash;
}

// The six streams of `input` and its smallest at dictionary 4,096, hashed;
// the sizes of the six go to `sizes` when given.
std::uint64_t StreamsHash(const Bytes& input, std::array<std::size_t, 6>* sizes = nullptr) {
  // The 64-bit FNV starting value. It is above the largest signed 64-bit integer, hence the
  // unsigned suffix.
  std::uint64_t hash = 14695981039346656037u;
  // Declared outside both loops because it keeps counting over the two modes: 0 to 2 for binary, 3
  // to 5 for ascii.
  std::size_t i = 0;
  for (tarn::LiteralMode mode : {tarn::LiteralMode::Binary, tarn::LiteralMode::Ascii}) {
    // The dictionary holds 2^(6+k) bytes, so k = 4, 5 and 6 mean 1,024, 2,048 and 4,096.
    for (unsigned k = 4; k <= 6; ++k, ++i) {
      // No level is named, so the options' default applies and the recorded values hold for that
      // level only.
      const Bytes stream = tarn::Implode(input, tarn::ImplodeOptions{mode, k});
      if (sizes != nullptr) (*sizes)[i] = stream.size();
      hash = Fnv1a(hash, stream);
    }
  }
  // This adds the choice between the modes to the hash. For licenses.txt at k=6 ascii wins with
  // 61115 bytes against 64202, so that stream should be hashed a second time. If the other mode
  // were picked, the result would change although the six streams before it had not.
  return Fnv1a(hash, tarn::ImplodeSmallest(input, 6));
}

TEST(ImplodePinned, BestLevelStreamsAreUnchanged) {
  for (const Pinned& pinned : Table) {
    // The expectations below do not stop the loop, so one run can report several files; the trace
    // tells which row a failure belongs to.
    SCOPED_TRACE(pinned.file);
    std::array<std::size_t, 6> sizes{};
    // One call fills the sizes and returns the hash, so the file is not encoded again for the
    // second comparison.
    const std::uint64_t hash = StreamsHash(ReadFile(pinned.file), &sizes);
    EXPECT_EQ(sizes, pinned.sizes) << "binary k=4, 5, 6, then ascii";
    // The message fits only when the sizes above matched. If both checks fail, start with the
    // sizes, since streams of other lengths are other bytes anyway.
    EXPECT_EQ(hash, pinned.hash) << "same sizes, other bytes";
  }
}

// Pieces of an input: a run of one byte, or bytes drawn from a fixed
// pseudo-random sequence among the first `alphabet` byte values.
struct Piece {
  // An int, so that the run byte 0xFF (255) stays distinct from the marker -1; in a signed byte
  // the two would be the same.
  int byte;  // the run's byte, or -1 for drawn bytes
  std::size_t count;
  // Used for drawn bytes only, as the divisor of a remainder, so it must not be 0. With 40 the
  // bytes lie between 0 and 39; 256 allows every value.
  unsigned alphabet = 256;
};

// Joins the pieces in order. The generator starts from the same state in each call but is not
// restarted between pieces, and runs take nothing from it: in {-1, 100}, {0, 1500}, {-1, 30} the
// last piece gets draws 101 to 130. Resizing or reordering drawn pieces therefore changes the
// drawn bytes after them too.
Bytes Build(std::initializer_list<Piece> pieces) {
  Bytes out;
  std::uint32_t state = 12345;
  for (const Piece& p : pieces) {
    for (std::size_t i = 0; i < p.count; ++i) {
      if (p.byte >= 0) {
        out.push_back(static_cast<std::uint8_t>(p.byte));
      } else {
        // A linear congruential step modulo 2^32. Unsigned 32-bit wrapping gives the same bytes on
        // every platform, which recorded hashes depend on.
        state = state * 1103515245u + 12345u;
        // The upper half of the state is used because the low bits of such a generator repeat
        // quickly: the lowest one simply alternates, so an alphabet of 2 would give 0, 1, 0, 1.
        // The first draw has 54236 in its upper half, which gives byte 220 for an alphabet of 256
        // and 36 for one of 40.
        out.push_back(static_cast<std::uint8_t>((state >> 16) % p.alphabet));
      }
    }
  }
  return out;
}

// Short runs of a few values, as in a simple bitmap.
Bytes Bitmap(std::size_t size) {
  Bytes out;
  std::uint32_t state = 777;
  const std::uint8_t colours[] = {1, 2, 3, 7, 200};
  // Adds whole runs until the size is reached, so a size of 0 returns an empty input.
  while (out.size() < size) {
    state = state * 1103515245u + 12345u;
    const std::uint8_t colour = colours[(state >> 16) % 5];
    // A second draw for the length, so that a run's length is not tied to its colour.
    state = state * 1103515245u + 12345u;
    // The remainder is taken before the addition, so lengths run from 20 to 300. The first run is
    // 96 bytes of value 1: the draws 41700 and 37730 give 41700 % 5 = 0 and 20 + 37730 % 281 = 96.
    // Neighbouring runs may draw the same colour and merge into a longer one.
    out.insert(out.end(), 20 + (state >> 16) % 281, colour);
  }
  // The last run can overshoot by up to 299 bytes; the surplus is cut off here.
  out.resize(size);
  return out;
}

// Taken with the encoder before it entered runs without searching.
TEST(ImplodePinned, BestLevelStreamsOfRunsAreUnchanged) {
  struct Case {
    const char* name;
    Bytes input;
    std::uint64_t hash;
  };
  // The lengths near 518 and 1036 surround what the longest copy, 518 bytes, can cover. After a
  // different byte, a run of 519 can be one literal and one full copy at distance 1, and a run of
  // 1037 one literal and two. Any edit to a piece needs a newly recorded hash for that case.
  const Case cases[] = {
      {"zeros to the end, across a block", Build({{-1, 600, 40}, {0, 40000}}), 0x735754c9e9d75f6full},
      {"runs around the search's reach",
       Build({{-1, 50}, {'A', 516}, {-1, 3}, {'A', 517}, {-1, 3}, {'A', 518}, {-1, 3}, {'A', 519}, {-1, 3},
              {'A', 520}, {-1, 3}, {'A', 1036}, {-1, 3}, {'A', 1037}, {-1, 50}}),
       0x9923c8bed13ddbf1ull},
      {"runs of other bytes back to back",
       Build({{0, 700}, {0xFF, 700}, {0, 3}, {' ', 2000}, {0, 519}, {0xFF, 2}, {0, 1200}, {-1, 10}}),
       0x6a5dedc559e03719ull},
      {"a run ending two bytes before the end", Build({{-1, 1000}, {0xAA, 600}, {-1, 2}}), 0x95540d61ae7c5f0eull},
      {"a run ending three bytes before the end", Build({{-1, 1000}, {0xAA, 600}, {-1, 3}}), 0x7979efd3fe71d055ull},
      {"a long run across two blocks", Build({{-1, 100}, {0, 70000}, {-1, 100}}), 0x00647a402837e100ull},
      {"a run straight after a run of text", Build({{-1, 3000, 2}, {'b', 3000}, {-1, 3000, 2}, {'b', 100}}),
       0x0bdf6d0990d1130bull},
      {"a run at the start", Build({{'z', 5000}, {-1, 500}}), 0x0f32d2be039fa2abull},
      {"text and a run, then both again",
       Build({{-1, 200, 30}, {0, 1500}, {-1, 50, 30}, {0, 1000}, {-1, 200, 30}, {0, 1500}, {-1, 20}}),
       0xabbf64c1a5928073ull},
      {"a run, other bytes, the run again",
       Build({{-1, 100}, {'r', 900}, {-1, 5}, {'r', 900}, {-1, 5}, {'r', 2000}, {-1, 100}}), 0x2133c32a9de24463ull},
      {"two runs, each followed by the same bytes",
       Build({{-1, 100}, {0, 1500}, {'B', 1}, {'Q', 1}, {7, 1}, {-1, 30}, {0, 1500}, {'B', 1}, {'Q', 1}, {9, 1},
              {-1, 30}}),
       0xeb5dffb2b1694b5aull},
      {"short runs of a few values", Bitmap(20000), 0xa0e00a1befe3574bull},
  };
  // No sizes are requested, so a failure shows just the two hashes and the case's name, and the
  // remaining cases still run.
  for (const Case& c : cases) EXPECT_EQ(StreamsHash(c.input), c.hash) << c.name;
}

}  // namespace
