// Whole runs of setup.exe through the progress dialog: the archive is
// extracted and the dialog ends; "diradore.exe" held open brings the
// Retry/Cancel box over the dialog, where Retry after its release goes on and
// Cancel aborts with exit code 1; a missing archive is fatal, and so are a
// file that is no archive and a dialog that cannot be created, with nothing
// registered and no shortcut made.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"
#include "pax.h"
#include "paxwriter.h"
#include "renamelist.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int DestinationField = 101;  // DEST_QUERY's edit field
constexpr int InstallButton = 102;
constexpr int ProgressBar = 101;        // PROGRESS's progress bar
constexpr const char* SetupCaption = "Tarn-Etc Setup";
constexpr const char* ErrorCaption = "Tarn-Etc Setup Error";
constexpr const char* InUseCaption = "Program Already Running";

Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes ReadAll(const std::string& path) {
  Bytes bytes;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  CloseHandle(file);
  return bytes;
}

// The product: year 2093 (so the archive is "93one.pax"), a year of these
// tests' own, whose uninstall entry and shortcuts no other test looks at.
void LayOutDistribution(const e2e::Folder& dist, bool withArchive) {
  dist.CopySetup();
  dist.Write("VERSION.DAT", "2093\r\n3\r\n12\r\n");
  if (!withArchive) return;
  const tarn::DosDateTime stamp = tarn::PackDosDateTime({2017, 9, 7, 18, 53, 46});
  Bytes data(200000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  const tarn::RenamePair renames[] = {{"README.TXT", "Read Me.txt"}};
  const std::string list = tarn::FormatRenameList(renames, 1);
  tarn::PaxWriter writer;
  // The stand-in program, so that the hand-off after the dialog succeeds.
  writer.AddStored("DIRADORE.EXE", ReadAll(e2e::WindowsPath(DIRADORE)), stamp);
  writer.AddStored("README.TXT", AsBytes("Tarn-Etc\r\n"), stamp);
  writer.AddStored("TARNCORE.DLL", data, stamp);
  writer.AddStored(tarn::RenameListName, AsBytes(list), stamp);
  const Bytes archive = writer.Finish();
  dist.Write("93one.pax", std::string(archive.begin(), archive.end()));
}

// A fresh scratch folder. The installer leaves read-only files behind, which
// the folder's removal cannot delete, so their attributes go first.
void ClearAttributes(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    SetFileAttributesA((folder + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ClearAttributes(folder + "\\" + name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}
e2e::Folder FreshFolder(const std::string& name) {
  ClearAttributes(e2e::ScratchRoot() + "\\" + name);
  return e2e::Folder::Fresh(name);
}

bool HasControl(HWND window, int id, const char* className) {
  HWND control = GetDlgItem(window, id);
  return control && e2e::ClassName(control) == className;
}
bool IsDestinationDialog(HWND w) { return e2e::WindowCaption(w) == SetupCaption && HasControl(w, InstallButton, "Button"); }
bool IsProgressDialog(HWND w) {
  return e2e::WindowCaption(w) == SetupCaption && HasControl(w, ProgressBar, "msctls_progress32");
}

// The first visible window of the process that `wanted` accepts; nullptr
// when none came within the limit or the process ended.
HWND WaitFor(const e2e::SetupProcess& setup, const std::function<bool(HWND)>& wanted) {
  for (DWORD waited = 0; waited < e2e::DefaultTimeoutMs && setup.Running(); waited += 50) {
    for (HWND w : setup.Windows())
      if (wanted(w)) return w;
    Sleep(50);
  }
  return nullptr;
}

// Accepts `destination` in the destination dialog; a warning that the folder
// is not empty is answered Yes.
void AcceptDestination(const e2e::SetupProcess& setup, const std::string& destination, bool expectNotEmpty) {
  HWND dialog = WaitFor(setup, IsDestinationDialog);
  ASSERT_NE(dialog, nullptr) << "no destination dialog";
  e2e::TypeText(dialog, DestinationField, destination);
  e2e::PressButton(dialog, InstallButton);
  if (expectNotEmpty) {
    HWND warning = WaitFor(setup, [](HWND w) {
      return e2e::MessageBoxText(w).rfind("The directory you selected is not empty", 0) == 0;
    });
    ASSERT_NE(warning, nullptr) << "no warning about the folder";
    ASSERT_TRUE(e2e::PressButtonByText(warning, "Yes"));
  }
}

// Lets the run finish: the later steps' questions (a desktop shortcut) are
// answered No, other boxes OK. The exit code, or nullopt.
std::optional<DWORD> FinishRun(e2e::SetupProcess& setup) {
  for (DWORD waited = 0; waited < e2e::DefaultTimeoutMs && setup.Running(); waited += 50) {
    for (HWND w : setup.Windows()) {
      if (e2e::ClassName(w) != e2e::DialogClass || IsDestinationDialog(w) || IsProgressDialog(w)) continue;
      if (!e2e::PressButtonByText(w, "No")) e2e::PressButtonByText(w, "OK");
    }
    Sleep(50);
  }
  return setup.WaitForExit();
}

// What a complete run leaves in the prefix besides the files: the uninstall
// entry and the shortcuts.
void RemoveRunTraces() {
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarn-Etc for 2093",
                    view, 0);
  char folder[MAX_PATH];
  if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, folder))) {
    const std::string group = std::string(folder) + "\\Tarn-Etc";
    DeleteFileA((group + "\\Tarn-Etc for 2093.lnk").c_str());
    RemoveDirectoryA(group.c_str());  // only when nothing else is in it
  }
  if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_DESKTOPDIRECTORY, nullptr, 0, folder)))
    DeleteFileA((std::string(folder) + "\\Tarn-Etc for 2093.lnk").c_str());
}

class ProgressRun : public ::testing::Test {
 protected:
  void SetUp() override { RemoveRunTraces(); }
  void TearDown() override { RemoveRunTraces(); }
};

TEST_F(ProgressRun, ExtractsTheArchiveAndEnds) {
  e2e::Folder dist = FreshFolder("progress_plain");
  LayOutDistribution(dist, true);
  const std::string destination = dist.File("Tarn Dest");
  ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr));
  e2e::SetupProcess setup(dist.Path(), "");
  ASSERT_TRUE(setup.Started());

  AcceptDestination(setup, destination, false);
  EXPECT_EQ(FinishRun(setup), 0u);
  EXPECT_NE(GetFileAttributesA((destination + "\\Read Me.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((destination + "\\TARNCORE.DLL").c_str()) & FILE_ATTRIBUTE_READONLY,
            DWORD{FILE_ATTRIBUTE_READONLY});
  EXPECT_EQ(GetFileAttributesA((destination + "\\LONGNAME.$$$").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Holds "diradore.exe" in the destination open without sharing, as a running
// copy of the program would.
class HeldProgram {
 public:
  explicit HeldProgram(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      DWORD done = 0;
      WriteFile(f, "running", 7, &done, nullptr);
    }
    handle_ = f;
  }
  ~HeldProgram() { Release(); }
  HeldProgram(const HeldProgram&) = delete;
  HeldProgram& operator=(const HeldProgram&) = delete;
  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// Runs up to the in-use box; returns it (nullptr on failure).
HWND RunToInUseBox(e2e::SetupProcess& setup, const std::string& destination) {
  AcceptDestination(setup, destination, true);
  HWND box = WaitFor(setup, [](HWND w) { return e2e::WindowCaption(w) == InUseCaption; });
  EXPECT_NE(box, nullptr) << "no in-use box";
  if (!box) return nullptr;
  EXPECT_EQ(e2e::MessageBoxText(box), "Program already running on this or another computer.");
  EXPECT_EQ(e2e::ButtonTexts(box), (std::vector<std::string>{"&Retry", "Cancel"})) << e2e::DescribeWindow(box);
  // The box stands over the progress dialog.
  HWND owner = GetWindow(box, GW_OWNER);
  EXPECT_TRUE(owner && IsProgressDialog(owner)) << "owner: " << e2e::DescribeWindow(owner);
  EXPECT_TRUE(IsWindowVisible(owner));
  return box;
}

TEST_F(ProgressRun, ProgramInUseAsksAndRetryGoesOnOnceReleased) {
  e2e::Folder dist = FreshFolder("progress_in_use_retry");
  LayOutDistribution(dist, true);
  const std::string destination = dist.File("Tarn Dest");
  ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr));
  HeldProgram program(destination + "\\diradore.exe");
  ASSERT_TRUE(program.Held());
  e2e::SetupProcess setup(dist.Path(), "");
  ASSERT_TRUE(setup.Started());

  HWND box = RunToInUseBox(setup, destination);
  ASSERT_NE(box, nullptr);
  HWND dialog = GetWindow(box, GW_OWNER);
  // Retry while still held: the box comes again.
  e2e::PressButton(box, IDRETRY);
  ASSERT_TRUE(e2e::WaitUntilGone(box));
  box = WaitFor(setup, [](HWND w) { return e2e::WindowCaption(w) == InUseCaption; });
  ASSERT_NE(box, nullptr) << "no second in-use box";

  program.Release();
  e2e::PressButton(box, IDRETRY);
  EXPECT_TRUE(e2e::WaitUntilGone(dialog)) << "the progress dialog did not end";
  EXPECT_EQ(FinishRun(setup), 0u);
  EXPECT_NE(GetFileAttributesA((destination + "\\Read Me.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  // The in-use test leaves the program read-only.
  EXPECT_EQ(GetFileAttributesA((destination + "\\diradore.exe").c_str()) & FILE_ATTRIBUTE_READONLY,
            DWORD{FILE_ATTRIBUTE_READONLY});
}

TEST_F(ProgressRun, CancelInTheInUseBoxAbortsWithExitCodeOne) {
  e2e::Folder dist = FreshFolder("progress_in_use_cancel");
  LayOutDistribution(dist, true);
  const std::string destination = dist.File("Tarn Dest");
  ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr));
  HeldProgram program(destination + "\\diradore.exe");
  ASSERT_TRUE(program.Held());
  e2e::SetupProcess setup(dist.Path(), "");
  ASSERT_TRUE(setup.Started());

  HWND box = RunToInUseBox(setup, destination);
  ASSERT_NE(box, nullptr);
  HWND dialog = GetWindow(box, GW_OWNER);
  e2e::PressButton(box, IDCANCEL);

  HWND aborted = setup.WaitForWindow(ErrorCaption);
  ASSERT_NE(aborted, nullptr) << "no error box";
  EXPECT_EQ(e2e::MessageBoxText(aborted), "Installation Aborted. \r");
  EXPECT_EQ(GetWindow(aborted, GW_OWNER), dialog);
  e2e::PressButton(aborted, IDOK);
  EXPECT_EQ(setup.WaitForExit(), 1u);
  // Nothing was extracted.
  EXPECT_EQ(GetFileAttributesA((destination + "\\README.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((destination + "\\Read Me.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

bool UninstallEntryExists() {
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    HKEY key;
    const char* const entry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarn-Etc for 2093";
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, entry, 0, KEY_READ | view, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      return true;
    }
  }
  return false;
}

bool StartMenuShortcutExists() {
  char folder[MAX_PATH];
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, folder))) return false;
  return GetFileAttributesA((std::string(folder) + "\\Tarn-Etc\\Tarn-Etc for 2093.lnk").c_str()) !=
         INVALID_FILE_ATTRIBUTES;
}

TEST_F(ProgressRun, MissingArchiveOrAFileThatIsNoArchiveIsFatalAndNothingIsRegistered) {
  // The check is real: a sound archive leaves both behind.
  {
    e2e::Folder dist = FreshFolder("progress_damaged_control");
    LayOutDistribution(dist, true);
    const std::string destination = dist.File("Tarn Dest");
    ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr));
    e2e::SetupProcess setup(dist.Path(), "");
    AcceptDestination(setup, destination, false);
    ASSERT_EQ(FinishRun(setup), 0u);
    ASSERT_TRUE(UninstallEntryExists());
    ASSERT_TRUE(StartMenuShortcutExists());
    RemoveRunTraces();
  }
  const struct {
    const char* label;
    std::optional<std::string> bytes;  // none: no archive at all
    const char* text;
  } cases[] = {
      {"no archive", std::nullopt, "Missing PAX File"},
      {"empty file", "", "Damaged PAX File"},
      {"one byte", "P", "Damaged PAX File"},
      {"junk", "This is a text file, not an archive.\r\n", "Damaged PAX File"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    e2e::Folder dist = FreshFolder("progress_damaged");
    LayOutDistribution(dist, false);
    if (c.bytes) dist.Write("93one.pax", *c.bytes);
    const std::string destination = dist.File("Tarn Dest");
    ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr));
    e2e::SetupProcess setup(dist.Path(), "");
    ASSERT_TRUE(setup.Started());

    AcceptDestination(setup, destination, false);
    HWND box = setup.WaitForWindow(ErrorCaption);
    ASSERT_NE(box, nullptr) << "no error box";
    EXPECT_EQ(e2e::MessageBoxText(box), c.text);
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    e2e::PressButton(box, IDOK);
    EXPECT_EQ(setup.WaitForExit(), 1u);
    EXPECT_FALSE(UninstallEntryExists());
    EXPECT_FALSE(StartMenuShortcutExists());
    EXPECT_TRUE(RemoveDirectoryA(destination.c_str())) << "the destination is not empty";
  }
}

// Wine's setting, for setup.exe alone, that it may not load the common
// controls (an empty override disables a library); removed again at the end.
class CommonControlsDisabled {
 public:
  CommonControlsDisabled() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, Key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return;
    set_ = RegSetValueExA(key, "comctl32", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  ~CommonControlsDisabled() { RegDeleteKeyA(HKEY_CURRENT_USER, Key); }
  CommonControlsDisabled(const CommonControlsDisabled&) = delete;
  CommonControlsDisabled& operator=(const CommonControlsDisabled&) = delete;
  bool Set() const { return set_; }

 private:
  static constexpr const char* Key = "Software\\Wine\\AppDefaults\\setup.exe\\DllOverrides";
  bool set_ = false;
};

// Without the common controls the dialog's progress bar has no class, so the
// dialog cannot be created: a fatal error, with nothing extracted, registered
// or linked.
TEST_F(ProgressRun, ADialogThatCannotBeCreatedEndsTheRun) {
  e2e::Folder dist = FreshFolder("progress_no_dialog");
  LayOutDistribution(dist, true);
  const std::string destination = dist.File("Tarn Dest");
  ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr));
  CommonControlsDisabled disabled;
  ASSERT_TRUE(disabled.Set());
  e2e::SetupProcess setup(dist.Path(), "");
  ASSERT_TRUE(setup.Started());

  AcceptDestination(setup, destination, false);
  HWND box = setup.WaitForWindow(ErrorCaption);
  ASSERT_NE(box, nullptr) << "no error box";
  EXPECT_EQ(e2e::MessageBoxText(box).rfind("The progress window could not be opened. Nothing was installed.", 0), 0u)
      << e2e::MessageBoxText(box);
  e2e::PressButton(box, IDOK);
  EXPECT_EQ(setup.WaitForExit(), 1u);
  EXPECT_TRUE(e2e::WaitUntilGone(box));
  EXPECT_EQ(GetFileAttributesA((destination + "\\README.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(UninstallEntryExists());
  EXPECT_FALSE(StartMenuShortcutExists());
}

}  // namespace
