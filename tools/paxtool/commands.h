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
  std::optional<std::int64_t> sourceDateEpoch;  // every member's time when set
  unsigned codePage = DefaultCodePage();        // of the names in the archive
};
int Create(const CreateOptions& options);

// `codePage`: the Windows code page of the archive's names (codepage.h).
int List(const std::filesystem::path& archive, unsigned codePage = DefaultCodePage());
int Test(const std::filesystem::path& archive, unsigned codePage = DefaultCodePage());
int Extract(const std::filesystem::path& archive, const std::filesystem::path& folder,
            unsigned codePage = DefaultCodePage());

// A distribution folder: the release setup.exe, VERSION.DAT and the
// archive named by the year, optionally with setup.exe signed.
struct DistOptions {
  std::filesystem::path product;  // flat folder of the product's files
  std::filesystem::path output;   // the distribution folder (new or empty)
  std::filesystem::path setup = "build/win32/setup/setup.exe";
  std::string year, major, minor;
  bool store = false;
  unsigned dictionaryBits = 6;
  std::optional<std::int64_t> sourceDateEpoch;
  std::filesystem::path certificate, key;  // both or neither
  unsigned codePage = DefaultCodePage();
};
int Dist(const DistOptions& options);
int Verify(const std::filesystem::path& folder, unsigned codePage = DefaultCodePage());

// Raw imploded streams; "-" stands for stdin or stdout.
struct ImplodeFilterOptions {
  std::string input = "-", output = "-";
  std::optional<tarn::LiteralMode> mode;  // the smaller of both when unset
  unsigned dictionaryBits = 6;
};
int ImplodeFilter(const ImplodeFilterOptions& options);
int ExplodeFilter(const std::string& input, const std::string& output);

}  // namespace paxtool
