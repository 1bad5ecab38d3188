// Proves the progress dialog: the PROGRESS template byte for byte, a run that
// shows the dialog, extracts and ends, the in-use test of "diradore.exe" with
// its Retry/Cancel box, and CanOpenExclusively (links left as they are).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extraction_support.h"
#include "paxwriter.h"
#include "pform.h"
#include "util.h"
#include "win/handles.h"

namespace {

using namespace extraction_test;

// Reads a dialog template field by field.
class TemplateReader {
 public:
  explicit TemplateReader(const BYTE* start) : start_(start), p_(start) {}
  WORD Word() {
    WORD w;
    std::memcpy(&w, p_, 2);
    p_ += 2;
    return w;
  }
  DWORD Dword() {
    DWORD d;
    std::memcpy(&d, p_, 4);
    p_ += 4;
    return d;
  }
  short Short() { return static_cast<short>(Word()); }
  // A text, or an ordinal given as "#" and its number.
  std::string TextOrOrdinal() {
    WORD first = Word();
    if (first == 0xFFFF) return "#" + std::to_string(Word());
    std::string text;
    for (WORD c = first; c != 0; c = Word()) text += static_cast<char>(c);
    return text;
  }
  void AlignToDword() {
    while ((p_ - start_) % 4 != 0) ++p_;
  }
  std::size_t Offset() const { return static_cast<std::size_t>(p_ - start_); }

 private:
  const BYTE* start_;
  const BYTE* p_;
};

TEST(ProgressTemplate, MatchesTheTable) {
  HRSRC resource = FindResourceExA(nullptr, MAKEINTRESOURCEA(5), "PROGRESS", MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  ASSERT_NE(resource, nullptr) << "no language-neutral dialog PROGRESS";
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, resource)));
  ASSERT_NE(bytes, nullptr);
  TemplateReader t(bytes);

  EXPECT_EQ(t.Dword(), 0x90C80AC4u);  // style; a DIALOGEX would start with 1, 0xFFFF
  EXPECT_EQ(t.Dword(), 0u);           // extended style cleared: an ordinary top-level dialog
  ASSERT_EQ(t.Word(), 2);
  EXPECT_EQ(t.Short(), 11);
  EXPECT_EQ(t.Short(), 19);
  EXPECT_EQ(t.Short(), 250);
  EXPECT_EQ(t.Short(), 63);
  EXPECT_EQ(t.TextOrOrdinal(), "");  // menu
  EXPECT_EQ(t.TextOrOrdinal(), "");  // class
  EXPECT_EQ(t.TextOrOrdinal(), "Tarn-Etc Setup");
  EXPECT_EQ(t.Word(), 8);
  EXPECT_EQ(t.TextOrOrdinal(), "MS Sans Serif");

  struct Control {
    DWORD style;
    short x, y, width, height;
    WORD id;
    std::string className, text;
  } expected[] = {
      {0x50000000u, 10, 20, 230, 12, 101, "msctls_progress32", ""},
      {0x5002000Cu, 10, 10, 190, 10, 0xFFFF, "#130", "Installing application now..."},
  };
  for (const Control& c : expected) {
    SCOPED_TRACE(c.className);
    t.AlignToDword();
    EXPECT_EQ(t.Dword(), c.style);
    EXPECT_EQ(t.Dword(), 0u);
    EXPECT_EQ(t.Short(), c.x);
    EXPECT_EQ(t.Short(), c.y);
    EXPECT_EQ(t.Short(), c.width);
    EXPECT_EQ(t.Short(), c.height);
    EXPECT_EQ(t.Word(), c.id);
    EXPECT_EQ(t.TextOrOrdinal(), c.className);
    EXPECT_EQ(t.TextOrOrdinal(), c.text);
    EXPECT_EQ(t.Word(), 0);  // no creation data
  }
  EXPECT_EQ(t.Offset(), SizeofResource(nullptr, resource));
}

// What a run of the dialog showed, seen from the progress bar's messages.
struct SeenRun {
  std::vector<int> positions;
  HWND dialog = nullptr;
  std::string caption;
  bool visible = false;
  int barId = 0;
  std::string barClass;
  LONG_PTR style = 0, exStyle = 0;
  RECT rect{};
};
SeenRun* seen = nullptr;

LRESULT CALLBACK WatchMessages(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && seen && message->message == PBM_SETPOS) {
    if (seen->positions.empty()) {
      char text[64] = {};
      GetClassNameA(message->hwnd, text, sizeof text);
      seen->barClass = text;
      seen->barId = GetDlgCtrlID(message->hwnd);
      seen->dialog = GetParent(message->hwnd);
      GetWindowTextA(seen->dialog, text, sizeof text);
      seen->caption = text;
      seen->visible = IsWindowVisible(seen->dialog) != FALSE;
      seen->style = GetWindowLongPtrA(seen->dialog, GWL_STYLE);
      seen->exStyle = GetWindowLongPtrA(seen->dialog, GWL_EXSTYLE);
      GetWindowRect(seen->dialog, &seen->rect);
    }
    seen->positions.push_back(static_cast<int>(message->wParam));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Records the progress bar's messages while it lives.
class RunWatch {
 public:
  RunWatch() {
    seen = &run;
    hook_ = SetWindowsHookExA(WH_CALLWNDPROC, WatchMessages, nullptr, GetCurrentThreadId());
  }
  ~RunWatch() {
    UnhookWindowsHookEx(hook_);
    seen = nullptr;
  }
  SeenRun run;

 private:
  HHOOK hook_;
};

class ProgressDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The archive lies beside the program under a year of its own.
    SetProductYear("2094");
    archivePath = SetupDir() + ArchiveName;
    destination = temp / "dest";
    ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr));
    tarn::PaxWriter writer;
    writer.AddStored("A.TXT", ProseText(30000), SampleStamp);
    writer.AddStored("B.DLL", Noise(20000, 5), SampleStamp);
    WriteFileBytes(archivePath, writer.Finish());
  }
  void TearDown() override {
    DeleteFileA(archivePath.c_str());
    SetProductYear("2000");
  }
  std::string In(std::string_view name) const { return destination + "\\" + std::string(name); }

  TempFolder temp;
  ScriptedBoxes boxes;
  std::string archivePath;
  std::string destination;
};

TEST_F(ProgressDialog, ShowsExtractsAndEnds) {
  RunWatch watch;
  EXPECT_EQ(RunProgressDialog(destination), 0);

  EXPECT_EQ(Listing(destination), (std::vector<std::string>{"A.TXT", "B.DLL"}));
  EXPECT_TRUE(boxes.Shown().empty());  // no "diradore.exe": no test, no box
  const SeenRun& run = watch.run;
  ASSERT_FALSE(run.positions.empty());
  EXPECT_EQ(run.positions.back(), 100);
  // The bar hears of a position only when it changes.
  EXPECT_EQ(std::adjacent_find(run.positions.begin(), run.positions.end(), std::greater_equal<int>()),
            run.positions.end());
  EXPECT_EQ(run.barClass, "msctls_progress32");
  EXPECT_EQ(run.barId, 101);
  EXPECT_TRUE(run.visible);
  EXPECT_EQ(run.caption, "Tarn-Etc Setup");
  EXPECT_EQ(run.style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ(run.exStyle & WS_EX_MDICHILD, 0);
  // Centred on the screen.
  const int centreX = (run.rect.left + run.rect.right) / 2, centreY = (run.rect.top + run.rect.bottom) / 2;
  EXPECT_NEAR(centreX, GetSystemMetrics(SM_CXSCREEN) / 2, 2);
  EXPECT_NEAR(centreY, GetSystemMetrics(SM_CYSCREEN) / 2, 40);  // the work area may leave out a task bar
  EXPECT_FALSE(IsWindow(run.dialog));
}

// The box's view of the windows while it is open.
struct BoxMoment {
  HWND owner;
  std::string ownerCaption;
  bool bystanderEnabled;
  bool dialogStillVisible;
};

TEST_F(ProgressDialog, ProgramInUseAsksUntilRetrySucceeds) {
  WriteFileText(In("diradore.exe"), "running");
  auto held = std::make_unique<win::UniqueFile>(
      CreateFileA(In("diradore.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(*held);
  // Another window of the thread, which the box disables while it is open.
  HWND bystander = CreateWindowExA(0, "STATIC", "bystander", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(bystander, nullptr);

  std::vector<BoxMoment> moments;
  boxes.SetAnswer([&](const ShownBox& box) {
    char caption[64] = {};
    GetWindowTextA(box.owner, caption, sizeof caption);
    BoxMoment moment{box.owner, caption, IsWindowEnabled(bystander) != FALSE, false};
    if (moments.size() == 1) {
      // Esc, the close box and the system menu's Close do not end the dialog.
      SendMessageA(box.owner, WM_COMMAND, IDCANCEL, 0);
      SendMessageA(box.owner, WM_CLOSE, 0, 0);
      SendMessageA(box.owner, WM_SYSCOMMAND, SC_CLOSE, 0);
      moment.dialogStillVisible = IsWindowVisible(box.owner) != FALSE;
      held.reset();  // the other program ends
    }
    moments.push_back(moment);
    return IDRETRY;
  });

  RunWatch watch;
  EXPECT_EQ(RunProgressDialog(destination), 0);

  ASSERT_EQ(boxes.Shown().size(), 2u);
  for (const ShownBox& box : boxes.Shown()) {
    EXPECT_EQ(box.text, "Program already running on this or another computer.");
    EXPECT_EQ(box.caption, "Program Already Running");
    EXPECT_EQ(box.flags, 0x15u);
  }
  for (const BoxMoment& m : moments) {
    EXPECT_NE(m.owner, nullptr);
    EXPECT_EQ(m.ownerCaption, "Tarn-Etc Setup");  // the progress dialog
    EXPECT_FALSE(m.bystanderEnabled);
  }
  EXPECT_TRUE(moments[1].dialogStillVisible);
  EXPECT_TRUE(IsWindowEnabled(bystander));
  EXPECT_EQ(moments[0].owner, watch.run.dialog);
  EXPECT_EQ(Listing(destination), (std::vector<std::string>{"A.TXT", "B.DLL", "diradore.exe"}));
  EXPECT_EQ(watch.run.positions.back(), 100);
  DestroyWindow(bystander);
}

TEST_F(ProgressDialog, CancelInTheInUseBoxAbortsTheRun) {
  // A first run stores the destination; the second is driven by hand so
  // that the process end can leave it as an exception.
  ASSERT_EQ(RunProgressDialog(destination), 0);
  DeleteFileA(In("A.TXT").c_str());
  WriteFileText(In("diradore.exe"), "running");
  win::UniqueFile held(CreateFileA(In("diradore.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), "PROGRESS", nullptr,
                                   [](HWND, UINT, WPARAM, LPARAM) CALLBACK -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dialog, nullptr);
  boxes.SetAnswer([](const ShownBox& box) { return box.flags == 0x15u ? IDCANCEL : IDOK; });

  try {
    InstallFiles(dialog);
    ADD_FAILURE() << "returned";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 1u);
  }
  ASSERT_EQ(boxes.Shown().size(), 2u);
  const ShownBox& aborted = boxes.Shown()[1];
  EXPECT_EQ(aborted.text, "Installation Aborted. \r");
  EXPECT_EQ(aborted.caption, ErrorCaption);
  EXPECT_EQ(aborted.flags, ErrorFlags);
  EXPECT_EQ(aborted.owner, dialog);
  EXPECT_FALSE(FileExists(In("A.TXT")));  // nothing extracted
  DestroyWindow(dialog);
}

TEST(CanOpenExclusively, TellsAFileInUseAndLeavesItReadOnly) {
  TempFolder temp;
  const std::string path = temp / "diradore.exe";
  struct Case {
    const char* label;
    DWORD attributes;
    DWORD access, share;  // of another open handle; 0, 0: none
    bool free;
  } cases[] = {
      {"not in use", FILE_ATTRIBUTE_NORMAL, 0, 0, true},
      {"hidden and system, not in use", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0, 0, true},
      {"read-only, not in use", FILE_ATTRIBUTE_READONLY, 0, 0, true},
      {"held without sharing", FILE_ATTRIBUTE_NORMAL, GENERIC_READ, 0, false},
      {"held with all sharing", FILE_ATTRIBUTE_NORMAL, GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteFileText(path, "program");
    SetFileAttributesA(path.c_str(), c.attributes);
    win::UniqueFile other;
    if (c.access) {
      other.reset(CreateFileA(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(other);
    }
    EXPECT_EQ(CanOpenExclusively(path), c.free);
    EXPECT_EQ(AttributesOf(path), DWORD{FILE_ATTRIBUTE_READONLY});
  }
  EXPECT_FALSE(CanOpenExclusively(temp / "missing.exe"));
  EXPECT_FALSE(FileExists(temp / "missing.exe"));
}

// A hard link planted as "diradore.exe" shares its attributes with a file
// elsewhere: the test still tells whether it is in use, and changes none.
TEST(CanOpenExclusively, LeavesTheAttributesOfALinkAlone) {
  TempFolder temp;
  const std::string path = temp / "diradore.exe", outside = temp / "outside.exe";
  for (DWORD attributes : {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_ATTRIBUTE_READONLY}}) {
    SCOPED_TRACE(attributes);
    SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
    WriteFileText(outside, "system file");
    SetFileAttributesA(outside.c_str(), attributes);
    ASSERT_TRUE(CreateHardLinkA(path.c_str(), outside.c_str(), nullptr));
    const DWORD before = AttributesOf(outside);
    EXPECT_TRUE(CanOpenExclusively(path));
    {
      win::UniqueFile other(CreateFileA(outside.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                        nullptr));
      ASSERT_TRUE(other);
      EXPECT_FALSE(CanOpenExclusively(path));
    }
    EXPECT_EQ(AttributesOf(outside), before);
    EXPECT_TRUE(SameBytes(ReadFileBytes(outside), AsBytes("system file")));
  }
  SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The destination as the user may type it, with a trailing backslash: the
// in-use check still finds the program in it.
TEST_F(ProgressDialog, InUseCheckFindsTheProgramWithOrWithoutATrailingBackslash) {
  WriteFileText(In("diradore.exe"), "running");
  for (const std::string& typed : {destination + "\\", destination}) {
    SCOPED_TRACE(typed);
    boxes.Clear();
    SetFileAttributesA(In("diradore.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
    auto held = std::make_unique<win::UniqueFile>(
        CreateFileA(In("diradore.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(*held);
    boxes.SetAnswer([&](const ShownBox&) {
      held.reset();  // the other program ends
      return IDRETRY;
    });
    EXPECT_EQ(RunProgressDialog(typed), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Program Already Running");
    EXPECT_EQ(AttributesOf(In("diradore.exe")), DWORD{FILE_ATTRIBUTE_READONLY});
    EXPECT_EQ(Listing(destination), (std::vector<std::string>{"A.TXT", "B.DLL", "diradore.exe"}));
  }
}

}  // namespace
