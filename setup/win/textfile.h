// A text file read line by line with the product's line rules (see
// core/textlines.h): the one reader of VERSION.DAT and the rename list.
//
// Failures of open, read and close are raised as input/output errors
// (win::Raise), except for TryOpen, whose caller treats a file that cannot be
// opened as absent. Usage:
//   win::TextFile file;
//   file.Open(path);                  // or: if (!file.TryOpen(path)) ...
//   std::string year = file.ReadLine();
//   file.Close();
// Each TextFile owns its handle; a file still open is closed silently when
// the object goes away (after a raised error nothing unwinds anyway).
#pragma once

#include <optional>
#include <string>

#include "handles.h"
#include "textlines.h"

namespace win {

class TextFile : private tarn::TextSource {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens `path` for reading (sharing reads and writes, as text files are
  // opened for reading); raises "I/O error opening" when it cannot.
  void Open(const std::string& path);
  // The same without raising: false when the file cannot be opened for any
  // reason (missing file or folder, no access, a folder of that name).
  bool TryOpen(const std::string& path);

  // The next line without its line end; empty past the end of the file.
  // Raises "I/O error reading" when a read fails.
  std::string ReadLine();
  // The first `maxLength` characters of the next line; the rest is skipped.
  std::string ReadLinePrefix(std::size_t maxLength);
  // True at the end of the data or at a Ctrl-Z.
  bool AtEnd();

  // Closes the file; raises "I/O error closing" when that fails.
  void Close();

 private:
  std::size_t Read(char* buffer, std::size_t capacity) override;
  UniqueFile file_;
  std::string path_;
  std::optional<tarn::LineReader> reader_;
};

}  // namespace win
