// paxtool's commands. Each returns an ExitCode (report.h) and throws
// ToolError for a failure that ends it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "codepage.h"
#include "implode.h"

namespace paxtool {

struct CreateOptions {
  std::vector<std::filesystem::path> inputs;  // files, or flat folders
  std::filesystem::path output;
  bool store = false;              // store every member, implode none
  unsigned dictionaryBits = 6;     // 4, 5 or 6
  tarn::ImplodeLevel level = tarn::ImplodeLevel::Best;
  std::optional<std::int64_t> sourceDateEpoch;  // every member's time when set
  unsigned codePage = DefaultCodePage();        // of the names in the archive
  unsigned threads = 0;            // members packed side by side; 0: one per processor
};
int Create(const CreateOptions& options);

// What list, test and verify print: lines for people, or one JSON
// document for scripts (its schema is in README.md).
enum class Output { Text, Json };

// `codePage`: the Windows code page of the archive's names (codepage.h).
// `threads`: members checked or extracted side by side; 0: one per
// processor (extract: as many as pay off, one per MiB of imploded data).
int List(const std::filesystem::path& archive, unsigned codePage = DefaultCodePage(), Output output = Output::Text);
int Test(const std::filesystem::path& archive, unsigned codePage = DefaultCodePage(), Output output = Output::Text,
         unsigned threads = 0);
int Extract(const std::filesystem::path& archive, const std::filesystem::path& folder,
            unsigned codePage = DefaultCodePage(), unsigned threads = 0);

// A distribution folder: the release setup.exe, VERSION.DAT and the
// archive named by the year, optionally with setup.exe signed.
struct DistOptions {
  std::filesystem::path product;  // flat folder of the product's files
  std::filesystem::path output;   // the distribution folder (new or empty)
  std::filesystem::path setup = "build/win32/setup/setup.exe";
  std::string year, major, minor;
  bool store = false;
  unsigned dictionaryBits = 6;
  tarn::ImplodeLevel level = tarn::ImplodeLevel::Best;
  std::optional<std::int64_t> sourceDateEpoch;
  std::filesystem::path certificate, key;  // both or neither
  unsigned codePage = DefaultCodePage();
  unsigned threads = 0;
};
int Dist(const DistOptions& options);
int Verify(const std::filesystem::path& folder, unsigned codePage = DefaultCodePage(), Output output = Output::Text);

// Raw imploded streams; "-" stands for stdin or stdout.
struct ImplodeFilterOptions {
  std::string input = "-", output = "-";
  std::optional<tarn::LiteralMode> mode;  // the smaller of both when unset
  unsigned dictionaryBits = 6;
  tarn::ImplodeLevel level = tarn::ImplodeLevel::Best;
};
int ImplodeFilter(const ImplodeFilterOptions& options);
int ExplodeFilter(const std::string& input, const std::string& output);

}  // namespace paxtool
