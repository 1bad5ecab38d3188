/*
 * Reads and writes rename pairs as two consecutive lines each.
 */
#include "renamelist.h"

#include "pax.h"

namespace tarn {

bool ReadRenamePair(LineReader& reader, RenamePair& pair) {
  if (reader.AtEnd()) return false;
  // Consumes the whole line even when it is cut, so the next read starts at the long name.
  pair.shortName = reader.ReadLinePrefix(MaxMemberNameLength);
  pair.longName = reader.ReadLine();
  return true;
}

std::string FormatRenameList(const RenamePair* pairs, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += pairs[i].shortName;
    text += "\r\n";
    text += pairs[i].longName;
    text += "\r\n";
  }
  return text;
}

}  // namespace tarn
