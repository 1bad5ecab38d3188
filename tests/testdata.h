// Where the tests and benchmarks find the project's data, and reading it.
// The golden streams live in tests/data/vectors; the benchmark corpus is laid
// out in the build folder (tests/data/corpus/assemble). A file that cannot be
// read raises MissingTestData naming it: a test fails with that message
// (GoogleTest reports the exception) instead of running on empty input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarn::testdata {

inline std::filesystem::path Vectors() { return TARN_VECTORS_DIR; }
inline std::filesystem::path Corpus() { return TARN_CORPUS_DIR; }

struct MissingTestData : std::runtime_error {
  explicit MissingTestData(const std::filesystem::path& path)
      : std::runtime_error("test data missing or unreadable: " + path.string() +
                           " (the vectors are in tests/data/vectors; the corpus is laid out by building)") {}
};

inline std::vector<std::uint8_t> Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) throw MissingTestData(path);
  std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) throw MissingTestData(path);
  return bytes;
}

// A folder's entries; a missing folder raises MissingTestData as a file does.
inline std::vector<std::filesystem::path> Files(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  if (error || files.empty()) throw MissingTestData(folder);
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace tarn::testdata
