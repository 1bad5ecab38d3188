#include "setup.h"

#include <objbase.h>

#include "UDest.h"
#include "UInstall.h"
#include "UKind.h"
#include "link.h"
#include "names.h"
#include "pform.h"
#include "util.h"
#include "win/process.h"

std::string DestinationFolder;
bool IconOnly = false;

namespace {

// The failure guard: an error that escapes a step of the installation ends
// the run at once, without a message of its own, with the standing exit code.
[[noreturn]] void EndRunSilently(const win::Error&) { win::OrderlyExit(win::ExitCode()); }

// Everything after the version file, under the failure guard. The exit code
// is decided here, and only here:
//   0  the run completed and showed no failure;
//   1  the run broke off: the destination dialog was cancelled, a fatal
//      error (FatalError ends the process with 1), or an error that reached
//      the failure guard (the code stands at 1 until the last step);
//   2  the run completed, but a failure was reported to the user after the
//      destination was accepted (the record kept by ShowError, util.h): a
//      CRC mismatch, a damaged archive, a member that could not be written,
//      the uninstall registration, a shortcut that could not be made, the
//      installed program that could not be started.
void RunInstallationSteps() {
  DestinationFolder.clear();
  if (!QueryDestination(DestinationFolder, IconOnly)) return;
  StartFailureRecord();
  if (!IconOnly) {
    RunProgressDialog(DestinationFolder);
    RunInstalledSetup(DestinationFolder);
    RegisterUninstall(DestinationFolder);
  }
  std::string shortcutFile = DisplayName + ".lnk";
  // The desktop question depends on the kind as the destination dialog left it.
  CreateShortcuts(!IsUpdateKind(), DestinationFolder, "diradore.exe", "", "Tarn-Etc", shortcutFile);
  win::SetExitCode(FailureReported() ? 2 : 0);
}

}  // namespace

void RunSetup() {
  win::SetExitCode(1);
  CoInitialize(nullptr);
  ParseCommandLine();
  ReadSetupVersion();
  win::RaiseHandler outside = win::SetRaiseHandler(EndRunSilently);
  RunInstallationSteps();
  win::SetRaiseHandler(outside);
  CoUninitialize();
  win::OrderlyExit(win::ExitCode());
}

void ParseCommandLine() {
  tarn::CommandLineOptions options = tarn::ParseOptions(ProgramArguments());
  ForcedDestination = options.forcedDestination;
  InstallKind = static_cast<std::uint8_t>(options.kind);
}

std::vector<std::string> ProgramArguments() { return tarn::SplitArguments(GetCommandLineA()); }



std::string InstalledSetupCommandLine(const std::string& destination, const std::string& setupDir,
                                      const std::vector<std::string>& arguments, std::uint8_t kind) {
  std::string line = Quoted(WithTrailingSlash(destination) + "diradore.exe") + " " + "SETUP " + Quoted(setupDir);
  for (const std::string& argument : arguments) line += " " + Quoted(argument);
  // Update alone: Existing is an update kind too, but the program is not told.
  if (kind == Update) line += " /U";
  return line;
}

void RunInstalledSetup(const std::string& destination) {
  // The working directory is the destination exactly as the user gave it.
  if (RunAndWait(InstalledSetupCommandLine(destination, SetupDir(), ProgramArguments(), InstallKind), destination))
    return;
  // The product would be left half set up without a sign: the system's text,
  // then the program it concerns. The run goes on with the registration.
  std::string text = LastErrorText();
  if (!text.empty()) text += "\r\r";
  ShowError(nullptr, text + Quoted(WithTrailingSlash(destination) + "diradore.exe"));
}
