// The member CRC per call size, as its callers fold it: 64 bytes, a 2 KiB
// read of an imploded member, 62,980 bytes (five of the decoder's 12,596-byte
// pieces) and a 64 MiB file, each by the byte-at-a-time loop, the sliced
// form and the fast form, built with paxtool's flags (-O2, tables made at
// compile time) and with the installer's (-Os, tables made at first use).
// The forms take turns call size by call size, round after round, and each
// keeps its least processor time, so that a load on the machine moves them
// alike; the table ends with the fast form against the other two.
//   bench_crc [ROUNDS]             the table (default 15 rounds)
//   bench_crc --calls CASE SIZE N  N calls of one case only, for callgrind
//                                  (bench/crc_instructions.sh)
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crc.h"
#include "crcfast.h"

// The installer's build of the same sources (bench/CMakeLists.txt).
namespace tarn_installer {
void BuildCrcTable(tarn::CrcTableEntries& table);
std::uint32_t UpdateCrc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count,
                        const tarn::CrcTableEntries& table);
std::uint32_t UpdateCrcFast(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count);
std::uint32_t UpdateCrcSliced(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count);
}  // namespace tarn_installer

namespace {

using Fold = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::size_t);

// The byte-at-a-time loop of one build, over a table that build made.
template <void (*Build)(tarn::CrcTableEntries&),
          std::uint32_t (*Update)(std::uint32_t, const std::uint8_t*, std::size_t, const tarn::CrcTableEntries&)>
std::uint32_t ByteLoopOf(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
  static const auto table = [] {
    std::vector<std::uint32_t> t(256);
    Build(*reinterpret_cast<tarn::CrcTableEntries*>(t.data()));
    return t;
  }();
  return Update(crc, bytes, count, *reinterpret_cast<const tarn::CrcTableEntries*>(table.data()));
}
constexpr Fold ByteLoop = ByteLoopOf<tarn::BuildCrcTable, tarn::UpdateCrc>;
constexpr Fold InstallerByteLoop = ByteLoopOf<tarn_installer::BuildCrcTable, tarn_installer::UpdateCrc>;

struct Case {
  const char* build;
  const char* form;
  Fold fold;
};

// Per build: byte loop, sliced, fast, in that order (the table relies on it).
const Case Cases[] = {
    {"-O2", "byte loop", ByteLoop},
    {"-O2", "sliced", tarn::UpdateCrcSliced},
    {"-O2", "fast", tarn::UpdateCrcFast},
    {"-Os installer", "byte loop", InstallerByteLoop},
    {"-Os installer", "sliced", tarn_installer::UpdateCrcSliced},
    {"-Os installer", "fast", tarn_installer::UpdateCrcFast},
};
constexpr std::size_t FormsPerBuild = 3;

const std::size_t Sizes[] = {64, 2048, 62980, std::size_t{64} << 20};

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The register runs from call to call, as it does through a member, so no
// call can be skipped or overlapped with the next.
extern "C" __attribute__((noinline)) std::uint32_t TarnCrcCalls(Fold fold, const std::uint8_t* bytes,
                                                                std::size_t size, std::size_t calls) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < calls; ++i) crc = fold(crc, bytes, size);
  return crc;
}

std::vector<std::uint8_t> Noise(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::mt19937 random(5);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

const Case* FindCase(const std::string& name) {
  for (const Case& c : Cases)
    if (name == std::string(c.build) + "/" + c.form) return &c;
  return nullptr;
}

int CallsOnly(int argc, char** argv) {
  const Case* c = argc == 5 ? FindCase(argv[2]) : nullptr;
  if (!c) {
    std::fprintf(stderr, "usage: bench_crc --calls BUILD/FORM SIZE CALLS (e.g. \"-O2/fast\" 2048 1000)\n");
    return 2;
  }
  const std::size_t size = std::strtoull(argv[3], nullptr, 10), calls = std::strtoull(argv[4], nullptr, 10);
  const auto bytes = Noise(size);
  c->fold(0, bytes.data(), size);  // tables made at first use are not counted
  std::printf("%04X\n", static_cast<unsigned>(TarnCrcCalls(c->fold, bytes.data(), size, calls)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--calls") == 0) return CallsOnly(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const auto bytes = Noise(Sizes[std::size(Sizes) - 1]);
  constexpr std::size_t CaseCount = std::size(Cases);

  std::printf("The member CRC per call, MB/s (least processor time of %d rounds, the forms taking turns)\n", rounds);
  std::printf("%-14s %10s %10s %10s %10s %10s %10s\n", "build", "call size", "byte loop", "sliced", "fast",
              "fast/loop", "fast/slic");
  for (std::size_t size : Sizes) {
    // About 8 MiB a sample, one call at least.
    const std::size_t calls = std::max<std::size_t>(1, (std::size_t{8} << 20) / size);
    std::vector<double> best(CaseCount, 1e30);
    std::uint32_t results[CaseCount] = {};
    for (int round = 0; round < rounds; ++round)
      for (std::size_t i = 0; i < CaseCount; ++i) {
        const double start = ThreadSeconds();
        results[i] = TarnCrcCalls(Cases[i].fold, bytes.data(), size, calls);
        best[i] = std::min(best[i], ThreadSeconds() - start);
      }
    for (std::size_t i = 1; i < CaseCount; ++i)
      if (results[i] != results[0]) {
        std::fprintf(stderr, "%s %s gave %04X, the byte loop %04X\n", Cases[i].build, Cases[i].form, results[i],
                     results[0]);
        return 1;
      }
    for (std::size_t b = 0; b < CaseCount; b += FormsPerBuild) {
      double rate[FormsPerBuild];
      for (std::size_t f = 0; f < FormsPerBuild; ++f)
        rate[f] = static_cast<double>(size) * static_cast<double>(calls) / 1e6 / std::max(best[b + f], 1e-9);
      std::printf("%-14s %10zu %10.0f %10.0f %10.0f %9.1fx %9.2fx\n", Cases[b].build, size, rate[0], rate[1], rate[2],
                  rate[2] / rate[0], rate[2] / rate[1]);
    }
  }
  return 0;
}
