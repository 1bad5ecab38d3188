// A scripted user for message boxes: every box the code shows is recorded
// and answered from a list of answers given in advance.
#pragma once

#include <windows.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "win/messagebox.h"

namespace tarntest {

struct Box {
  HWND owner;
  std::string text;
  std::string caption;
  UINT flags;
  bool operator==(const Box& other) const {
    return owner == other.owner && text == other.text && caption == other.caption && flags == other.flags;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Box& box) {
  std::string text;
  for (char c : box.text) text += c == '\r' ? std::string("<CR>") : std::string(1, c);
  return out << "{owner " << box.owner << ", \"" << text << "\", \"" << box.caption << "\", 0x" << std::hex
             << box.flags << std::dec << "}";
}

constexpr UINT ErrorFlags = 0x12010;
constexpr UINT WarningFlags = 0x12034;
constexpr UINT QuestionFlags = 0x12024;
inline const char* const ErrorCaption = "Tarn-Etc Setup Error";
inline const char* const SetupCaption = "Tarn-Etc Setup";

inline Box Error(HWND owner, const std::string& text) { return {owner, text, ErrorCaption, ErrorFlags}; }
inline Box Warning(HWND owner, const std::string& text) {
  return {owner, text + "\r\rWould you like to proceed anyway?", SetupCaption, WarningFlags};
}
inline Box Question(HWND owner, const std::string& text) { return {owner, text, SetupCaption, QuestionFlags}; }

// Installs itself as the message-box function for its lifetime. Boxes beyond
// the answers given are answered IDNO (and show up in `shown`).
class BoxScript {
 public:
  explicit BoxScript(std::deque<int> answers = {}) {
    answers_ = std::move(answers);
    shown_.clear();
    previous_ = win::SetMessageBoxFunction(&Answer);
  }
  ~BoxScript() { win::SetMessageBoxFunction(previous_); }
  BoxScript(const BoxScript&) = delete;
  BoxScript& operator=(const BoxScript&) = delete;

  const std::vector<Box>& shown() const { return shown_; }
  std::size_t unused() const { return answers_.size(); }

 private:
  static int Answer(HWND owner, const char* text, const char* caption, UINT flags) {
    shown_.push_back({owner, text, caption, flags});
    if (answers_.empty()) return IDNO;
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  static inline std::deque<int> answers_;
  static inline std::vector<Box> shown_;
  win::MessageBoxFunction previous_;
};

}  // namespace tarntest
