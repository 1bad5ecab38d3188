#include "appmessagebox.h"

#include <vector>

#include "messagebox.h"

namespace win {

namespace {

// Disables the thread's visible, enabled top-level windows other than
// `keep`, and enables them again when it goes.
class DisabledThreadWindows {
 public:
  explicit DisabledThreadWindows(HWND keep) : keep_(keep) {
    EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(this));
    for (HWND window : windows_) EnableWindow(window, FALSE);
  }
  DisabledThreadWindows(const DisabledThreadWindows&) = delete;
  DisabledThreadWindows& operator=(const DisabledThreadWindows&) = delete;
  ~DisabledThreadWindows() {
    for (HWND window : windows_) EnableWindow(window, TRUE);
  }

 private:
  static BOOL CALLBACK Collect(HWND window, LPARAM self) {
    auto* me = reinterpret_cast<DisabledThreadWindows*>(self);
    if (window != me->keep_ && IsWindowVisible(window) && IsWindowEnabled(window)) me->windows_.push_back(window);
    return TRUE;
  }
  HWND keep_;
  std::vector<HWND> windows_;
};

}  // namespace

int ShowApplicationMessageBox(const char* text, const char* caption, UINT flags) {
  HWND owner = GetActiveWindow();
  int result;
  {
    // The owner itself is disabled by the box while it is open.
    DisabledThreadWindows others(owner);
    result = ShowMessageBox(owner, text, caption, flags);
  }
  if (owner) SetActiveWindow(owner);
  return result;
}

}  // namespace win
