// The JSON documents of list, test and verify, for scripts: one document on
// stdout, its schema in README.md. Names are shown as text of the archive's
// code page; bytes that are no text of it are written as \xNN.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive.h"
#include "report.h"

namespace paxtool {

// list and test: the archive's members, the long names its rename list
// would give them, and its faults (bounded per kind) with a summary that
// tells a damaged archive (nothing would be extracted) from one whose faults
// are its members' own.
void PrintArchiveJson(OpenArchive& archive, const RenameList& renames, const FaultList& faults,
                      const NameCodePage& codePage);

// verify: the faults of each file of the distribution folder, and the
// archive's members when the archive was found.
struct FileFaults {
  std::string file;
  FaultList faults;
};
struct VerifiedArchive {
  OpenArchive* archive = nullptr;
  const RenameList* renames = nullptr;
  const NameCodePage* codePage = nullptr;
};
void PrintVerifyJson(const std::string& folder, const std::vector<FileFaults>& files, VerifiedArchive archive);

}  // namespace paxtool
