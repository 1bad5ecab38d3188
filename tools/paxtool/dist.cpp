// paxtool dist and verify: a distribution folder (setup.exe, VERSION.DAT and
// the year's archive) made by one command, and checked before it is burned.
#include <cstdio>
#include <cstdlib>
#include <set>

#include "archive.h"
#include "commands.h"
#include "names.h"
#include "report.h"
#include "shortnames.h"

namespace paxtool {

namespace {

constexpr const char* InstalledProgram = "diradore.exe";
constexpr const char* SetupName = "setup.exe";
constexpr const char* VersionFileName = "VERSION.DAT";

// An empty text is refused too, so an empty version part or line counts as wrong.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A shell word for std::system: single quotes on POSIX, double on Windows.
std::string ShellWord(const std::string& text) {
#ifdef _WIN32
  return "\"" + text + "\"";
#else
  std::string q = "'";
  // Closes the quote, adds an escaped quote and opens it again: it's becomes 'it'\''s'. Everything
  // else is literal inside single quotes.
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
#endif
}

// Discards the command's output and returns the raw std::system status, whose form depends on the
// platform, so callers compare it only with 0.
int RunQuiet(const std::string& command) {
#ifdef _WIN32
  return std::system((command + " >NUL 2>&1").c_str());
#else
  return std::system((command + " >/dev/null 2>&1").c_str());
#endif
}

// Signs setup.exe in place with Authenticode and checks the signature,
// taking the certificate as its own trust anchor (a self-signed one works).
void Sign(const fs::path& setup, const DistOptions& options) {
  // The signed copy is written beside the original, so setup.exe is replaced only after signing
  // has succeeded.
  fs::path signedPath = setup;
  signedPath += ".signed";
  std::string command = "osslsigncode sign -certs " + ShellWord(PathText(options.certificate)) + " -key " +
                        ShellWord(PathText(options.key)) + " -n " + ShellWord(tarn::NamesForYear(options.year).DisplayName);
  if (options.sourceDateEpoch) command += " -time " + std::to_string(*options.sourceDateEpoch);
  command += " -in " + ShellWord(PathText(setup)) + " -out " + ShellWord(PathText(signedPath));
  if (RunQuiet(command) != 0) {
    std::error_code ec;
    fs::remove(signedPath, ec);
    throw ToolError(PathText(setup), "signing with osslsigncode failed");
  }
  std::error_code ec;
  fs::rename(signedPath, setup, ec);
  if (ec) throw ToolError(PathText(setup), "cannot replace with the signed copy: " + ec.message());
  // Checked as of now: a signing time from SOURCE_DATE_EPOCH may lie before
  // a fresh certificate's validity.
  std::string verify = "osslsigncode verify -CAfile " + ShellWord(PathText(options.certificate)) + " -in " +
                       ShellWord(PathText(setup));
  if (RunQuiet(verify) != 0) throw ToolError(PathText(setup), "the signature does not verify");
}

// Neither reader checks bounds, so the caller must. The bytes 4C 01 give 0x014C.
std::uint32_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

// Why `bytes` is not a 32-bit Windows GUI program, or empty when it is one.
std::string NotA32BitWindowsProgram(const std::vector<std::uint8_t>& bytes) {
  // The 0x40 bytes cover the four at 0x3C that hold the PE header's offset.
  if (bytes.size() < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') return "not a Windows program (no MZ header)";
  std::uint32_t pe = Le32(bytes, 0x3C);
  // The signature and the file header take 24 bytes, and 70 more reach the end of the subsystem
  // field: with pe at 0x80 the file needs 222 bytes. The 64-bit sum keeps an offset near 4 GiB
  // from wrapping round and passing.
  if (std::uint64_t{pe} + 24 + 70 > bytes.size()) return "not a Windows program (no PE header)";
  if (bytes[pe] != 'P' || bytes[pe + 1] != 'E' || bytes[pe + 2] != 0 || bytes[pe + 3] != 0)
    return "not a Windows program (no PE signature)";
  if (Le16(bytes, pe + 4) != 0x014C) return "not a 32-bit x86 program";
  if (Le16(bytes, pe + 24) != 0x010B) return "not a PE32 image";
  // With pe at 0x80 this reads bytes 220 and 221, the last ones the size check covers. 2 is the
  // GUI subsystem; a console program has 3.
  std::uint32_t subsystem = Le16(bytes, pe + 24 + 68);
  if (subsystem != 2) return "not a Windows GUI program (subsystem " + std::to_string(subsystem) + ")";
  return {};
}

}  // namespace

// Refuses bad options and inputs before it creates the output folder, then writes the archive,
// VERSION.DAT and setup.exe in turn. A later failure is thrown on, and the files already written
// stay.
int Dist(const DistOptions& options) {
  const tarn::ProductNames names = tarn::NamesForYear(options.year);
  if (options.year.size() != 4 || !AllDigits(options.year))
    throw ToolError("--year", "\"" + Printable(options.year) + "\" is not a four-digit year");
  if (!AllDigits(options.major) || !AllDigits(options.minor))
    throw ToolError("--version", "give it as MAJOR.MINOR in digits, as 3.12");
  std::error_code ec;
  if (!fs::is_regular_file(options.setup, ec))
    throw ToolError(PathText(options.setup), "no setup program there (build the win32 preset, or give --setup)");
  // Read once: the bytes judged here are the bytes written later, even if the source file changes
  // in between.
  std::vector<std::uint8_t> setup = ReadWholeFile(options.setup);
  if (std::string why = NotA32BitWindowsProgram(setup); !why.empty()) throw ToolError(PathText(options.setup), why);
  // Both the lower-case and the upper-case spelling are tried, for file systems that tell case
  // apart.
  if (!fs::exists(options.product / InstalledProgram, ec) && !fs::exists(options.product / UpperAscii(InstalledProgram), ec))
    throw ToolError(PathText(options.product), std::string("holds no ") + InstalledProgram);
  if (fs::exists(options.output, ec) && !fs::is_empty(options.output, ec))
    throw ToolError(PathText(options.output), "exists and is not empty");
  fs::create_directories(options.output, ec);
  if (ec) throw ToolError(PathText(options.output), "cannot create: " + ec.message());

  CreateOptions create;
  // Create takes the folder flat, so a sub-folder in the product ends the command there.
  create.inputs = {options.product};
  create.output = options.output / names.ArchiveName;
  create.store = options.store;
  create.dictionaryBits = options.dictionaryBits;
  create.sourceDateEpoch = options.sourceDateEpoch;
  create.codePage = options.codePage;
  Create(create);

  // Three lines that Verify reads back: year 1998 and version 3.12 give 1998, 3 and 12, which is
  // 13 bytes with the line ends.
  const std::string version = options.year + "\r\n" + options.major + "\r\n" + options.minor + "\r\n";
  WriteWholeFile(options.output / VersionFileName, std::span(reinterpret_cast<const std::uint8_t*>(version.data()), version.size()));
  WriteWholeFile(options.output / SetupName, setup);
  // Signs the copy in the distribution folder; the setup program given as input stays as it was.
  if (!options.certificate.empty()) Sign(options.output / SetupName, options);
  // Done last, because signing replaces setup.exe and would lose a time set on it earlier.
  if (options.sourceDateEpoch)
    for (const char* name : {VersionFileName, SetupName, names.ArchiveName.c_str()})
      SetModifiedSeconds(options.output / name, *options.sourceDateEpoch);
  return ExitOk;
}

// Collects faults instead of stopping at the first, so one run can list what is wrong across the
// folder. A ToolError still ends it early.
int Verify(const fs::path& folder, unsigned codePage) {
  std::vector<std::pair<std::string, std::string>> faults;  // file, cause
  auto fault = [&](const fs::path& file, const std::string& cause) { faults.emplace_back(PathText(file), cause); };
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw ToolError(PathText(folder), "not a folder");

  // VERSION.DAT: year, major and minor version, one a line.
  const fs::path versionPath = folder / VersionFileName;
  std::string year;
  if (!fs::is_regular_file(versionPath, ec)) {
    fault(versionPath, "missing");
  } else {
    std::vector<std::uint8_t> bytes = ReadWholeFile(versionPath);
    // The strings are indexed below without a size check, so ReadTextLines must return three of
    // them even for a shorter text.
    std::vector<std::string> all = ReadTextLines(std::string(bytes.begin(), bytes.end()), 3);
    year = all[0];
    if (year.size() != 4 || !AllDigits(year)) fault(versionPath, "line 1 \"" + Printable(year) + "\" is not a four-digit year");
    if (!AllDigits(all[1])) fault(versionPath, "line 2 \"" + Printable(all[1]) + "\" is not a major version number");
    if (!AllDigits(all[2])) fault(versionPath, "line 3 \"" + Printable(all[2]) + "\" is not a minor version number");
  }

  // The archive named by the year, sound in every member.
  if (year.size() == 4 && AllDigits(year)) {
    // Reached only with a four-digit year, since the archive's name is derived from it; after a
    // bad year only VERSION.DAT and setup.exe are judged.
    const fs::path archivePath = folder / tarn::NamesForYear(year).ArchiveName;
    if (!fs::is_regular_file(archivePath, ec)) {
      fault(archivePath, "missing (the archive is named by the year in VERSION.DAT)");
    } else {
      OpenArchive archive(archivePath);
      const NameCodePage names(codePage);
      for (const std::string& f : ArchiveFaults(archive, names)) fault(archivePath, f);
      bool found = false;
      for (const tarn::DirectoryEntry& e : archive.directory.entries)
        if (e.HasValidNameLength() && UpperAscii(e.Name()) == UpperAscii(InstalledProgram)) found = true;
      for (const tarn::RenamePair& p : ReadRenameList(archive).pairs)
        if (UpperAscii(p.longName) == UpperAscii(InstalledProgram)) found = true;
      if (!found) fault(archivePath, std::string("holds no ") + InstalledProgram);
    }
  }

  // Judged whatever the year was. Only the kind of program is checked here, not its signature.
  const fs::path setupPath = folder / SetupName;
  if (!fs::is_regular_file(setupPath, ec)) {
    fault(setupPath, "missing");
  } else if (std::string why = NotA32BitWindowsProgram(ReadWholeFile(setupPath)); !why.empty()) {
    fault(setupPath, why);
  }

  // Reported together at the end, in the order found: VERSION.DAT, the archive, setup.exe.
  for (const auto& [file, cause] : faults) Report(file, cause);
  if (faults.empty()) {
    std::printf("%s: OK\n", PathText(folder).c_str());
    return ExitOk;
  }
  std::printf("%s: %zu fault%s\n", PathText(folder).c_str(), faults.size(), faults.size() == 1 ? "" : "s");
  return ExitFaults;
}

}  // namespace paxtool
