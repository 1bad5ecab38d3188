// Proves the archive CRC: its table, its known values and its register width,
// and that the fast forms (carry-less multiplication, sixteen tables) give the
// byte-at-a-time loop's register for every length, alignment and starting
// register.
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
const std::pair<const char*, CrcForm> FastForms[] = {{"fast", tarn::UpdateCrcFast}, {"sliced", tarn::UpdateCrcSliced}};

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
  std::mt19937 random(11);
  std::vector<std::uint8_t> data(100000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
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

}  // namespace
