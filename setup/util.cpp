#include "util.h"

#include "names.h"
#include "win/messagebox.h"
#include "win/process.h"

std::string ProductYear;
std::string YearSuffix;
std::string ProfileKey;
std::string DisplayName;
std::string DefaultFolderName;
std::string ArchiveName;
std::string VersionMajor;
std::string VersionMinor;
std::string ForcedDestination;

namespace {

const char* const SetupCaption = "Tarn-Etc Setup";
const char* const ErrorCaption = "Tarn-Etc Setup Error";

bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }

}  // namespace

void SetProductYear(const std::string& year) {
  tarn::ProductNames names = tarn::NamesForYear(year);
  ProductYear = names.ProductYear;
  YearSuffix = names.YearSuffix;
  ProfileKey = names.ProfileKey;
  DisplayName = names.DisplayName;
  DefaultFolderName = names.DefaultFolderName;
  ArchiveName = names.ArchiveName;
}

void ShowError(HWND owner, const std::string& text) {
  win::ShowMessageBox(owner, text.c_str(), ErrorCaption, MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

bool AskYesNo(HWND owner, const std::string& text) {
  return win::ShowMessageBox(owner, text.c_str(), SetupCaption,
                             MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL | MB_SETFOREGROUND) == IDYES;
}

bool AskWarningYesNo(HWND owner, const std::string& text) {
  return win::ShowMessageBox(owner, text.c_str(), SetupCaption,
                             MB_YESNO | MB_ICONWARNING | MB_TASKMODAL | MB_SETFOREGROUND) == IDYES;
}

void FatalError(HWND owner, const std::string& text) {
  ShowError(owner, text);
  // A fatal error is a run that broke off: exit code 1, so that a caller is
  // never told that it succeeded.
  win::OrderlyExit(1);
}

std::string LastErrorText() {
  DWORD code = GetLastError();
  char buffer[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                           nullptr, code, 0, buffer, sizeof buffer, nullptr);
  while (n > 0 && (static_cast<unsigned char>(buffer[n - 1]) <= ' ' || buffer[n - 1] == '.')) --n;
  return std::string(buffer, n);
}

void ShowLastError(HWND owner) {
  std::string text = LastErrorText();
  if (!text.empty()) ShowError(owner, text);
}

std::string SetupDir() {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path, n < sizeof path ? n : 0);
  std::string::size_type slash = folder.find_last_of("\\:");
  folder.resize(slash == std::string::npos ? 0 : slash + 1);
  return WithTrailingSlash(folder);
}

std::string WithTrailingSlash(const std::string& path) { return tarn::WithTrailingSlash(path, IsLeadByte); }

std::string Quoted(const std::string& text) { return tarn::Quoted(text); }

// ---- start-up, shut-down and the setup's VERSION.DAT ----

AutoCompleteFunction AutoCompleteEntry() { return nullptr; }

void ReadSetupVersion() {}

void InitializeUtil() { SetProductYear("2000"); }

void FinalizeUtil() {}
