// Encoding ratio and speed of our implode on the benchmark corpus and on
// synthetic extremes, beside the reference encoder's corpus total, our target
// and node-pkware's implode command (run as a process). Prints a table of
// sizes per file and in total after Google Benchmark's speed runs, then the
// fast level against the best one on each half of the corpus, then both
// levels' ratio and speed per kind of file (text, small text, DLLs,
// compressed, zeros and runs, CSV).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "implode.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using tarn::ImplodeOptions;
using tarn::LiteralMode;

const fs::path CorpusDir = TARN_CORPUS_DIR;
const fs::path NodeImplode = fs::path(TARN_SOURCE_DIR) / "build" / "npm" / "node_modules" / ".bin" / "implode";
const fs::path Scratch = fs::path(TARN_BINARY_DIR) / "bench-implode";

// The corpus total of the encoder that behaves like the original library
// (dictionary 4,096; per file the least of both literal modes and storing),
// and ours must not exceed.
constexpr std::size_t ReferenceTotal = 3'047'309;
constexpr std::size_t TargetTotal = 2'955'000;
constexpr unsigned DictionaryBits = 6;

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Input {
  std::string name;
  fs::path path;  // empty for the synthetic ones
  Bytes bytes;
};

std::vector<Input> Corpus() {
  std::vector<Input> inputs;
  for (const char* folder : {"text", "program"}) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(CorpusDir / folder))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
      inputs.push_back({std::string(folder) + "/" + file.filename().string(), file, ReadFile(file)});
  }
  return inputs;
}

std::vector<Input> Extremes() {
  constexpr std::size_t Size = 1 << 20;
  Bytes random(Size);
  std::mt19937 generator(1);
  for (auto& b : random) b = static_cast<std::uint8_t>(generator());
  Bytes phrase;
  const std::string text = "a short phrase, said again. ";
  while (phrase.size() < Size) phrase.insert(phrase.end(), text.begin(), text.end());
  phrase.resize(Size);
  return {{"zeros 1 MiB", {}, Bytes(Size, 0)}, {"random 1 MiB", {}, random}, {"phrase 1 MiB", {}, phrase}};
}

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// ---- Speed, through Google Benchmark ----

// `mode` < 0: ImplodeSmallest.
void BenchImplode(benchmark::State& state, const std::vector<Input>* inputs, int mode, tarn::ImplodeLevel level) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const Input& in : *inputs) {
      Bytes out = mode < 0 ? tarn::ImplodeSmallest(in.bytes, DictionaryBits, nullptr, level)
                           : tarn::Implode(in.bytes, ImplodeOptions{static_cast<LiteralMode>(mode), DictionaryBits, level});
      benchmark::DoNotOptimize(out.data());
      bytes += in.bytes.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// ---- Sizes ----

struct Sizes {
  std::size_t input = 0;
  std::size_t binary = 0;
  std::size_t ascii = 0;
  std::size_t best = 0;  // least of both modes and storing
  std::size_t node = 0;  // node-pkware's least of both modes and storing; 0 when it failed
  double seconds = 0;    // our processor time for ImplodeSmallest
};

// node-pkware's stream size for `in`, or 0 when its command failed.
std::size_t NodePkwareSize(const Input& in, const char* literals) {
  const fs::path out = Scratch / "node.imp";
  fs::remove(out);
  const std::string command = "'" + NodeImplode.string() + "' '" + in.path.string() + "' " + literals +
                              " --large '--output=" + out.string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !fs::exists(out)) return 0;
  return static_cast<std::size_t>(fs::file_size(out));
}

Sizes Measure(const Input& in, bool withNode) {
  Sizes s;
  s.input = in.bytes.size();
  s.binary = tarn::Implode(in.bytes, ImplodeOptions{LiteralMode::Binary, DictionaryBits}).size();
  s.ascii = tarn::Implode(in.bytes, ImplodeOptions{LiteralMode::Ascii, DictionaryBits}).size();
  s.best = std::min({s.binary, s.ascii, s.input});
  // Processor time, repeated until long enough to read on a busy machine.
  unsigned runs = 0;
  const double start = CpuSeconds();
  do {
    Bytes out = tarn::ImplodeSmallest(in.bytes, DictionaryBits);
    benchmark::DoNotOptimize(out.data());
    ++runs;
  } while (CpuSeconds() - start < 0.05);
  s.seconds = (CpuSeconds() - start) / runs;
  if (withNode && fs::exists(NodeImplode)) {
    const std::size_t binary = NodePkwareSize(in, "--binary");
    const std::size_t ascii = NodePkwareSize(in, "--ascii");
    if (binary != 0 && ascii != 0) s.node = std::min({binary, ascii, s.input});
  }
  return s;
}

double MegabytesPerSecond(std::size_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0;
}

void PrintRow(const std::string& name, const Sizes& s) {
  char node[32] = "-";
  if (s.node != 0) std::snprintf(node, sizeof node, "%zu", s.node);
  std::printf("%-40.40s %9zu %9zu %9zu %9zu %6.3f %11s %7.1f\n", name.c_str(), s.input, s.binary, s.ascii, s.best,
              s.input ? static_cast<double>(s.best) / static_cast<double>(s.input) : 0.0, node,
              MegabytesPerSecond(s.input, s.seconds));
}

void PrintTable(const std::vector<Input>& corpus, const std::vector<Input>& extremes) {
  fs::create_directories(Scratch);
  std::printf("\nImploded sizes in bytes, dictionary 4,096 (best = least of both literal modes and storing;\n"
              "node-pkware likewise; MB/s = our ImplodeSmallest, both modes in one pass, processor time)\n");
  std::printf("%-40s %9s %9s %9s %9s %6s %11s %7s\n", "input", "bytes", "binary", "ascii", "best", "ratio",
              "node-pkware", "MB/s");
  Sizes total;
  unsigned nodeFailed = 0;  // files node-pkware could not encode, counted as stored
  for (const Input& in : corpus) {
    const Sizes s = Measure(in, true);
    PrintRow(in.name, s);
    total.input += s.input;
    total.binary += s.binary;
    total.ascii += s.ascii;
    total.best += s.best;
    total.seconds += s.seconds;
    if (s.node == 0) ++nodeFailed;
    total.node += s.node != 0 ? s.node : s.input;
  }
  if (!fs::exists(NodeImplode)) total.node = 0;
  PrintRow("corpus total", total);
  std::printf("\ncorpus total, ours:                 %9zu bytes (%s the target)\n", total.best,
              total.best <= TargetTotal ? "within" : "ABOVE");
  std::printf("reference encoder (original-like):  %9zu bytes (ours %.2f%% smaller)\n", ReferenceTotal,
              100.0 * (1.0 - static_cast<double>(total.best) / static_cast<double>(ReferenceTotal)));
  std::printf("target:                             %9zu bytes\n", TargetTotal);
  if (total.node != 0)
    std::printf("node-pkware:                        %9zu bytes (%u files it failed on counted as stored)\n",
                total.node, nodeFailed);
  std::printf("our speed over the corpus:          %9.1f MB/s (both literal modes in one pass)\n",
              MegabytesPerSecond(total.input, total.seconds));

  std::printf("\nSynthetic extremes\n");
  for (const Input& in : extremes) PrintRow(in.name, Measure(in, false));
}

// A product folder unlike the corpus's halves: its DLLs and both texts, a
// table of figures as CSV (generated, the same on every run) and a file of
// zeros, the kinds of file a product ships.
std::vector<Input> MixedFolder(const std::vector<Input>& corpus) {
  std::vector<Input> mixed;
  for (const Input& in : corpus) {
    const std::string name = in.name;
    const bool dll = name.size() > 4 && (name.ends_with(".DLL") || name.ends_with(".dll"));
    if (dll || name.rfind("text/", 0) == 0) mixed.push_back(in);
  }
  std::mt19937 random(3);
  auto pick = [&](unsigned low, unsigned high) { return low + static_cast<unsigned>(random() % (high - low + 1)); };
  const char* const regions[] = {"North", "South", "East", "West", "Central"};
  const char* const products[] = {"Widget", "Gadget", "Sprocket", "Flange", "Gizmo", "Doohickey"};
  std::string csv = "id,date,region,product,quantity,unit_price,total,customer\r\n";
  char row[160];
  for (unsigned id = 1; id <= 20000; ++id) {
    const unsigned quantity = pick(1, 500), cents = pick(50, 9990);
    std::snprintf(row, sizeof row, "%u,2026-%02u-%02u,%s,%s,%u,%u.%02u,%llu.%02llu,C%u\r\n", id, pick(1, 12),
                  pick(1, 28), regions[pick(0, 4)], products[pick(0, 5)], quantity, cents / 100, cents % 100,
                  static_cast<unsigned long long>(quantity) * cents / 100,
                  static_cast<unsigned long long>(quantity) * cents % 100, pick(1000, 9999));
    csv += row;
  }
  mixed.push_back({"mixed/SALES.CSV", {}, Bytes(csv.begin(), csv.end())});
  mixed.push_back({"mixed/ZEROS.DAT", {}, Bytes(1 << 20, 0)});
  return mixed;
}

// The fast level against the best on each half of the corpus and on a mixed
// product folder: sizes (per file the least of the smallest stream and
// storing, as paxtool create does) and processor time, the two levels taking
// turns file by file, round after round, so that a change in the machine's
// speed touches both alike.
void PrintLevels(const std::vector<Input>& corpus) {
  constexpr int Rounds = 5;
  std::printf("\nFast level against the best, ImplodeSmallest at dictionary 4,096, %d rounds taking turns\n", Rounds);
  std::printf("%-8s %9s %9s %9s %10s %8s %8s %10s\n", "corpus", "bytes", "best", "fast", "fast/best", "best MB/s",
              "fast MB/s", "speed-up");
  std::vector<std::pair<const char*, std::vector<Input>>> sets;
  for (const char* folder : {"text", "program"}) {
    std::vector<Input> files;
    for (const Input& in : corpus)
      if (in.name.rfind(std::string(folder) + "/", 0) == 0) files.push_back(in);
    sets.emplace_back(folder, std::move(files));
  }
  sets.emplace_back("mixed", MixedFolder(corpus));
  for (const auto& [name, files] : sets) {
    std::size_t input = 0, best = 0, fast = 0;
    double bestSeconds = 0, fastSeconds = 0;
    for (int round = 0; round < Rounds; ++round) {
      for (const Input& in : files) {
        double start = CpuSeconds();
        const Bytes b = tarn::ImplodeSmallest(in.bytes, DictionaryBits);
        bestSeconds += CpuSeconds() - start;
        start = CpuSeconds();
        const Bytes f = tarn::ImplodeSmallest(in.bytes, DictionaryBits, nullptr, tarn::ImplodeLevel::Fast);
        fastSeconds += CpuSeconds() - start;
        if (round == 0) {
          input += in.bytes.size();
          best += std::min(b.size(), in.bytes.size());
          fast += std::min(f.size(), in.bytes.size());
        }
      }
    }
    std::printf("%-8s %9zu %9zu %9zu %10.4f %8.1f %8.1f %9.2fx\n", name, input, best, fast,
                static_cast<double>(fast) / static_cast<double>(best), MegabytesPerSecond(input * Rounds, bestSeconds),
                MegabytesPerSecond(input * Rounds, fastSeconds), bestSeconds / fastSeconds);
  }
}

// Inputs of one kind with a file of runs: long runs of one byte (zeros,
// 0xFF, blanks) between pieces of a DLL, as in padded images, and short runs
// of a few values, as in a simple bitmap; each 1 MiB, the same on every run.
std::vector<Input> Runs(const std::vector<Input>& corpus) {
  std::vector<Input> runs{{"runs/ZEROS.DAT", {}, Bytes(1 << 20, 0)}};
  const Input* dll = nullptr;
  for (const Input& in : corpus)
    if (in.name.ends_with("GCCRT.DLL")) dll = &in;
  std::mt19937 random(5);
  auto pick = [&](std::size_t low, std::size_t high) { return low + random() % (high - low + 1); };
  if (dll != nullptr && dll->bytes.size() > 10000) {
    Bytes padded;
    const std::uint8_t fills[] = {0x00, 0xFF, 0x20};
    while (padded.size() < (1 << 20)) {
      padded.insert(padded.end(), pick(600, 20000), fills[pick(0, 2)]);
      const std::size_t from = pick(0, dll->bytes.size() - 9000);
      padded.insert(padded.end(), dll->bytes.begin() + static_cast<std::ptrdiff_t>(from),
                    dll->bytes.begin() + static_cast<std::ptrdiff_t>(from + pick(2000, 8000)));
    }
    padded.resize(1 << 20);
    runs.push_back({"runs/PADDED.BIN", {}, std::move(padded)});
  }
  Bytes bitmap;
  const std::uint8_t colours[] = {1, 2, 3, 7, 200};
  while (bitmap.size() < (1 << 20)) bitmap.insert(bitmap.end(), pick(20, 300), colours[pick(0, 4)]);
  bitmap.resize(1 << 20);
  runs.push_back({"runs/BITMAP.BIN", {}, std::move(bitmap)});
  return runs;
}

// The kinds of file a product ships, from the corpus and generated.
std::vector<std::pair<std::string, std::vector<Input>>> Kinds(const std::vector<Input>& corpus) {
  std::vector<std::pair<std::string, std::vector<Input>>> kinds = {
      {"text", {}}, {"small text", {}}, {"DLLs", {}}, {"compressed", {}}};
  for (const Input& in : corpus) {
    const std::string& n = in.name;
    if (n.starts_with("text/")) kinds[0].second.push_back(in);
    else if (n.find("README") != std::string::npos && !n.ends_with(".gz")) kinds[1].second.push_back(in);
    else if (n.ends_with(".DLL") || n.ends_with(".dll")) kinds[2].second.push_back(in);
    else if (n.ends_with(".png") || n.ends_with(".gz") || n.ends_with("packed.dat")) kinds[3].second.push_back(in);
  }
  kinds.emplace_back("zeros and runs", Runs(corpus));
  for (Input& in : MixedFolder(corpus))
    if (in.name.ends_with(".CSV")) kinds.emplace_back("CSV", std::vector<Input>{std::move(in)});
  return kinds;
}

// Per kind of file: the ratio of each level (per file the least of the
// smallest stream and storing) and its speed in processor time, the levels
// taking turns file by file over the rounds, and one literal mode alone at
// the best level.
void PrintKinds(const std::vector<Input>& corpus) {
  constexpr int Rounds = 3;
  std::printf("\nPer kind of file, dictionary 4,096, %d rounds taking turns (ratio = stream / bytes; MB/s of\n"
              "processor time: ImplodeSmallest at each level, and Implode in the binary literal mode)\n", Rounds);
  std::printf("%-15s %5s %9s %9s %6s %9s %6s %9s %9s %9s\n", "kind", "files", "bytes", "best", "ratio", "fast", "ratio",
              "best MB/s", "fast MB/s", "bin MB/s");
  for (const auto& [name, files] : Kinds(corpus)) {
    std::size_t input = 0, best = 0, fast = 0;
    double bestSeconds = 0, fastSeconds = 0, binarySeconds = 0;
    for (int round = 0; round < Rounds; ++round) {
      for (const Input& in : files) {
        double start = CpuSeconds();
        const Bytes b = tarn::ImplodeSmallest(in.bytes, DictionaryBits);
        bestSeconds += CpuSeconds() - start;
        start = CpuSeconds();
        const Bytes f = tarn::ImplodeSmallest(in.bytes, DictionaryBits, nullptr, tarn::ImplodeLevel::Fast);
        fastSeconds += CpuSeconds() - start;
        start = CpuSeconds();
        const Bytes one = tarn::Implode(in.bytes, ImplodeOptions{LiteralMode::Binary, DictionaryBits});
        binarySeconds += CpuSeconds() - start;
        benchmark::DoNotOptimize(one.data());
        if (round == 0) {
          input += in.bytes.size();
          best += std::min(b.size(), in.bytes.size());
          fast += std::min(f.size(), in.bytes.size());
        }
      }
    }
    auto ratio = [input](std::size_t n) { return input ? static_cast<double>(n) / static_cast<double>(input) : 0.0; };
    std::printf("%-15s %5zu %9zu %9zu %6.3f %9zu %6.3f %9.1f %9.1f %9.1f\n", name.c_str(), files.size(), input, best,
                ratio(best), fast, ratio(fast), MegabytesPerSecond(input * Rounds, bestSeconds),
                MegabytesPerSecond(input * Rounds, fastSeconds), MegabytesPerSecond(input * Rounds, binarySeconds));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Input> corpus = Corpus();
  const std::vector<Input> extremes = Extremes();
  constexpr auto Best = tarn::ImplodeLevel::Best;
  constexpr auto Fast = tarn::ImplodeLevel::Fast;
  benchmark::RegisterBenchmark("implode/corpus/binary", BenchImplode, &corpus, 0, Best)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("implode/corpus/ascii", BenchImplode, &corpus, 1, Best)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("implode/corpus/smallest", BenchImplode, &corpus, -1, Best)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("implode/corpus/smallest/fast", BenchImplode, &corpus, -1, Fast)
      ->Unit(benchmark::kMillisecond);
  std::vector<std::vector<Input>> singles;
  singles.reserve(extremes.size());  // the benchmarks keep pointers to them
  for (const Input& in : extremes) {
    singles.push_back({in});
    benchmark::RegisterBenchmark(("implode/" + in.name + "/binary").c_str(), BenchImplode, &singles.back(), 0, Best)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable(corpus, extremes);
  PrintLevels(corpus);
  PrintKinds(corpus);
  return 0;
}
