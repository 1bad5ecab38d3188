// Writes the demonstration product's archive with the archive core's writer:
// a few files with long names and the rename list "LONGNAME.$$$" that
// restores them, "diradore.exe", one ".EXE" and one ".DLL" in upper case, one
// imploded text member, one stored binary member and one empty member.
//
// Usage: make_sample_archive OUTFILE [DIRADORE_EXE]
// Without DIRADORE_EXE a few placeholder bytes stand in for the program.
// The output depends on the inputs alone (fixed dates, fixed contents).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "pax.h"
#include "paxwriter.h"
#include "renamelist.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

bool ReadWholeFile(const char* path, Bytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A readme long enough for the imploded member to be worth compressing.
Bytes ReadmeText() {
  std::string text =
      "Tarn-Etc sample product\r\n"
      "=======================\r\n\r\n"
      "This folder was installed by the Tarn-Etc setup program from the\r\n"
      "demonstration archive. Its files show what an installation holds:\r\n\r\n";
  const char* const lines[] = {
      "  diradore.exe          the product's program, started once with SETUP\r\n",
      "  TARNCALC.EXE          a program file: upper-case names end read-only\r\n",
      "  TARNCORE.DLL          a library: read-only as well\r\n",
      "  Read Me First.txt     this text, stored imploded in the archive\r\n",
      "  Sample Data.dat       binary data, stored as it is\r\n",
      "  Empty Journal.log     an empty member\r\n",
  };
  for (const char* line : lines) text += line;
  text += "\r\nLong file names come back from the rename list LONGNAME.$$$,\r\n"
          "which the archive carries as an ordinary member.\r\n\r\n";
  for (int year = 2000; year <= 2030; ++year)
    text += "Release notes " + std::to_string(year) + ": the program year " + std::to_string(year) +
            " installs into its own folder, tarnetc.w" + std::to_string(year).substr(2) + ".\r\n";
  return AsBytes(text);
}

// Reproducible bytes of no particular structure.
Bytes SampleData(std::size_t size) {
  Bytes bytes(size);
  std::uint32_t state = 0x2000u;
  for (auto& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_sample_archive OUTFILE [DIRADORE_EXE]\n");
    return 2;
  }
  Bytes program = AsBytes("MZ placeholder for diradore.exe\r\n");
  if (argc == 3 && !ReadWholeFile(argv[2], program)) {
    std::fprintf(stderr, "make_sample_archive: cannot read %s\n", argv[2]);
    return 1;
  }

  const tarn::DosDateTime stamp = tarn::PackDosDateTime({2000, 6, 1, 12, 0, 0});
  const tarn::RenamePair renames[] = {
      {"README.TXT", "Read Me First.txt"},
      {"SAMPLES.DAT", "Sample Data.dat"},
      {"JOURNAL.LOG", "Empty Journal.log"},
  };
  const std::string list = tarn::FormatRenameList(renames, std::size(renames));

  tarn::PaxWriter writer;
  writer.AddStored("diradore.exe", program, stamp);
  writer.AddStored("TARNCALC.EXE", AsBytes("MZ placeholder for a second program\r\n"), stamp);
  writer.AddStored("TARNCORE.DLL", SampleData(6000), stamp);
  writer.AddImploded("README.TXT", ReadmeText(), stamp, {tarn::LiteralMode::Ascii, 6});
  writer.AddStored("SAMPLES.DAT", SampleData(40000), stamp);
  writer.AddStored("JOURNAL.LOG", {}, stamp);
  writer.AddStored(tarn::RenameListName, AsBytes(list), stamp);
  const Bytes archive = writer.Finish();

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_sample_archive: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
