/*
 * Draws a one-line bar on stderr that overwrites itself and is wiped when the object ends.
 */
#include "progress.h"

#include <algorithm>
#include <cstdio>

#include "files.h"

namespace paxtool {

namespace {
constexpr auto Delay = std::chrono::milliseconds(500);
constexpr auto Interval = std::chrono::milliseconds(100);
constexpr int Width = 40;
}  // namespace

Progress::Progress(std::string label, std::uint64_t total)
    : label_(std::move(label)), total_(total), enabled_(StderrIsTerminal()), start_(Clock::now()) {}

Progress::~Progress() {
  // The bar takes the label plus 48 columns, so label + 40 + 10 blanks cover it.
  if (drawn_) std::fprintf(stderr, "\r%*s\r", static_cast<int>(label_.size()) + Width + 10, "");
}

void Progress::Advance(std::uint64_t amount) {
  std::lock_guard<Mutex> hold(lock_);
  done_ += amount;
  if (!enabled_) return;
  Clock::time_point now = Clock::now();
  // lastDraw_ means nothing before the first drawing, hence the test of drawn_.
  if (now - start_ < Delay || (drawn_ && now - lastDraw_ < Interval)) return;
  lastDraw_ = now;
  Draw();
}

// Runs with lock_ held by Advance. At 55 percent, 22 of 40 cells are filled.
void Progress::Draw() {
  std::uint64_t percent = total_ == 0 ? 100 : std::min<std::uint64_t>(100, done_ * 100 / total_);
  int filled = static_cast<int>(percent * Width / 100);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(Width - filled), '.');
  std::fprintf(stderr, "\r%s [%s] %3u%%", label_.c_str(), bar.c_str(), static_cast<unsigned>(percent));
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace paxtool
