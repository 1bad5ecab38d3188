// The member CRC of a whole file, read in 256 KiB blocks: the byte-at-a-time
// loop (`byte`, the installer's) or the fast form (`fast`). A yardstick for
// paxtool test in bench/paxtool_bench.sh: the same bytes, the same reads,
// nothing else.
//   crc_file byte|fast FILE
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "crc.h"
#include "crcfast.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "byte") != 0 && std::strcmp(argv[1], "fast") != 0)) {
    std::fprintf(stderr, "usage: crc_file byte|fast FILE\n");
    return 2;
  }
  const bool fast = std::strcmp(argv[1], "fast") == 0;
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "crc_file: cannot open %s\n", argv[2]);
    return 2;
  }
  tarn::CrcTableEntries table;
  tarn::BuildCrcTable(table);
  std::vector<char> block(256 * 1024);
  std::uint32_t crc = 0;
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
    const auto count = static_cast<std::size_t>(in.gcount());
    crc = fast ? tarn::UpdateCrcFast(crc, bytes, count) : tarn::UpdateCrc(crc, bytes, count, table);
  }
  std::printf("%04X\n", static_cast<unsigned>(crc));
  return 0;
}
