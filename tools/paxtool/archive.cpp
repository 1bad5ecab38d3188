#include "archive.h"

#include <set>

#include "names.h"
#include "report.h"
#include "shortnames.h"

namespace paxtool {

namespace {

// The rename list is small; a larger one is not read into memory.
constexpr std::size_t MaxRenameListSize = 16 << 20;

class StringSink : public tarn::MemberSink {
 public:
  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    if (text.size() + count > MaxRenameListSize) return false;
    text.append(reinterpret_cast<const char*>(bytes), count);
    return true;
  }
  std::string text;
};

class StringTextSource : public tarn::TextSource {
 public:
  explicit StringTextSource(const std::string& text) : text_(text) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    std::size_t n = text_.copy(buffer, capacity, pos_);
    pos_ += n;
    return n;
  }

 private:
  const std::string& text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<std::string> DirectoryFaults(const tarn::ArchiveDirectory& directory) {
  std::vector<std::string> faults;
  if (directory.headerShort) faults.push_back("archive shorter than its 12-byte header");
  if (directory.missingEntries != 0)
    faults.push_back("directory ends after " + std::to_string(directory.entries.size()) + " of " +
                     std::to_string(directory.header.EntryCount) + " entries");
  return faults;
}

bool IsRenameListName(std::string_view name) { return UpperAscii(name) == tarn::RenameListName; }

std::vector<tarn::RenamePair> ParseRenameList(const std::string& text) {
  StringTextSource source(text);
  tarn::LineReader reader(source);
  std::vector<tarn::RenamePair> pairs;
  tarn::RenamePair pair;
  while (tarn::ReadRenamePair(reader, pair)) pairs.push_back(pair);
  return pairs;
}

std::vector<std::string> ReadTextLines(const std::string& text, std::size_t count) {
  StringTextSource source(text);
  tarn::LineReader reader(source);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) lines.push_back(reader.ReadLine());
  return lines;
}

RenameList ReadRenameList(OpenArchive& archive) {
  RenameList list;
  const tarn::DirectoryEntry* found = nullptr;
  for (const tarn::DirectoryEntry& e : archive.directory.entries)
    if (e.HasValidNameLength() && IsRenameListName(e.Name())) found = &e;
  if (found == nullptr) return list;
  list.present = true;
  tarn::MemberReader reader(archive.source);
  StringSink sink;
  tarn::MemberResult result = reader.Extract(*found, sink);
  list.sound = result.Sound(*found);
  list.pairs = ParseRenameList(sink.text);
  return list;
}

std::vector<std::string> RenameListFaults(const RenameList& list, const tarn::ArchiveDirectory& directory,
                                          const NameCodePage& codePage) {
  std::vector<std::string> faults;
  std::set<std::string> members, shorts, longs;
  auto Quote = [&](std::string_view name) { return "\"" + codePage.Display(name) + "\""; };
  auto UpperAscii = [&](std::string_view name) { return paxtool::UpperAscii(name, codePage.LeadBytes()); };
  for (const tarn::DirectoryEntry& e : directory.entries)
    if (e.HasValidNameLength()) members.insert(UpperAscii(e.Name()));
  std::size_t number = 0;
  for (const tarn::RenamePair& p : list.pairs) {
    std::string where = "rename list pair " + std::to_string(++number) + ": ";
    if (!codePage.IsPlainName(p.shortName))
      faults.push_back(where + "short name " + Quote(p.shortName) + " is not a plain file name");
    else if (members.count(UpperAscii(p.shortName)) == 0)
      faults.push_back(where + "short name " + Quote(p.shortName) + " is not a member");
    if (!codePage.IsPlainName(p.longName))
      faults.push_back(where + "long name " + Quote(p.longName) + " is not a plain file name");
    if (!shorts.insert(UpperAscii(p.shortName)).second)
      faults.push_back(where + "short name " + Quote(p.shortName) + " given twice");
    if (!longs.insert(UpperAscii(p.longName)).second)
      faults.push_back(where + "long name " + Quote(p.longName) + " given twice");
  }
  return faults;
}

}  // namespace paxtool
