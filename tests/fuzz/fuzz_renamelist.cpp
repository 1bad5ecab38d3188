// Fuzz target: the rename list reader on any bytes, delivered in chunks of
// any size, gives short names of at most 12 characters and lines free of
// line ends and Ctrl-Z, and always comes to an end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "renamelist.h"

namespace {

class ChunkSource : public tarn::TextSource {
 public:
  ChunkSource(const std::uint8_t* data, std::size_t size, std::size_t chunk) : data_(data), size_(size), chunk_(chunk) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    std::size_t n = size_ - pos_;
    if (n > capacity) n = capacity;
    if (n > chunk_) n = chunk_;
    if (n != 0) std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_, chunk_, pos_ = 0;
};

bool Clean(const std::string& line) {
  return line.find_first_of(std::string("\r\n\x1A", 3)) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t chunk = data[0] % 17 + 1;  // the first byte picks the source's chunk size
  ChunkSource source(data + 1, size - 1, chunk);
  tarn::LineReader reader(source);
  tarn::RenamePair pair;
  std::size_t pairs = 0, characters = 0;
  while (tarn::ReadRenamePair(reader, pair)) {
    if (pair.shortName.size() > 12 || !Clean(pair.shortName) || !Clean(pair.longName)) std::abort();
    characters += pair.shortName.size() + pair.longName.size();
    // Every pair consumes at least one byte, so there are never more pairs than bytes.
    if (++pairs > size) std::abort();
  }
  if (characters > size) std::abort();
  return 0;
}
