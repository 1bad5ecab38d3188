// Proves the archive CRC: its table, its known values and its register width,
// and that the fast forms (carry-less multiplication, sixteen tables, and in
// test builds the fast form with the carry-less multiply refused) give the
// byte-at-a-time loop's register for every length, alignment and starting
// register, in 32-bit builds also when called with the stack a Windows
// callback may bring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "crc.h"
#include "crcfast.h"

namespace {

std::vector<std::uint8_t> RandomBytes(unsigned seed, std::size_t count) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

std::uint32_t CrcOf(std::string_view text) {
  tarn::CrcTableEntries table;
  tarn::BuildCrcTable(table);
  return tarn::UpdateCrc(0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), table);
}

TEST(Crc, TableEntries) {
  tarn::CrcTableEntries table;
  tarn::BuildCrcTable(table);
  EXPECT_EQ(table[0], 0u);
  EXPECT_EQ(table[1], 0x4B4Au);
  EXPECT_EQ(table[128], 0x8404u);
  EXPECT_EQ(table[255], 0xC13Eu);
  for (std::uint32_t v : table) EXPECT_LE(v, 0xFFFFu);
}

TEST(Crc, KnownValues) {
  EXPECT_EQ(CrcOf(""), 0u);
  EXPECT_EQ(CrcOf("abc"), 0xE181u);
  EXPECT_EQ(CrcOf("123456789"), 0x4E7Fu);
}

TEST(Crc, FoldsInPieces) {
  tarn::CrcTableEntries table;
  tarn::BuildCrcTable(table);
  const std::uint8_t* digits = reinterpret_cast<const std::uint8_t*>("123456789");
  std::uint32_t crc = tarn::UpdateCrc(0, digits, 4, table);
  crc = tarn::UpdateCrc(crc, digits + 4, 0, table);
  crc = tarn::UpdateCrc(crc, digits + 4, 5, table);
  EXPECT_EQ(crc, 0x4E7Fu);
}

using CrcForm = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::size_t);

#ifdef TARN_TEST_SEAMS
// The fast form as on a processor without the carry-less multiply.
std::uint32_t FastRefused(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
  tarn::RefuseCarrylessMultiply(true);
  const std::uint32_t result = tarn::UpdateCrcFast(crc, bytes, count);
  tarn::RefuseCarrylessMultiply(false);
  return result;
}
#endif

const std::pair<const char*, CrcForm> FastForms[] = {
    {"fast", tarn::UpdateCrcFast},
    {"sliced", tarn::UpdateCrcSliced},
#ifdef TARN_TEST_SEAMS
    {"fast, carry-less multiply refused", FastRefused},
#endif
};

TEST(CrcFast, KnownValues) {
  for (auto [form, update] : FastForms)
    for (auto [text, crc] : {std::pair<std::string_view, std::uint32_t>{"", 0}, {"abc", 0xE181}, {"123456789", 0x4E7F}})
      EXPECT_EQ(update(0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), crc) << form << " " << text;
}

// Every length up to a few of the widest steps (64 bytes), from every
// alignment, from a zero, an all-ones and a random register, on random bytes
// and on all-ones (each table's last entry).
TEST(CrcFast, AgreesWithTheByteLoopOnEveryLengthAndAlignment) {
  tarn::CrcTableEntries table;
  tarn::BuildCrcTable(table);
  std::mt19937 random(7);
  std::vector<std::uint8_t> noise(16 + 300), ones(16 + 300, 0xFF);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  for (auto [form, update] : FastForms)
    for (const std::vector<std::uint8_t>* data : {&noise, &ones})
      for (std::uint32_t start : {0u, 0xFFFFu, static_cast<std::uint32_t>(random() & 0xFFFF)})
        for (std::size_t align = 0; align < 16; ++align)
          for (std::size_t length = 0; length <= 300; ++length) {
            const std::uint8_t* p = data->data() + align;
            ASSERT_EQ(update(start, p, length), tarn::UpdateCrc(start, p, length, table))
                << form << ": length " << length << ", alignment " << align << ", register " << start;
          }
}

TEST(CrcFast, FoldsInPiecesOfAnySize) {
  tarn::CrcTableEntries table;
  tarn::BuildCrcTable(table);
  const std::vector<std::uint8_t> data = RandomBytes(11, 100000);
  const std::uint32_t whole = tarn::UpdateCrc(0, data.data(), data.size(), table);
  for (auto [form, update] : FastForms) {
    EXPECT_EQ(update(0, data.data(), data.size()), whole) << form;
    std::uint32_t crc = 0;
    for (std::size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 3 % 4099 + 1) {
      std::size_t n = std::min(piece, data.size() - at);
      crc = update(crc, data.data() + at, n);
    }
    EXPECT_EQ(crc, whole) << form;
  }
}

#if defined(__i386__) && defined(__GNUC__)
// Calls form(crc, bytes, count) with the stack pointer `offset` bytes below a
// 16-byte boundary at the call, as a Windows callback may come: Windows
// promises 32-bit code 4-byte alignment only.
extern "C" std::uint32_t TarnCallWithStackOffset(unsigned offset, CrcForm form, std::uint32_t crc,
                                                 const std::uint8_t* bytes, std::size_t count);
asm(R"(
  .text
  .globl _TarnCallWithStackOffset
_TarnCallWithStackOffset:
  push %ebp
  mov %esp, %ebp
  and $-16, %esp
  sub 8(%ebp), %esp
  sub $4, %esp
  push 24(%ebp)
  push 20(%ebp)
  push 16(%ebp)
  call *12(%ebp)
  mov %ebp, %esp
  pop %ebp
  ret
)");

TEST(CrcFast, AgreesWhenTheStackIsAlignedToFourBytesOnly) {
  tarn::CrcTableEntries table;
  tarn::BuildCrcTable(table);
  const std::vector<std::uint8_t> data = RandomBytes(13, 5000);
  for (auto [form, update] : FastForms)
    for (unsigned offset : {0u, 4u, 8u, 12u})
      for (std::size_t length : {64u, 127u, 128u, 200u, 2048u, 5000u})
        ASSERT_EQ(TarnCallWithStackOffset(offset, update, 0x1234, data.data(), length),
                  tarn::UpdateCrc(0x1234, data.data(), length, table))
            << form << ": length " << length << ", stack " << offset << " bytes off";
}
#endif

}  // namespace
