// Test helpers for the setup library under Wine: message boxes answered from
// a script and recorded, and the ends of the process (orderly exit, raised
// error) turned into C++ exceptions that a test can expect. The exceptions
// must never be thrown through a Windows callback (a dialog procedure).
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "win/messagebox.h"
#include "win/process.h"

namespace script {

struct BoxCall {
  HWND owner;
  std::string text;
  std::string caption;
  UINT flags;
};

// While it lives, message boxes are not shown: each is recorded and answered
// with the next scripted answer (IDOK when the script has run out).
class ScriptedBoxes {
 public:
  explicit ScriptedBoxes(std::deque<int> answers = {}) : answers_(std::move(answers)) {
    current_ = this;
    previous_ = win::SetMessageBoxFunction(&Answer);
  }
  ~ScriptedBoxes() {
    win::SetMessageBoxFunction(previous_);
    current_ = nullptr;
  }
  ScriptedBoxes(const ScriptedBoxes&) = delete;
  ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

  std::vector<BoxCall> calls;

 private:
  static int Answer(HWND owner, const char* text, const char* caption, UINT flags) {
    ScriptedBoxes& self = *current_;
    self.calls.push_back({owner, text ? text : "", caption ? caption : "", flags});
    if (self.answers_.empty()) return IDOK;
    int answer = self.answers_.front();
    self.answers_.pop_front();
    return answer;
  }
  static inline ScriptedBoxes* current_ = nullptr;
  std::deque<int> answers_;
  win::MessageBoxFunction previous_;
};

// Thrown in place of the orderly exit and of a raised error.
struct Exited {
  unsigned code;
};
struct Raised {
  win::Error error;
};

// While it lives, OrderlyExit throws Exited and Raise throws Raised.
class CatchEnds {
 public:
  CatchEnds() {
    previousExit_ = win::SetExitHandler([](unsigned code) { throw Exited{code}; });
    previousRaise_ = win::SetRaiseHandler([](const win::Error& error) { throw Raised{error}; });
  }
  ~CatchEnds() {
    win::SetExitHandler(previousExit_);
    win::SetRaiseHandler(previousRaise_);
  }
  CatchEnds(const CatchEnds&) = delete;
  CatchEnds& operator=(const CatchEnds&) = delete;

 private:
  win::ExitHandler previousExit_;
  win::RaiseHandler previousRaise_;
};

}  // namespace script
