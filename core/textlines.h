// The text-file line reader used for VERSION.DAT and the rename list.
//
// Line rules: a line ends at LF or at CR LF; a CR not followed by LF does not
// end the line and is dropped from it; a Ctrl-Z (0x1A) ends the file; reading
// beyond the end gives empty lines. No byte-order mark is recognised.
// The reader pulls bytes through a TextSource in chunks and keeps no more
// than one chunk in memory.
#pragma once

#include <cstddef>
#include <string>

namespace tarn {

// Where the bytes come from. Read returns the number of bytes put into
// `buffer` (at most `capacity`), 0 at the end. A failing read is the source's
// business: it reports it as its environment requires (the installer raises
// its input/output error there) and returns 0 if it returns at all.
class TextSource {
 public:
  virtual ~TextSource() = default;
  virtual std::size_t Read(char* buffer, std::size_t capacity) = 0;
};

class LineReader {
 public:
  explicit LineReader(TextSource& source) : source_(source) {}

  // True at the end of the data or at a Ctrl-Z.
  bool AtEnd();
  // The whole next line, its line end consumed; empty past the end.
  std::string ReadLine();
  // The first `maxLength` characters of the next line; the rest of the line
  // and its line end are skipped.
  std::string ReadLinePrefix(std::size_t maxLength);

 private:
  bool Fill();
  int Peek();   // next byte, or -1 at the end (Ctrl-Z counts as the end)
  TextSource& source_;
  char buffer_[512];
  std::size_t pos_ = 0, size_ = 0;
  bool ended_ = false;
};

}  // namespace tarn
