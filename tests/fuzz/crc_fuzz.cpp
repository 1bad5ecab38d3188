// Fuzz target: both fast CRC forms give the byte-at-a-time loop's register
// for any bytes, any starting register and any split of the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "crc.h"
#include "crcfast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto table = [] {
    struct Holder { tarn::CrcTableEntries t; } h{};
    tarn::BuildCrcTable(h.t);
    return h;
  }();
  if (size < 3) return 0;
  // The first two bytes give the starting register, the third where to split.
  const std::uint32_t start = data[0] | (std::uint32_t{data[1]} << 8);
  const std::size_t split = data[2] % (size - 2);
  const std::uint8_t* bytes = data + 3;
  const std::size_t count = size - 3;
  const std::uint32_t slow = tarn::UpdateCrc(start, bytes, count, table.t);
  if (tarn::UpdateCrcFast(start, bytes, count) != slow) std::abort();
  if (tarn::UpdateCrcSliced(start, bytes, count) != slow) std::abort();
  const std::size_t first = split < count ? split : count;
  std::uint32_t pieces = tarn::UpdateCrcFast(start, bytes, first);
  pieces = tarn::UpdateCrcFast(pieces, bytes + first, count - first);
  if (pieces != slow) std::abort();
  return 0;
}
