// The end-to-end driver: starts setup.exe under Wine from a distribution
// folder and plays its user, finding the installer's dialogs and message
// boxes, reading their texts, typing into edit fields and pressing buttons.
//
// Everything here works on top-level windows of the started process only,
// from outside it (the test process is a separate Windows process under the
// same wineserver). Waits poll with a generous limit and never measure time:
// the limit only keeps a broken run from hanging the suite. A wait that runs
// out gives an empty result, which the test then reports.
//
// Typical use:
//   e2e::Folder dist = e2e::Folder::Fresh("missing_version");
//   dist.CopySetup();
//   e2e::SetupProcess setup(dist.Path(), "");
//   HWND box = setup.WaitForWindow("Tarn-Etc Setup Error", e2e::DialogClass);
//   EXPECT_EQ(e2e::MessageBoxText(box), ...);
//   e2e::PressButton(box, IDOK);
//   EXPECT_EQ(setup.WaitForExit(), 1u);
// A SetupProcess that is still running when it goes out of scope (a failed
// assertion) is killed, so no installer outlives its test.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The window class of dialogs and message boxes.
inline constexpr const char* DialogClass = "#32770";

// How long a wait goes on before giving up (a safety net, not a measure).
inline constexpr DWORD DefaultTimeoutMs = 60000;

// The setup.exe the tests drive (the build's own, or the release one when the
// build names it), as a Windows path (Z:\...).
std::string SetupExePath();
// A Unix path as Wine sees it (Z: is the Unix root); other paths unchanged.
std::string WindowsPath(const std::string& path);
// The folder for a test's scratch files: <build>/tests/e2e/scratch.
std::string ScratchRoot();

// A scratch folder, emptied when made; it stays after the test for a look.
class Folder {
 public:
  // <ScratchRoot>\<name>, removed with its contents first, then created.
  static Folder Fresh(const std::string& name);
  const std::string& Path() const { return path_; }  // no trailing backslash
  std::string File(const std::string& name) const { return path_ + "\\" + name; }
  // Copies the setup.exe under test in, so that its SetupDir is this folder.
  void CopySetup() const;
  // Writes a file with exactly these bytes.
  void Write(const std::string& name, const std::string& bytes) const;

 private:
  explicit Folder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// A running installer (or any program). Killed on destruction if it still runs.
class SetupProcess {
 public:
  // Starts <folder>\<program> with `arguments` appended to its quoted path
  // (so a raw command line can be tested as it is); the working directory
  // is `folder`. Fails the calling test (ADD_FAILURE) when the process
  // cannot be created.
  SetupProcess(const std::string& folder, const std::string& arguments,
               const std::string& program = "setup.exe");
  SetupProcess(const SetupProcess&) = delete;
  SetupProcess& operator=(const SetupProcess&) = delete;
  ~SetupProcess();

  bool Started() const { return process_ != nullptr; }
  DWORD Id() const { return id_; }
  bool Running() const;

  // The first visible top-level window of this process whose caption is
  // `caption` (any caption when empty) and whose class is `className` (any
  // class when null). nullptr when none appeared in time or the process ended.
  HWND WaitForWindow(const std::string& caption, const char* className = DialogClass,
                     DWORD timeoutMs = DefaultTimeoutMs) const;
  // Any visible top-level window of the process, e.g. to see what is open.
  std::vector<HWND> Windows() const;

  // Waits for the process to end and gives its exit code; nullopt when it
  // still runs after the time limit (it is then killed).
  std::optional<DWORD> WaitForExit(DWORD timeoutMs = DefaultTimeoutMs);
  void Kill();

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// ---- reading windows ----
std::string WindowCaption(HWND window);
std::string ClassName(HWND window);
// The text of the dialog's control `id`; empty when there is none.
std::string ControlText(HWND dialog, int id);
bool ControlEnabled(HWND dialog, int id);
bool ControlChecked(HWND dialog, int id);  // check boxes and radio buttons
// The message of a message box (its text control); empty when not found.
std::string MessageBoxText(HWND box);
// The texts of the buttons of a dialog or message box, in window order.
std::vector<std::string> ButtonTexts(HWND dialog);
// Every child control: its id, class and text, one per line (for failures).
std::string DescribeWindow(HWND window);

// ---- acting on windows ----
// Replaces the text of the edit control `id` (WM_SETTEXT, then EN_CHANGE
// reaches the dialog as it would after typing).
void TypeText(HWND dialog, int id, const std::string& text);
// Presses the button `id` as a click would: BN_CLICKED reaches the dialog.
void PressButton(HWND dialog, int id);
// Presses the button whose text is `text` ("&Yes" or "Yes" alike: "&" is
// ignored). False when the dialog has no such button.
bool PressButtonByText(HWND dialog, const std::string& text);
// Sets a check box's state (BM_SETCHECK, then BN_CLICKED to the dialog).
void SetCheck(HWND dialog, int id, bool checked);
// A key press (down and up) delivered to the focused control of the window's
// thread, as the keyboard would: VK_RETURN, VK_ESCAPE, ...
void PressKey(HWND window, WORD virtualKey);
// The close box of the title bar (WM_SYSCOMMAND SC_CLOSE).
void CloseWindow(HWND window);
// Waits until `window` is gone (destroyed); false after the time limit.
bool WaitUntilGone(HWND window, DWORD timeoutMs = DefaultTimeoutMs);

// ---- pictures ----
// Saves what the screen shows of `window` (the whole screen when nullptr)
// as a 24-bit .bmp file. False when nothing could be captured or written.
bool SaveScreenshot(HWND window, const std::string& bmpPath);

}  // namespace e2e
