/*
 * Reports faults in an archive's directory and member names, and reads its rename list.
 * ReadRenameList finds the list member and extracts it into a sink that feeds RenamePairStream;
 * each completed pair goes to RenamePairCheck, and a pair that passes is stored under its
 * upper-cased short name. Both name checks carry state from call to call, the names seen or the
 * folder as renamed so far, so entries and pairs must come once each and in archive order. Finish
 * must follow the last Feed, or a final pair without its line end is lost.
 */
#include "archive.h"

#include "names.h"
#include "shortnames.h"

namespace paxtool {

namespace {

class StringTextSource : public tarn::TextSource {
 public:
  // Keeps a reference, not a copy, so the string must outlive the source.
  explicit StringTextSource(const std::string& text) : text_(text) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    // Copies at most what is left and gives 0 once pos_ reaches the end. pos_ cannot pass the
    // size, where copy would throw.
    std::size_t n = text_.copy(buffer, capacity, pos_);
    pos_ += n;
    return n;
  }

 private:
  const std::string& text_;
  std::size_t pos_ = 0;
};

// Hands the decoded rename list to the pair stream as it comes.
class PairStreamSink : public tarn::MemberSink {
 public:
  explicit PairStreamSink(RenamePairStream& stream) : stream_(stream) {}
  // Returns true even after a Ctrl-Z: Feed then drops the bytes itself, and the rest of the member
  // is still taken.
  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    stream_.Feed(reinterpret_cast<const char*>(bytes), count);
    return true;
  }

 private:
  RenamePairStream& stream_;
};

}  // namespace

std::vector<std::string> DirectoryFaults(const tarn::ArchiveDirectory& directory, std::uint64_t archiveSize) {
  std::vector<std::string> faults;
  if (directory.headerShort) faults.push_back("archive shorter than its 12-byte header");
  if (directory.missingEntries != 0)
    faults.push_back("directory ends after " + std::to_string(directory.entries.size()) + " of " +
                     std::to_string(directory.header.EntryCount) + " entries");
  // A directory cut short is reported as such and not judged further, so JudgeDirectory sees only
  // directories read in full.
  if (!faults.empty()) return faults;
  const tarn::DirectoryVerdict verdict = tarn::JudgeDirectory(directory, archiveSize);
  if (!verdict.Sound()) faults.push_back("damaged directory: " + tarn::DirectoryVerdictText(verdict));
  return faults;
}

std::string EntryProblemText(tarn::EntryProblem problem, const NameCodePage& codePage) {
  std::string text = tarn::EntryProblemText(problem);
  if (problem == tarn::EntryProblem::NameNotPlain) text += " in code page " + std::to_string(codePage.Number());
  return text;
}

// Upper-cases only the given name, so RenameListName itself must be in upper case.
bool IsRenameListName(std::string_view name) { return UpperAscii(name) == tarn::RenameListName; }

// Format notes: a line ends at LF; a CR is dropped whether or not an LF
// follows (CR LF ends the line at its LF), so CRs never reach a name; a
// Ctrl-Z ends the list; any other byte, a lone CR included, begins a pair.
void RenamePairStream::Feed(const char* bytes, std::size_t count) {
  // What must last between bytes is kept in members, so a call may end anywhere, even between a CR
  // and its LF.
  for (std::size_t i = 0; i < count && !ended_; ++i) {
    char c = bytes[i];
    // Later calls are ignored too. A pair already begun stays for Finish: "A.TXT", LF, "x", Ctrl-Z
    // still gives A.TXT with the long name x.
    if (c == 0x1A) {
      ended_ = true;
      break;
    }
    // Set before the CR is dropped, so a text of one lone CR still counts as a pair, with two
    // empty names.
    inPair_ = true;
    if (c == '\r') continue;
    if (c == '\n') {
      if (!inLongName_) {
        inLongName_ = true;
        continue;
      }
      onPair_(pair_);
      pair_.shortName.clear();
      pair_.longName.clear();
      inPair_ = inLongName_ = false;
      continue;
    }
    if (!inLongName_) {
      // Characters past the limit are dropped while the line is read on to its LF, so an overlong
      // line neither grows the buffer nor shifts the lines after it.
      if (pair_.shortName.size() < tarn::MaxMemberNameLength) pair_.shortName += c;
    } else if (pair_.longName.size() < KeptLongNameBytes) {
      pair_.longName += c;
    }
  }
}

// Reports a pair the text broke off: "A.TXT" alone gives A.TXT with an empty long name. A second
// call reports nothing, and any later Feed is ignored.
void RenamePairStream::Finish() {
  if (inPair_) onPair_(pair_);
  pair_ = {};
  inPair_ = inLongName_ = false;
  ended_ = true;
}

std::string QuotedName(const NameCodePage& codePage, std::string_view name) {
  constexpr std::size_t Shown = 64;
  if (name.size() <= Shown) return "\"" + codePage.Display(name) + "\"";
  return "\"" + codePage.Display(name.substr(0, Shown)) + "...\" (" + std::to_string(name.size()) + " bytes)";
}

RenamePairCheck::RenamePairCheck(const tarn::ArchiveDirectory& directory, const NameCodePage& codePage)
    : codePage_(codePage) {
  MemberNameCheck names(codePage);
  for (const tarn::DirectoryEntry& e : directory.entries)
    if (!names.Refusal(e)) members_.insert(UpperAscii(e.Name(), codePage.LeadBytes()));
  // present_ changes with each applied pair while members_ stays as read; Check needs both to tell
  // a name already renamed from one that never was a member.
  present_ = members_;
}

bool RenamePairCheck::Check(const tarn::RenamePair& p, std::uint64_t number, FaultList& faults) {
  const std::string_view member = tarn::RenameListName;
  bool apply = true;
  // Any fault refuses the pair. The text is made in a callback that FaultList runs only for faults
  // it keeps, so a list with very many bad pairs builds few strings.
  auto fault = [&](std::string_view kind, std::string_view what, std::string_view name, std::string_view cause) {
    faults.Add(kind, member, [&] {
      return "pair " + std::to_string(number) + ": " + std::string(what) + (what.empty() ? "" : QuotedName(codePage_, name)) + std::string(cause);
    });
    apply = false;
  };
  if (!codePage_.IsPlainName(p.shortName))
    fault("rename pair: short name is not a plain file name", "short name ", p.shortName, " is not a plain file name");
  if (!codePage_.IsPlainName(p.longName))
    fault("rename pair: long name is not a plain file name", "long name ", p.longName, " is not a plain file name");
  if (tarn::CharacterCount(p.longName, codePage_.LeadBytes()) > MaxLongNameLength)
    fault("rename pair: long name is too long", "long name ", p.longName,
          " is longer than " + std::to_string(MaxLongNameLength) + " characters");
  // Leaves only after all three checks of form, so one pair can report several faults up to here;
  // from here on it reports at most one.
  if (!apply) return false;
  if (!codePage_.ToLocal(p.shortName) || !codePage_.ToLocal(p.longName)) {
    fault("rename pair: not a name in the code page", "", "",
          "a name is not text of code page " + std::to_string(codePage_.Number()));
    return false;
  }
  const std::string shortUpper = UpperAscii(p.shortName, codePage_.LeadBytes());
  const std::string longUpper = UpperAscii(p.longName, codePage_.LeadBytes());
  if (shortUpper == tarn::RenameListName || longUpper == tarn::RenameListName) {
    fault("rename pair: renames the rename list", "", "", "renames the rename list itself");
    return false;
  }
  // The folder as the renames so far leave it: a short name renamed away
  // is gone, a long name given is taken (a change of case alone is allowed).
  if (present_.count(shortUpper) == 0) {
    if (members_.count(shortUpper) == 0)
      fault("rename pair: short name is not a member", "short name ", p.shortName, " is not a member");
    else
      fault("rename pair: short name given twice", "short name ", p.shortName, " was renamed already");
  } else if (longUpper != shortUpper && present_.count(longUpper) != 0) {
    fault("rename pair: long name taken", "long name ", p.longName, " is taken by a member or an earlier pair");
  } else {
    // Erase comes first because a change of case alone, B.TXT to b.txt, has the same key on both
    // sides; the other order would remove the name from the folder.
    present_.erase(shortUpper);
    present_.insert(longUpper);
  }
  return apply;
}

std::vector<std::string> ReadTextLines(const std::string& text, std::size_t count) {
  StringTextSource source(text);
  tarn::LineReader reader(source);
  std::vector<std::string> lines;
  // Does not look for the end of the text: the result has exactly count entries.
  for (std::size_t i = 0; i < count; ++i) lines.push_back(reader.ReadLine());
  return lines;
}

RenameList ReadRenameList(OpenArchive& archive, const NameCodePage& codePage) {
  RenameList list;
  const tarn::DirectoryEntry* found = nullptr;
  // The first match is used. The name length is checked before Name() is called, and found points
  // into the directory's entries, which must not change until the extraction is done.
  for (const tarn::DirectoryEntry& e : archive.directory.entries)
    if (e.HasValidNameLength() && IsRenameListName(e.Name())) {
      found = &e;
      break;
    }
  if (found == nullptr) return list;
  list.present = true;
  RenamePairCheck check(archive.directory, codePage);
  RenamePairStream pairs([&](const tarn::RenamePair& p) {
    // The count rises for refused pairs too, so the number in a fault is the pair's position in
    // the list.
    if (check.Check(p, ++list.pairCount, list.faults)) list.longNames[UpperAscii(p.shortName, codePage.LeadBytes())] = p.longName;
  });
  PairStreamSink sink(pairs);
  tarn::MemberReader reader(archive.source);
  tarn::MemberResult result = reader.Extract(*found, sink);
  // Runs whatever the result of Extract, so pairs decoded before damage are kept; sound tells the
  // caller whether the member itself came out whole.
  pairs.Finish();
  list.sound = result.Sound(*found);
  return list;
}

MemberMethod MethodOf(tarn::ByteSource& source, const tarn::DirectoryEntry& e) {
  MemberMethod method;
  method.stored = e.IsStored();
  std::uint8_t head[2] = {};
  if (method.stored || source.ReadAt(e.DataOffset, head, 2) != 2) return method;
  // An imploded member starts with a literal mode of 0 or 1 and a dictionary size of 4 to 6 bits;
  // with other values the method keeps its defaults.
  if (head[0] > 1 || head[1] < 4 || head[1] > 6) return method;
  method.literalMode = head[0] == 1 ? tarn::LiteralMode::Ascii : tarn::LiteralMode::Binary;
  // 64 shifted by 4, 5 or 6 gives 1024, 2048 or 4096 bytes.
  method.dictionary = 64u << head[1];
  return method;
}

std::optional<NameRefusal> MemberNameCheck::Refusal(const tarn::DirectoryEntry& e) {
  tarn::EntryProblem problem = tarn::CheckEntryName(e, codePage_.Traits());
  if (problem != tarn::EntryProblem::None)
    return NameRefusal{tarn::EntryProblemText(problem), EntryProblemText(problem, codePage_)};
  if (!codePage_.ToLocal(e.Name()))
    return NameRefusal{"not a name in the code page", "not a name in code page " + std::to_string(codePage_.Number())};
  // Only names that passed the checks above are remembered, so a refused entry does not block a
  // later one. Of two equal names the first is accepted; asking twice about one entry refuses it
  // the second time.
  if (!seen_.insert(UpperAscii(e.Name(), codePage_.LeadBytes())).second)
    return NameRefusal{"name given twice", "name given twice"};
  return std::nullopt;
}

}  // namespace paxtool
