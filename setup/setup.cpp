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

// Everything after the version file, under the failure guard.
void RunInstallationSteps() {
  DestinationFolder.clear();
  if (!QueryDestination(DestinationFolder, IconOnly)) return;
  if (!IconOnly) {
    RunProgressDialog(DestinationFolder);
    RunInstalledSetup(DestinationFolder);
    RegisterUninstall(DestinationFolder);
  }
  std::string shortcutFile = DisplayName + ".lnk";
  // The desktop question depends on the kind as the destination dialog left it.
  CreateShortcuts(!IsUpdateKind(), DestinationFolder, "diradore.exe", "", "Tarn-Etc", shortcutFile);
  win::SetExitCode(0);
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



void RunInstalledSetup(const std::string&) {}
