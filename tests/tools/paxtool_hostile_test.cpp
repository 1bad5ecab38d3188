// Proves paxtool against hostile archives: a rename list of millions of
// empty pairs is read with memory bounded by one pair (measured from the
// child's peak resident memory) and bounded output; test and extract agree
// on every refusal and its exit code; a named pipe is refused at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "paxtool_run.h"
#include "paxwriter.h"
#include "renamelist.h"

namespace {

using namespace paxtool_test;

// The installer reads these archives in about 23 MB; paxtool itself needs
// about 4 MB, so a list held whole (20 MB and more) cannot pass unseen.
constexpr long MemoryBoundKilobytes = 16 * 1024;

const tarn::DosDateTime Stamp{0x4B27, 0x96B7};

Bytes AsBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A small archive whose rename list expands to `lineFeeds` line feeds: half
// as many pairs of empty names.
Bytes LineFeedBomb(std::size_t lineFeeds) {
  tarn::PaxWriter w;
  w.AddStored("A.TXT", AsBytes("a"), Stamp);
  w.AddImploded("LONGNAME.$$$", Bytes(lineFeeds, '\n'), Stamp, {tarn::LiteralMode::Binary, 6});
  return w.Finish();
}

class PaxToolHostile : public PaxTool {};

TEST_F(PaxToolHostile, HugeRenameListsTakeBoundedMemoryAndOutput) {
  for (std::size_t megabytes : {20u, 100u}) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB of line feeds");
    const std::size_t pairs = megabytes * 1000000 / 2;
    Spill(dir_ / "bomb.pax", LineFeedBomb(megabytes * 1000000));
    ASSERT_LT(fs::file_size(dir_ / "bomb.pax"), megabytes * 8000);  // about 116 KB for 20 MB

    struct Run { std::vector<std::string> args; int code; };
    const Run runs[] = {
        {{"test", "bomb.pax"}, 1},
        {{"list", "bomb.pax"}, 0},
        {{"extract", "bomb.pax", "-C", "out"}, 1},
        {{"test", "--json", "bomb.pax"}, 1},
    };
    for (const Run& run : runs) {
      const bool plainTestOrExtract = run.args[0] == "extract" || run.args == std::vector<std::string>{"test", "bomb.pax"};
      if (megabytes > 20 && !plainTestOrExtract) continue;  // at 100 MB, test and extract suffice
      SCOPED_TRACE(run.args[0] + " " + run.args[1]);
      Measured m = RunMeasured(dir_, run.args);
      EXPECT_EQ(m.code, run.code) << m.err.substr(0, 2000);
      EXPECT_GT(m.peakKilobytes, 0);
      EXPECT_LT(m.peakKilobytes, MemoryBoundKilobytes);
      EXPECT_LT(m.err.size(), 16u * 1024) << "stderr must stay a page or two";
      EXPECT_LT(m.out.size(), 64u * 1024);
      if (run.args[0] == "test" && run.args[1] == "bomb.pax") {
        EXPECT_EQ(m.out, "bomb.pax: " + std::to_string(2 * pairs) + " faults\n");
        EXPECT_NE(m.err.find("and " + std::to_string(pairs - 20) + " more: rename pair: short name is not a plain file name"),
                  std::string::npos) << m.err.substr(0, 2000);
      }
      if (run.args[1] == "--json") {
        nlohmann::json doc = nlohmann::json::parse(m.out);
        EXPECT_EQ(doc["summary"]["renamePairs"], pairs);
        EXPECT_EQ(doc["summary"]["faults"], 2 * pairs);
        EXPECT_EQ(doc["faults"].size(), 40u);
        ASSERT_EQ(doc["faultsLeftOut"].size(), 2u);
        EXPECT_EQ(doc["faultsLeftOut"][0]["count"], pairs - 20);
      }
    }
    EXPECT_TRUE(fs::exists(dir_ / "out" / "A.TXT"));
    EXPECT_FALSE(fs::exists(dir_ / "out" / "LONGNAME.$$$"));  // not left behind
    fs::remove_all(dir_ / "out");
  }
}

// Each archive is one that extract cannot finish cleanly: test must say so
// first, with the same exit code, and extract must refuse the same thing.
TEST_F(PaxToolHostile, TestReportsWhatExtractRefusesWithTheSameExitCode) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> members;  // name, content
    std::vector<tarn::RenamePair> pairs;
    int code;
    const char* testSays;
    const char* extractSays;
    std::set<std::string> extracted;  // the folder afterwards
  };
  const std::string longName(256, 'n');
  const Case cases[] = {
      {"sound", {{"A.TXT", "a"}}, {{"A.TXT", "Long a.txt"}}, 0, "", "", {"Long a.txt"}},
      {"long name over 255 characters", {{"A.TXT", "a"}}, {{"A.TXT", longName}}, 1,
       "is longer than 255 characters", "is longer than 255 characters; not renamed", {"A.TXT"}},
      {"duplicate member names", {{"A.TXT", "first"}, {"a.txt", "second"}}, {}, 1,
       "a.txt: name given twice; it would not be extracted", "\"a.txt\": name given twice; not extracted", {"A.TXT"}},
      {"rename of a file that is not a member", {{"A.TXT", "a"}}, {{"STRAY.TXT", "stray.txt"}}, 1,
       "short name \"STRAY.TXT\" is not a member", "short name \"STRAY.TXT\" is not a member; not renamed",
       {"A.TXT", "STRAY.TXT"}},
      {"a pair that renames the list itself", {{"A.TXT", "a"}}, {{"LONGNAME.$$$", "kept.txt"}}, 1,
       "renames the rename list itself", "renames the rename list itself; not renamed", {"A.TXT"}},
      {"a long name that is a member's name", {{"A.TXT", "a"}, {"B.TXT", "b"}}, {{"A.TXT", "b.txt"}}, 1,
       "is taken by a member", "is taken by a member or an earlier pair; not renamed", {"A.TXT", "B.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tarn::PaxWriter w;
    for (const auto& [name, content] : c.members) w.AddStored(name, AsBytes(content), Stamp);
    if (!c.pairs.empty()) w.AddStored("LONGNAME.$$$", AsBytes(tarn::FormatRenameList(c.pairs.data(), c.pairs.size())), Stamp);
    Spill(dir_ / "case.pax", w.Finish());
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    if (std::string(c.what).find("not a member") != std::string::npos) Spill(dir_ / "out" / "STRAY.TXT", "stray");

    Outcome t = Tool("test case.pax");
    Outcome x = Tool("extract case.pax -C out");
    EXPECT_EQ(t.code, c.code) << t.err;
    EXPECT_EQ(x.code, c.code) << x.err;
    EXPECT_NE(t.err.find(c.testSays), std::string::npos) << t.err;
    EXPECT_NE(x.err.find(c.extractSays), std::string::npos) << x.err;
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(dir_ / "out")) names.insert(e.path().filename().string());
    EXPECT_EQ(names, c.extracted);
  }
  EXPECT_EQ(Slurp(dir_ / "out" / "A.TXT"), "a");
}

TEST_F(PaxToolHostile, DuplicateMembersKeepTheFirst) {
  tarn::PaxWriter w;
  w.AddStored("A.TXT", AsBytes("first"), Stamp);
  w.AddStored("a.txt", AsBytes("second"), Stamp);
  Spill(dir_ / "dup.pax", w.Finish());
  EXPECT_EQ(Tool("extract dup.pax -C out").code, 1);
  EXPECT_EQ(Slurp(dir_ / "out" / "A.TXT"), "first");
  EXPECT_FALSE(fs::exists(dir_ / "out" / "a.txt"));
}

TEST_F(PaxToolHostile, ANamedPipeOrDeviceIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo((dir_ / "pipe.pax").c_str(), 0600), 0);
  const std::vector<std::vector<std::string>> commands = {
      {"test", "pipe.pax"}, {"list", "pipe.pax"}, {"extract", "pipe.pax", "-C", "out"}, {"list", "/dev/zero"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    Measured r = RunMeasured(dir_, command);  // without the refusal, open waits for a writer
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(": not a regular file"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

}  // namespace
