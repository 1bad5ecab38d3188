#include "util.h"

#include <cstdlib>

#include "names.h"
#include "win/handles.h"
#include "win/libraries.h"
#include "win/messagebox.h"
#include "win/process.h"
#include "win/textfile.h"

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

// The optional auto-completion of the destination field.
win::UniqueModule shlwapi;
AutoCompleteFunction autoCompleteEntry = nullptr;

// Off until the driver starts the record; then whether a failure was reported.
enum class FailureRecord { Off, Clean, Reported };
FailureRecord failureRecord = FailureRecord::Off;

void NoteFailure() {
  if (failureRecord == FailureRecord::Clean) failureRecord = FailureRecord::Reported;
}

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
  NoteFailure();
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

std::string LastErrorText() { return win::SystemErrorText(GetLastError()); }

void ShowLastError(HWND owner) {
  std::string text = LastErrorText();
  if (!text.empty()) ShowError(owner, text);
  NoteFailure();
}

void StartFailureRecord() { failureRecord = FailureRecord::Clean; }
bool FailureReported() { return failureRecord == FailureRecord::Reported; }

std::string SetupDir() {
  // The buffer grows until the whole path fits (a truncated path fills it).
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  // Cut after the last backslash or drive colon that is a character of its
  // own, not the trail byte of a double-byte character.
  std::size_t last = tarn::FindLastOf(path, "\\:", AnsiLeadBytes());
  path.resize(last == std::string::npos ? 0 : last + 1);
  return WithTrailingSlash(path);
}

namespace {

bool IsSystemLeadByte(unsigned char c) { return IsDBCSLeadByteEx(CP_ACP, c) != FALSE; }

// For UTF-8 Windows takes no flag but WC_ERR_INVALID_CHARS and no
// default-character pointers (ERROR_INVALID_FLAGS, ERROR_INVALID_PARAMETER);
// Wine takes them. Test builds refuse as Windows does.
int WideToAnsi(DWORD flags, const wchar_t* wide, int length, char* bytes, int size, BOOL* usedDefault) {
#ifdef TARN_WINDOWS_RULES
  if (GetACP() == CP_UTF8 && (flags & ~WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (GetACP() == CP_UTF8 && usedDefault) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
#endif
  return WideCharToMultiByte(CP_ACP, flags, wide, length, bytes, size, nullptr, usedDefault);
}

// The code page's exact text of one character; empty when it has none.
std::string AnsiTextOf(wchar_t character) {
  std::string text;
  ToAnsiExactly(&character, 1, text);
  return text;
}

tarn::CodePageTraits AskAnsiCodePage() {
  tarn::CodePageTraits traits;
  // The system knows no lead bytes of UTF-8 (IsDBCSLeadByteEx answers false
  // for every byte): its characters are the core's sequences.
  traits.isLeadByte = GetACP() == CP_UTF8 ? tarn::IsLeadByteUtf8 : IsSystemLeadByte;
  const wchar_t superscripts[] = {L'\u00B9', L'\u00B2', L'\u00B3'};
  for (std::size_t k = 0; k < traits.superscriptDigits.size(); ++k) traits.superscriptDigits[k] = AnsiTextOf(superscripts[k]);
  return traits;
}

// Asked of the system once. A plain flag, not a function's static: its
// thread-safe guard would link the run time's exception support into the
// release (over 100 KB), and the installer asks from one thread.
tarn::CodePageTraits ansiCodePage;
bool ansiCodePageAsked = false;

}  // namespace

bool ToAnsiExactly(const wchar_t* wide, int length, std::string& text) {
  text.clear();
  if (length == 0) return true;
  // UTF-8 writes every character as it is, so there is no best fit to
  // refuse, only a lone surrogate; Windows takes no other flag for it.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL lossy = FALSE;
  const int size = WideToAnsi(flags, wide, length, nullptr, 0, utf8 ? nullptr : &lossy);
  if (size <= 0 || lossy) return false;
  text.resize(static_cast<std::size_t>(size));
  if (WideToAnsi(flags, wide, length, text.data(), size, utf8 ? nullptr : &lossy) != size || lossy) {
    text.clear();
    return false;
  }
  return true;
}

const tarn::CodePageTraits& AnsiCodePage() {
  if (!ansiCodePageAsked) {
    ansiCodePage = AskAnsiCodePage();
    ansiCodePageAsked = true;
  }
  return ansiCodePage;
}

std::string WithTrailingSlash(const std::string& path) { return tarn::WithTrailingSlash(path, AnsiLeadBytes()); }

std::string Quoted(const std::string& text) { return tarn::Quoted(text); }

// ---- start-up, shut-down and the setup's VERSION.DAT ----

AutoCompleteFunction AutoCompleteEntry() { return autoCompleteEntry; }

void ReadSetupVersion() {
  std::string path = SetupDir() + "VERSION.DAT";
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    FatalError(nullptr, path + " does not exist");
  win::TextFile file;
  file.Open(path);
  std::string year = file.ReadLine();
  std::string major = file.ReadLine();
  std::string minor = file.ReadLine();
  file.Close();
  // The year becomes part of file, folder and registry names: an altered
  // file must not steer a shortcut or a key elsewhere.
  if (!tarn::IsUsableYearText(year, AnsiCodePage()) || !tarn::IsUsableVersionText(major) ||
      !tarn::IsUsableVersionText(minor))
    FatalError(nullptr, path + " is invalid");
  VersionMajor = major;
  VersionMinor = minor;
  if (!year.empty()) SetProductYear(year);
}

void InitializeUtil() {
  shlwapi.reset(win::LoadSystemLibrary("shlwapi.dll"));
  autoCompleteEntry = nullptr;
  if (shlwapi)
    autoCompleteEntry =
        reinterpret_cast<AutoCompleteFunction>(reinterpret_cast<void*>(GetProcAddress(shlwapi.get(), "SHAutoComplete")));
  SetProductYear("2000");
  // The orderly exit runs the finalisation, however the run ends.
  std::atexit(FinalizeUtil);
}

void FinalizeUtil() {
  autoCompleteEntry = nullptr;
  shlwapi.reset();
  for (std::string* text : {&ProductYear, &YearSuffix, &ProfileKey, &DisplayName, &DefaultFolderName, &ArchiveName,
                            &VersionMajor, &VersionMinor, &ForcedDestination}) {
    text->clear();
    text->shrink_to_fit();
  }
}
