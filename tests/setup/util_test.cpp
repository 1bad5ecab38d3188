// The common helpers on Windows: the three message boxes and the fatal-error
// exit, the record of reported failures, the system's error texts, the setup's own folder, the path rules,
// the dialog icons, the install kind, the command line and module start-up.
#include <gtest/gtest.h>

#include <algorithm>

#include "UKind.h"
#include "script.h"
#include "setup.h"
#include "util.h"

namespace {

TEST(InstallKind, StartsUnsetAndOnlyUpdateAndExistingAreUpdates) {
  EXPECT_EQ(InstallKind, Unset);  // before anything in this program set it
  EXPECT_FALSE(IsUpdateKind());
  const std::pair<std::uint8_t, bool> cases[] = {{Unset, false}, {Fresh, false}, {Update, true}, {Existing, true}};
  for (auto [kind, update] : cases) {
    InstallKind = kind;
    EXPECT_EQ(IsUpdateKind(), update) << int(kind);
  }
  InstallKind = Unset;
}

TEST(MessageBoxes, HaveTheProductsCaptionsAndFlags) {
  script::ScriptedBoxes boxes({IDOK, IDYES, IDYES});
  HWND owner = GetDesktopWindow();
  ShowError(owner, "bad");
  EXPECT_TRUE(AskYesNo(nullptr, "go on?"));
  EXPECT_TRUE(AskWarningYesNo(owner, "risky?"));
  ASSERT_EQ(boxes.calls.size(), 3u);
  EXPECT_EQ(boxes.calls[0].owner, owner);
  EXPECT_EQ(boxes.calls[0].text, "bad");
  EXPECT_EQ(boxes.calls[0].caption, "Tarn-Etc Setup Error");
  EXPECT_EQ(boxes.calls[0].flags, 0x12010u);
  EXPECT_EQ(boxes.calls[1].owner, nullptr);
  EXPECT_EQ(boxes.calls[1].caption, "Tarn-Etc Setup");
  EXPECT_EQ(boxes.calls[1].flags, 0x12024u);
  EXPECT_EQ(boxes.calls[2].caption, "Tarn-Etc Setup");
  EXPECT_EQ(boxes.calls[2].flags, 0x12034u);
}

TEST(MessageBoxes, QuestionsAreYesOnlyForIdYes) {
  // IDNO, a box that could not be shown (0) and anything else count as No.
  for (int answer : {IDNO, 0, IDCANCEL, IDOK}) {
    script::ScriptedBoxes boxes({answer, answer});
    EXPECT_FALSE(AskYesNo(nullptr, "q")) << answer;
    EXPECT_FALSE(AskWarningYesNo(nullptr, "q")) << answer;
  }
}

TEST(FatalError, ShowsTheErrorBoxThenEndsWithExitCodeOne) {
  script::ScriptedBoxes boxes;
  script::CatchEnds ends;
  bool returned = false;
  try {
    FatalError(nullptr, "C:\\dist\\VERSION.DAT does not exist");
    returned = true;
  } catch (const script::Exited& exited) {
    EXPECT_EQ(exited.code, 1u);
  }
  EXPECT_FALSE(returned);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "C:\\dist\\VERSION.DAT does not exist");
  EXPECT_EQ(boxes.calls[0].caption, "Tarn-Etc Setup Error");
  EXPECT_EQ(boxes.calls[0].flags, 0x12010u);
}

// The system's own text for a code, as FormatMessage gives it.
std::string RawSystemText(DWORD code) {
  char buffer[1024];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                           sizeof buffer, nullptr);
  return std::string(buffer, n);
}

TEST(LastErrorText, IsTheSystemTextWithoutItsPeriodAndLineEnd) {
  for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL}) {
    std::string raw = RawSystemText(code);
    ASSERT_FALSE(raw.empty()) << code;
    SetLastError(code);
    std::string text = LastErrorText();
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_EQ(raw.rfind(text, 0), 0u) << "not a prefix of the system text: " << raw;
    EXPECT_NE(text.back(), '.');
    EXPECT_GT(static_cast<unsigned char>(text.back()), ' ');
    // Only periods, blanks and line ends were dropped.
    EXPECT_EQ(raw.find_first_not_of(". \r\n\t", text.size()), std::string::npos) << raw;
  }
}

TEST(LastErrorText, IsEmptyForACodeWithoutText) {
  SetLastError(0x2000ABCD);  // an application's own code: the system has no text
  EXPECT_EQ(LastErrorText(), "");
}

TEST(ShowLastError, ShowsTheTextOrNothing) {
  script::ScriptedBoxes boxes;
  SetLastError(0x2000ABCD);
  ShowLastError(nullptr);
  EXPECT_TRUE(boxes.calls.empty());
  SetLastError(ERROR_FILE_NOT_FOUND);
  std::string expected = (SetLastError(ERROR_FILE_NOT_FOUND), LastErrorText());
  SetLastError(ERROR_FILE_NOT_FOUND);
  ShowLastError(GetDesktopWindow());
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, expected);
  EXPECT_EQ(boxes.calls[0].owner, GetDesktopWindow());
  EXPECT_EQ(boxes.calls[0].caption, "Tarn-Etc Setup Error");
}

// What decides between exit codes 0 and 2 of a completed run: an error box
// once the record has started, or a failure whose text is empty; questions
// are no failures.
TEST(FailureRecord, CountsTheFailuresReportedAfterItStarts) {
  script::ScriptedBoxes boxes({IDYES, IDNO, IDOK, IDOK});
  StartFailureRecord();
  EXPECT_FALSE(FailureReported());
  AskYesNo(nullptr, "go on?");
  AskWarningYesNo(nullptr, "sure?");
  EXPECT_FALSE(FailureReported());
  ShowError(nullptr, "bad");
  EXPECT_TRUE(FailureReported());
  ShowError(nullptr, "worse");
  EXPECT_TRUE(FailureReported());

  StartFailureRecord();
  EXPECT_FALSE(FailureReported());
  SetLastError(0x2000ABCD);  // no text: nothing shown, but a failure all the same
  ShowLastError(nullptr);
  EXPECT_EQ(boxes.calls.size(), 4u);
  EXPECT_TRUE(FailureReported());
}

TEST(SetupDir, IsTheProgramsFolderWithATrailingBackslash) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  ASSERT_GT(n, 0u);
  std::string self(path, n);
  std::string dir = SetupDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '\\');
  EXPECT_EQ(self.rfind(dir, 0), 0u) << self;
  // What follows the folder is the file name alone.
  EXPECT_EQ(self.find('\\', dir.size()), std::string::npos) << self;
  EXPECT_EQ(dir + self.substr(dir.size()), self);
}

TEST(PathRules, TrailingSlashAndQuotes) {
  EXPECT_EQ(WithTrailingSlash(""), "");
  EXPECT_EQ(WithTrailingSlash("C:\\A"), "C:\\A\\");
  EXPECT_EQ(WithTrailingSlash("C:\\A\\"), "C:\\A\\");
  EXPECT_EQ(WithTrailingSlash("C:"), "C:\\");
  EXPECT_EQ(Quoted(""), "\"\"");
  EXPECT_EQ(Quoted("C:\\My Apps\\diradore.exe"), "\"C:\\My Apps\\diradore.exe\"");
  EXPECT_EQ(Quoted("\"C:\\x"), "\"C:\\x");
}

// Records the WM_SETICON messages a window receives.
std::vector<std::pair<WPARAM, LPARAM>> iconMessages;
LRESULT CALLBACK RecordIcons(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETICON) iconMessages.emplace_back(wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(SetDialogIcons, SetsTheBigThenTheSmallMainIcon) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = RecordIcons;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "TarnIconTest";
  ASSERT_NE(RegisterClassA(&windowClass), 0);
  HWND window = CreateWindowA("TarnIconTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  iconMessages.clear();
  SetDialogIcons(window);
  DestroyWindow(window);
  LPARAM icon = reinterpret_cast<LPARAM>(LoadIconA(GetModuleHandleA(nullptr), "MAINICON"));
  ASSERT_EQ(iconMessages.size(), 2u);
  EXPECT_EQ(iconMessages[0], (std::pair<WPARAM, LPARAM>{ICON_BIG, icon}));
  EXPECT_EQ(iconMessages[1], (std::pair<WPARAM, LPARAM>{ICON_SMALL, icon}));
}

TEST(ParseCommandLine, StartsFromNothingOnEveryCall) {
  // This program's own arguments (--gtest_...) select no option.
  ForcedDestination = "E:\\old";
  InstallKind = Existing;
  ParseCommandLine();
  EXPECT_EQ(ForcedDestination, "");
  EXPECT_EQ(InstallKind, Unset);
}

TEST(ProgramArguments, AreTheWordsAfterTheProgramPath) {
  std::vector<std::string> arguments = ProgramArguments();
  std::string commandLine = GetCommandLineA();
  for (const std::string& argument : arguments) EXPECT_NE(commandLine.find(argument), std::string::npos);
  EXPECT_EQ(std::find_if(arguments.begin(), arguments.end(),
                         [](const std::string& a) { return a.find(".exe") != std::string::npos; }),
            arguments.end())
      << "the program's own path is not an argument";
}

TEST(ModuleStartUp, LooksUpAutoCompletionAndSetsTheDefaultYear) {
  SetProductYear("2017");
  InitializeUtil();
  EXPECT_EQ(ProductYear, "2000");
  EXPECT_EQ(ProfileKey, "TY_00");
  EXPECT_EQ(ArchiveName, "00one.pax");
  // The entry point is the system shlwapi's own.
  HMODULE shlwapi = GetModuleHandleA("shlwapi.dll");
  ASSERT_NE(shlwapi, nullptr) << "shlwapi.dll was not loaded";
  EXPECT_EQ(reinterpret_cast<void*>(AutoCompleteEntry()),
            reinterpret_cast<void*>(GetProcAddress(shlwapi, "SHAutoComplete")));
  char loaded[MAX_PATH], system[MAX_PATH];
  GetModuleFileNameA(shlwapi, loaded, sizeof loaded);
  GetSystemDirectoryA(system, sizeof system);
  EXPECT_EQ(_strnicmp(loaded, system, strlen(system)), 0) << loaded;

  FinalizeUtil();
  EXPECT_EQ(AutoCompleteEntry(), nullptr);
  EXPECT_EQ(ProductYear, "");
  InitializeUtil();
}

}  // namespace
