// Implodes every file of a folder at the best level, both literal modes
// (ImplodeSmallest, dictionary 4,096), ROUNDS times over, and prints the
// processor time of the rounds and a hash of the first round's streams.
// Built by bench/encoder_before.sh against today's encoder and against an
// earlier one from the history, so it uses only what both offer; with
// KEPT_ENCODER one encoder object serves all files, as paxtool's workers do.
//
// Usage: implode_rounds FOLDER [ROUNDS]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "implode.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: implode_rounds FOLDER [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(argv[1]))
    if (entry.is_regular_file()) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<std::vector<std::uint8_t>> files;
  for (const fs::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

#ifdef KEPT_ENCODER
  tarn::Imploder encoder;
  auto implode = [&](const std::vector<std::uint8_t>& f) { return encoder.ImplodeSmallest(f, 6); };
#else
  auto implode = [](const std::vector<std::uint8_t>& f) { return tarn::ImplodeSmallest(f, 6); };
#endif
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the streams
  std::size_t in = 0;
  std::size_t out = 0;
  const std::clock_t start = std::clock();
  for (int r = 0; r < rounds; ++r) {
    for (const auto& f : files) {
      const std::vector<std::uint8_t> stream = implode(f);
      if (r != 0) continue;
      for (std::uint8_t b : stream) hash = (hash ^ b) * 1099511628211ull;
      in += f.size();
      out += stream.size();
    }
  }
  const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
  std::printf("%.4f %016llx %zu %zu\n", seconds, static_cast<unsigned long long>(hash), in, out);
  return 0;
}
