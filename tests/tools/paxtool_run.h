// What the tests of paxtool share: the built program run as a user runs it
// (through the shell, or as a child whose peak memory is measured), files
// spilled and read back, and sample products.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace paxtool_test {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
  int code;
  std::string out, err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Bytes SlurpBytes(const fs::path& path) {
  std::string s = Slurp(path);
  return Bytes(s.begin(), s.end());
}

void Spill(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void Spill(const fs::path& path, const Bytes& bytes) {
  Spill(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class PaxTool : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps two checkouts' runs at once out of each other's way.
    dir_ = fs::path(::testing::TempDir()) /
           ("paxtool_" + std::to_string(getpid()) + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    for (auto& p : fs::recursive_directory_iterator(dir_, ec))
      fs::permissions(p.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  // Runs paxtool with `args` (already quoted as needed) in the test folder.
  Outcome Tool(const std::string& args, const std::string& environment = "SOURCE_DATE_EPOCH=") {
    std::string command = "cd " + Quote(dir_.string()) + " && env " + environment + " " + Quote(PAXTOOL) + " " +
                          args + " >" + Quote((dir_ / "stdout").string()) + " 2>" + Quote((dir_ / "stderr").string()) +
                          (args.find('<') == std::string::npos ? " </dev/null" : "");
    int status = std::system(command.c_str());
    Outcome r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir_ / "stdout"), Slurp(dir_ / "stderr")};
    fs::remove(dir_ / "stdout");
    fs::remove(dir_ / "stderr");
    return r;
  }

  fs::path dir_;
};

Bytes Random(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

std::string Text(std::size_t n) {
  std::string t;
  for (int i = 0; t.size() < n; ++i) t += "Line " + std::to_string(i % 37) + " of the sample text, repeated.\r\n";
  t.resize(n);
  return t;
}

// Files a product might ship: long names, blanks, lower case, empty, binary.
void MakeSample(const fs::path& folder) {
  fs::create_directories(folder);
  Spill(folder / "readme.txt", Text(20000));
  Spill(folder / "Thread Support Library.dll", Random(9000, 1));
  Spill(folder / "DIRADORE.EXE", Random(30000, 2));
  Spill(folder / "EMPTY.TXT", "");
  Spill(folder / "a rather long name with blanks.text", Text(300));
  Spill(folder / "Read Me First.txt", "first\n");
}


// Runs paxtool with `args` (no shell) in `folder`, output to files there,
// and measures the child's peak resident memory. A child still running
// after ten minutes is ended by its alarm, so a hang fails instead of
// stopping the suite.
struct Measured {
  int code = -1;
  long peakKilobytes = 0;
  std::string out, err;
};
inline Measured RunMeasured(const fs::path& folder, const std::vector<std::string>& args) {
  const fs::path out = folder / "measured.out", err = folder / "measured.err";
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    alarm(600);
    FILE* o = std::freopen(out.c_str(), "wb", stdout);
    FILE* e = std::freopen(err.c_str(), "wb", stderr);
    if (o == nullptr || e == nullptr) _exit(127);
    std::vector<char*> argv{const_cast<char*>(PAXTOOL)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PAXTOOL, argv.data());
    _exit(127);
  }
  Measured m;
  int status = 0;
  rusage usage{};
  if (child > 0 && wait4(child, &status, 0, &usage) == child) {
    m.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.peakKilobytes = usage.ru_maxrss;  // kilobytes on Linux
  }
  m.out = Slurp(out);
  m.err = Slurp(err);
  return m;
}

}  // namespace paxtool_test
