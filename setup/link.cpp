#include "link.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "util.h"
#include "win/comptr.h"
#include "win/process.h"

namespace {

// The folder's name for the message when the shell cannot resolve it.
const char* FolderName(int folder) {
  switch (folder) {
    case CSIDL_COMMON_PROGRAMS: return "Common Programs";
    case CSIDL_COMMON_DESKTOPDIRECTORY: return "Common Desktop";
    default: return "UNKNOWN";
  }
}

void SaveLink(IPersistFile* file, const std::string& path) {
  int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(length > 0 ? length : 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
  file->Save(wide.c_str(), FALSE);  // a refused save goes unreported
}

// The folder's path, or an empty text after telling the user that this
// shortcut is skipped: a bare name would land relative to the current folder.
std::string ShortcutFolder(int folder) {
  std::string path = SpecialFolderPath(folder);
  if (path.empty()) ShowError(nullptr, std::string("Link creation failure (") + FolderName(folder) + ")");
  return path;
}

}  // namespace

void CreateShortcuts(bool askAboutDesktop, const std::string& destination, const std::string& programFile,
                     const std::string& arguments, const std::string& startMenuFolder,
                     const std::string& shortcutFile) {
  // Declared in this order so that they are released as IPersistFile,
  // IShellLinkA, IUnknown.
  win::ComPtr<IUnknown> object;
  win::ComPtr<IShellLinkA> link;
  win::ComPtr<IPersistFile> file;
  if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.put_void()) != S_OK) {
    ShowError(nullptr, "Link creation failure (UNKNOWN)");
    return;
  }
  HRESULT result = object->QueryInterface(IID_IShellLinkA, link.put_void());
  if (SUCCEEDED(result)) result = object->QueryInterface(IID_IPersistFile, file.put_void());
  if (FAILED(result)) {
    // Raising never unwinds, so the references go first.
    file.reset();
    link.reset();
    object.reset();
    win::Raise(win::Error{"Interface not supported by the shell link object", "", static_cast<DWORD>(result)});
  }

  link->SetPath((WithTrailingSlash(destination) + programFile).c_str());
  if (!arguments.empty()) link->SetArguments(arguments.c_str());
  link->SetWorkingDirectory(destination.c_str());

  std::string programs = ShortcutFolder(CSIDL_COMMON_PROGRAMS);
  if (!programs.empty()) {
    std::string folder = programs + startMenuFolder;
    SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);  // with its parents; an existing one is kept
    SaveLink(file.get(), WithTrailingSlash(folder) + shortcutFile);
  }

  if (askAboutDesktop && AskYesNo(nullptr, "Would you like to add a shortcut to your Desktop")) {
    std::string desktop = ShortcutFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
    if (!desktop.empty()) SaveLink(file.get(), desktop + shortcutFile);
  }
}

std::string SpecialFolderPath(int folder) {
  win::CoTaskMem<ITEMIDLIST> list;
  SHGetSpecialFolderLocation(nullptr, folder, list.put());
  char path[MAX_PATH + 1] = {};
  if (list.get() && SHGetPathFromIDListA(list.get(), path)) return WithTrailingSlash(path);
  return std::string();
}
