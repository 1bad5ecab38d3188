// What list, test, extract and verify share: an open archive with its
// directory, the rename list read from it as a stream, and the checks of its
// members' names and its pairs.
#pragma once

#include <functional>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codepage.h"
#include "files.h"
#include "implode.h"
#include "names.h"
#include "paxreader.h"
#include "renamelist.h"
#include "report.h"

namespace paxtool {

struct OpenArchive {
  explicit OpenArchive(const fs::path& archivePath) : path(archivePath), source(archivePath), directory(tarn::ReadArchiveDirectory(source)) {}
  fs::path path;
  FileSource source;
  tarn::ArchiveDirectory directory;
};

// Faults of the archive's structure: a short header or directory, or a
// directory that tarn::JudgeDirectory finds damaged. Any of them keeps
// extract from writing anything. A name that is not plain in the code page
// is no such fault: extract passes that member over (MemberNameCheck).
std::vector<std::string> DirectoryFaults(const tarn::ArchiveDirectory& directory, std::uint64_t archiveSize);

// tarn::EntryProblemText, with the code page that a name is not plain in.
std::string EntryProblemText(tarn::EntryProblem problem, const NameCodePage& codePage);

// True for the rename list's member name (any case, as Windows finds it).
bool IsRenameListName(std::string_view name);

// The longest file name Windows keeps in a folder, in characters; a longer
// long name is refused. Only its first KeptLongNameBytes are kept: twice the
// bytes of one character more, so a line cut there is still too long in any
// code page.
constexpr std::size_t MaxLongNameLength = tarn::MaxFileNameLength;
constexpr std::size_t KeptLongNameBytes = 2 * (MaxLongNameLength + 1);

// Splits the rename list into pairs as its bytes arrive, in chunks of any
// size, under the installer's line rules (those of tarn::ReadRenamePair):
// memory is one pair, however long the list or its lines.
class RenamePairStream {
 public:
  using PairStep = std::function<void(const tarn::RenamePair&)>;
  explicit RenamePairStream(PairStep onPair) : onPair_(std::move(onPair)) {}
  void Feed(const char* bytes, std::size_t count);
  // The end of the list: a pair begun and not ended is handed over.
  void Finish();

 private:
  PairStep onPair_;
  tarn::RenamePair pair_;
  bool inPair_ = false, inLongName_ = false, ended_ = false;
};

// A name of the archive for messages, in double quotes, as the code page
// shows it, cut to a readable length: a hostile name may be megabytes long.
std::string QuotedName(const NameCodePage& codePage, std::string_view name);

// Judges rename pairs one at a time as extraction applies them: names
// plain and within MaxLongNameLength, the list itself left alone, the short
// name a member not yet renamed, the long name not taken by a member or an
// earlier pair. Memory is bounded by the directory (one name per member),
// not by the list.
class RenamePairCheck {
 public:
  // Names are judged as text of `codePage`, which must outlive the check.
  RenamePairCheck(const tarn::ArchiveDirectory& directory, const NameCodePage& codePage);
  // True when pair `number` (counting from 1) would be applied; it then
  // counts as applied for later pairs. Otherwise its faults go to `faults`.
  bool Check(const tarn::RenamePair& pair, std::uint64_t number, FaultList& faults);

 private:
  const NameCodePage& codePage_;
  std::set<std::string> members_, present_;  // upper case
};

struct RenameList {
  bool present = false;
  bool sound = true;            // its CRC and stream checked out
  std::uint64_t pairCount = 0;
  std::map<std::string, std::string> longNames;  // upper-case member name -> long name, pairs that would apply
  FaultList faults;             // of the pairs, "LONGNAME.$$$" as their member
};
// Reads the rename list from the first member that bears its name (a later
// one is refused as a name given twice) and checks its pairs.
RenameList ReadRenameList(OpenArchive& archive, const NameCodePage& codePage);
// The first `count` lines of a text under the installer's line rules.
std::vector<std::string> ReadTextLines(const std::string& text, std::size_t count);

// How a member is stored: as it is, or imploded with the literal mode and
// dictionary size its stream's header gives (unset when they are invalid).
struct MemberMethod {
  bool stored = false;
  std::optional<tarn::LiteralMode> literalMode;
  unsigned dictionary = 0;  // bytes: 1024, 2048 or 4096
};
MemberMethod MethodOf(tarn::ByteSource& source, const tarn::DirectoryEntry& entry);

// Why a member is not extracted: its cause, and its kind (the cause
// without names or numbers).
struct NameRefusal {
  std::string kind;
  std::string cause;
};

// The members extract passes over by name: the length byte above 12 or a
// control character (the archive is then damaged as well), a name not plain
// in the code page or not text of it, or one given twice (the later ones,
// compared as Windows compares).
class MemberNameCheck {
 public:
  explicit MemberNameCheck(const NameCodePage& codePage) : codePage_(codePage) {}
  // Why the entry is not extracted, or nothing.
  std::optional<NameRefusal> Refusal(const tarn::DirectoryEntry& entry);

 private:
  const NameCodePage& codePage_;
  std::set<std::string> seen_;  // upper case
};

}  // namespace paxtool

namespace paxtool {
// Every fault of an archive: its structure, each member's name, CRC, stream
// and size, and the rename list; bounded per kind. Members are checked on
// `threads` threads (0: one per processor), their faults listed in directory
// order. The rename list read on the way goes to `renames` when given.
FaultList ArchiveFaults(OpenArchive& archive, const NameCodePage& codePage, RenameList* renames = nullptr,
                        unsigned threads = 0);
// Why a member is not sound, from what its extraction found; each cause
// begins with its kind ("CRC mismatch: ...").
std::vector<std::string> MemberFaults(const tarn::DirectoryEntry& entry, const tarn::MemberResult& result);
}  // namespace paxtool
