#include "UInstall.h"

#include <utility>

#include "names.h"
#include "util.h"
#include "win/registry.h"

void RegisterUninstall(const std::string& destination) {
  const std::string folder = WithTrailingSlash(destination);
  const std::string version = VersionMajor + "." + VersionMinor;
  const std::pair<const char*, std::string> values[] = {
      {"DisplayName", "Tarn-Etc for " + ProductYear},
      {"DisplayIcon", folder + "diradore.exe"},
      {"DisplayVersion", ProductYear + " " + version},
      {"Publisher", "Corvantis"},
      {"Version", version},
      {"VersionMajor", VersionMajor},
      {"VersionMinor", VersionMinor},
      {"InstallLocation", folder},
      {"UninstallString", "\"" + folder + "diradore.exe\" UNINSTALL"},
  };

  // The first refusal ends the sequence; what was written before it stays.
  // A key that could not be opened refuses the first write.
  win::Registry registry(KEY_ALL_ACCESS);
  registry.SetRoot(HKEY_LOCAL_MACHINE);
  bool written = registry.OpenKey(std::string(tarn::UninstallKeyParent) + "Tarn-Etc for " + ProductYear);
  for (const auto& [name, text] : values) written = written && registry.WriteString(name, text);
  if (!written) ShowError(nullptr, "Uninstall registration failed. Try Installing as Administrator");
}
