// paxtool: the publisher's command-line tool for PAX archives.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <exception>

#include "commands.h"
#include "report.h"

namespace {

// Shown below the help text; the numbers must agree with ExitCode in report.h.
constexpr const char* ExitCodesText =
    "Exit codes: 0 done and sound; 1 faults found (damaged data, names refused, renames not made);\n"
    "2 usage error or a file that cannot be read or written.";

// Gives no value when the variable is unset or empty, so callers can tell that from a real 0.
std::optional<std::int64_t> SourceDateEpoch() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  // The number must reach the end of the text: "12x" stops at the x and is refused, as is "-5".
  if (*end != '\0' || value < 0) throw paxtool::ToolError("SOURCE_DATE_EPOCH", "not a count of seconds");
  return value;
}

// The dictionary holds 64 << bits bytes: 1024 gives 4, 2048 gives 5 and 4096 gives 6. Any other
// size would also give 6, so the options check the size during the parse.
unsigned DictionaryBits(unsigned size) { return size == 1024 ? 4 : size == 2048 ? 5 : 6; }

tarn::ImplodeLevel Level(bool fast) { return fast ? tarn::ImplodeLevel::Fast : tarn::ImplodeLevel::Best; }

constexpr const char* FastText = "Implode several times faster, a few per cent larger (default: the smallest streams)";

}  // namespace

// Declares every subcommand with the variables its options fill, parses once, then runs the one
// command chosen. The variables must outlive the parse because the options write into them by
// reference.
int main(int argc, char** argv) {
  CLI::App app{"paxtool: create, list, test and extract PAX archives, and implode or explode raw streams."};
  app.name("paxtool");
  // Exactly one subcommand is needed; a bare call is a usage error. This is what allows several
  // commands to share one variable for the same option.
  app.require_subcommand(1);
  app.footer(ExitCodesText);
  app.set_version_flag("--version", std::string("paxtool ") + PAXTOOL_VERSION, "Print paxtool's version and exit");
  // Shared by list, test and verify.
  bool json = false;
  const char* jsonHelp = "One JSON document on stdout instead of lines (schema in paxtool's README)";
  const auto dictionaries = CLI::IsMember({1024u, 2048u, 4096u});

  paxtool::CreateOptions create;
  std::vector<std::string> createInputs;
  std::string createOutput;
  unsigned createDictionary = 4096;
  CLI::App* cmdCreate = app.add_subcommand(
      "create", "Make an archive of files or of a flat folder. Members get unique upper-case 8.3 short names;\n"
                "LONGNAME.$$$ restores the others. Each member is stored or imploded, whichever is smaller.\n"
                "Times come from the files, or all from SOURCE_DATE_EPOCH when it is set.");
  cmdCreate->add_option("-o,--output", createOutput, "The archive to write")->required();
  cmdCreate->add_option("inputs", createInputs, "Files, or folders without sub-folders")->required();
  cmdCreate->add_flag("--store", create.store, "Store every member, implode none");
  cmdCreate->add_option("--dictionary", createDictionary, "Dictionary size: 1024, 2048 or 4096 (default)")
      ->check(dictionaries);
  // 0 stands for "not given" and is passed on as such; a typed 0 is refused by the range check.
  // Shared by create, test, extract and dist.
  unsigned threads = 0;
  const char* threadsText = "Threads to work on side by side (default: one per processor; extract: as many as pay off)";
  cmdCreate->add_option("-j,--threads", threads, threadsText)->check(CLI::Range(1u, 256u));
  bool createFast = false;
  cmdCreate->add_flag("--fast", createFast, FastText);

  // The archive path is shared by list, test and extract; the folder is used by extract alone and
  // stays the current one unless given.
  std::string archive, folder = ".";
  CLI::App* cmdList = app.add_subcommand("list", "Show members: name, size, packed size, ratio, date, CRC, method, long name");
  cmdList->add_option("archive", archive, "The archive")->required();
  cmdList->add_flag("--json", json, jsonHelp);
  CLI::App* cmdTest = app.add_subcommand("test", "Check every member's CRC and stream and the rename list; a line per fault");
  cmdTest->add_option("archive", archive, "The archive")->required();
  cmdTest->add_flag("--json", json, jsonHelp);
  cmdTest->add_option("-j,--threads", threads, threadsText)->check(CLI::Range(1u, 256u));
  CLI::App* cmdExtract = app.add_subcommand(
      "extract", "Extract into a folder as the installer does: unsafe names refused, existing files replaced,\n"
                 "long names restored last, over an older file or link of that name as on an update (never\n"
                 "over a folder or another member's name), times from the archive (UTC)");
  cmdExtract->add_option("archive", archive, "The archive")->required();
  cmdExtract->add_option("-C,--into", folder, "The folder to extract into (default: the current one)");
  cmdExtract->add_option("-j,--threads", threads, threadsText)->check(CLI::Range(1u, 256u));

  paxtool::ImplodeFilterOptions implode;
  unsigned implodeDictionary = 4096;
  // Both false is a valid state: then no literal mode is forced.
  bool ascii = false, binary = false;
  CLI::App* cmdImplode = app.add_subcommand("implode", "Compress a raw stream (stdin to stdout by default)");
  cmdImplode->add_option("input", implode.input, "Input file, - for stdin");
  cmdImplode->add_option("output", implode.output, "Output file, - for stdout");
  auto* asciiFlag = cmdImplode->add_flag("--ascii", ascii, "Coded ASCII literals");
  // Giving both literal flags is a parse error, so at most one of them is true later on.
  cmdImplode->add_flag("--binary", binary, "Plain 8-bit literals")->excludes(asciiFlag);
  cmdImplode->add_option("--dictionary", implodeDictionary, "Dictionary size: 1024, 2048 or 4096 (default)")
      ->check(dictionaries);
  bool implodeFast = false;
  cmdImplode->add_flag("--fast", implodeFast, FastText);
  cmdImplode->footer("Without --ascii or --binary the smaller of the two streams is written.");

  // A dash means stdin or stdout, so explode without arguments works as a filter.
  std::string explodeInput = "-", explodeOutput = "-";
  CLI::App* cmdExplode = app.add_subcommand("explode", "Decompress a raw imploded stream (stdin to stdout by default)");
  cmdExplode->add_option("input", explodeInput, "Input file, - for stdin");
  cmdExplode->add_option("output", explodeOutput, "Output file, - for stdout");

  paxtool::DistOptions dist;
  // Options fill these strings, which are copied into dist after the parse. distSetup starts from
  // the default in dist, so leaving out --setup copies the same path back, and the help can show
  // it.
  std::string distProduct, distOutput, distSetup = dist.setup.string(), distVersion, distCert, distKey;
  unsigned distDictionary = 4096;
  CLI::App* cmdDist = app.add_subcommand(
      "dist", "Lay out a distribution folder: setup.exe, VERSION.DAT and the archive named by the year\n"
              "(YYone.pax) of the product's files; reproducible with SOURCE_DATE_EPOCH");
  cmdDist->add_option("product", distProduct, "Flat folder of the product's files (with diradore.exe)")->required();
  cmdDist->add_option("-o,--output", distOutput, "The distribution folder (new or empty)")->required();
  cmdDist->add_option("--year", dist.year, "Program year, four digits")->required();
  cmdDist->add_option("--version", distVersion, "Version as MAJOR.MINOR, as 3.12")->required();
  cmdDist->add_option("--setup", distSetup, "The release setup.exe to copy")->capture_default_str();
  cmdDist->add_flag("--store", dist.store, "Store every member, implode none");
  cmdDist->add_option("-j,--threads", threads, threadsText)->check(CLI::Range(1u, 256u));
  cmdDist->add_option("--dictionary", distDictionary, "Dictionary size: 1024, 2048 or 4096 (default)")
      ->check(dictionaries);
  bool distFast = false;
  cmdDist->add_flag("--fast", distFast, FastText);
  auto* certOption = cmdDist->add_option("--cert", distCert, "Sign setup.exe with this certificate (PEM), with osslsigncode");
  auto* keyOption = cmdDist->add_option("--key", distKey, "The certificate's private key (PEM)");
  // Each option requires the other, so dist gets either both a certificate and a key or neither.
  certOption->needs(keyOption);
  keyOption->needs(certOption);

  std::string verifyFolder;
  CLI::App* cmdVerify = app.add_subcommand(
      "verify", "Check a distribution folder: VERSION.DAT, the archive named by its year and every member,\n"
                "names, the rename list, diradore.exe in the archive, setup.exe a 32-bit Windows program");
  cmdVerify->add_option("folder", verifyFolder, "The distribution folder")->required();
  cmdVerify->add_flag("--json", json, jsonHelp);

  // The archive's names are bytes in the publisher's Windows code page.
  unsigned codePage = paxtool::DefaultCodePage();
  // implode and explode are left out because they work on raw streams, which carry no member
  // names.
  for (CLI::App* command : {cmdCreate, cmdList, cmdTest, cmdExtract, cmdDist, cmdVerify})
    command->add_option("--code-page", codePage,
                        "Windows code page of the names in the archive: 1250-1258, 874, 932, 936, 949 or 950\n"
                        "(default " + std::to_string(paxtool::DefaultCodePage()) + ")");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version as exceptions too, with exit code 0; app.exit prints
    // their text.
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    // Real usage errors take the tool's own message form and exit code 2, in place of the codes of
    // CLI11.
    paxtool::Report("", std::string(e.what()) + " (see paxtool --help)");
    return paxtool::ExitFailure;
  }

  try {
    paxtool::NameCodePage{codePage};  // refuses an unknown code page before any work
    // A subcommand converts to true when it was given on the command line.
    if (*cmdCreate) {
      for (const std::string& in : createInputs) create.inputs.emplace_back(in);
      create.output = createOutput;
      create.dictionaryBits = DictionaryBits(createDictionary);
      create.level = Level(createFast);
      // Read only for create and dist, so a malformed variable does not stop the other commands.
      create.sourceDateEpoch = SourceDateEpoch();
      create.codePage = codePage;
      create.threads = threads;
      return paxtool::Create(create);
    }
    // The flag can only be set by list, test or verify; the branches for other commands ignore
    // this value.
    const paxtool::Output output = json ? paxtool::Output::Json : paxtool::Output::Text;
    if (*cmdList) return paxtool::List(archive, codePage, output);
    if (*cmdTest) return paxtool::Test(archive, codePage, output, threads);
    if (*cmdExtract) return paxtool::Extract(archive, folder, codePage, threads);
    if (*cmdImplode) {
      // With neither flag the mode keeps its default from ImplodeFilterOptions.
      if (ascii) implode.mode = tarn::LiteralMode::Ascii;
      if (binary) implode.mode = tarn::LiteralMode::Binary;
      implode.dictionaryBits = DictionaryBits(implodeDictionary);
      implode.level = Level(implodeFast);
      return paxtool::ImplodeFilter(implode);
    }
    if (*cmdExplode) return paxtool::ExplodeFilter(explodeInput, explodeOutput);
    if (*cmdDist) {
      // Splits at the first dot: "3.12" gives major "3" and minor "12". Both stay text, so a minor
      // of "05" keeps its zero.
      std::size_t dot = distVersion.find('.');
      if (dot == std::string::npos) throw paxtool::ToolError("--version", "give it as MAJOR.MINOR, as 3.12");
      dist.major = distVersion.substr(0, dot);
      dist.minor = distVersion.substr(dot + 1);
      dist.product = distProduct;
      dist.output = distOutput;
      dist.setup = distSetup;
      dist.certificate = distCert;
      dist.key = distKey;
      dist.dictionaryBits = DictionaryBits(distDictionary);
      dist.level = Level(distFast);
      dist.sourceDateEpoch = SourceDateEpoch();
      dist.codePage = codePage;
      dist.threads = threads;
      return paxtool::Dist(dist);
    }
    if (*cmdVerify) return paxtool::Verify(verifyFolder, codePage, output);
  } catch (const paxtool::ToolError& e) {
    // This handler must come before the one for std::exception, its base class, or the file name
    // would be lost from the message.
    paxtool::Report(e.file(), e.what());
    return paxtool::ExitFailure;
  } catch (const std::exception& e) {
    // Other exceptions, such as a failed allocation, carry no file name but end with the same exit
    // code.
    paxtool::Report("", e.what());
    return paxtool::ExitFailure;
  }
  // Reached only if no branch above matched, which the required subcommand rules out.
  return paxtool::ExitFailure;
}
