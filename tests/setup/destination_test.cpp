// Proves the destination dialog and its proposal in-process: the DEST_QUERY
// template as designed, what the dialog shows, how every way of accepting,
// cancelling and browsing behaves, what QueryDestination hands back and
// remembers, and where DefaultDestination takes its proposal from.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "UDest.h"
#include "UKind.h"
#include "boxscript.h"
#include "browse.h"
#include "resource.h"
#include "testfiles.h"
#include "util.h"

namespace {

using tarntest::Box;
using tarntest::BoxScript;

const char Section[] = "TARN-ETC";
const std::string CancelQuestion = "Are you sure you wish to cancel installation?";

std::string IniPath() { return SetupDir() + "TARN.INI"; }

std::string ReadIni(const std::string& key) {
  char value[1024] = {};
  GetPrivateProfileStringA(Section, key.c_str(), "<none>", value, sizeof value, IniPath().c_str());
  return value;
}
std::string ReadProfile(const std::string& key) {
  char value[1024] = {};
  GetProfileStringA(Section, key.c_str(), "<none>", value, sizeof value);
  return value;
}

// Both stores without the test year's key, the names of year 2017, no
// forced destination; the same again afterwards.
class StoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProductYear("2017");
    ForcedDestination.clear();
    Clean();
  }
  void TearDown() override {
    Clean();
    SetCurrentDirectoryA(SetupDir().c_str());
    ForcedDestination.clear();
    VersionMajor.clear();
    VersionMinor.clear();
    InstallKind = Unset;
  }
  static void Clean() {
    DeleteFileA(IniPath().c_str());
    WriteProfileStringA(Section, "TY_17", nullptr);
  }
};

// ---- DefaultDestination and RememberDestination ----

using DefaultDestinationTest = StoresTest;

TEST_F(DefaultDestinationTest, ForcedDestinationIsProposedUnchanged) {
  WritePrivateProfileStringA(Section, "TY_17", "D:\\Stored", IniPath().c_str());
  WriteProfileStringA(Section, "TY_17", "D:\\Profile");
  for (const char* forced : {"E:", "E:\\x\\", " odd text"}) {
    ForcedDestination = forced;
    EXPECT_EQ(DefaultDestination(), forced);
  }
}

TEST_F(DefaultDestinationTest, SetupFolderFileWinsOverTheSystemProfile) {
  WriteProfileStringA(Section, "TY_17", "D:\\Profile");
  EXPECT_EQ(DefaultDestination(), "D:\\Profile");
  WritePrivateProfileStringA(Section, "TY_17", "D:\\Stored", IniPath().c_str());
  EXPECT_EQ(DefaultDestination(), "D:\\Stored");
  WritePrivateProfileStringA(Section, "TY_17", "", IniPath().c_str());
  EXPECT_EQ(DefaultDestination(), "D:\\Profile") << "an empty value counts as none";
  // Another year's key is not this year's.
  SetProductYear("2016");
  EXPECT_NE(DefaultDestination(), "D:\\Profile");
}

TEST_F(DefaultDestinationTest, ShortRememberedValuesAreBareDrives) {
  struct Case {
    const char* stored;
    const char* proposed;
  };
  const Case cases[] = {
      {"D:", "D:\\tarnetc.w17"},
      {"D:\\", "D:\\tarnetc.w17"},
      {"D", "D\\tarnetc.w17"},
      {"D:\\A", "D:\\A"},
      {"D:\\Apps\\tarnetc.w17", "D:\\Apps\\tarnetc.w17"},
  };
  for (const Case& c : cases) {
    WritePrivateProfileStringA(Section, "TY_17", c.stored, IniPath().c_str());
    EXPECT_EQ(DefaultDestination(), c.proposed) << "TARN.INI " << c.stored;
    Clean();
    WriteProfileStringA(Section, "TY_17", c.stored);
    EXPECT_EQ(DefaultDestination(), c.proposed) << "profile " << c.stored;
    Clean();
  }
}

// A value cut to a buffer would propose another folder than the one
// remembered: values come back whole, however long (validation judges them
// when the user accepts), the lengths around the reading's first buffer and
// its doublings among them.
TEST_F(DefaultDestinationTest, LongValuesComeBackWhole) {
  for (std::size_t length : {254u, 255u, 256u, 300u, 511u, 512u, 1100u}) {
    const std::string value = "D:\\" + std::string(length - 3, 'x');
    for (bool inIni : {true, false}) {
      if (inIni)
        WritePrivateProfileStringA(Section, "TY_17", value.c_str(), IniPath().c_str());
      else
        WriteProfileStringA(Section, "TY_17", value.c_str());
      EXPECT_EQ(DefaultDestination(), value) << length << (inIni ? " in TARN.INI" : " in the profile");
      Clean();
    }
  }
}

TEST_F(DefaultDestinationTest, RememberWritesBothStoresAndEmptyTextStoresAnEmptyValue) {
  RememberDestination("D:\\Apps\\tarnetc.w17");
  EXPECT_EQ(ReadIni("TY_17"), "D:\\Apps\\tarnetc.w17");
  EXPECT_EQ(ReadProfile("TY_17"), "D:\\Apps\\tarnetc.w17");
  std::ifstream file(IniPath(), std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(content.find("[TARN-ETC]"), std::string::npos) << content;
  EXPECT_NE(content.find("TY_17=D:\\Apps\\tarnetc.w17"), std::string::npos) << content;

  RememberDestination("");
  EXPECT_EQ(ReadIni("TY_17"), "") << "the key stays, with an empty value";
  EXPECT_EQ(ReadProfile("TY_17"), "");
  // On to the drive scans: a drive root and the default folder name.
  std::string proposal = DefaultDestination();
  ASSERT_GE(proposal.size(), 3u);
  EXPECT_EQ(proposal.substr(1), ":\\tarnetc.w17");
}

// ---- the template ----

// Reads a classic dialog template as the resource holds it.
struct TemplateReader {
  const BYTE* p;
  WORD Word() {
    WORD w = static_cast<WORD>(p[0] | p[1] << 8);
    p += 2;
    return w;
  }
  DWORD Dword() {
    DWORD lo = Word();
    return lo | static_cast<DWORD>(Word()) << 16;
  }
  std::string Text() {  // a zero-ended UTF-16 text; ASCII here
    std::string s;
    while (WORD c = Word()) s += static_cast<char>(c);
    return s;
  }
  std::string NameOrAtom() {
    if (p[0] == 0xFF && p[1] == 0xFF) {
      p += 2;
      return "#" + std::to_string(Word());
    }
    return Text();
  }
  void AlignDword(const BYTE* base) {
    while ((p - base) % 4) ++p;
  }
};

TEST(DestQueryTemplate, IsTheClassicTemplateAsDesigned) {
  HRSRC found = FindResourceExA(nullptr, MAKEINTRESOURCEA(5), "DEST_QUERY", MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  ASSERT_NE(found, nullptr) << "DEST_QUERY, language neutral";
  const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  TemplateReader r{base};
  DWORD style = r.Dword();
  EXPECT_NE(static_cast<WORD>(style >> 16), 0xFFFF) << "not an extended template";
  EXPECT_EQ(style, static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT |
                                      DS_3DLOOK | DS_CENTER | DS_SETFOREGROUND));
  EXPECT_EQ(r.Dword(), 0u) << "extended-style word left clear";
  EXPECT_EQ(r.Word(), 7) << "controls";
  EXPECT_EQ(r.Word(), 11);
  EXPECT_EQ(r.Word(), 19);
  EXPECT_EQ(r.Word(), 250);
  EXPECT_EQ(r.Word(), 73);
  EXPECT_EQ(r.NameOrAtom(), "") << "no menu";
  EXPECT_EQ(r.NameOrAtom(), "") << "no class of its own";
  EXPECT_EQ(r.Text(), "Tarn-Etc Setup");
  EXPECT_EQ(r.Word(), 8);
  EXPECT_EQ(r.Text(), "MS Sans Serif");

  struct Item {
    DWORD style;
    DWORD exStyle;
    WORD x, y, cx, cy, id;
    const char* className;
    const char* text;
  };
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const Item items[] = {
      {child | WS_BORDER | WS_TABSTOP | ES_LEFT, WS_EX_CLIENTEDGE, 10, 18, 230, 12, 101, "#129", ""},
      {child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 35, 55, 15, 102, "#128", "&Install"},
      {child | WS_TABSTOP | BS_PUSHBUTTON, 0, 70, 35, 55, 15, 103, "#128", "&Browse"},
      {child | WS_TABSTOP | BS_PUSHBUTTON, 0, 130, 35, 55, 15, 104, "#128", "Icon &Only"},
      {child | WS_TABSTOP | BS_PUSHBUTTON, 0, 190, 35, 50, 15, 105, "#128", "&Cancel"},
      {child | WS_GROUP | SS_LEFTNOWORDWRAP, 0, 10, 8, 228, 10, 0xFFFF, "#130", "Please select a destination directory"},
      {child | WS_GROUP | SS_LEFT, 0, 12, 58, 72, 10, 107, "#130", ""},
  };
  for (const Item& item : items) {
    r.AlignDword(base);
    SCOPED_TRACE(item.id);
    EXPECT_EQ(r.Dword(), item.style);
    EXPECT_EQ(r.Dword(), item.exStyle);
    EXPECT_EQ(r.Word(), item.x);
    EXPECT_EQ(r.Word(), item.y);
    EXPECT_EQ(r.Word(), item.cx);
    EXPECT_EQ(r.Word(), item.cy);
    EXPECT_EQ(r.Word(), item.id);
    EXPECT_EQ(r.NameOrAtom(), item.className);
    EXPECT_EQ(r.NameOrAtom(), item.text);
    EXPECT_EQ(r.Word(), 0) << "no creation data";
  }
}

// ---- the dialog, played by a user thread ----

constexpr int WaitLimitMs = 30000;

bool PollUntil(const std::function<bool()>& done) {
  for (int waited = 0; waited < WaitLimitMs; waited += 20) {
    if (done()) return true;
    Sleep(20);
  }
  return done();
}

// The visible dialog (class #32770) of `thread` whose caption is `caption`,
// other than `except`.
HWND FindDialog(DWORD thread, const std::string& caption, HWND except = nullptr) {
  struct Search {
    std::string caption;
    HWND except;
    HWND found;
  } search{caption, except, nullptr};
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM data) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        char cls[64] = {}, text[256] = {};
        GetClassNameA(window, cls, sizeof cls);
        GetWindowTextA(window, text, sizeof text);
        if (window != s->except && IsWindowVisible(window) && std::string(cls) == "#32770" &&
            (s->caption.empty() || s->caption == text)) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string Text(HWND dialog, int id) {
  char buffer[512] = {};
  GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
  return buffer;
}

void Click(HWND dialog, int id) {
  // Sent, so that the click (and its scripted boxes) has been handled when
  // this returns.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void PostKey(HWND dialog, WORD key) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  HWND target = dialog;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus) target = info.hwndFocus;
  PostMessageA(target, WM_KEYDOWN, key, 1);
  PostMessageA(target, WM_KEYUP, key, 1 | (3u << 30));
}

struct DialogRun {
  bool accepted = false;
  std::string destination = "not set";
  bool iconOnly = true;
  HWND dialog = nullptr;
  bool endedByUser = true;  // false when the safety net had to end it
};

// Runs QueryDestination on this thread while `user` plays the dialog from
// another; a dialog the user leaves open is ended after the wait limit.
DialogRun RunDialog(const std::function<void(HWND)>& user) {
  DialogRun run;
  DWORD self = GetCurrentThreadId();
  std::thread player([&] {
    PollUntil([&] { return (run.dialog = FindDialog(self, "Tarn-Etc Setup")) != nullptr; });
    if (!run.dialog) return;
    user(run.dialog);
    if (!PollUntil([&] { return !IsWindow(run.dialog); })) {
      run.endedByUser = false;
      EndDialog(run.dialog, 2);
    }
  });
  run.accepted = QueryDestination(run.destination, run.iconOnly);
  player.join();
  return run;
}

class DestinationDialogTest : public StoresTest {
 protected:
  void SetUp() override {
    StoresTest::SetUp();
    if (!tarntest::TestDriveReady('T')) GTEST_SKIP() << "T: is not mapped (run through with_test_drives.sh)";
    root_ = "T:\\dialog";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ + "\\empty");
    ForcedDestination = root_ + "\\empty";
    ChosenDestination.clear();
    ChosenIconOnly = false;
  }
  void TearDown() override {
    StoresTest::TearDown();
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  std::string root_;
};

TEST_F(DestinationDialogTest, ShowsTheProposalAndVersionLineWithFocusInTheField) {
  struct Case {
    const char* major;
    const char* minor;
    const char* line;
  };
  const Case cases[] = {{"3", "12", "Version 3.12 for 2017"}, {"12", "", "Version 12. for 2017"}, {"", "5", ""}};
  for (const Case& c : cases) {
    VersionMajor = c.major;
    VersionMinor = c.minor;
    struct Seen {
      std::string caption, field, prompt, version, install, browse, iconOnly, cancel;
      HWND focus = nullptr, edit = nullptr;
    } seen;
    BoxScript script;
    DialogRun run = RunDialog([&](HWND dialog) {
      char caption[128] = {};
      GetWindowTextA(dialog, caption, sizeof caption);
      seen.caption = caption;
      seen.field = Text(dialog, IDC_DESTINATION);
      seen.version = Text(dialog, IDC_VERSION_LINE);
      seen.install = Text(dialog, IDC_INSTALL);
      seen.browse = Text(dialog, IDC_BROWSE);
      seen.iconOnly = Text(dialog, IDC_ICON_ONLY);
      seen.cancel = Text(dialog, IDC_CANCEL);
      seen.prompt = Text(dialog, 0xFFFF);
      GUITHREADINFO info{};
      info.cbSize = sizeof info;
      GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
      seen.focus = info.hwndFocus;
      seen.edit = GetDlgItem(dialog, IDC_DESTINATION);
      Click(dialog, IDC_INSTALL);
    });
    EXPECT_EQ(seen.caption, "Tarn-Etc Setup");
    EXPECT_EQ(seen.field, root_ + "\\empty");
    EXPECT_EQ(seen.prompt, "Please select a destination directory");
    EXPECT_EQ(seen.version, c.line);
    EXPECT_EQ(seen.install, "&Install");
    EXPECT_EQ(seen.browse, "&Browse");
    EXPECT_EQ(seen.iconOnly, "Icon &Only");
    EXPECT_EQ(seen.cancel, "&Cancel");
    EXPECT_EQ(seen.focus, seen.edit);
    EXPECT_TRUE(run.accepted);
    EXPECT_TRUE(run.endedByUser);
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(run.destination, root_ + "\\empty");
    EXPECT_FALSE(run.iconOnly);
  }
}

TEST_F(DestinationDialogTest, EscapeDoesNothingAndEnterAcceptsAsInstall) {
  std::string typed = root_ + "\\new\\";
  BoxScript script({IDYES});
  DialogRun run = RunDialog([&](HWND dialog) {
    SetDlgItemTextA(dialog, IDC_DESTINATION, typed.c_str());
    PostKey(dialog, VK_ESCAPE);
    PostKey(dialog, VK_RETURN);
  });
  EXPECT_TRUE(run.accepted);
  EXPECT_TRUE(run.endedByUser);
  EXPECT_EQ(run.destination, typed) << "handed back as typed, trailing backslash and all";
  EXPECT_FALSE(run.iconOnly);
  EXPECT_EQ(script.shown(), std::vector<Box>{tarntest::Question(
                                run.dialog, "The directory you selected does not exist.\r\r" + typed +
                                                "\r\rDo you wish to create it?")});
  EXPECT_EQ(InstallKind, Fresh);
  EXPECT_EQ(ReadIni("TY_17"), typed);
  EXPECT_EQ(ReadProfile("TY_17"), typed);
}

TEST_F(DestinationDialogTest, CancelAndCloseAskAndNoKeepsTheDialogWithItsText) {
  std::string typed = root_ + "\\kept text";
  struct Seen {
    std::vector<bool> open;
    std::vector<std::string> field;
  } seen;
  BoxScript script({IDNO, IDNO});
  DialogRun run = RunDialog([&](HWND dialog) {
    SetDlgItemTextA(dialog, IDC_DESTINATION, typed.c_str());
    auto look = [&] {
      // A posted message after the others, sent through: all before it is done.
      SendMessageA(dialog, WM_NULL, 0, 0);
      seen.open.push_back(IsWindowVisible(dialog) != FALSE);
      seen.field.push_back(Text(dialog, IDC_DESTINATION));
    };
    Click(dialog, IDC_CANCEL);
    look();
    SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    look();
    // Not SC_CLOSE as a whole: no question; the close request that follows
    // is swallowed like Escape.
    SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE | 2, 0);
    look();
    // Commands that do nothing: other ids, and notifications other than a click.
    Click(dialog, IDOK);
    Click(dialog, IDCANCEL);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_INSTALL, BN_SETFOCUS), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CANCEL, EN_CHANGE), 0);
    look();
    SetDlgItemTextA(dialog, IDC_DESTINATION, (root_ + "\\empty").c_str());
    Click(dialog, IDC_INSTALL);
  });
  EXPECT_EQ(seen.open, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(seen.field, std::vector<std::string>(4, typed));
  const Box question = tarntest::Question(run.dialog, CancelQuestion);
  EXPECT_EQ(script.shown(), (std::vector<Box>{question, question}));
  EXPECT_TRUE(run.accepted);
  EXPECT_EQ(run.destination, root_ + "\\empty");
}

TEST_F(DestinationDialogTest, LastAttemptDecidesIconOnly) {
  std::string missing = root_ + "\\later";
  // Icon Only on a missing folder: the current directory cannot be set; No
  // refuses. Then "&Install" creates and accepts it.
  {
    BoxScript script({IDNO, IDYES});
    DialogRun run = RunDialog([&](HWND dialog) {
      SetDlgItemTextA(dialog, IDC_DESTINATION, missing.c_str());
      Click(dialog, IDC_ICON_ONLY);
      Click(dialog, IDC_INSTALL);
    });
    EXPECT_TRUE(run.accepted);
    EXPECT_EQ(run.destination, missing);
    EXPECT_FALSE(run.iconOnly);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].flags, tarntest::WarningFlags);
  }
  // The other way round: "&Install" refused (No to the not-empty question),
  // then "Icon &Only" accepted.
  tarntest::WriteTextFile(missing + "\\file.txt", "x");
  BoxScript script({IDNO});
  DialogRun run = RunDialog([&](HWND dialog) {
    SetDlgItemTextA(dialog, IDC_DESTINATION, missing.c_str());
    Click(dialog, IDC_INSTALL);
    Click(dialog, IDC_ICON_ONLY);
  });
  EXPECT_TRUE(run.accepted);
  EXPECT_TRUE(run.iconOnly);
  EXPECT_EQ(ReadIni("TY_17"), missing) << "remembered whatever the button";
}

TEST_F(DestinationDialogTest, TextIsNeitherTrimmedNorNormalised) {
  std::string blank = " " + root_ + "\\empty";
  BoxScript script;
  DialogRun run = RunDialog([&](HWND dialog) {
    SetDlgItemTextA(dialog, IDC_DESTINATION, blank.c_str());
    Click(dialog, IDC_INSTALL);
    SetDlgItemTextA(dialog, IDC_DESTINATION, (root_ + "\\empty").c_str());
    Click(dialog, IDC_INSTALL);
  });
  EXPECT_EQ(script.shown(),
            std::vector<Box>{tarntest::Error(run.dialog, "Path is invalid, check for typos and try again")});
  EXPECT_TRUE(run.accepted);
}

TEST_F(DestinationDialogTest, AcceptReadsTheWholeField) {
  // The field has no length limit of its own, and the text is read whole:
  // cut, it would name another folder. Too long, it is refused as typed.
  const std::string longText = root_ + "\\" + std::string(290, 'y');
  std::string chosen;
  BoxScript script;
  DialogRun run = RunDialog([&](HWND dialog) {
    SetDlgItemTextA(dialog, IDC_DESTINATION, longText.c_str());
    Click(dialog, IDC_INSTALL);
    chosen = ChosenDestination;
    SetDlgItemTextA(dialog, IDC_DESTINATION, (root_ + "\\empty").c_str());
    Click(dialog, IDC_INSTALL);
  });
  EXPECT_EQ(chosen, longText);
  EXPECT_EQ(script.shown(),
            std::vector<Box>{tarntest::Error(run.dialog, "Path is invalid, check for typos and try again")});
  EXPECT_TRUE(run.accepted);
  EXPECT_EQ(run.destination, root_ + "\\empty");
}

// Presses "&Browse", then OK on the browser's first selection (the desktop)
// or, with `cancel`, its Cancel; gives the field's text afterwards.
std::string Browse(bool cancel, std::string* title = nullptr) {
  std::string field;
  BoxScript script;
  RunDialog([&](HWND dialog) {
    DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_BROWSE, BN_CLICKED), 0);
    HWND browser = nullptr;
    PollUntil([&] { return (browser = FindDialog(thread, "", dialog)) != nullptr; });
    if (browser) {
      if (title) {
        // The title is the text of the browser's static above the tree.
        *title = std::string();
        EnumChildWindows(
            browser,
            [](HWND child, LPARAM data) CALLBACK -> BOOL {
              char text[256] = {};
              GetWindowTextA(child, text, sizeof text);
              if (std::string(text) == "Please select a parent directory for Installation")
                *reinterpret_cast<std::string*>(data) = text;
              return TRUE;
            },
            reinterpret_cast<LPARAM>(title));
      }
      PostMessageA(browser, WM_COMMAND, MAKEWPARAM(cancel ? IDCANCEL : IDOK, BN_CLICKED), 0);
      PollUntil([&] { return !IsWindow(browser); });
    }
    SendMessageA(dialog, WM_NULL, 0, 0);
    field = Text(dialog, IDC_DESTINATION);
    SetDlgItemTextA(dialog, IDC_DESTINATION, "T:\\dialog\\empty");
    Click(dialog, IDC_ICON_ONLY);
  });
  return field;
}

TEST_F(DestinationDialogTest, BrowsedFolderIsCompletedWithTheDefaultFolderName) {
  struct Case {
    const char* picked;
    const char* destination;
  };
  const Case cases[] = {
      {"E:\\Tools", "E:\\Tools\\tarnetc.w17"},
      {"E:\\Tools\\", "E:\\Tools\\tarnetc.w17"},
      {"C:\\", "C:\\tarnetc.w17"},
      {"E:\\Tools\\tarnetc.w17", "E:\\Tools\\tarnetc.w17"},
      {"E:\\Tools\\TARNETC.W17\\", "E:\\Tools\\TARNETC.W17"},
      {"E:\\Tools\\old-TarnEtc.w17", "E:\\Tools\\old-TarnEtc.w17"},
      {"E:\\tarnetc.w1", "E:\\tarnetc.w1\\tarnetc.w17"},
      {"E:\\tarnetc.w17x", "E:\\tarnetc.w17x\\tarnetc.w17"},
      {"arnetc.w17", "arnetc.w17\\tarnetc.w17"},  // shorter than the name: no match
  };
  for (const Case& c : cases) EXPECT_EQ(CompleteBrowsedFolder(c.picked), c.destination) << c.picked;
}

TEST_F(DestinationDialogTest, BrowserPickFillsTheField) {
  // The browser opens on the desktop, a file-system folder of its own.
  char desktop[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop), S_OK);
  EXPECT_EQ(Browse(false), std::string(desktop) + "\\tarnetc.w17");
}

TEST_F(DestinationDialogTest, CancelledBrowserLeavesTheFieldAndShowsTheTitle) {
  std::string title;
  EXPECT_EQ(Browse(true, &title), root_ + "\\empty");
  EXPECT_EQ(title, "Please select a parent directory for Installation");
}

// ---- a dialog that cannot be created; auto-completion ----

LRESULT CALLBACK RefuseEveryWindow(int code, WPARAM wParam, LPARAM lParam) {
  return code == HCBT_CREATEWND ? 1 : CallNextHookEx(nullptr, code, wParam, lParam);
}

// A dialog that never came up hands back nothing and overwrites nothing: the
// folder remembered by an earlier run stays in both stores.
TEST_F(DefaultDestinationTest, ADialogThatCannotBeCreatedRemembersNothing) {
  RememberDestination("D:\\Earlier\\tarnetc.w17");
  ChosenDestination.clear();
  HHOOK refuse = SetWindowsHookExA(WH_CBT, RefuseEveryWindow, nullptr, GetCurrentThreadId());
  ASSERT_NE(refuse, nullptr);
  std::string destination = "not set";
  bool iconOnly = true;
  const bool accepted = QueryDestination(destination, iconOnly);
  UnhookWindowsHookEx(refuse);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(destination, "");
  EXPECT_EQ(ReadIni("TY_17"), "D:\\Earlier\\tarnetc.w17");
  EXPECT_EQ(ReadProfile("TY_17"), "D:\\Earlier\\tarnetc.w17");
}

// The calls that reached SHAutoComplete while a hook stood in for it.
struct AutoCompleteCall {
  HWND edit;
  DWORD flags;
};
std::vector<AutoCompleteCall> autoCompleteCalls;

HRESULT WINAPI RecordAutoComplete(HWND edit, DWORD flags) {
  autoCompleteCalls.push_back({edit, flags});
  return S_OK;
}

// While it lives, the entry point's first bytes jump to RecordAutoComplete
// (mov rax, imm64; jmp rax, or in 32 bits mov eax, imm32; jmp eax); the
// original bytes come back afterwards.
class AutoCompleteHook {
 public:
  explicit AutoCompleteHook(void* entry) : entry_(static_cast<unsigned char*>(entry)) {
#if defined(__x86_64__)
    unsigned char jump[sizeof saved_] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};
    constexpr std::size_t at = 2;
#else
    unsigned char jump[sizeof saved_] = {0xB8, 0, 0, 0, 0, 0xFF, 0xE0};
    constexpr std::size_t at = 1;
#endif
    const auto target = reinterpret_cast<std::uintptr_t>(&RecordAutoComplete);
    std::memcpy(jump + at, &target, sizeof target);
    std::memcpy(saved_, entry_, sizeof saved_);
    Write(jump);
  }
  ~AutoCompleteHook() { Write(saved_); }
  AutoCompleteHook(const AutoCompleteHook&) = delete;
  AutoCompleteHook& operator=(const AutoCompleteHook&) = delete;

 private:
  void Write(const unsigned char* bytes) {
    DWORD protection = 0;
    VirtualProtect(entry_, sizeof saved_, PAGE_EXECUTE_READWRITE, &protection);
    std::memcpy(entry_, bytes, sizeof saved_);
    VirtualProtect(entry_, sizeof saved_, protection, &protection);
    FlushInstructionCache(GetCurrentProcess(), entry_, sizeof saved_);
  }
  unsigned char* entry_;
  unsigned char saved_[sizeof(void*) == 8 ? 12 : 7];
};

// The dialog switches on the system's auto-completion for its field, with
// file-system names only (SHACF_FILESYS_ONLY).
TEST_F(DestinationDialogTest, SwitchesOnFileSystemAutoCompletionForTheField) {
  InitializeUtil();  // the start-up look-up of the entry point (and year 2000)
  SetProductYear("2017");
  ASSERT_NE(AutoCompleteEntry(), nullptr);
  autoCompleteCalls.clear();
  HWND edit = nullptr;
  {
    AutoCompleteHook hook(reinterpret_cast<void*>(AutoCompleteEntry()));
    BoxScript script;
    RunDialog([&](HWND dialog) {
      edit = GetDlgItem(dialog, IDC_DESTINATION);
      Click(dialog, IDC_INSTALL);
    });
  }
  ASSERT_EQ(autoCompleteCalls.size(), 1u);
  EXPECT_EQ(autoCompleteCalls[0].edit, edit);
  EXPECT_EQ(autoCompleteCalls[0].flags, DWORD{0x10});
}

}  // namespace
