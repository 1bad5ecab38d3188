#include "namereserve.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "names.h"
#include "pax.h"

namespace tarn {

namespace {

bool IsRenameList(std::string_view name) {
  return std::equal(name.begin(), name.end(), RenameListName.begin(), RenameListName.end(),
                    [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

// Follows the rename list's lines as the decoder hands them over, with the
// line rules of the text reader: LF ends a line, CR is dropped (so CR LF ends
// one too), Ctrl-Z ends the list, a last line without LF still counts.
// Odd lines are short names (first 12 characters), even ones long names.
// A line is kept up to twice the longest name's bytes: a line cut there
// still holds more characters than any name can, so it is judged rightly.
class LongNameMeter final : public MemberSink {
 public:
  explicit LongNameMeter(const CodePageTraits& codePage) : codePage_(codePage) {}
  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    for (std::size_t i = 0; i < count && !ended_; ++i) {
      const char c = static_cast<char>(bytes[i]);
      if (c == '\x1A') ended_ = true;
      else if (c == '\n') EndLine();
      else if (c != '\r' && line_.size() < KeptLineBytes) line_ += c;
    }
    return true;
  }
  std::size_t Finish() {
    if (!line_.empty()) EndLine();
    return longest_;
  }

 private:
  void EndLine() {
    if (!inLongName_) {
      shortName_ = line_.substr(0, MaxMemberNameLength);
    } else if (const std::size_t length = CharacterCount(line_, codePage_.isLeadByte);
               length <= MaxFileNameLength && IsPlainFileName(shortName_, codePage_) &&
               IsPlainFileName(line_, codePage_)) {
      longest_ = std::max(longest_, length);
    }
    inLongName_ = !inLongName_;
    line_.clear();
  }

  static constexpr std::size_t KeptLineBytes = 2 * (MaxFileNameLength + 1);
  const CodePageTraits& codePage_;
  std::string line_, shortName_;
  bool inLongName_ = false;
  bool ended_ = false;
  std::size_t longest_ = 0;
};

}  // namespace

std::size_t LongestInstalledName(ByteSource& source, const CodePageTraits& codePage) {
  const ArchiveDirectory directory = ReadArchiveDirectory(source);
  std::size_t longest = 0;
  const DirectoryEntry* list = nullptr;
  for (const DirectoryEntry& entry : directory.entries) {
    if (!entry.HasValidNameLength() || !IsPlainFileName(entry.Name(), codePage)) continue;
    longest = std::max(longest, CharacterCount(entry.Name(), codePage.isLeadByte));
    // The last one extracted is the list that the rename step reads.
    if (IsRenameList(entry.Name())) list = &entry;
  }
  if (list) {
    LongNameMeter meter(codePage);
    MemberReader(source).Extract(*list, meter);
    longest = std::max(longest, meter.Finish());
  }
  return longest;
}

}  // namespace tarn
