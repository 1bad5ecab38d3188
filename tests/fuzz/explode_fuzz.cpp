// Feeds any bytes to the decoder as a stream and checks that it keeps its
// contract with the caller's steps and work area, and that its result does not
// depend on how the input is split into reads.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "explode.h"

namespace {

struct Feed {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position = 0;
  std::uint32_t random = 0;  // 0: serve whole requests; else varies the pieces
  bool ended = false;
  const std::uint8_t* workArea;
  std::vector<std::uint8_t> output;
  std::vector<unsigned> blocks;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Inside(const Feed& f, const char* buffer, std::size_t size) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(buffer);
  return p >= f.workArea && p + size <= f.workArea + tarn::ExplodeWorkAreaSize;
}

unsigned Read(char* buffer, unsigned* size, void* context) {
  auto& f = *static_cast<Feed*>(context);
  Check(!f.ended);  // never asked again after the input ended
  Check(*size == tarn::ExplodeReadSize);
  Check(Inside(f, buffer, *size));
  std::size_t n = *size;
  if (f.random != 0) {
    f.random ^= f.random << 13;
    f.random ^= f.random >> 17;
    f.random ^= f.random << 5;
    n = (f.random & 3) == 0 ? *size : 1 + (f.random >> 8) % 16;
  }
  if (n > f.size - f.position) n = f.size - f.position;
  std::memcpy(buffer, f.data + f.position, n);
  f.position += n;
  f.ended = n == 0;
  return static_cast<unsigned>(n);
}

void Write(char* buffer, unsigned* size, void* context) {
  auto& f = *static_cast<Feed*>(context);
  // Only full blocks may come before a write, and nothing after the final one.
  Check(f.blocks.empty() || f.blocks.back() == tarn::ExplodeBlockSize);
  Check(*size <= tarn::ExplodeBlockSize);
  Check(Inside(f, buffer, *size));
  f.blocks.push_back(*size);
  f.output.insert(f.output.end(), buffer, buffer + *size);
}

tarn::ExplodeStatus Run(Feed& f, std::size_t offset) {
  // A heap block of the exact size (so the address sanitizer sees any byte
  // past it), at an odd address every other run, with poisoned bytes before.
  std::vector<std::uint8_t> memory(offset + tarn::ExplodeWorkAreaSize, 0xA5);
  f.workArea = memory.data() + offset;
  const tarn::ExplodeStatus status = tarn::Explode(Read, Write, memory.data() + offset, &f);
  for (std::size_t i = 0; i < offset; ++i) Check(memory[i] == 0xA5);
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tarn::ExplodeStatus;
  Feed whole{data, size};
  const ExplodeStatus status = Run(whole, 0);

  const bool refused = status == ExplodeStatus::ShortInput || status == ExplodeStatus::InvalidLiteralMode ||
                       status == ExplodeStatus::InvalidDictionary;
  Check((status == ExplodeStatus::ShortInput) == (size <= 4));
  if (size > 4) {
    Check((status == ExplodeStatus::InvalidLiteralMode) == (data[0] > 1));
    Check((status == ExplodeStatus::InvalidDictionary) == (data[0] <= 1 && (data[1] < 4 || data[1] > 6)));
  }
  if (refused) {
    Check(whole.blocks.empty());
  } else {
    Check(!whole.blocks.empty() && whole.blocks.back() < tarn::ExplodeBlockSize);
    // No token yields more than 518 bytes for 22 bits.
    Check(whole.output.size() <= (size - 2) * 8 / 22 * 518 + 518);
  }

  Feed pieces{data, size};
  pieces.random = static_cast<std::uint32_t>(size * 2654435761u) | 1;
  Check(Run(pieces, 1) == status);
  Check(pieces.blocks == whole.blocks);
  Check(pieces.output == whole.output);
  return 0;
}
