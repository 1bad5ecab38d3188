// The demo's scripted user: runs setup.exe from a distribution folder and
// accepts whatever the installer proposes ("Install" in the destination
// dialog, Yes to questions, OK to messages), saving a picture of each dialog
// and message box before answering it. Prints what it saw and did, and ends
// with the installer's exit code (2 when the installer did not end in time).
//
// Usage: demo_user DIST_FOLDER PICTURE_FOLDER [SETUP ARGUMENTS...]
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "driver.h"

namespace {

constexpr DWORD RunLimitMs = 180000;
constexpr int DestinationField = 101;  // IDC_DESTINATION of DEST_QUERY

std::string FileNamePart(const std::string& caption) {
  std::string name;
  for (char c : caption) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
    else if (c >= 'A' && c <= 'Z') name += static_cast<char>(c - 'A' + 'a');
    else if (!name.empty() && name.back() != '-') name += '-';
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  return name.empty() ? "window" : name;
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

bool HasButton(HWND window, const std::string& text) {
  for (const std::string& button : e2e::ButtonTexts(window)) {
    std::string plain;
    for (char c : button)
      if (c != '&') plain += c;
    if (plain == text) return true;
  }
  return false;
}

// Answers one window the way a user who accepts every proposal would.
void Answer(HWND window) {
  for (const char* choice : {"Install", "Yes", "OK", "Next >", "Finish"}) {
    if (HasButton(window, choice)) {
      std::printf("  pressed: %s\n", choice);
      e2e::PressButtonByText(window, choice);
      return;
    }
  }
  std::printf("  (nothing to press; waiting)\n");
}

struct OtherWindows {
  DWORD self;
  std::vector<HWND> found;
};

// Visible top-level windows of every process but this one (the installer,
// and the installed program it starts), leaving out the shell's own.
std::vector<HWND> WindowsToAnswer() {
  OtherWindows search{GetCurrentProcessId(), {}};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        OtherWindows& s = *reinterpret_cast<OtherWindows*>(parameter);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        std::string className = e2e::ClassName(window);
        RECT area{};
        GetWindowRect(window, &area);
        bool hasArea = area.right > area.left && area.bottom > area.top;
        if (owner != s.self && IsWindowVisible(window) && hasArea && className != "#32769" &&
            className != "Shell_TrayWnd")
          s.found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: demo_user DIST_FOLDER PICTURE_FOLDER [SETUP ARGUMENTS...]\n");
    return 2;
  }
  std::string dist = argv[1], pictures = argv[2], arguments;
  for (int i = 3; i < argc; ++i) arguments += std::string(i > 3 ? " " : "") + argv[i];

  e2e::SetupProcess setup(dist, arguments);
  if (!setup.Started()) return 2;
  std::printf("started %s\\setup.exe %s\n", dist.c_str(), arguments.c_str());
  std::fflush(stdout);

  std::set<HWND> answered;
  int pictureNumber = 0;
  for (DWORD waited = 0; setup.Running() && waited < RunLimitMs; waited += 200) {
    for (HWND window : WindowsToAnswer()) {
      if (answered.count(window)) continue;
      // Give the window a moment to paint before its picture is taken.
      Sleep(700);
      if (!IsWindow(window)) continue;
      std::string caption = e2e::WindowCaption(window);
      std::printf("window: \"%s\"\n", caption.c_str());
      std::string message = e2e::MessageBoxText(window);
      if (!message.empty()) std::printf("  text: %s\n", OneLine(message).c_str());
      std::string destination = e2e::ControlText(window, DestinationField);
      if (!destination.empty() && HasButton(window, "Install")) std::printf("destination: %s\n", destination.c_str());
      char name[16];
      std::snprintf(name, sizeof name, "%02d-", ++pictureNumber);
      std::string picture = pictures + "\\" + name + FileNamePart(caption) + ".bmp";
      if (e2e::SaveScreenshot(window, picture)) std::printf("  picture: %s\n", picture.c_str());
      answered.insert(window);
      // A window without buttons (the progress dialog) goes on by itself.
      if (!e2e::ButtonTexts(window).empty() || !message.empty()) Answer(window);
      std::fflush(stdout);
    }
    Sleep(200);
  }
  std::optional<DWORD> code = setup.WaitForExit(5000);
  if (!code) {
    std::printf("setup.exe did not end in time; stopped\n");
    return 2;
  }
  std::printf("exit code: %lu\n", static_cast<unsigned long>(*code));
  return static_cast<int>(*code);
}
