/*
 * Runs a program in a scratch folder and operates its windows from the test's own process. A
 * Folder prepares the directory, a SetupProcess starts the program there and keeps its handle and
 * id, and the id then picks out its windows. The free functions work on the window handles found
 * that way. Texts are read by sent messages with a time limit, while button presses, keys and
 * closing are posted and return before the program has reacted. A caller therefore has to wait for
 * the effect, through WaitForWindow, WaitUntilGone or WaitForExit, before checking it.
 */
#include "driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace e2e {

namespace {

constexpr DWORD PollMs = 50;

// Polls `done` until it holds or the time limit passes.
template <typename F>
bool PollUntil(DWORD timeoutMs, F done) {
  // The condition is tested before the limit, so a limit of 0 still gets one test. With 100 ms it
  // is tested at 0, 50 and 100 ms. Only the sleeps are counted, not the time `done` itself takes.
  for (DWORD waited = 0;; waited += PollMs) {
    if (done()) return true;
    if (waited >= timeoutMs) return false;
    Sleep(PollMs);
  }
}

// Text through WM_GETTEXT, which Wine marshals between processes.
std::string TextOf(HWND window) {
  if (!window) return std::string();
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return std::string();
  // WM_GETTEXT counts the terminating null in the buffer size but not in its result. "Yes" needs 4
  // bytes and reports 3, and the resize below cuts the null off. If the message fails, `copied`
  // stays 0 and the text is empty.
  std::string text(length + 1, '\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                      5000, &copied);
  text.resize(copied);
  return text;
}

std::string WithoutAmpersands(const std::string& text) {
  std::string result;
  for (char c : text)
    if (c != '&') result += c;
  return result;
}

// Direct children only, in Z order, which is also the order in which ButtonTexts lists the
// buttons.
std::vector<HWND> Children(HWND window) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

bool IsButton(HWND control) {
  if (ClassName(control) != "Button") return false;
  // The button type is a number in the low style bits, not a set of flags, so it is masked out and
  // compared whole. Check boxes, radio buttons and group boxes share the class "Button" and are
  // left out here.
  LONG style = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
  return style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON;
}

// What Collect looks for and what it has found. A null caption or class name, or an empty caption,
// leaves that test out. The pointers are borrowed from the caller, which is enough because
// EnumWindows returns only after its last callback.
struct Search {
  DWORD processId;
  const std::string* caption;
  const char* className;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM parameter) {
  Search& search = *reinterpret_cast<Search*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // Every path returns TRUE, as FALSE would end the enumeration. The owner is checked first so
  // that no caption is requested from other programs' windows, where a hung one could cost
  // seconds.
  if (owner != search.processId || !IsWindowVisible(window)) return TRUE;
  if (search.className && ClassName(window) != search.className) return TRUE;
  if (search.caption && !search.caption->empty() && WindowCaption(window) != *search.caption) return TRUE;
  search.found.push_back(window);
  return TRUE;
}

}  // namespace

// Turns a Unix path into the form Wine's Z: drive gives it: "/tmp/a" becomes "Z:\tmp\a". A path
// that does not start with a slash is returned unchanged.
std::string WindowsPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string result = "Z:" + path;
  for (char& c : result)
    if (c == '/') c = '\\';
  return result;
}

std::string SetupExePath() { return WindowsPath(TARN_SETUP_EXE); }

std::string ScratchRoot() { return WindowsPath(TARN_BINARY_DIR "/tests/e2e/scratch"); }

// Whatever an earlier run left under this name is deleted, so tests that may run at the same time
// need different names. Errors in deleting are passed over, but failing to create the folder
// throws.
Folder Folder::Fresh(const std::string& name) {
  Folder folder(ScratchRoot() + "\\" + name);
  std::error_code ignored;
  std::filesystem::remove_all(folder.path_, ignored);
  std::filesystem::create_directories(folder.path_);
  return folder;
}

void Folder::CopySetup() const {
  if (!CopyFileA(SetupExePath().c_str(), File("setup.exe").c_str(), FALSE))
    ADD_FAILURE() << "cannot copy " << SetupExePath() << " into " << path_ << " (error " << GetLastError() << ")";
}

void Folder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(File(name), std::ios::binary);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << File(name);
}

SetupProcess::SetupProcess(const std::string& folder, const std::string& arguments, const std::string& program) {
  // The program path is quoted because the folder may contain spaces. The arguments are appended
  // exactly as given, so the caller does any quoting, and tests can pass unusual raw text.
  std::string commandLine = "\"" + folder + "\\" + program + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &info)) {
    ADD_FAILURE() << "cannot start " << commandLine << " (error " << GetLastError() << ")";
    return;
  }
  CloseHandle(info.hThread);
  // While this handle is open Windows does not give the process id to another process, so
  // searching windows by `id_` stays valid even after the program has ended.
  process_ = info.hProcess;
  id_ = info.dwProcessId;
  // Let it reach its first message loop before anyone looks for windows.
  WaitForInputIdle(process_, 10000);
}

SetupProcess::~SetupProcess() {
  // Kill needs the handle, so it comes before CloseHandle. A test that leaves early thus does not
  // leave its program running.
  Kill();
  if (process_) CloseHandle(process_);
}

// A wait of 0 ms only looks at the state: a process handle is signalled once the process has
// ended, so a timeout means it is still running.
bool SetupProcess::Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

std::vector<HWND> SetupProcess::Windows() const {
  Search search{id_, nullptr, nullptr, {}};
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND SetupProcess::WaitForWindow(const std::string& caption, const char* className, DWORD timeoutMs) const {
  HWND result = nullptr;
  PollUntil(timeoutMs, [&] {
    Search search{id_, &caption, className, {}};
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
    if (!search.found.empty()) result = search.found.front();
    // The end of the process stops the waiting too, so a program that exits early does not use up
    // the whole time limit. The result is null in that case as well.
    return result != nullptr || !Running();
  });
  return result;
}

// Gives no value both when the program never started and when it had to be stopped, so the code
// set by Kill is not mistaken here for the program's own.
std::optional<DWORD> SetupProcess::WaitForExit(DWORD timeoutMs) {
  if (!process_) return std::nullopt;
  if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
    Kill();
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

void SetupProcess::Kill() {
  if (Running()) {
    TerminateProcess(process_, 99);
    // TerminateProcess only starts the ending. Waiting for it lets the program's files be released
    // before the folder is reused.
    WaitForSingleObject(process_, 10000);
  }
}

std::string WindowCaption(HWND window) { return TextOf(window); }

std::string ClassName(HWND window) {
  char name[256];
  int n = GetClassNameA(window, name, sizeof name);
  return std::string(name, n > 0 ? n : 0);
}

std::string ControlText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  // A missing control reads as an empty text, just as it counts as not enabled and not checked in
  // the two functions below.
  return control ? TextOf(control) : std::string();
}

bool ControlEnabled(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control && IsWindowEnabled(control);
}

bool ControlChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control && SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::string MessageBoxText(HWND box) {
  // The message is the box's text control (id 0xFFFF); failing that, the
  // first static control with text that is not the icon.
  HWND text = GetDlgItem(box, 0xFFFF);
  if (text) return TextOf(text);
  for (HWND child : Children(box)) {
    if (ClassName(child) != "Static") continue;
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
    std::string s = TextOf(child);
    if (!s.empty()) return s;
  }
  return std::string();
}

// The ampersands stay in, so tests can check the access keys as well, as in "&Install".
std::vector<std::string> ButtonTexts(HWND dialog) {
  std::vector<std::string> texts;
  for (HWND child : Children(dialog))
    if (IsButton(child) && IsWindowVisible(child)) texts.push_back(TextOf(child));
  return texts;
}

std::string DescribeWindow(HWND window) {
  std::string description = "\"" + WindowCaption(window) + "\" (" + ClassName(window) + ")\n";
  for (HWND child : Children(window)) {
    description += "  " + std::to_string(GetDlgCtrlID(child)) + " " + ClassName(child) + " \"" + TextOf(child) +
                   "\"" + (IsWindowVisible(child) ? "" : " hidden") + (IsWindowEnabled(child) ? "" : " disabled") +
                   "\n";
  }
  return description;
}

void TypeText(HWND dialog, int id, const std::string& text) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    ADD_FAILURE() << "no control " << id << " in " << DescribeWindow(dialog);
    return;
  }
  // WM_SETTEXT makes the edit control itself send EN_CHANGE to its dialog.
  SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                      nullptr);
}

void PressButton(HWND dialog, int id) {
  // Posted, as a click is: the dialog may open a modal box in response, and
  // a sent message would keep this process waiting until that box closes.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The first match is pressed, and "Yes" finds "&Yes" because both sides are stripped. True means
// the press was posted, not that the dialog has handled it.
bool PressButtonByText(HWND dialog, const std::string& text) {
  for (HWND child : Children(dialog)) {
    if (!IsButton(child) || WithoutAmpersands(TextOf(child)) != WithoutAmpersands(text)) continue;
    PressButton(dialog, GetDlgCtrlID(child));
    return true;
  }
  return false;
}

void SetCheck(HWND dialog, int id, bool checked) {
  HWND control = GetDlgItem(dialog, id);
  // BM_SETCHECK changes the mark without telling the dialog, so the click notice is posted
  // afterwards, when a handler that reads the box finds the new state. The notice goes to the
  // dialog and does not toggle the box again.
  SendMessageTimeoutA(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0, SMTO_ABORTIFHUNG, 5000,
                      nullptr);
  PressButton(dialog, id);
}

void PressKey(HWND window, WORD virtualKey) {
  // Keys go to the control that has the focus in the window's thread; the
  // dialog's message loop turns Enter and Escape into its buttons.
  GUITHREADINFO info{};
  // GetGUIThreadInfo fails unless the size is set. Without a focused control the keys go to the
  // window itself.
  info.cbSize = sizeof info;
  HWND target = window;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus) target = info.hwndFocus;
  UINT scan = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
  // The low word is the repeat count and the scan code starts at bit 16. Releasing a key also sets
  // bits 30 and 31, for a key that was down and is going up. Enter, scan code 0x1C, gives
  // 0x001C0001 and then 0xC01C0001.
  PostMessageA(target, WM_KEYDOWN, virtualKey, 1 | (static_cast<LPARAM>(scan) << 16));
  PostMessageA(target, WM_KEYUP, virtualKey, 1 | (static_cast<LPARAM>(scan) << 16) | (3LL << 30));
}

void CloseWindow(HWND window) { PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

bool WaitUntilGone(HWND window, DWORD timeoutMs) {
  return PollUntil(timeoutMs, [&] { return !IsWindow(window); });
}

// Copies the window's rectangle from the screen, so anything lying over the window is in the
// picture too. A null window takes the whole primary screen.
bool SaveScreenshot(HWND window, const std::string& bmpPath) {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (window && !GetWindowRect(window, &area)) return false;
  int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return false;

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BOOL copied = BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY | CAPTUREBLT);
  // GetDIBits requires that the bitmap is not selected into a device context, so the previous one
  // is put back first.
  SelectObject(memory, previous);

  // Bottom-up 24-bit rows, each padded to four bytes, as a .bmp holds them.
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // Rounds the row up to a multiple of four: 5 pixels take 15 bytes and become 16, while 4 pixels
  // take 12 and stay 12.
  DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  std::string pixels(static_cast<size_t>(stride) * height, '\0');
  int rows = copied ? GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
                                DIB_RGB_COLORS)
                    : 0;
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // Checked only after the drawing objects are released, so a failed copy does not leak them.
  if (rows != height) return false;

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  // The pixels follow directly after the two headers, at 14 + 40 = 54 bytes.
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  header.biSizeImage = static_cast<DWORD>(pixels.size());
  std::ofstream out(bmpPath, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  return static_cast<bool>(out);
}

}  // namespace e2e
