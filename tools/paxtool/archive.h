// What list, test, extract and verify share: an open archive with its
// directory, the rename list read from it, and the checks of its pairs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "codepage.h"
#include "files.h"
#include "paxreader.h"
#include "renamelist.h"

namespace paxtool {

struct OpenArchive {
  explicit OpenArchive(const fs::path& archivePath) : path(archivePath), source(archivePath), directory(tarn::ReadArchiveDirectory(source)) {}
  fs::path path;
  FileSource source;
  tarn::ArchiveDirectory directory;
};

// Faults of the archive's structure: a short header or directory.
std::vector<std::string> DirectoryFaults(const tarn::ArchiveDirectory& directory);

// True for the rename list's member name (any case, as Windows finds it).
bool IsRenameListName(std::string_view name);

struct RenameList {
  bool present = false;
  bool sound = true;  // its CRC and stream checked out
  std::vector<tarn::RenamePair> pairs;
};
// Reads the rename list from the last member that bears its name.
RenameList ReadRenameList(OpenArchive& archive);
std::vector<tarn::RenamePair> ParseRenameList(const std::string& text);
// The first `count` lines of a text under the installer's line rules.
std::vector<std::string> ReadTextLines(const std::string& text, std::size_t count);

// Faults of the pairs: names not plain, short names matching no member,
// a short or long name given twice. Names are judged and shown as text of
// the code page.
std::vector<std::string> RenameListFaults(const RenameList& list, const tarn::ArchiveDirectory& directory,
                                          const NameCodePage& codePage);

}  // namespace paxtool

namespace paxtool {
// Every fault of an archive, "MEMBER: cause" or a cause alone: its
// structure, each member's name, CRC, stream and size, and the rename list.
std::vector<std::string> ArchiveFaults(OpenArchive& archive, const NameCodePage& codePage);
// Why a member is not sound, from what its extraction found.
std::vector<std::string> MemberFaults(const tarn::DirectoryEntry& entry, const tarn::MemberResult& result);
}  // namespace paxtool
