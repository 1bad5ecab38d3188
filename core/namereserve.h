// How much room an archive's files need in a destination folder: the longest
// name that extraction and the rename list leave there. The installer uses it
// to refuse a destination too deep for the product before writing anything.
#pragma once

#include <cstddef>

#include "names.h"
#include "paxreader.h"

namespace tarn {

// The longest name, in characters, that extracting the archive leaves in the
// destination:
// the members' plain names and the long names of the rename list's usable
// pairs (both names plain, the long one at most MaxFileNameLength characters;
// a longer one can never be created, so no room is kept for it). 0 when the
// archive holds no usable member. The list is decoded block by block and only
// its current line, cut after MaxFileNameLength + 1 characters, is kept.
// Names are judged by the characters of `codePage`.
std::size_t LongestInstalledName(ByteSource& source, const CodePageTraits& codePage);

}  // namespace tarn
