#include "crcfast.h"

#include <array>

#include "crc.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define TARN_CRC_CLMUL 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define TARN_CRC_CLMUL 0
#endif

namespace tarn {

namespace {

constexpr std::size_t Slices = 16;
using SliceTables = std::array<std::array<std::uint16_t, 256>, Slices>;

// Table k gives what a byte contributes to the register when k more bytes
// follow it: table 0 is the byte-at-a-time table, each further table pushes
// the previous one's entries through one more (zero) byte.
constexpr void FillTables(SliceTables& t) {
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t v = i;
    for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ CrcConstant : v >> 1;
    t[0][i] = static_cast<std::uint16_t>(v);
  }
  for (std::size_t k = 1; k < Slices; ++k)
    for (std::size_t i = 0; i < 256; ++i)
      t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
}

#ifdef TARN_CRC_TABLES_AT_RUN_TIME
// The installer's build makes the tables at first use, which keeps their
// 8 KiB out of the program file; the installer calls from one thread.
SliceTables madeTables;
bool tablesMade = false;

const SliceTables& TablesNow() {
  if (!tablesMade) {
    FillTables(madeTables);
    tablesMade = true;
  }
  return madeTables;
}
#else
constexpr SliceTables Tables = [] {
  SliceTables t{};
  FillTables(t);
  return t;
}();
const SliceTables& TablesNow() { return Tables; }
#endif

std::uint32_t Sliced(std::uint32_t r, const std::uint8_t* bytes, std::size_t count) {
  const auto& t = TablesNow();
  // The register's two bytes meet the block's first two; every byte's
  // lookup is then independent of the others.
  while (count >= Slices) {
    const std::uint8_t* p = bytes;
    r = t[15][(p[0] ^ r) & 0xFF] ^ t[14][p[1] ^ (r >> 8)] ^ t[13][p[2]] ^ t[12][p[3]] ^ t[11][p[4]] ^
        t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]] ^
        t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
    bytes += Slices;
    count -= Slices;
  }
  for (std::size_t i = 0; i < count; ++i) r = t[0][(r ^ bytes[i]) & 0xFF] ^ (r >> 8);
  return r;
}

#if TARN_CRC_CLMUL
// Format notes. The register is the message M(x), first bit highest, times
// x^16, modulo P(x) = x^16 + x^13 + x^5 + 1 (0x8404 is P reflected), kept
// reflected: bit j holds the coefficient of x^(15-j). A 16-byte block loaded
// little-endian is likewise a polynomial of degree below 128 with bit p
// holding x^(127-p). Carry-less multiplication folds a block A = H x^64 + L
// (H in the low half) D bits further on: A x^D = H x^(D+64) + L x^D, and
// with both powers reduced modulo P the products stay within 128 bits. Two
// reflected 64-bit factors give a product one place too low, so the
// constants are x^(D+63) and x^(D-1). What is left in the end is congruent
// to the message, so the table finishes on its 16 bytes.
constexpr std::uint64_t PowerModP(unsigned n) {
  std::uint32_t v = 1;
  for (unsigned i = 0; i < n; ++i) {
    v <<= 1;
    if (v & 0x10000) v ^= 0x12021;
  }
  std::uint64_t reflected = 0;
  for (unsigned e = 0; e < 16; ++e)
    if (v & (1u << e)) reflected |= std::uint64_t{1} << (63 - e);
  return reflected;
}

// The folds' factors, made at compile time: worked out at every call, their
// 2,800 or so dependent steps cost as much as folding some 40 KB.
struct FoldFactors {
  std::uint64_t low, high;
};
consteval FoldFactors FoldBy(unsigned distance) { return {PowerModP(distance + 63), PowerModP(distance - 1)}; }
constexpr FoldFactors By128 = FoldBy(128), By256 = FoldBy(256), By384 = FoldBy(384), By512 = FoldBy(512);

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i a, __m128i by) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, by, 0x00), _mm_clmulepi64_si128(a, by, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i Constants(FoldFactors f) {
  return _mm_set_epi64x(static_cast<long long>(f.high), static_cast<long long>(f.low));
}

__attribute__((target("pclmul,sse2"))) inline __m128i Load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// A 32-bit caller may come with its stack aligned to 4 bytes only (a Windows
// callback): the 16-byte values kept there need it realigned.
#ifdef __i386__
#define TARN_REALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define TARN_REALIGN_STACK
#endif

// Below this the sliced form is as fast (bench/bench_crc, 64 to 112 bytes):
// the folds' set-up and the last 16 bytes' lookups cost what they save.
constexpr std::size_t ClmulFrom = 128;

// At least 64 bytes.
TARN_REALIGN_STACK __attribute__((target("pclmul,sse2"))) std::uint32_t Clmul(std::uint32_t r,
                                                                              const std::uint8_t* bytes,
                                                                              std::size_t count) {
  __m128i a0 = _mm_xor_si128(Load(bytes), _mm_cvtsi32_si128(static_cast<int>(r)));
  __m128i a1 = Load(bytes + 16), a2 = Load(bytes + 32), a3 = Load(bytes + 48);
  bytes += 64;
  count -= 64;
  const __m128i by512 = Constants(By512);
  while (count >= 64) {
    a0 = _mm_xor_si128(Fold(a0, by512), Load(bytes));
    a1 = _mm_xor_si128(Fold(a1, by512), Load(bytes + 16));
    a2 = _mm_xor_si128(Fold(a2, by512), Load(bytes + 32));
    a3 = _mm_xor_si128(Fold(a3, by512), Load(bytes + 48));
    bytes += 64;
    count -= 64;
  }
  const __m128i by128 = Constants(By128);
  __m128i a = _mm_xor_si128(_mm_xor_si128(Fold(a0, Constants(By384)), Fold(a1, Constants(By256))),
                            _mm_xor_si128(Fold(a2, by128), a3));
  while (count >= 16) {
    a = _mm_xor_si128(Fold(a, by128), Load(bytes));
    bytes += 16;
    count -= 16;
  }
  std::uint8_t rest[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), a);
  return Sliced(Sliced(0, rest, sizeof rest), bytes, count);
}

bool CpuHasClmul() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_PCLMUL) && (d & bit_SSE2);
}

#ifdef TARN_CRC_TABLES_AT_RUN_TIME
// One thread, and a plain flag: a guarded static would bring the run time's
// thread-safe initialisation into the installer.
int clmulKnown = -1;
bool HasClmul() {
  if (clmulKnown < 0) clmulKnown = CpuHasClmul() ? 1 : 0;
  return clmulKnown == 1;
}
#else
bool HasClmul() {
  static const bool has = CpuHasClmul();
  return has;
}
#endif
#endif

#ifdef TARN_TEST_SEAMS
bool clmulRefused = false;
#endif

}  // namespace

std::uint32_t UpdateCrcFast(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
#if TARN_CRC_CLMUL
#ifdef TARN_TEST_SEAMS
  if (clmulRefused) return Sliced(crc & 0xFFFF, bytes, count);
#endif
  if (count >= ClmulFrom && HasClmul()) return Clmul(crc & 0xFFFF, bytes, count);
#endif
  return Sliced(crc & 0xFFFF, bytes, count);
}

std::uint32_t UpdateCrcSliced(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
  return Sliced(crc & 0xFFFF, bytes, count);
}

#ifdef TARN_TEST_SEAMS
void RefuseCarrylessMultiply(bool refuse) {
#if TARN_CRC_CLMUL
  clmulRefused = refuse;
#else
  (void)refuse;
#endif
}
#endif

}  // namespace tarn
