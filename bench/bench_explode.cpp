// Decoding speed of our explode beside the outside decoders (Debian's
// dynamite linked in, node-pkware's explode command as a process) and beside
// a byte-at-a-time CRC table loop, the fast CRC (paxtool's) and memcpy over
// the same output, on the
// benchmark corpus and on synthetic extremes. Prints a summary table at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "crc.h"
#include "crcfast.h"
#include "explode.h"
#include "implode.h"

extern "C" {
#include <libdynamite.h>
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path CorpusDir = TARN_CORPUS_DIR;
const fs::path VectorsDir = TARN_VECTORS_DIR;
const fs::path NodeBin = fs::path(TARN_SOURCE_DIR) / "build" / "npm" / "node_modules" / ".bin";
const fs::path Scratch = fs::path(TARN_BINARY_DIR) / "bench-streams";

// A file that cannot be opened reads as an empty vector, which DecodesTo rejects by its length, so
// AddInput can try a stream file before knowing whether it exists.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---- Our decoder between memory buffers ----

struct Memory {
  // The input still to be read starts at `position`; the output buffer is borrowed and has room
  // for `capacity` bytes, of which the first `produced` are filled. ExplodeInto sets the members
  // by position, so their order matters.
  const Bytes* input;
  std::size_t position = 0;
  std::uint8_t* output;
  std::size_t produced = 0;
  std::size_t capacity;
};

// Hands out at most *size bytes and fewer near the end of the input; once the input is used up it
// returns 0.
unsigned ReadMemory(char* buffer, unsigned* size, void* context) {
  auto& m = *static_cast<Memory*>(context);
  const std::size_t n = std::min<std::size_t>(*size, m.input->size() - m.position);
  std::memcpy(buffer, m.input->data() + m.position, n);
  m.position += n;
  return static_cast<unsigned>(n);
}

// Bytes past the capacity are dropped, so a stream that decodes to too much cannot overrun the
// buffer, and `produced` then stays at the capacity.
void WriteMemory(char* buffer, unsigned* size, void* context) {
  auto& m = *static_cast<Memory*>(context);
  const std::size_t n = std::min<std::size_t>(*size, m.capacity - m.produced);
  std::memcpy(m.output + m.produced, buffer, n);
  m.produced += n;
}

// The result is the number of bytes stored, never more than `capacity`. It does not tell whether
// the stream was sound; DecodesTo finds that out by comparing the bytes.
std::size_t ExplodeInto(const Bytes& stream, std::uint8_t* output, std::size_t capacity, void* workArea) {
  Memory m{&stream, 0, output, 0, capacity};
  tarn::Explode(ReadMemory, WriteMemory, workArea, &m);
  return m.produced;
}

bool DecodesTo(const Bytes& stream, const Bytes& original) {
  // An absent or empty stream file ends here without reaching the decoder, and so does the empty
  // stream AddInput leaves when node-pkware's is asked for.
  if (stream.size() <= 4) return false;
  // The spare byte exposes output that is too long: for an original of 100 bytes, a stream giving
  // 100 correct bytes and more fills all 101, so n differs from 100. Without it the excess would
  // be dropped unseen.
  Bytes output(original.size() + 1);
  auto workArea = std::make_unique<std::uint8_t[]>(tarn::ExplodeWorkAreaSize);
  const std::size_t n = ExplodeInto(stream, output.data(), output.size(), workArea.get());
  return n == original.size() && std::equal(original.begin(), original.end(), output.begin());
}

// ---- dynamite, through its byte-wise callbacks ----

struct DynamiteMemory {
  const Bytes* input;
  std::size_t position = 0;
  std::uint8_t* output;
  std::size_t produced = 0;
  std::size_t capacity;
};

size_t DynamiteRead(void* buffer, size_t size, void* cookie) {
  auto& m = *static_cast<DynamiteMemory*>(cookie);
  const std::size_t n = std::min(size, m.input->size() - m.position);
  std::memcpy(buffer, m.input->data() + m.position, n);
  m.position += n;
  return n;
}

size_t DynamiteWrite(void* buffer, size_t size, void* cookie) {
  auto& m = *static_cast<DynamiteMemory*>(cookie);
  const std::size_t n = std::min(size, m.capacity - m.produced);
  std::memcpy(m.output + m.produced, buffer, n);
  m.produced += n;
  return size;  // never report a short write: it would only stop dynamite early
}

// ---- The inputs ----

struct Input {
  std::string name;
  Bytes original;
  // The in-memory decoders read this copy, while node-pkware's command reads `streamFile`; the two
  // must hold the same bytes for the columns to compare.
  Bytes stream;
  fs::path streamFile;  // for node-pkware's explode command
  std::string encoder;  // who made the stream
  // Decides whether main registers a dynamite run. It describes the stream in use, so AddInput
  // changes it when it falls back to literals only.
  bool plainLiterals;
};

// The registered benchmarks keep pointers to the elements, so everything must be added before main
// starts registering; a later push_back could move them.
std::vector<Input>& Inputs() {
  static std::vector<Input> inputs;
  return inputs;
}

Bytes Concatenated(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // Directory order is unspecified. Sorting gives the same bytes on each run, which lets a stream
  // kept in Scratch still match its original.
  std::sort(files.begin(), files.end());
  Bytes all;
  for (const auto& file : files) {
    const Bytes bytes = ReadFile(file);
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  return all;
}

// A stream of plain literals only: what an encoder sends for bytes that do
// not compress (node-pkware's encoder writes invalid streams for them).
Bytes LiteralsOnly(const Bytes& original) {
  // The two header bytes: plain literals, then the dictionary bits, 6 as in the streams made by
  // tarn::Implode here.
  Bytes out = {0, 6};
  std::uint32_t acc = 0;
  unsigned used = 0;
  // Packs bits from the lowest up and sends each full byte. At most 7 bits wait between calls, so
  // with n up to 9 the accumulator never holds more than 16. `bits` must have nothing set above
  // its lowest n.
  auto put = [&](std::uint32_t bits, unsigned n) {
    acc |= bits << used;
    used += n;
    while (used >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc));
      acc >>= 8;
      used -= 8;
    }
  };
  // A zero bit marks a literal and the byte follows, low bit first: 0x41 becomes the nine bits of
  // 0x82. The stream is therefore about 9/8 of the original.
  for (std::uint8_t b : original) put(std::uint32_t{b} << 1, 9);
  put(1, 1);     // a copy
  put(0, 7);     // length symbol 15: code 1111111, sent inverted
  put(0xFF, 8);  // all extra bits set: 519, the end mark
  // The last bits are padded with zeros. Three literals and the end mark make 27 + 16 = 43 bits,
  // so 3 are left over for a sixth byte; with a multiple of eight literals nothing is left.
  if (used != 0) out.push_back(static_cast<std::uint8_t>(acc));
  return out;
}

// Our encoder when it works (unless node-pkware's streams are asked for),
// else node-pkware's, else plain literals.
void AddInput(const std::string& name, Bytes original, bool plainLiterals, bool nodePkware = false) {
  // The name also becomes a file name and part of a single-quoted shell argument, so it must not
  // contain a slash or a single quote.
  Input in{name, std::move(original), {}, Scratch / (name + ".imp"), {}, plainLiterals};
  const auto mode = plainLiterals ? tarn::LiteralMode::Binary : tarn::LiteralMode::Ascii;
  // When skipped, the stream stays empty, fails the check below and so leads into the node-pkware
  // branch.
  if (!nodePkware) in.stream = tarn::Implode(in.original, {mode, 6});
  in.encoder = "tarn";
  if (!DecodesTo(in.stream, in.original)) {
    in.encoder = "node-pkware";
    const fs::path source = Scratch / (name + ".in");
    // The file left by an earlier run is tried first, and the slow encoder process starts only if
    // that stream does not decode to the present original, as after a change of the corpus.
    in.stream = ReadFile(in.streamFile);
    if (!DecodesTo(in.stream, in.original)) {
      WriteFile(source, in.original);
      const std::string command = "'" + (NodeBin / "implode").string() + "' '" + source.string() + "' " +
                                  (plainLiterals ? "--binary" : "--ascii") + " --large '--output=" +
                                  in.streamFile.string() + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "node-pkware implode failed: %s\n", name.c_str());
      // Read even after a failed command: whatever the file holds has to pass the next check
      // before it is used.
      in.stream = ReadFile(in.streamFile);
    }
  }
  if (!DecodesTo(in.stream, in.original)) {
    in.encoder = "literals only";
    in.stream = LiteralsOnly(in.original);
    // The new stream has no coded literals even if they were asked for, so dynamite can take it.
    in.plainLiterals = true;
  }
  // BenchNodePkware decodes the file and not the vector, so each input's final stream has to be on
  // disk, whoever made it.
  WriteFile(in.streamFile, in.stream);
  Inputs().push_back(std::move(in));
}

void MakeInputs() {
  // AddInput writes its sources and streams here, so the directory must exist before the first
  // call.
  fs::create_directories(Scratch);
  const Bytes text = Concatenated(CorpusDir / "text");
  const Bytes program = Concatenated(CorpusDir / "program");
  AddInput("text-coded", text, false);
  AddInput("text-plain", text, true);
  AddInput("program-plain", program, true);
  AddInput("program-coded", program, false);
  // node-pkware's streams: shorter copies, more tokens for the same output.
  AddInput("np:text-coded", text, false, true);
  AddInput("np:program-plain", program, true, true);
  constexpr std::size_t synthetic = 1 << 20;
  AddInput("zeros", Bytes(synthetic, 0), true);
  Bytes random(synthetic);
  // The fixed seed gives the same bytes on every run, so sizes stay comparable and a kept stream
  // stays usable.
  std::mt19937 generator(42);
  for (auto& b : random) b = static_cast<std::uint8_t>(generator());
  AddInput("random", random, true);
  const std::string phrase = "The quick brown fox jumps over the lazy dog. ";
  Bytes repeated;
  while (repeated.size() < synthetic) repeated.insert(repeated.end(), phrase.begin(), phrase.end());
  // Whole phrases of 45 bytes are appended until 1 MiB is reached, so this input is slightly
  // longer: 23,302 phrases, 1,048,590 bytes.
  AddInput("phrase", repeated, true);
  // Streams of an encoder that behaves like the original library, whose
  // choices differ from node-pkware's (longer copies).
  const fs::path vectors = VectorsDir;
  for (const char* name : {"text_100k.txt.lm1.ds6", "binary_300k.bin.lm0.ds6", "elf_64k.bin.lm0.ds6"}) {
    const std::string base(name);
    // All parts come from the one name: "text_100k.txt.lm1.ds6" gives the label "v:text_100k", the
    // original "text_100k.txt" and the stream "text_100k.txt.lm1.ds6.imp". Only ".lm0" names count
    // as plain literals.
    Input in{"v:" + base.substr(0, base.find('.')), ReadFile(vectors / "orig" / base.substr(0, base.find(".lm"))),
             ReadFile(vectors / "imploded" / (base + ".imp")), vectors / "imploded" / (base + ".imp"),
             "golden", base.find(".lm0") != std::string::npos};
    // Added without AddInput, which might replace the stream by one of another encoder; the files
    // are used where they lie.
    Inputs().push_back(std::move(in));
  }
}

// ---- The benchmarks ----

void SetRate(benchmark::State& state, std::size_t bytes) {
  // `bytes` is the decoded size in every benchmark, never the stream's, so decoders, CRC and
  // memcpy are rated by the same measure.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BenchExplode(benchmark::State& state, const Input* in) {
  // Output and work area are allocated once, before the loop, so that only decoding is timed.
  Bytes output(in->original.size());
  auto workArea = std::make_unique<std::uint8_t[]>(tarn::ExplodeWorkAreaSize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExplodeInto(in->stream, output.data(), output.size(), workArea.get()));
    // Makes the compiler treat the output as read, so the stores into it cannot be dropped.
    benchmark::ClobberMemory();
  }
  SetRate(state, in->original.size());
}

void BenchDynamite(benchmark::State& state, const Input* in) {
  Bytes output(in->original.size());
  for (auto _ : state) {
    // Built anew for each iteration, since the callbacks advance both positions; a reused one
    // would start at the end of the input.
    DynamiteMemory m{&in->stream, 0, output.data(), 0, output.size()};
    benchmark::DoNotOptimize(dynamite_explode(DynamiteRead, DynamiteWrite, &m));
    benchmark::ClobberMemory();
  }
  SetRate(state, in->original.size());
}

void BenchCrcLoop(benchmark::State& state, const Input* in) {
  tarn::CrcTableEntries table;
  // Built before the loop, so the time is that of the folding alone.
  tarn::BuildCrcTable(table);
  for (auto _ : state) benchmark::DoNotOptimize(tarn::UpdateCrc(0, in->original.data(), in->original.size(), table));
  SetRate(state, in->original.size());
}

void BenchCrcFast(benchmark::State& state, const Input* in) {
  for (auto _ : state) benchmark::DoNotOptimize(tarn::UpdateCrcFast(0, in->original.data(), in->original.size()));
  SetRate(state, in->original.size());
}

void BenchMemcpy(benchmark::State& state, const Input* in) {
  Bytes output(in->original.size());
  for (auto _ : state) {
    std::memcpy(output.data(), in->original.data(), output.size());
    benchmark::ClobberMemory();
  }
  SetRate(state, in->original.size());
}

// node-pkware's explode command, one process per stream, timed by the
// processor time of the finished child processes (wall time on a shared
// machine says more about the other users). Node's start-up is timed alone
// on a tiny stream so the table can show the decoding apart.
double ChildSeconds() {
  // Covers only children that have ended and been waited for. std::system waits, so the difference
  // across one call is the cost of that command, its shell included.
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BenchNodePkware(benchmark::State& state, const Input* in) {
  const fs::path out = Scratch / (in->name + ".node-out");
  const std::string command = "'" + (NodeBin / "explode").string() + "' '" + in->streamFile.string() +
                              "' '--output=" + out.string() + "' >/dev/null 2>&1";
  for (auto _ : state) {
    const double before = ChildSeconds();
    if (std::system(command.c_str()) != 0) state.SkipWithError("node-pkware explode failed");
    // Counts only because the benchmark is registered with UseManualTime.
    state.SetIterationTime(ChildSeconds() - before);
  }
  // Checked after the loop, outside the measured time, on the output of the last iteration. An
  // error here or above keeps the run out of the summary, where it shows as "-".
  if (ReadFile(out) != in->original) state.SkipWithError("node-pkware explode gave other bytes");
  SetRate(state, in->original.size());
}

// ---- The summary ----

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      // Processor time; for the outside processes, the manual time, which
      // is theirs (reported as real time).
      const bool process = run.run_name.function_name.rfind("node-pkware/", 0) == 0;
      // The function name is the name as registered, without the suffixes for iterations or manual
      // time, so PrintSummary can look it up. The adjusted time is per iteration in the run's own
      // unit: 250 ms divided by 1e3 is stored as 0.25 s.
      seconds[run.run_name.function_name] = (process ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime()) /
                                            benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

double MegabytesPerSecond(const SummaryReporter& r, const std::string& name, std::size_t bytes,
                          double minus = 0) {
  const auto it = r.seconds.find(name);
  // Zero stands for "no figure": the run was filtered out or failed, or nothing is left after the
  // start-up. Otherwise 1,000,000 bytes in 0.35 s with 0.25 s taken off give 10 MB/s.
  if (it == r.seconds.end() || it->second - minus <= 0) return 0;
  return static_cast<double>(bytes) / 1e6 / (it->second - minus);
}

void PrintSummary(const SummaryReporter& r) {
  const auto startUp = r.seconds.find("node-pkware/start-up");
  // Without a start-up run, for example under a benchmark filter, nothing is subtracted and the
  // node-pkware column includes it.
  const double nodeStart = startUp == r.seconds.end() ? 0 : startUp->second;
  std::printf("\nDecoded output in MB/s (node-pkware: processor time net of its %.0f ms start-up); ratio = explode / CRC loop\n",
              nodeStart * 1e3);
  std::printf("%-16s %9s %6s %-13s %9s %9s %9s %9s %9s %11s %7s\n", "input", "bytes", "ratio", "stream by", "explode",
              "CRC loop", "fast CRC", "memcpy", "dynamite", "node-pkware", "ex/CRC");
  for (const Input& in : Inputs()) {
    const std::size_t n = in.original.size();
    auto cell = [](double v) {
      char text[32];
      // The "-" format uses no argument; the surplus value is then simply ignored.
      std::snprintf(text, sizeof text, v > 0 ? "%.0f" : "-", v);
      return std::string(text);
    };
    // The prefixes here and below must match the names main registers, or the cell stays "-".
    const double ours = MegabytesPerSecond(r, "explode/" + in.name, n);
    const double crc = MegabytesPerSecond(r, "crc-loop/" + in.name, n);
    std::printf("%-16s %9zu %6.3f %-13s %9s %9s %9s %9s %9s %11s %7.2f\n", in.name.c_str(), n,
                static_cast<double>(in.stream.size()) / static_cast<double>(std::max<std::size_t>(n, 1)),
                in.encoder.c_str(), cell(ours).c_str(), cell(crc).c_str(),
                cell(MegabytesPerSecond(r, "crc-fast/" + in.name, n)).c_str(),
                cell(MegabytesPerSecond(r, "memcpy/" + in.name, n)).c_str(),
                cell(MegabytesPerSecond(r, "dynamite/" + in.name, n)).c_str(),
                cell(MegabytesPerSecond(r, "node-pkware/" + in.name, n, nodeStart)).c_str(),
                crc > 0 ? ours / crc : 0.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  MakeInputs();
  for (const Input& in : Inputs()) {
    benchmark::RegisterBenchmark(("explode/" + in.name).c_str(), BenchExplode, &in);
    benchmark::RegisterBenchmark(("crc-loop/" + in.name).c_str(), BenchCrcLoop, &in);
    benchmark::RegisterBenchmark(("crc-fast/" + in.name).c_str(), BenchCrcFast, &in);
    benchmark::RegisterBenchmark(("memcpy/" + in.name).c_str(), BenchMemcpy, &in);
    // dynamite decodes plain literals only, and may never stop on a stream
    // it cannot read: it gets only the plain-literal streams checked above.
    if (in.plainLiterals) benchmark::RegisterBenchmark(("dynamite/" + in.name).c_str(), BenchDynamite, &in);
    // Two fixed iterations, as the library would otherwise repeat the costly process until its
    // minimum time is reached.
    benchmark::RegisterBenchmark(("node-pkware/" + in.name).c_str(), BenchNodePkware, &in)
        ->Iterations(2)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  // Kept apart from Inputs(): it must not become a row of the table, and adding it there could
  // invalidate the pointers registered above.
  static Input tiny;
  tiny.name = "tiny";
  tiny.original = {'h', 'i', '!'};
  tiny.stream = LiteralsOnly(tiny.original);
  tiny.streamFile = Scratch / "tiny.imp";
  // The start-up run passes this file to the command, so it must be written before the benchmarks
  // run.
  WriteFile(tiny.streamFile, tiny.stream);
  benchmark::RegisterBenchmark("node-pkware/start-up", BenchNodePkware, &tiny)
      ->Iterations(3)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);

  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Has to follow the run, which fills the reporter's map.
  PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
