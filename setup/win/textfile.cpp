/*
 * Feeds a line reader from an owned Windows file handle through this object's own Read, the reader
 * existing only after a successful open and until the next open or close, so that the line calls
 * otherwise give an empty line and the end of the data.
 */
#include "textfile.h"

#include "process.h"

namespace win {

bool TextFile::TryOpen(const std::string& path) {
  // The old reader goes first, so after a failed open AtEnd is true and no line of the earlier
  // file is served.
  reader_.reset();
  file_.reset(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) return false;
  path_ = path;
  reader_.emplace(static_cast<tarn::TextSource&>(*this));
  return true;
}

void TextFile::Open(const std::string& path) {
  if (!TryOpen(path)) RaiseLastError("I/O error opening", path);
}

std::size_t TextFile::Read(char* buffer, std::size_t capacity) {
  DWORD got = 0;
  if (!ReadFile(file_.get(), buffer, static_cast<DWORD>(capacity), &got, nullptr))
    RaiseLastError("I/O error reading", path_);
  return got;
}

std::string TextFile::ReadLine() { return reader_ ? reader_->ReadLine() : std::string(); }

std::string TextFile::ReadLinePrefix(std::size_t maxLength) {
  return reader_ ? reader_->ReadLinePrefix(maxLength) : std::string();
}

bool TextFile::AtEnd() { return !reader_ || reader_->AtEnd(); }

void TextFile::Close() {
  reader_.reset();
  if (!file_) return;
  // The handle is released before it is closed, so a failed close is not tried again by its owner.
  if (!CloseHandle(file_.release())) RaiseLastError("I/O error closing", path_);
}

}  // namespace win
