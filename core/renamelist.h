// The rename list "LONGNAME.$$$": pairs of lines, a member's short name (only
// its first 12 characters count) and the long name it is to bear (whole).
// The pairs run to the end of the text; there is no count and no header.
#pragma once

#include <string>

#include "textlines.h"

namespace tarn {

struct RenamePair {
  std::string shortName;
  std::string longName;
};

// Reads the next pair. Returns false, reading nothing, when the list is at
// its end where a pair would begin. A pair whose long-name line is missing
// gets an empty long name.
bool ReadRenamePair(LineReader& reader, RenamePair& pair);

// Builds the text of a rename list (CR LF line ends) for the writer side.
std::string FormatRenameList(const RenamePair* pairs, std::size_t count);

}  // namespace tarn
