// Proves the archive CRC: its table, its known values and its register width.
#include <gtest/gtest.h>

#include <string_view>

#include "crc.h"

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

}  // namespace
