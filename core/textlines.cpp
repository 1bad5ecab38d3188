/*
 * Turns chunks from the source into lines: Peek refills the buffer and detects the end, and
 * ReadLinePrefix consumes bytes by advancing pos_.
 */
#include "textlines.h"

namespace tarn {

namespace {
constexpr char CtrlZ = 0x1A;
}

bool LineReader::Fill() {
  if (ended_) return false;
  pos_ = 0;
  size_ = source_.Read(buffer_, sizeof buffer_);
  if (size_ == 0) ended_ = true;
  return size_ != 0;
}

int LineReader::Peek() {
  if (pos_ == size_ && !Fill()) return -1;
  if (buffer_[pos_] == CtrlZ) {
    // Emptying the buffer sends later peeks to Fill, which ended_ then refuses.
    ended_ = true;
    pos_ = size_ = 0;
    return -1;
  }
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool LineReader::AtEnd() { return Peek() < 0; }

std::string LineReader::ReadLinePrefix(std::size_t maxLength) {
  std::string line;
  for (;;) {
    int c = Peek();
    if (c < 0) break;
    ++pos_;
    if (c == '\n') break;
    if (c == '\r') {
      // CR LF ends the line; a lone CR is dropped.
      if (Peek() == '\n') {
        // Peek may have refilled the buffer, so a CR LF split between chunks still matches.
        ++pos_;
        break;
      }
      continue;
    }
    if (line.size() < maxLength) line += static_cast<char>(c);
  }
  return line;
}

std::string LineReader::ReadLine() { return ReadLinePrefix(std::string::npos); }

}  // namespace tarn
