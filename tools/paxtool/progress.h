// A progress bar on stderr, drawn only when stderr is a terminal and the
// work has already lasted half a second; otherwise it stays silent. Threads
// may advance it side by side.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "parallel.h"

namespace paxtool {

class Progress {
 public:
  Progress(std::string label, std::uint64_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Advance(std::uint64_t amount);

 private:
  void Draw();

  using Clock = std::chrono::steady_clock;
  std::string label_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  bool enabled_;
  bool drawn_ = false;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
  Mutex lock_;
};

}  // namespace paxtool
