// Proves that the shortcuts point at the installed program with its working
// directory as given, land in the all-users Start-menu folder (created with
// its parents, or reused) and, only when asked for and answered Yes, on the
// all-users desktop, the question coming after the Start-menu shortcut.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>

#include "link.h"
#include "boxscript.h"
#include "registration_support.h"
#include "util.h"
#include "win/comptr.h"
#include "win/messagebox.h"

namespace {

// Fixture tests call CreateShortcuts with names carrying the process id and judge it from outside:
// by the files left on disk, by links read back through the shell's own COM object, and by the
// boxes a BoxScript recorded. LookWhenAsked sits in front of the script's box function to check
// order, and UnresolvableFolder changes the registry so that a folder lookup can fail. SetUp
// initialises COM on the test thread, which ReadLink and CreateShortcuts need there. The error
// mode is set during static initialisation, before any test runs, so a critical error or crash
// does not wait on a system dialog.
const UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);

const char* const DesktopQuestion = "Would you like to add a shortcut to your Desktop";

// The strings mean something only when loaded is true; otherwise they are empty, which could pass
// for a link without arguments.
struct Link {
  bool loaded = false;
  std::string path, arguments, directory;
};

// Needs COM initialised on the calling thread. A failure to create the object or load the file
// returns early with loaded still false, so callers assert on that first.
Link ReadLink(const std::string& file) {
  Link link;
  win::ComPtr<IShellLinkA> shellLink;
  win::ComPtr<IPersistFile> persist;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              shellLink.put_void())) ||
      FAILED(shellLink->QueryInterface(IID_IPersistFile, persist.put_void())))
    return link;
  std::wstring wide(file.begin(), file.end());
  if (FAILED(persist->Load(wide.c_str(), STGM_READ))) return link;
  char text[MAX_PATH + 1] = {};
  // SLGP_RAWPATH gives the path as stored, without expanding environment variables.
  shellLink->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
  link.path = text;
  // Emptied before each getter, so that one which writes nothing yields an empty string and not
  // the previous field's text.
  text[0] = 0;
  shellLink->GetArguments(text, MAX_PATH);
  link.arguments = text;
  text[0] = 0;
  shellLink->GetWorkingDirectory(text, MAX_PATH);
  link.directory = text;
  link.loaded = true;
  return link;
}

// Notes whether a file exists at the moment each box appears, then lets the
// box script answer.
class LookWhenAsked {
 public:
  // The file and the empty record are in place before the function is swapped, because Look uses
  // both as soon as a box appears.
  explicit LookWhenAsked(const std::string& file) {
    file_ = file;
    seen_.clear();
    answer_ = win::SetMessageBoxFunction(&Look);
  }
  ~LookWhenAsked() { win::SetMessageBoxFunction(answer_); }
  LookWhenAsked(const LookWhenAsked&) = delete;
  LookWhenAsked& operator=(const LookWhenAsked&) = delete;
  const std::vector<bool>& seen() const { return seen_; }

 private:
  static int Look(HWND owner, const char* text, const char* caption, UINT flags) {
    // The look comes before forwarding: once answered, the code under test goes on and may create
    // more files.
    seen_.push_back(regtest::FileExists(file_));
    return answer_(owner, text, caption, flags);
  }
  // Static because the box function is a plain function pointer without a context argument. Only
  // one object may therefore live at a time.
  static inline std::string file_;
  static inline std::vector<bool> seen_;
  static inline win::MessageBoxFunction answer_ = nullptr;
};

// Scratch names in the prefix's all-users folders, removed before and after.
class CreateShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const std::string id = std::to_string(GetCurrentProcessId());
    programs_ = SpecialFolderPath(CSIDL_COMMON_PROGRAMS);
    desktop_ = SpecialFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY);
    ASSERT_FALSE(programs_.empty());
    ASSERT_FALSE(desktop_.empty());
    folderName_ = "Tarn-Etc Test " + id;
    fileName_ = "Tarn-Etc for Test" + id + ".lnk";
    // Process ids are reused, so an interrupted run may have left the same names behind, and a
    // stale link would pass for a newly saved one.
    CleanUp();
    ASSERT_TRUE(CopyFileA(regtest::BuildPath("tests/e2e/diradore/diradore.exe").c_str(),
                          (destination_.path() + "\\diradore.exe").c_str(), FALSE));
  }
  void TearDown() override {
    CleanUp();
    CoUninitialize();
  }
  // Errors are ignored because the names are usually absent. The folder paths end in a backslash,
  // so names are appended directly.
  void CleanUp() {
    std::error_code ignored;
    std::filesystem::remove_all(programs_ + folderName_, ignored);
    DeleteFileA((desktop_ + fileName_).c_str());
  }
  std::string StartMenuLink(const std::string& folder) const { return programs_ + folder + "\\" + fileName_; }
  std::string DesktopLink() const { return desktop_ + fileName_; }

  // As a member it exists before SetUp copies the program into it and goes only after TearDown.
  // The blanks in its name exercise paths with spaces.
  regtest::ScratchFolder destination_{"tarn link dest"};
  std::string programs_, desktop_, folderName_, fileName_;
};

TEST_F(CreateShortcutsTest, SpecialFolderPathEndsInABackslashOrIsEmpty) {
  for (int folder : {CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY}) {
    std::string path = SpecialFolderPath(folder);
    // More than three characters rules out a bare drive root such as "C:\" and keeps the index
    // size() - 2 below in range.
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(path.back(), '\\');
    EXPECT_NE(path[path.size() - 2], '\\');
    EXPECT_TRUE(std::filesystem::is_directory(path)) << path;
  }
  EXPECT_EQ(SpecialFolderPath(0x7F), "");  // no such folder
}

TEST_F(CreateShortcutsTest, SavesTheStartMenuShortcutAndAsksAboutTheDesktop) {
  struct Case {
    const char* name;
    bool ask;
    int answer;
    bool trailingBackslash;
    std::string arguments;
    bool expectDesktop;
  };
  // The case that is not asked still scripts Yes, so a box shown by mistake would be answered in
  // favour of the desktop shortcut and fail both checks.
  const Case cases[] = {
      {"asked, Yes", true, IDYES, false, "", true},
      {"asked, No leaves one shortcut", true, IDNO, true, "", false},
      {"an update kind is not asked", false, IDYES, true, "", false},
      {"arguments are set when given", true, IDYES, false, "/A b", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CleanUp();
    const std::string typed = destination_.path() + (c.trailingBackslash ? "\\" : "");
    tarntest::BoxScript boxes({c.answer});
    // Created after the script, so that the function it saves and forwards to is the script's;
    // destruction in reverse order then unwinds the two correctly.
    LookWhenAsked look(StartMenuLink(folderName_));

    CreateShortcuts(c.ask, typed, "diradore.exe", c.arguments, folderName_, fileName_);

    if (c.ask) {
      EXPECT_EQ(boxes.shown(), std::vector<tarntest::Box>{tarntest::Question(nullptr, DesktopQuestion)});
      // One element also means one box; false would mean the link was not yet on disk when the
      // question appeared.
      EXPECT_EQ(look.seen(), std::vector<bool>{true}) << "the question came before the Start-menu save";
    } else {
      EXPECT_TRUE(boxes.shown().empty());
    }
    EXPECT_EQ(regtest::FileExists(DesktopLink()), c.expectDesktop);

    std::vector<std::string> saved = {StartMenuLink(folderName_)};
    if (c.expectDesktop) saved.push_back(DesktopLink());
    for (const std::string& file : saved) {
      Link link = ReadLink(file);
      ASSERT_TRUE(link.loaded) << file;
      EXPECT_EQ(link.path, destination_.path() + "\\diradore.exe");
      EXPECT_EQ(link.arguments, c.arguments);
      // The working directory keeps the typed form while the target gets a single separator:
      // "C:\T\" gives directory "C:\T\" but target "C:\T\diradore.exe".
      EXPECT_EQ(link.directory, typed);
    }
  }
}

TEST_F(CreateShortcutsTest, CreatesMissingParentsAndReusesAnExistingFolder) {
  // The outer folder exists with something in it; the inner one does not.
  std::filesystem::create_directories(programs_ + folderName_);
  // This file's survival shows that the outer folder was reused and not emptied or replaced.
  const std::string keep = programs_ + folderName_ + "\\keep.txt";
  CloseHandle(CreateFileA(keep.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  // Two levels are missing, so creating just the last one would fail.
  const std::string nested = folderName_ + "\\Group\\Year";

  tarntest::BoxScript boxes;
  CreateShortcuts(false, destination_.path(), "diradore.exe", "", nested, fileName_);
  CreateShortcuts(false, destination_.path(), "diradore.exe", "", nested, fileName_);  // all exists now

  // Covers both calls: folders and a link that already exist must not be reported as a failure.
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_TRUE(regtest::FileExists(keep));
  EXPECT_TRUE(ReadLink(StartMenuLink(nested)).loaded);
  EXPECT_FALSE(regtest::FileExists(DesktopLink()));
}

// Points one of the shell's all-users folders somewhere that cannot be
// resolved, for the life of the object.
class UnresolvableFolder {
 public:
  explicit UnresolvableFolder(const char* name) : name_(name) {
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0,
                  KEY_QUERY_VALUE | KEY_SET_VALUE, &key_);
    char value[1024] = {};
    DWORD size = sizeof value - 1;
    had_ = RegQueryValueExA(key_, name_, nullptr, &type_, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
    // Keeps the raw bytes, terminator included, so that together with type_ the value can be
    // written back exactly as read.
    saved_.assign(value, size);
    const char nowhere[] = "Q:\\Tarn Nowhere";
    // sizeof counts the terminating null that a registry string needs: 15 characters make 16
    // bytes.
    RegSetValueExA(key_, name_, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(nowhere), sizeof nowhere);
  }
  // Also runs when the test skips or an assertion returns early, so the machine-wide setting does
  // not stay changed. A value that was not there before is deleted, not left empty.
  ~UnresolvableFolder() {
    if (had_) {
      RegSetValueExA(key_, name_, 0, type_, reinterpret_cast<const BYTE*>(saved_.data()),
                     static_cast<DWORD>(saved_.size()));
    } else {
      RegDeleteValueA(key_, name_);
    }
    RegCloseKey(key_);
  }
  UnresolvableFolder(const UnresolvableFolder&) = delete;
  UnresolvableFolder& operator=(const UnresolvableFolder&) = delete;

 private:
  const char* name_;
  HKEY key_ = nullptr;
  bool had_ = false;
  DWORD type_ = REG_EXPAND_SZ;
  std::string saved_;
};

TEST_F(CreateShortcutsTest, AFolderThatCannotBeResolvedSkipsItsShortcutWithAMessage) {
  struct Case {
    const char* folder;   // the shell's name of the folder made unresolvable
    int folderId;
    std::string message;  // shown once, before or after the question
    bool startMenuSaved, desktopSaved;
  };
  const Case cases[] = {
      {"Common Programs", CSIDL_COMMON_PROGRAMS, "Link creation failure (Common Programs)", false, true},
      {"Common Desktop", CSIDL_COMMON_DESKTOPDIRECTORY, "Link creation failure (Common Desktop)", true, false},
  };
  // Noted because an empty folder path joined to a name would be a relative path, resolved against
  // this folder.
  char current[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    CleanUp();
    // Scoped to the loop body, so one folder is restored before the next case breaks the other.
    UnresolvableFolder unresolvable(c.folder);
    if (!SpecialFolderPath(c.folderId).empty()) GTEST_SKIP() << "this Wine resolves the folder all the same";
    // Two answers, one for the question and one for the error box, whichever comes first.
    tarntest::BoxScript boxes({IDYES, IDYES});

    CreateShortcuts(true, destination_.path(), "diradore.exe", "", folderName_, fileName_);

    std::vector<tarntest::Box> expected = {tarntest::Question(nullptr, DesktopQuestion)};
    if (c.folderId == CSIDL_COMMON_PROGRAMS) {
      // The Start-menu step runs first, so its error precedes the question, which is still asked;
      // the desktop error can only follow the Yes.
      expected.insert(expected.begin(), tarntest::Error(nullptr, c.message));
    } else {
      expected.push_back(tarntest::Error(nullptr, c.message));
    }
    EXPECT_EQ(boxes.shown(), expected);
    EXPECT_EQ(regtest::FileExists(StartMenuLink(folderName_)), c.startMenuSaved);
    EXPECT_EQ(regtest::FileExists(DesktopLink()), c.desktopSaved);
    // Nothing lands relative to the current folder.
    EXPECT_FALSE(std::filesystem::exists(std::string(current) + "\\" + folderName_));
    EXPECT_FALSE(std::filesystem::exists(std::string(current) + "\\" + fileName_));
  }
}

// A thread on which COM was never initialised cannot create the shell link
// object: the message, and nothing else (no folder, no file, no question).
TEST_F(CreateShortcutsTest, AShellLinkObjectThatCannotBeCreatedIsReportedAlone) {
  tarntest::BoxScript boxes({IDYES});
  // COM is initialised per thread, and SetUp did so for the test's own thread only.
  std::thread withoutCom(
      [&] { CreateShortcuts(true, destination_.path(), "diradore.exe", "", folderName_, fileName_); });
  // Joined before the checks, since the lambda uses the fixture's members by reference and the
  // boxes must all be recorded.
  withoutCom.join();
  EXPECT_EQ(boxes.shown(), std::vector<tarntest::Box>{tarntest::Error(nullptr, "Link creation failure (UNKNOWN)")});
  EXPECT_FALSE(std::filesystem::exists(programs_ + folderName_));
  EXPECT_FALSE(regtest::FileExists(DesktopLink()));
}

}  // namespace
