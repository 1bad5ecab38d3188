// Proves paxtool as a user runs it: round trips, reproducible archives,
// refusals, damaged archives, the installer's naming rules on extraction,
// names in the publisher's Windows code page (UTF-8 on disk), the filters,
// and the exit codes scripts rely on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "implode.h"
#include "pax.h"
#include "paxreader.h"
#include "paxwriter.h"
#include "renamelist.h"
#include "paxtool_run.h"
#include "core/codepages.h"
#include "testdata.h"

namespace fs = std::filesystem;

namespace {

using namespace paxtool_test;

bool ImplodeIsAvailable() {
  const std::uint8_t sample[] = {'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a'};
  return !tarn::Implode(sample, {}).empty();
}

void ExpectSameFolders(const fs::path& a, const fs::path& b) {
  std::map<std::string, std::string> left, right;
  for (auto& e : fs::directory_iterator(a)) left[e.path().filename().string()] = Slurp(e.path());
  for (auto& e : fs::directory_iterator(b)) right[e.path().filename().string()] = Slurp(e.path());
  EXPECT_EQ(left.size(), right.size());
  for (auto& [name, content] : left) {
    auto it = right.find(name);
    ASSERT_NE(it, right.end()) << name;
    EXPECT_TRUE(it->second == content) << name;
  }
}

TEST_F(PaxTool, RoundTripRestoresNamesContentsAndTimes) {
  MakeSample(dir_ / "src");
  for (const char* options : {"", "--store", "--dictionary 1024", "--dictionary 2048"}) {
    SCOPED_TRACE(options);
    Outcome c = Tool(std::string("create ") + options + " -o product.pax src", "SOURCE_DATE_EPOCH=1504810426");
    ASSERT_EQ(c.code, 0) << c.err;
    EXPECT_EQ(c.out + c.err, "");  // quiet when all is well

    Outcome t = Tool("test product.pax");
    EXPECT_EQ(t.code, 0) << t.err;
    EXPECT_EQ(t.out, "product.pax: OK, 7 members\n");

    fs::remove_all(dir_ / "out");
    Outcome x = Tool("extract product.pax -C out");
    ASSERT_EQ(x.code, 0) << x.err;
    ExpectSameFolders(dir_ / "src", dir_ / "out");
    EXPECT_FALSE(fs::exists(dir_ / "out" / "LONGNAME.$$$"));
    // 18:53:46 UTC on 7 September 2017, an even second, survives exactly.
    for (auto& e : fs::directory_iterator(dir_ / "out")) {
      auto seconds = std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(e.last_write_time()));
      EXPECT_EQ(seconds.time_since_epoch().count(), 1504810426) << e.path();
    }
  }
}

TEST_F(PaxTool, ListShowsShortAndLongNamesMethodsAndTimes) {
  MakeSample(dir_ / "src");
  ASSERT_EQ(Tool("create --store -o p.pax src", "SOURCE_DATE_EPOCH=1504810426").code, 0);
  Outcome l = Tool("list p.pax");
  ASSERT_EQ(l.code, 0) << l.err;
  EXPECT_NE(l.out.find("THREAD~1.DLL"), std::string::npos) << l.out;
  EXPECT_NE(l.out.find("Thread Support Library.dll"), std::string::npos);
  EXPECT_NE(l.out.find("README.TXT"), std::string::npos);
  EXPECT_NE(l.out.find("2017-09-07 18:53:46"), std::string::npos);
  EXPECT_NE(l.out.find("LONGNAME.$$$"), std::string::npos);
  EXPECT_NE(l.out.find("7 members"), std::string::npos);
  EXPECT_EQ(l.out.find("imploded"), std::string::npos);  // --store

  // The archive itself: sorted short names, upper case, at most 12 characters.
  Bytes archive = SlurpBytes(dir_ / "p.pax");
  tarn::MemorySource source(archive.data(), archive.size());
  tarn::ArchiveDirectory d = tarn::ReadArchiveDirectory(source);
  std::vector<std::string> names;
  for (auto& e : d.entries) names.emplace_back(e.Name());
  EXPECT_EQ(names, (std::vector<std::string>{"ARATHE~1.TEX", "DIRADORE.EXE", "EMPTY.TXT", "LONGNAME.$$$",
                                             "README.TXT", "README~1.TXT", "THREAD~1.DLL"}));
}

TEST_F(PaxTool, CompressibleMembersAreImplodedAndIncompressibleOnesStored) {
  if (!ImplodeIsAvailable()) GTEST_SKIP() << "the encoder is not in this build yet";
  MakeSample(dir_ / "src");
  ASSERT_EQ(Tool("create -o p.pax src").code, 0);
  Bytes archive = SlurpBytes(dir_ / "p.pax");
  tarn::MemorySource source(archive.data(), archive.size());
  for (auto& e : tarn::ReadArchiveDirectory(source).entries) {
    if (e.Name() == "README.TXT") {
      EXPECT_FALSE(e.IsStored());
    }
    if (e.Name() == "DIRADORE.EXE" || e.Name() == "EMPTY.TXT") {
      EXPECT_TRUE(e.IsStored()) << e.Name();
    }
  }
  Outcome l = Tool("list p.pax");
  EXPECT_NE(l.out.find("imploded"), std::string::npos) << l.out;

  // The fast level: a sound archive, its imploded members no smaller.
  ASSERT_EQ(Tool("create --fast -o fast.pax src").code, 0);
  EXPECT_EQ(Tool("test fast.pax").code, 0);
  EXPECT_GE(fs::file_size(dir_ / "fast.pax"), fs::file_size(dir_ / "p.pax"));
  ASSERT_EQ(Tool("extract fast.pax -C out").code, 0);
  ExpectSameFolders(dir_ / "src", dir_ / "out");
}

TEST_F(PaxTool, SameInputsGiveByteIdenticalArchives) {
  MakeSample(dir_ / "one");
  MakeSample(dir_ / "two");
  // Different file times must not matter once SOURCE_DATE_EPOCH is set.
  fs::last_write_time(dir_ / "two" / "readme.txt", fs::file_time_type::clock::now() - std::chrono::hours(1000));
  ASSERT_EQ(Tool("create -o one.pax one", "SOURCE_DATE_EPOCH=1600000000").code, 0);
  ASSERT_EQ(Tool("create -o two.pax two", "SOURCE_DATE_EPOCH=1600000000").code, 0);
  EXPECT_EQ(SlurpBytes(dir_ / "one.pax"), SlurpBytes(dir_ / "two.pax"));
  ASSERT_EQ(Tool("create -o three.pax one", "SOURCE_DATE_EPOCH=1600000002").code, 0);
  EXPECT_NE(SlurpBytes(dir_ / "one.pax"), SlurpBytes(dir_ / "three.pax"));
}

TEST_F(PaxTool, CreateRefusesWhatAnArchiveCannotHold) {
  struct Case { const char* what; std::vector<std::string> files; const char* subfolder; const char* message; };
  const Case cases[] = {
      {"sub-folder", {"a.txt"}, "nested", "holds the sub-folder \"nested\""},
      {"device name", {"con.txt"}, nullptr, "not a plain Windows file name"},
      {"trailing dot", {"name."}, nullptr, "not a plain Windows file name"},
      {"names differing in case", {"a.txt", "A.TXT"}, nullptr, "Windows does not tell case apart"},
      {"the rename list's own name", {"longname.$$$"}, nullptr, "kept for the rename list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "in");
    fs::create_directories(dir_ / "in");
    for (const std::string& f : c.files) Spill(dir_ / "in" / f, "x");
    if (c.subfolder) fs::create_directories(dir_ / "in" / c.subfolder);
    Outcome r = Tool("create -o out.pax in");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("paxtool: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;  // one line
    EXPECT_FALSE(fs::exists(dir_ / "out.pax"));
  }
  Outcome missing = Tool("create -o out.pax nothing-here");
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.err, "paxtool: nothing-here: no such file or folder\n");
}

// An archive made by hand whose directory is sound, with a damaged member,
// a name given twice and a rename list with pairs that must not be applied.
Bytes HostileArchive() {
  const tarn::DosDateTime stamp{0x4B27, 0x96B7};
  auto bytes = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
  tarn::PaxWriter w;
  w.AddStored("GOOD.TXT", bytes("good"), stamp);
  w.AddStored("good.txt", bytes("evil"), stamp);  // the same name as Windows compares
  tarn::DirectoryEntry damaged;
  tarn::SetMemberName(damaged, "DAMAGED.BIN");
  damaged.UncompressedSize = 4;
  damaged.MemberCrc = 0x1234;
  w.AddRaw(damaged, bytes("data"));
  w.AddStored("KEEP.TXT", bytes("keep"), stamp);
  w.AddStored("OTHER.TXT", bytes("other"), stamp);
  const tarn::RenamePair pairs[] = {{"GOOD.TXT", "../escaped.txt"},
                                    {"KEEP.TXT", "existing.txt"},
                                    {"OTHER.TXT", "Other long name.txt"}};
  std::string list = tarn::FormatRenameList(pairs, 3);
  w.AddStored("LONGNAME.$$$", bytes(list), stamp);
  return w.Finish();
}

TEST_F(PaxTool, ExtractRefusesRepeatedNamesAndUnsafeRenamesAndRestoresLongNamesOverOldFiles) {
  Spill(dir_ / "hostile.pax", HostileArchive());
  fs::create_directories(dir_ / "out");
  Spill(dir_ / "out" / "existing.txt", "was here");
  Spill(dir_ / "out" / "GOOD.TXT", "older");
  fs::permissions(dir_ / "out" / "GOOD.TXT", fs::perms::owner_read);  // read-only from an earlier run
  Spill(dir_ / "out" / "LONGNAME.$$$", "OTHER.TXT\r\nstale.txt\r\n");   // left by an earlier run

  Outcome x = Tool("extract hostile.pax -C out");
  EXPECT_EQ(x.code, 1) << x.err;
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir_ / "out")) names.insert(e.path().filename().string());
  // An older file under a long name (an update) gives way to the member,
  // and no short-named copy is left beside it.
  EXPECT_EQ(names, (std::set<std::string>{"GOOD.TXT", "DAMAGED.BIN", "existing.txt", "Other long name.txt"}));
  EXPECT_EQ(Slurp(dir_ / "out" / "GOOD.TXT"), "good");      // replaced, and by the first of its name
  EXPECT_EQ(Slurp(dir_ / "out" / "existing.txt"), "keep");  // the member under its long name
  EXPECT_EQ(Slurp(dir_ / "out" / "DAMAGED.BIN"), "data");   // kept as written
  EXPECT_FALSE(fs::exists(dir_ / "escaped.txt"));
  for (const char* fault : {"\"good.txt\": name given twice", "DAMAGED.BIN: CRC mismatch",
                            "long name \"../escaped.txt\" is not a plain file name; not renamed"})
    EXPECT_NE(x.err.find(fault), std::string::npos) << fault << "\n" << x.err;
  EXPECT_EQ(x.err.find("existing.txt"), std::string::npos) << x.err;
  for (std::size_t at = 0; (at = x.err.find('\n', at)) != std::string::npos; ++at)
    if (at + 1 < x.err.size()) {
      EXPECT_EQ(x.err.compare(at + 1, 9, "paxtool: "), 0) << x.err;
    }
}

// Directories that cannot be trusted, each a fault of test and a reason for
// extract to write nothing at all, as the installer refuses them whole: the
// folder is not even created, and a stale list in an existing one stays.
TEST_F(PaxTool, DamagedDirectoryIsReportedAndNothingIsExtracted) {
  const tarn::DosDateTime stamp{0x4B27, 0x96B7};
  auto bytes = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
  auto archiveWith = [&](std::string_view name, std::size_t nameLength) {
    tarn::PaxWriter w;
    w.AddStored("GOOD.TXT", bytes("good"), stamp);
    tarn::DirectoryEntry e;
    tarn::SetMemberName(e, name);
    e.nameLength = static_cast<std::uint8_t>(nameLength);
    w.AddRaw(e, {});
    w.AddStored("LAST.TXT", Random(3000, 5), stamp);
    return w.Finish();
  };
  const Bytes sound = archiveWith("EMPTY.TXT", 9);
  const tarn::ArchiveHeader header = tarn::ParseArchiveHeader(sound.data());
  auto moved = [&](std::uint32_t offset) {
    Bytes a = sound;
    tarn::SerializeArchiveHeader({header.EntryCount, offset}, a.data());
    return a;
  };
  Bytes onDirectory = sound;  // the last member's data begins inside the directory
  tarn::DirectoryEntry last = tarn::ParseDirectoryEntry(sound.data() + header.DirectoryOffset + 2 * 33);
  last.DataOffset = header.DirectoryOffset + 10;
  last.UncompressedSize = 30;
  tarn::SerializeDirectoryEntry(last, onDirectory.data() + header.DirectoryOffset + 2 * 33);

  struct Case {
    std::string label;
    Bytes archive;
    std::string fault;
  };
  std::vector<Case> cases = {
      {"directory at offset 0", moved(0), "damaged directory: directory does not lie between"},
      {"directory in a member's data", moved(24), "damaged directory: entry 1: "},
      {"name length above 12", archiveWith("ABCDEFGHIJKL", 13), "damaged directory: entry 2: name length above 12"},
      {"data on the directory", onDirectory, "damaged directory: entry 3: data overlaps the directory"},
  };
  cases.push_back({"a control character in a name", archiveWith("TAB\tX", 5),
                   "damaged directory: entry 2: a control character in the name"});
  // The directory offset on a run of zeros: entries of nothing but zero bytes.
  tarn::PaxWriter padded;
  padded.AddStored("GOOD.TXT", bytes("good"), stamp);
  padded.AddStored("BLANK.DAT", Bytes(200, 0), stamp);
  Bytes zeros = padded.Finish();
  const tarn::ArchiveHeader paddedHeader = tarn::ParseArchiveHeader(zeros.data());
  tarn::SerializeArchiveHeader({paddedHeader.EntryCount, 12 + 4 + 20}, zeros.data());
  cases.push_back({"directory on a run of zeros", zeros, "damaged directory: entry 1: nothing but zero bytes"});
  // The check is real: the sound archive extracts.
  Spill(dir_ / "sound.pax", sound);
  ASSERT_EQ(Tool("extract sound.pax -C sound").code, 0);
  ASSERT_EQ(Tool("test sound.pax").code, 0);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Spill(dir_ / "damaged.pax", c.archive);
    Outcome t = Tool("test damaged.pax");
    EXPECT_EQ(t.code, 1);
    EXPECT_NE(t.err.find("paxtool: damaged.pax: " + c.fault), std::string::npos) << t.err;

    fs::remove_all(dir_ / "new");
    Outcome x = Tool("extract damaged.pax -C new");
    EXPECT_EQ(x.code, 1);
    EXPECT_NE(x.err.find("paxtool: damaged.pax: " + c.fault), std::string::npos) << x.err;
    EXPECT_NE(x.err.find("paxtool: damaged.pax: damaged archive: nothing extracted"), std::string::npos) << x.err;
    EXPECT_FALSE(fs::exists(dir_ / "new"));

    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    Spill(dir_ / "out" / "LONGNAME.$$$", "GOOD.TXT\r\nstale.txt\r\n");
    EXPECT_EQ(Tool("extract damaged.pax -C out").code, 1);
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(dir_ / "out")) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"LONGNAME.$$$"});
  }

  // An empty member whose offset lies past the end: nothing is read for it,
  // as for any empty member.
  Bytes emptyFar = sound;
  tarn::DirectoryEntry empty = tarn::ParseDirectoryEntry(sound.data() + header.DirectoryOffset + 33);
  empty.DataOffset = static_cast<std::uint32_t>(sound.size()) + 1000;
  tarn::SerializeDirectoryEntry(empty, emptyFar.data() + header.DirectoryOffset + 33);
  Spill(dir_ / "far.pax", emptyFar);
  Outcome far = Tool("test far.pax");
  EXPECT_EQ(far.code, 0) << far.err;
  ASSERT_EQ(Tool("extract far.pax -C far").code, 0);
  EXPECT_TRUE(fs::exists(dir_ / "far" / "EMPTY.TXT"));
  EXPECT_EQ(fs::file_size(dir_ / "far" / "EMPTY.TXT"), 0u);
}

// An archive made in one code page, tested and extracted in another: a name
// that is no plain file name there is a fault of that member alone, which
// names the code page; extract passes it over with a message and writes the
// others, and nothing outside the folder. The archive is not damaged. A
// device's name (where it names one) is passed over the same way.
TEST_F(PaxTool, NamesThatAreNotPlainInTheCodePagePassOneMemberOver) {
  const tarn::DosDateTime stamp{0x4B27, 0x96B7};
  auto archiveWith = [&](std::string_view name) {
    tarn::PaxWriter w;
    w.AddStored("GOOD.TXT", Bytes{'g'}, stamp);
    tarn::DirectoryEntry e;
    tarn::SetMemberName(e, name);
    e.DosDate = stamp.date;
    e.DosTime = stamp.time;
    w.AddRaw(e, {});
    w.AddStored("LAST.TXT", Random(3000, 5), stamp);
    return w.Finish();
  };
  struct Case {
    std::string name;
    unsigned codePage;
    std::string shown;  // as the code page shows it; empty: a plain name there, extracted as this
    std::string extractedAs = {};
  };
  const Case cases[] = {
      {"caf\xE9.txt", 1252, "", "caf\xC3\xA9.txt"},  // café.txt, made in 1252
      {"caf\xE9.txt", 932, "caf\\xE9.txt"},
      {"caf\xE9.txt", 936, "caf\\xE9.txt"},
      {"CAF\xC9.TXT", 1252, "", "CAF\xC3\x89.TXT"},   // CAFÉ.TXT, made in 1252
      {"CAF\xC9.TXT", 932, "", "CAF\xEF\xBE\x89.TXT"},  // a half-width katakana there
      {"CAF\xC9.TXT", 936, "CAF\\xC9.TXT"},
      {"\x83\x5C.TXT", 1252, "\xC6\x92\\.TXT"},     // ソ.TXT, made in 932
      {"\x83\x5C.TXT", 932, "", "\xE3\x82\xBD.TXT"},
      {"\x83\x5C.TXT", 936, "", "\xE5\x83\x9C.TXT"},  // another character there
      {"NOTES.", 1252, "NOTES."},
      {"NOTES   ", 932, "NOTES   "},
      {"", 936, ""},  // a length byte of 0
      {"..", 1252, ".."},
      {"..\\UP.TXT", 1252, "..\\UP.TXT"},
      {"c:x", 1252, "c:x"},
  };
  for (const Case& c : cases) {
    const std::string cp = " --code-page " + std::to_string(c.codePage);
    SCOPED_TRACE("\"" + c.name + "\"" + cp);
    Spill(dir_ / "made.pax", archiveWith(c.name));
    fs::remove_all(dir_ / "in");
    fs::create_directories(dir_ / "in");
    const bool plain = !c.extractedAs.empty();
    const std::string label = c.name.empty() ? "entry 2 (empty name)" : c.shown;
    const std::string fault = "not a plain file name in code page " + std::to_string(c.codePage);

    Outcome t = Tool("test" + cp + " made.pax");
    EXPECT_EQ(t.code, plain ? 0 : 1) << t.err;
    EXPECT_EQ(t.err.find("damaged"), std::string::npos) << t.err;
    if (!plain) {
      EXPECT_NE(t.err.find("paxtool: made.pax: " + label + ": " + fault + "; it would not be extracted"),
                std::string::npos) << t.err;
    }

    Outcome x = Tool("extract" + cp + " made.pax -C in/out");
    EXPECT_EQ(x.code, plain ? 0 : 1) << x.err;
    EXPECT_EQ(x.err.find("damaged"), std::string::npos) << x.err;
    if (!plain) {
      const std::string quoted = c.name.empty() ? "\"\"" : "\"" + c.shown + "\"";
      EXPECT_NE(x.err.find("paxtool: made.pax: " + quoted + ": " + fault + "; not extracted"), std::string::npos)
          << x.err;
    }
    std::set<std::string> expected = {"GOOD.TXT", "LAST.TXT"};
    if (plain) expected.insert(c.extractedAs);
    std::set<std::string> extracted;
    for (auto& e : fs::recursive_directory_iterator(dir_ / "in"))
      extracted.insert(fs::relative(e.path(), dir_ / "in" / "out").string());
    expected.insert(".");  // the folder itself, seen from inside
    EXPECT_EQ(extracted, expected);
  }

  // A device's name is no sign of junk either: that member alone is passed over.
  Spill(dir_ / "device.pax", archiveWith("NUL.TXT"));
  Outcome t = Tool("test device.pax");
  EXPECT_EQ(t.code, 1);
  EXPECT_NE(t.err.find("NUL.TXT: a device name, not a file; it would not be extracted"), std::string::npos) << t.err;
  EXPECT_EQ(t.err.find("damaged directory"), std::string::npos) << t.err;
  EXPECT_EQ(Tool("extract device.pax -C device").code, 1);
  std::set<std::string> extracted;
  for (auto& e : fs::directory_iterator(dir_ / "device")) extracted.insert(e.path().filename().string());
  EXPECT_EQ(extracted, (std::set<std::string>{"GOOD.TXT", "LAST.TXT"}));
}

// Long names that clash with what the run itself wrote: another member's
// name (in any case), a swap, two members for one long name. No member is
// lost: each such rename is reported and left undone.
TEST_F(PaxTool, ExtractNeverRenamesOverAFileOfTheSameRun) {
  const tarn::DosDateTime stamp{0x4B27, 0x96B7};
  tarn::PaxWriter w;
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "X.TXT", "Y.TXT", "E.TXT", "F.TXT"})
    w.AddStored(name, Bytes(name, name + std::strlen(name)), stamp);
  const std::string list =
      "A.TXT\r\nB.TXT\r\nC.TXT\r\nD.TXT\r\nD.TXT\r\nC.TXT\r\nX.TXT\r\nSame Long.txt\r\n"
      "Y.TXT\r\nSame Long.txt\r\nE.TXT\r\nf.txt\r\n";
  w.AddStored("LONGNAME.$$$", Bytes(list.begin(), list.end()), stamp);
  Spill(dir_ / "clash.pax", w.Finish());
  fs::create_directories(dir_ / "out");
  Outcome x = Tool("extract clash.pax -C out");
  EXPECT_NE(x.err.find("long name \"B.TXT\" is taken by a member or an earlier pair; not renamed"), std::string::npos)
      << x.err;
  std::map<std::string, std::string> files;
  for (auto& e : fs::directory_iterator(dir_ / "out")) files[e.path().filename().string()] = Slurp(e.path());
  std::map<std::string, std::string> expected = {{"A.TXT", "A.TXT"}, {"B.TXT", "B.TXT"}, {"C.TXT", "C.TXT"},
                                                 {"D.TXT", "D.TXT"}, {"Same Long.txt", "X.TXT"}, {"Y.TXT", "Y.TXT"},
                                                 {"E.TXT", "E.TXT"}, {"F.TXT", "F.TXT"}};
  // A file system that tells case apart has room for both.
  if (files.count("f.txt")) {
    expected.erase("E.TXT");
    expected["f.txt"] = "E.TXT";
  }
  EXPECT_EQ(files, expected);
}

// Links planted in the target folder, under member names and under a long
// name, pointing at files outside it: each loses its name to the member,
// and the files outside keep their content and their permissions.
TEST_F(PaxTool, ExtractDoesNotWriteThroughALinkOutOfTheFolder) {
  Spill(dir_ / "hostile.pax", HostileArchive());
  fs::create_directories(dir_ / "out");
  struct Planted {
    const char* link;     // in out/
    const char* outside;  // in the test's folder
    bool hard;
    const char* content;  // of the link's name afterwards
  };
  const Planted planted[] = {{"GOOD.TXT", "victim-symbolic.txt", false, "good"},
                             {"OTHER.TXT", "victim-hard.txt", true, nullptr},  // renamed away afterwards
                             {"existing.txt", "victim-long.txt", false, "keep"},
                             {"Other long name.txt", "victim-long-hard.txt", true, "other"}};
  for (const Planted& p : planted) {
    Spill(dir_ / p.outside, "untouched");
    fs::permissions(dir_ / p.outside, fs::perms::owner_read | fs::perms::owner_write);
    if (p.hard) fs::create_hard_link(dir_ / p.outside, dir_ / "out" / p.link);
    else fs::create_symlink(dir_ / p.outside, dir_ / "out" / p.link);
  }
  Tool("extract hostile.pax -C out");
  for (const Planted& p : planted) {
    SCOPED_TRACE(p.link);
    EXPECT_EQ(Slurp(dir_ / p.outside), "untouched");
    EXPECT_EQ(fs::status(dir_ / p.outside).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::hard_link_count(dir_ / p.outside), 1u);
    if (p.content) {
      EXPECT_FALSE(fs::is_symlink(dir_ / "out" / p.link));
      EXPECT_EQ(Slurp(dir_ / "out" / p.link), p.content);
    }
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "out" / "OTHER.TXT")));
}

TEST_F(PaxTool, TestAndListReportDamage) {
  Spill(dir_ / "hostile.pax", HostileArchive());
  Outcome t = Tool("test hostile.pax");
  EXPECT_EQ(t.code, 1);
  EXPECT_NE(t.out.find("hostile.pax: "), std::string::npos);
  for (const char* fault : {"hostile.pax: good.txt: name given twice",
                            "hostile.pax: DAMAGED.BIN: CRC mismatch: directory 00001234",
                            "long name \"../escaped.txt\" is not a plain file name"})
    EXPECT_NE(t.err.find(fault), std::string::npos) << fault << "\n" << t.err;

  // A sound archive cut inside its directory: the whole entries are listed.
  MakeSample(dir_ / "src");
  ASSERT_EQ(Tool("create --store -o good.pax src").code, 0);
  Bytes archive = SlurpBytes(dir_ / "good.pax");
  archive.resize(archive.size() - 40);
  Spill(dir_ / "cut.pax", archive);
  Outcome l = Tool("list cut.pax");
  EXPECT_EQ(l.code, 1);
  EXPECT_NE(l.out.find("5 members"), std::string::npos) << l.out;
  EXPECT_NE(l.err.find("paxtool: cut.pax: directory ends after 5 of 7 entries"), std::string::npos) << l.err;
  Outcome tc = Tool("test cut.pax");
  EXPECT_EQ(tc.code, 1);
  EXPECT_NE(tc.err.find("directory ends after 5 of 7 entries"), std::string::npos) << tc.err;

  // A stored member's byte changed: test names it; list does not look at data.
  archive = SlurpBytes(dir_ / "good.pax");
  archive[12 + 100] ^= 1;
  Spill(dir_ / "flipped.pax", archive);
  Outcome tf = Tool("test flipped.pax");
  EXPECT_EQ(tf.code, 1);
  EXPECT_NE(tf.err.find(": CRC mismatch"), std::string::npos) << tf.err;
  EXPECT_EQ(Tool("list flipped.pax").code, 0);
}

// Members are packed, checked and extracted side by side; none of it may
// show in the archive's bytes, in the order of the messages, or in what
// lands in the folder.
TEST_F(PaxTool, ThreadCountChangesNothing) {
  MakeSample(dir_ / "src");
  for (int i = 0; i < 24; ++i) {
    const std::string name = "part " + std::to_string(i) + ".dat";
    if (i % 3 == 0) Spill(dir_ / "src" / name, Random(5000 + 997 * i, static_cast<unsigned>(i)));
    else Spill(dir_ / "src" / name, Text(3000 * i));
  }
  Spill(dir_ / "hostile.pax", HostileArchive());
  ASSERT_EQ(Tool("create -j 1 -o one.pax src", "SOURCE_DATE_EPOCH=1600000000").code, 0);
  const Bytes one = SlurpBytes(dir_ / "one.pax");
  ASSERT_EQ(Tool("extract -j 1 one.pax -C one").code, 0);
  const Outcome testOne = Tool("test -j 1 hostile.pax");
  const Outcome extractOne = Tool("extract -j 1 hostile.pax -C hostile-one");
  for (const char* threads : {"2", "3", "7"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    const std::string j = std::string(" -j ") + threads + " ";
    ASSERT_EQ(Tool("create" + j + "-o many.pax src", "SOURCE_DATE_EPOCH=1600000000").code, 0);
    EXPECT_TRUE(SlurpBytes(dir_ / "many.pax") == one);
    fs::remove_all(dir_ / "many");
    ASSERT_EQ(Tool("extract" + j + "one.pax -C many").code, 0);
    ExpectSameFolders(dir_ / "one", dir_ / "many");
    Outcome t = Tool("test" + j + "hostile.pax");
    EXPECT_EQ(t.code, testOne.code);
    EXPECT_EQ(t.err, testOne.err);
    EXPECT_EQ(t.out, testOne.out);
    fs::remove_all(dir_ / "hostile-many");
    Outcome x = Tool("extract" + j + "hostile.pax -C hostile-many");
    EXPECT_EQ(x.code, extractOne.code);
    for (std::size_t at; (at = x.err.find("hostile-many")) != std::string::npos;) x.err.replace(at, 12, "hostile-one");
    EXPECT_EQ(x.err, extractOne.err);
    ExpectSameFolders(dir_ / "hostile-one", dir_ / "hostile-many");
  }
  EXPECT_EQ(Tool("test -j 0 one.pax").code, 2);
}

// Two members of one name: the later one's content stays, as when they are
// extracted one after the other.
TEST_F(PaxTool, RepeatedNamesKeepTheFirstMemberOnAnyThreads) {
  const tarn::DosDateTime stamp{0x4B27, 0x96B7};
  tarn::PaxWriter w;
  for (int i = 0; i < 12; ++i) {
    w.AddStored("SAME.TXT", Random(200000, static_cast<unsigned>(i)), stamp);
    w.AddStored("OTHER" + std::to_string(i) + ".TXT", Random(1000, static_cast<unsigned>(100 + i)), stamp);
  }
  w.AddStored("SAME.TXT", Bytes{'l', 'a', 's', 't'}, stamp);
  Spill(dir_ / "same.pax", w.Finish());
  // A repeated name is refused after its first member, whatever the threads.
  ASSERT_EQ(Tool("extract -j 4 same.pax -C out").code, 1);
  const Bytes first = Random(200000, 0u);
  EXPECT_EQ(Slurp(dir_ / "out" / "SAME.TXT"), std::string(first.begin(), first.end()));
}

TEST_F(PaxTool, FiltersDecodeGoldenStreamsAndReportDamage) {
  const fs::path vectors = tarn::testdata::Vectors();
  ASSERT_TRUE(fs::is_directory(vectors / "imploded")) << "test data missing: " << vectors;
  for (const char* name : {"text_5000.txt.lm1.ds6.imp", "elf_64k.bin.lm0.ds4.imp"}) {
    fs::path stream = vectors / "imploded" / name;
    std::string original = std::string(name).substr(0, std::string(name).find(".lm"));
    Outcome r = Tool("explode " + Quote(stream.string()) + " out.bin");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Slurp(dir_ / "out.bin"), Slurp(vectors / "orig" / original)) << name;
    Outcome piped = Tool("explode < " + Quote(stream.string()));
    EXPECT_EQ(piped.code, 0);
    EXPECT_TRUE(piped.out == Slurp(vectors / "orig" / original)) << name;
  }
  std::string stream = Slurp(vectors / "imploded" / "text_5000.txt.lm1.ds6.imp");
  Spill(dir_ / "cut.imp", stream.substr(0, stream.size() / 2));
  Outcome cut = Tool("explode cut.imp cut.out");
  EXPECT_EQ(cut.code, 1);
  EXPECT_EQ(cut.err.rfind("paxtool: cut.imp: damaged stream: ", 0), 0u) << cut.err;
  Spill(dir_ / "bad.imp", std::string("\x07\x06xxxxxxxx"));
  EXPECT_EQ(Tool("explode bad.imp bad.out").code, 1);
  EXPECT_EQ(Tool("explode missing.imp x.out").code, 2);
}

TEST_F(PaxTool, ImplodeFilterRoundTrips) {
  if (!ImplodeIsAvailable()) GTEST_SKIP() << "the encoder is not in this build yet";
  Spill(dir_ / "in.txt", Text(50000));
  for (const char* options :
       {"", "--fast", "--binary --fast", "--ascii", "--binary --dictionary 1024", "--ascii --dictionary 2048"}) {
    SCOPED_TRACE(options);
    ASSERT_EQ(Tool(std::string("implode ") + options + " in.txt in.imp").code, 0);
    EXPECT_LT(fs::file_size(dir_ / "in.imp"), 50000u);
    ASSERT_EQ(Tool("explode in.imp back.txt").code, 0);
    EXPECT_EQ(Slurp(dir_ / "back.txt"), Slurp(dir_ / "in.txt"));
  }
  Bytes head = SlurpBytes(dir_ / "in.imp");
  EXPECT_EQ(head.at(0), 1);  // --ascii
  EXPECT_EQ(head.at(1), 5);  // 2,048
}

TEST_F(PaxTool, UsageHelpAndExitCodes) {
  for (const char* command : {"", "create ", "list ", "test ", "extract ", "implode ", "explode "}) {
    Outcome h = Tool(std::string(command) + "--help");
    EXPECT_EQ(h.code, 0) << command;
    EXPECT_NE(h.out.find("Usage"), std::string::npos) << command;
  }
  Outcome none = Tool("");
  EXPECT_EQ(none.code, 2);
  EXPECT_EQ(none.err, "paxtool: A subcommand is required (see paxtool --help)\n");
  EXPECT_EQ(Tool("frobnicate").code, 2);
  EXPECT_EQ(Tool("create src").code, 2);  // no -o
  EXPECT_EQ(Tool("create --dictionary 3000 -o x.pax src").code, 2);
  EXPECT_EQ(Tool("implode --ascii --binary").code, 2);
  Outcome missing = Tool("list nothing.pax");
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.err.rfind("paxtool: nothing.pax: cannot open", 0), 0u) << missing.err;
  EXPECT_EQ(Tool("create -o x.pax src", "SOURCE_DATE_EPOCH=yesterday").code, 2);
}

TEST_F(PaxTool, EmptyFolderMakesAnEmptyArchive) {
  fs::create_directories(dir_ / "empty");
  ASSERT_EQ(Tool("create -o e.pax empty").code, 0);
  EXPECT_EQ(fs::file_size(dir_ / "e.pax"), 12u);
  Outcome t = Tool("test e.pax");
  EXPECT_EQ(t.code, 0);
  EXPECT_EQ(t.out, "e.pax: OK, 0 members\n");
  EXPECT_EQ(Tool("extract e.pax -C out").code, 0);
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

// The headers of a 32-bit Windows GUI program, enough for verify and for
// osslsigncode to sign: MZ, PE, i386, PE32, subsystem 2.
Bytes FakeSetupProgram(std::uint16_t machine = 0x14C, std::uint16_t subsystem = 2) {
  Bytes b(0x200, 0);
  auto put16 = [&](std::size_t at, std::uint32_t v) { b[at] = v & 0xFF; b[at + 1] = (v >> 8) & 0xFF; };
  auto put32 = [&](std::size_t at, std::uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
  b[0] = 'M';
  b[1] = 'Z';
  put32(0x3C, 0x40);
  b[0x40] = 'P';
  b[0x41] = 'E';
  put16(0x44, machine);
  put16(0x54, 224);     // size of the optional header
  put16(0x56, 0x0102);  // executable, 32-bit
  put16(0x58, 0x10B);   // PE32
  put32(0x58 + 32, 0x1000);
  put32(0x58 + 36, 0x200);
  put32(0x58 + 56, 0x1000);
  put32(0x58 + 60, 0x200);
  put16(0x58 + 68, subsystem);
  put32(0x58 + 92, 16);  // data directories
  return b;
}

void MakeProduct(const fs::path& folder) {
  MakeSample(folder);
  Spill(folder / "diradore.exe", Random(5000, 3));
  fs::remove(folder / "DIRADORE.EXE");
}

TEST_F(PaxTool, DistLaysOutAFolderThatVerifies) {
  MakeProduct(dir_ / "product");
  Spill(dir_ / "setup.exe", FakeSetupProgram());
  const std::string dist = "dist product --year 2017 --version 3.12 --setup setup.exe -o ";
  Outcome d = Tool(dist + "one", "SOURCE_DATE_EPOCH=1504810426");
  ASSERT_EQ(d.code, 0) << d.err;
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir_ / "one")) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"17one.pax", "VERSION.DAT", "setup.exe"}));
  EXPECT_EQ(Slurp(dir_ / "one" / "VERSION.DAT"), "2017\r\n3\r\n12\r\n");
  EXPECT_EQ(SlurpBytes(dir_ / "one" / "setup.exe"), FakeSetupProgram());

  Outcome v = Tool("verify one");
  EXPECT_EQ(v.code, 0) << v.err;
  EXPECT_EQ(v.out, "one: OK\n");

  // Reproducible: the same inputs give the same bytes.
  ASSERT_EQ(Tool(dist + "two", "SOURCE_DATE_EPOCH=1504810426").code, 0);
  for (const char* name : {"17one.pax", "VERSION.DAT", "setup.exe"})
    EXPECT_EQ(SlurpBytes(dir_ / "one" / name), SlurpBytes(dir_ / "two" / name)) << name;

  // The archive restores the long names, diradore.exe among them.
  ASSERT_EQ(Tool("extract one/17one.pax -C installed").code, 0);
  EXPECT_TRUE(fs::exists(dir_ / "installed" / "diradore.exe"));
  EXPECT_TRUE(fs::exists(dir_ / "installed" / "Thread Support Library.dll"));
}

// A distribution for Japanese systems: its names in code page 932, which
// verify must be told as well.
TEST_F(PaxTool, DistAndVerifyTakeTheCodePage) {
  MakeProduct(dir_ / "product");
  Spill(dir_ / "product" / "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.txt", "so fu to");  // ソフト.txt
  Spill(dir_ / "setup.exe", FakeSetupProgram());
  const std::string dist = "dist product --year 2017 --version 3.12 --setup setup.exe -o ";
  Outcome refused = Tool(dist + "western");
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("cannot be written in code page 1252"), std::string::npos) << refused.err;

  Outcome d = Tool(dist + "japanese --code-page 932");
  ASSERT_EQ(d.code, 0) << d.err;
  Outcome v = Tool("verify --code-page 932 japanese");
  EXPECT_EQ(v.code, 0) << v.err;
  Outcome western = Tool("verify japanese");
  EXPECT_EQ(western.code, 1);
  EXPECT_NE(western.err.find("is not a plain file name"), std::string::npos) << western.err;
}

TEST_F(PaxTool, DistRefusesBadInputs) {
  MakeProduct(dir_ / "product");
  MakeSample(dir_ / "noprogram");
  fs::remove(dir_ / "noprogram" / "DIRADORE.EXE");
  Spill(dir_ / "setup.exe", FakeSetupProgram());
  Spill(dir_ / "setup64.exe", FakeSetupProgram(0x8664));
  fs::create_directories(dir_ / "full");
  Spill(dir_ / "full" / "old.txt", "x");
  struct Case { std::string args, message; };
  const Case cases[] = {
      {"product --year 17 --version 3.12 --setup setup.exe -o d", "not a four-digit year"},
      {"product --year 2017 --version 3 --setup setup.exe -o d", "MAJOR.MINOR"},
      {"product --year 2017 --version 3.x --setup setup.exe -o d", "MAJOR.MINOR"},
      {"product --year 2017 --version 3.1 --setup nothing.exe -o d", "no setup program there"},
      {"product --year 2017 --version 3.1 --setup setup64.exe -o d", "not a 32-bit x86 program"},
      {"noprogram --year 2017 --version 3.1 --setup setup.exe -o d", "holds no diradore.exe"},
      {"product --year 2017 --version 3.1 --setup setup.exe -o full", "exists and is not empty"},
  };
  for (const Case& c : cases) {
    Outcome r = Tool("dist " + c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "d" / "17one.pax")) << c.args;
  }
  EXPECT_EQ(Tool("dist product --year 2017 --version 3.1 -o d --cert only.pem").code, 2);  // --cert needs --key
}

TEST_F(PaxTool, VerifyReportsEveryFault) {
  MakeProduct(dir_ / "product");
  Spill(dir_ / "setup.exe", FakeSetupProgram());
  ASSERT_EQ(Tool("dist product --year 2017 --version 3.12 --setup setup.exe -o good").code, 0);

  struct Case {
    const char* what;
    void (*spoil)(const fs::path& folder);
    const char* message;
  };
  const Case cases[] = {
      {"no VERSION.DAT", [](const fs::path& f) { fs::remove(f / "VERSION.DAT"); }, "VERSION.DAT: missing"},
      {"year not digits", [](const fs::path& f) { Spill(f / "VERSION.DAT", "20x7\r\n3\r\n12\r\n"); },
       "line 1 \"20x7\" is not a four-digit year"},
      {"minor missing", [](const fs::path& f) { Spill(f / "VERSION.DAT", "2017\r\n3\r\n"); },
       "line 3 \"\" is not a minor version number"},
      {"archive of another year", [](const fs::path& f) { Spill(f / "VERSION.DAT", "2018\r\n3\r\n12\r\n"); },
       "18one.pax: missing"},
      {"damaged member",
       [](const fs::path& f) {
         Bytes a = SlurpBytes(f / "17one.pax");
         a[20] ^= 0x01;
         Spill(f / "17one.pax", a);
       },
       "CRC mismatch"},
      {"no diradore.exe",
       [](const fs::path& f) {
         tarn::PaxWriter w;
         const std::uint8_t x[] = {'x'};
         w.AddStored("OTHER.EXE", x, {0x4B27, 0x96B7});
         Spill(f / "17one.pax", w.Finish());
       },
       "holds no diradore.exe"},
      {"unsafe rename pair",
       [](const fs::path& f) {
         tarn::PaxWriter w;
         const std::uint8_t x[] = {'x'};
         w.AddStored("DIRADORE.EXE", x, {0x4B27, 0x96B7});
         const tarn::RenamePair pairs[] = {{"DIRADORE.EXE", "..\\diradore.exe"}, {"DIRADORE.EXE", "b.exe"}};
         std::string list = tarn::FormatRenameList(pairs, 2);
         w.AddStored("LONGNAME.$$$", Bytes(list.begin(), list.end()), {0x4B27, 0x96B7});
         Spill(f / "17one.pax", w.Finish());
       },
       "is not a plain file name"},
      {"64-bit setup.exe", [](const fs::path& f) { Spill(f / "setup.exe", FakeSetupProgram(0x8664)); },
       "setup.exe: not a 32-bit x86 program"},
      {"console setup.exe", [](const fs::path& f) { Spill(f / "setup.exe", FakeSetupProgram(0x14C, 3)); },
       "not a Windows GUI program (subsystem 3)"},
      {"no setup.exe", [](const fs::path& f) { fs::remove(f / "setup.exe"); }, "setup.exe: missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "bad");
    fs::copy(dir_ / "good", dir_ / "bad");
    c.spoil(dir_ / "bad");
    Outcome v = Tool("verify bad");
    EXPECT_EQ(v.code, 1);
    EXPECT_NE(v.err.find(c.message), std::string::npos) << v.err;
    EXPECT_NE(v.out.find("fault"), std::string::npos) << v.out;
  }
  EXPECT_EQ(Tool("verify nowhere").code, 2);
}

TEST_F(PaxTool, DistSignsSetupWhenGivenACertificate) {
  if (std::system("command -v osslsigncode >/dev/null && command -v openssl >/dev/null") != 0)
    GTEST_SKIP() << "osslsigncode or openssl missing";
  ASSERT_EQ(std::system(("cd " + Quote(dir_.string()) +
                         " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2"
                         " -subj /CN=Tarn-Etc-test >/dev/null 2>&1").c_str()), 0);
  MakeProduct(dir_ / "product");
  Spill(dir_ / "setup.exe", FakeSetupProgram());
  const std::string dist = "dist product --year 2017 --version 3.12 --setup setup.exe --cert cert.pem --key key.pem -o ";
  Outcome d = Tool(dist + "signed", "SOURCE_DATE_EPOCH=1504810426");
  ASSERT_EQ(d.code, 0) << d.err;
  Bytes exe = SlurpBytes(dir_ / "signed" / "setup.exe");
  EXPECT_GT(exe.size(), FakeSetupProgram().size());  // the signature is appended
  EXPECT_EQ(std::system(("osslsigncode verify -CAfile " + Quote((dir_ / "cert.pem").string()) + " -in " +
                         Quote((dir_ / "signed" / "setup.exe").string()) + " >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(Tool("verify signed").code, 0);
  ASSERT_EQ(Tool(dist + "again", "SOURCE_DATE_EPOCH=1504810426").code, 0);
  EXPECT_EQ(SlurpBytes(dir_ / "again" / "setup.exe"), exe);  // reproducible with the same key

  Spill(dir_ / "bad.pem", "not a certificate");
  Outcome bad = Tool("dist product --year 2017 --version 3.12 --setup setup.exe --cert bad.pem --key key.pem -o x");
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("signing with osslsigncode failed"), std::string::npos) << bad.err;
}

// Each code page: the names on disk (UTF-8) and the same names as the
// archive holds them.
struct CodePageNames {
  unsigned codePage;
  std::vector<std::pair<std::string, std::string>> names;  // UTF-8, code page bytes
};

TEST_F(PaxTool, NamesTravelInThePublishersCodePage) {
  const CodePageNames cases[] = {
      {1252, {{"Caf\xC3\xA9.txt", "Caf\xE9.txt"}, {"\xC3\x9Cn\xC3\xAF.txt", "\xDCn\xEF.txt"}}},
      {932, {{"\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.txt", "\x83\x5C\x83\x74\x83\x67.txt"},  // ソフト.txt
             {"\xE8\xA1\xA8\xE7\xA4\xBA.txt", "\x95\x5C\x8E\xA6.txt"}}},                     // 表示.txt
      {936, {{"\xE4\xB8\xAD\xE6\x96\x87.txt", "\xD6\xD0\xCE\xC4.txt"}}},                       // 中文.txt
      {949, {{"\xED\x95\x9C\xEA\xB8\x80.txt", "\xC7\xD1\xB1\xDB.txt"}}},                       // 한글.txt
      {950, {{"\xE4\xB8\xAD\xE6\x96\x87.txt", "\xA4\xA4\xA4\xE5.txt"}}},                       // 中文.txt
  };
  for (const CodePageNames& c : cases) {
    const std::string cp = " --code-page " + std::to_string(c.codePage);
    SCOPED_TRACE(cp);
    fs::remove_all(dir_ / "src");
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "src");
    Spill(dir_ / "src" / "README.TXT", "plain");
    for (const auto& [utf8, bytes] : c.names) Spill(dir_ / "src" / utf8, utf8);

    Outcome created = Tool("create --store" + cp + " -o p.pax src");
    ASSERT_EQ(created.code, 0) << created.err;
    const std::string archive = Slurp(dir_ / "p.pax");  // stored: the rename list is in plain sight
    for (const auto& [utf8, bytes] : c.names)
      EXPECT_NE(archive.find("\r\n" + bytes + "\r\n"), std::string::npos) << utf8;

    Outcome listed = Tool("list" + cp + " p.pax");
    EXPECT_EQ(listed.code, 0) << listed.err;
    for (const auto& [utf8, bytes] : c.names) EXPECT_NE(listed.out.find(utf8), std::string::npos) << listed.out;
    Outcome tested = Tool("test" + cp + " p.pax");
    EXPECT_EQ(tested.code, 0) << tested.err;

    Outcome extracted = Tool("extract" + cp + " p.pax -C out");
    EXPECT_EQ(extracted.code, 0) << extracted.err;
    ExpectSameFolders(dir_ / "src", dir_ / "out");
  }
}

// One archive whose long names are the same bytes read by two code pages:
// 0x83 0x5C is a letter in 932 and ends in a backslash in 1252; 0xE9 is a
// letter in 1252 and a lead byte without its trail byte in 932.
TEST_F(PaxTool, TheCodePageDecidesWhichNamesArePlain) {
  tarn::PaxWriter w;
  const tarn::DosDateTime stamp = tarn::PackDosDateTime({2017, 9, 7, 18, 53, 46});
  w.AddStored("CAFE.TXT", Bytes{'c'}, stamp);
  const tarn::RenamePair pairs[] = {{"SOFUTO.TXT", "\x83\x5C\x83\x74\x83\x67.txt"}, {"CAFE.TXT", "caf\xE9.txt"}};
  const std::string list = tarn::FormatRenameList(pairs, 2);
  w.AddStored(std::string(tarn::RenameListName), Bytes(list.begin(), list.end()), stamp);
  w.AddStored("SOFUTO.TXT", Bytes{'s'}, stamp);
  Spill(dir_ / "names.pax", w.Finish());

  struct Case {
    unsigned codePage;
    std::set<std::string> extracted;
    std::string refused;  // the long name the test and the extraction refuse, as shown
  };
  const Case cases[] = {
      {932, {"CAFE.TXT", "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.txt"}, "\"caf\\xE9.txt\" is not a plain file name"},
      {1252, {"SOFUTO.TXT", "caf\xC3\xA9.txt"}, "\"\xC6\x92\\\xC6\x92t\xC6\x92g.txt\" is not a plain file name"},
  };
  for (const Case& c : cases) {
    const std::string cp = " --code-page " + std::to_string(c.codePage);
    SCOPED_TRACE(cp);
    Outcome tested = Tool("test" + cp + " names.pax");
    EXPECT_EQ(tested.code, 1);
    EXPECT_NE(tested.err.find("long name " + c.refused), std::string::npos) << tested.err;

    fs::remove_all(dir_ / "out");
    Outcome extracted = Tool("extract" + cp + " names.pax -C out");
    EXPECT_EQ(extracted.code, 1) << extracted.err;
    EXPECT_NE(extracted.err.find("not a plain file name; not renamed"), std::string::npos) << extracted.err;
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(dir_ / "out")) names.insert(e.path().filename().string());
    EXPECT_EQ(names, c.extracted);
  }
}

// Member names that end in a superscript digit after COM or LPT are ports
// where the code page writes that superscript as the byte (1252: 0xB9 and
// 0xB2 are superscript one and two; 1253: only 0xB2 is), and letters where
// it does not (932: half-width katakana; 1250: letters with diacritics).
TEST_F(PaxTool, SuperscriptPortsAreTheCodePagesOwn) {
  tarn::PaxWriter w;
  const tarn::DosDateTime stamp = tarn::PackDosDateTime({2017, 9, 7, 18, 53, 46});
  for (const char* name : {"A.TXT", "COM\xB9.TXT", "LPT\xB2.DAT"}) w.AddStored(name, Bytes{'x'}, stamp);
  Spill(dir_ / "ports.pax", w.Finish());
  struct Case {
    unsigned codePage;
    int code;
    std::set<std::string> extracted;  // UTF-8
  };
  const Case cases[] = {
      {1252, 1, {"A.TXT"}},
      {1257, 1, {"A.TXT"}},
      {1253, 1, {"A.TXT", "COM\xCE\x89.TXT"}},
      {1250, 0, {"A.TXT", "COM\xC4\x85.TXT", "LPT\xCB\x9B.DAT"}},
      {932, 0, {"A.TXT", "COM\xEF\xBD\xB9.TXT", "LPT\xEF\xBD\xB2.DAT"}},
  };
  for (const Case& c : cases) {
    const std::string cp = " --code-page " + std::to_string(c.codePage);
    SCOPED_TRACE(cp);
    Outcome tested = Tool("test" + cp + " ports.pax");
    EXPECT_EQ(tested.code, c.code) << tested.err;
    fs::remove_all(dir_ / "out");
    Outcome extracted = Tool("extract" + cp + " ports.pax -C out");
    EXPECT_EQ(extracted.code, c.code) << extracted.err;
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(dir_ / "out")) names.insert(e.path().filename().string());
    EXPECT_EQ(names, c.extracted);
  }
}

// A long name's limit is 255 characters of the code page: in 932 a name of
// 134 katakana (268 bytes) is sound and one of 256 is too long.
TEST_F(PaxTool, LongNamesAreMeasuredInCharactersOfTheCodePage) {
  const tarn::DosDateTime stamp = tarn::PackDosDateTime({2017, 9, 7, 18, 53, 46});
  struct Case {
    std::size_t characters;
    int code;
  };
  for (const Case& c : {Case{134, 0}, Case{255, 0}, Case{256, 1}}) {
    SCOPED_TRACE(std::to_string(c.characters) + " katakana");
    tarn::PaxWriter w;
    w.AddStored("A.TXT", Bytes{'a'}, stamp);
    const tarn::RenamePair pair{"A.TXT", testcp::Katakana(c.characters)};
    const std::string list = tarn::FormatRenameList(&pair, 1);
    w.AddStored(std::string(tarn::RenameListName), Bytes(list.begin(), list.end()), stamp);
    Spill(dir_ / "long.pax", w.Finish());
    Outcome tested = Tool("test --code-page 932 long.pax");
    EXPECT_EQ(tested.code, c.code) << tested.err;
    EXPECT_EQ(tested.err.find("is longer than 255 characters") != std::string::npos, c.code != 0) << tested.err;
  }
}

TEST_F(PaxTool, CreateRefusesNamesTheCodePageCannotHold) {
  struct Case {
    std::string file;
    std::string options;
    std::string error;
  };
  const Case cases[] = {
      // Japanese letters have no place in code page 1252, the default.
      {"\xE3\x82\xBD.txt", "", "cannot be written in code page 1252 (see --code-page)"},
      // The yen sign would come out as 0x5C, a backslash, in code page 932.
      {"\xC2\xA5.txt", " --code-page 932", "cannot be written in code page 932 (see --code-page)"},
      {"A.TXT", " --code-page 65001", "--code-page: 65001 is not a code page for names"},
      {"A.TXT", " --code-page 437", "--code-page: 437 is not a code page for names"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + c.options);
    fs::remove_all(dir_ / "src");
    fs::create_directories(dir_ / "src");
    Spill(dir_ / "src" / c.file, "x");
    Outcome created = Tool("create" + c.options + " -o p.pax src");
    EXPECT_EQ(created.code, 2);
    EXPECT_NE(created.err.find(c.error), std::string::npos) << created.err;
    EXPECT_FALSE(fs::exists(dir_ / "p.pax"));
  }
}

}  // namespace
