// Proves paxtool's JSON documents as a script reads them: list, test and
// verify each print one document that parses, whose members, faults and
// summary hold what the archive holds, with the text mode's exit codes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "crc.h"
#include "paxtool_run.h"
#include "paxwriter.h"
#include "renamelist.h"

namespace {

using namespace paxtool_test;
using nlohmann::json;

// Builds small archives in memory, spills them into the test's folder, runs paxtool on them and
// checks the parsed output. Sample gives the same four members with or without one wrong CRC, so a
// sound and a damaged document differ by a known cause. Faults of one member, which name it, are
// told apart from damage to the directory, which has a null member and sets the summary's damaged
// flag. Exit code 0 goes with a sound archive, 1 with faults and 2 with an archive that cannot be
// read.
const tarn::DosDateTime Stamp{0x4B27, 0x96B7};  // 2017-09-07 18:53:46

Bytes AsBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::uint32_t Crc(std::string_view s) {
  tarn::CrcTableEntries table;
  tarn::BuildCrcTable(table);
  return tarn::UpdateCrc(0, reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), table);
}

json Parse(const Outcome& r) {
  // With exceptions turned off, bad JSON comes back as a discarded value, so the failure can show
  // the raw output.
  json doc = json::parse(r.out, nullptr, false);
  EXPECT_FALSE(doc.is_discarded()) << r.out;
  return doc;
}

// The result refers into `doc`, which must outlive it.
const json& MemberNamed(const json& doc, const std::string& name) {
  for (const json& m : doc["members"])
    if (m["name"] == name) return m;
  // Static, so the reference stays valid after a failed search; the caller then gets a null value.
  static const json none;
  ADD_FAILURE() << "no member " << name << " in " << doc.dump();
  return none;
}

// One stored, one imploded (ASCII, 2,048), a long name, a damaged member.
Bytes Sample(bool damaged) {
  tarn::PaxWriter w;
  w.AddStored("README.TXT", AsBytes("read me"), Stamp);
  w.AddImploded("NOTES~1.TXT", AsBytes(std::string(3000, 'n')), Stamp, {tarn::LiteralMode::Ascii, 5});
  // This entry is filled by hand because its CRC must be able to disagree with its data. The four
  // data bytes are the same either way; only the CRC in the directory changes.
  tarn::DirectoryEntry bad;
  tarn::SetMemberName(bad, "BAD.BIN");
  bad.UncompressedSize = 4;
  bad.MemberCrc = damaged ? 0x1234 : Crc("data");
  bad.DosDate = Stamp.date;
  bad.DosTime = Stamp.time;
  w.AddRaw(bad, AsBytes("data"));
  // The rename list is itself a stored member, so the archive counts four members but one rename
  // pair.
  const tarn::RenamePair pairs[] = {{"NOTES~1.TXT", "Notes for the release.txt"}};
  w.AddStored("LONGNAME.$$$", AsBytes(tarn::FormatRenameList(pairs, 1)), Stamp);
  return w.Finish();
}

TEST_F(PaxTool, ListJsonDescribesEveryMember) {
  Spill(dir_ / "a.pax", Sample(false));
  Outcome r = Tool("list --json a.pax");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  json doc = Parse(r);
  EXPECT_EQ(doc["archive"], "a.pax");
  ASSERT_EQ(doc["members"].size(), 4u);

  const json& stored = MemberNamed(doc, "README.TXT");
  EXPECT_EQ(stored["longName"], nullptr);
  EXPECT_EQ(stored["size"], 7);
  EXPECT_EQ(stored["packedSize"], 7);
  EXPECT_EQ(stored["method"], "stored");
  EXPECT_EQ(stored["literalMode"], nullptr);
  EXPECT_EQ(stored["dictionary"], nullptr);
  // The date word 0x4B27 splits into 37, 9 and 7: 1980 + 37 is 2017, September, day 7. The time
  // word 0x96B7 splits into 18, 53 and 23, and the seconds count in twos, giving 46.
  EXPECT_EQ(stored["dateTime"], "2017-09-07T18:53:46");
  char crc[8];
  // Padded to at least four digits, so leading zeros count in the comparison.
  std::snprintf(crc, sizeof crc, "%04X", static_cast<unsigned>(Crc("read me")));
  EXPECT_EQ(stored["crc"], crc);

  const json& imploded = MemberNamed(doc, "NOTES~1.TXT");
  EXPECT_EQ(imploded["longName"], "Notes for the release.txt");
  EXPECT_EQ(imploded["size"], 3000);
  EXPECT_LT(imploded["packedSize"].get<int>(), 3000);
  EXPECT_EQ(imploded["method"], "imploded");
  EXPECT_EQ(imploded["literalMode"], "ascii");
  EXPECT_EQ(imploded["dictionary"], 2048);

  // An empty array is required; a missing key would read as null and fail.
  EXPECT_EQ(doc["faults"], json::array());
  EXPECT_EQ(doc["summary"]["members"], 4);
  EXPECT_EQ(doc["summary"]["renamePairs"], 1);
  EXPECT_EQ(doc["summary"]["faults"], 0);
  EXPECT_EQ(doc["summary"]["sound"], true);
}

TEST_F(PaxTool, TestJsonNamesEachFaultsMemberAndCause) {
  Spill(dir_ / "good.pax", Sample(false));
  Outcome good = Tool("test --json good.pax");
  EXPECT_EQ(good.code, 0) << good.err;
  EXPECT_EQ(Parse(good)["summary"]["sound"], true);

  Spill(dir_ / "bad.pax", Sample(true));
  Outcome bad = Tool("test --json bad.pax");
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.err, "");  // the faults are in the document
  json doc = Parse(bad);
  ASSERT_EQ(doc["faults"].size(), 1u) << doc.dump(2);
  EXPECT_EQ(doc["faults"][0]["member"], "BAD.BIN");
  EXPECT_EQ(doc["faults"][0]["kind"], "CRC mismatch");
  // Only the beginning is compared, up to the directory's CRC, which is shown with eight digits.
  EXPECT_EQ(doc["faults"][0]["cause"].get<std::string>().rfind("CRC mismatch: directory 00001234", 0), 0u);
  EXPECT_EQ(doc["summary"]["faults"], 1);
  EXPECT_EQ(doc["summary"]["sound"], false);
  // The damaged member is still listed along with the others.
  EXPECT_EQ(doc["members"].size(), 4u);

  // A cut archive: a fault of the whole archive has no member.
  Bytes cut = Sample(false);
  // The directory ends the archive and an entry takes 33 bytes. Cutting 10 leaves 23 bytes of the
  // last entry, hence 3 whole entries of 4.
  cut.resize(cut.size() - 10);
  Spill(dir_ / "cut.pax", cut);
  json cutDoc = Parse(Tool("test --json cut.pax"));
  ASSERT_FALSE(cutDoc["faults"].empty());
  EXPECT_EQ(cutDoc["faults"][0]["member"], nullptr);
  EXPECT_EQ(cutDoc["faults"][0]["cause"], "directory ends after 3 of 4 entries");
  EXPECT_EQ(cutDoc["summary"]["damaged"], true);
  EXPECT_EQ(doc["summary"]["damaged"], false);  // a damaged member is its own fault

  Outcome missing = Tool("test --json nothing.pax");
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.out, "");  // no document when the archive cannot be read
}

// A member whose name is no plain file name in the code page (here ソ.TXT of
// code page 932, read in 1252) is a fault of that member, not damage of the
// archive; a directory on a run of zeros is damage, of the archive as a whole.
TEST_F(PaxTool, TestJsonTellsAMemberPassedOverFromADamagedArchive) {
  tarn::PaxWriter w;
  w.AddStored("README.TXT", AsBytes("read me"), Stamp);
  // In 1252 the two bytes are a letter and a backslash, which no plain file name may hold; in 932
  // they are one letter.
  w.AddStored("\x83\x5C.TXT", AsBytes("so"), Stamp);
  // These 100 zero bytes later serve as a false directory, with room for one 33-byte entry.
  w.AddStored("BLANK.DAT", Bytes(100, 0), Stamp);
  Bytes archive = w.Finish();
  Spill(dir_ / "made.pax", archive);
  for (const char* command : {"test", "list"}) {
    SCOPED_TRACE(command);
    Outcome r = Tool(std::string(command) + " --json --code-page 1252 made.pax");
    // Here list fails as well as test, since the fault lies in the name and no member data has to
    // be read to find it.
    EXPECT_EQ(r.code, 1);
    json doc = Parse(r);
    ASSERT_EQ(doc["faults"].size(), 1u) << doc.dump(2);
    EXPECT_EQ(doc["faults"][0]["member"], "\xC6\x92\\.TXT");
    EXPECT_EQ(doc["faults"][0]["kind"], "not a plain file name");
    EXPECT_EQ(doc["faults"][0]["cause"].get<std::string>().rfind("not a plain file name in code page 1252", 0), 0u);
    EXPECT_EQ(doc["summary"]["damaged"], false);
    EXPECT_EQ(doc["summary"]["sound"], false);
    // The same bytes are sound in 932, so the fault comes from the chosen code page alone.
    EXPECT_EQ(Parse(Tool(std::string(command) + " --json --code-page 932 made.pax"))["summary"]["sound"], true);
  }

  const tarn::ArchiveHeader header = tarn::ParseArchiveHeader(archive.data());
  // The third entry starts 2 * 33 = 66 bytes into the directory and tells where the zeros of
  // BLANK.DAT begin.
  const std::uint32_t blank = tarn::ParseDirectoryEntry(archive.data() + header.DirectoryOffset + 2 * 33).DataOffset;
  // Overwrites the header in place: one entry, with its directory at the zeros. The members' data
  // stays as it was.
  tarn::SerializeArchiveHeader({1, blank}, archive.data());
  Spill(dir_ / "zeros.pax", archive);
  json doc = Parse(Tool("test --json zeros.pax"));
  ASSERT_FALSE(doc["faults"].empty());
  EXPECT_EQ(doc["faults"][0]["member"], nullptr);
  EXPECT_EQ(doc["faults"][0]["kind"], "damaged directory");
  EXPECT_EQ(doc["faults"][0]["cause"], "damaged directory: entry 1: nothing but zero bytes");
  EXPECT_EQ(doc["summary"]["damaged"], true);
}

TEST_F(PaxTool, VerifyJsonNamesTheFileOfEachFault) {
  fs::create_directories(dir_ / "dist");
  // The year 2017 makes verify look for 17one.pax. No setup.exe is laid down, which gives one of
  // the three expected faults.
  Spill(dir_ / "dist" / "VERSION.DAT", "2017\r\n3\r\n12\r\n");
  Spill(dir_ / "dist" / "17one.pax", Sample(true));
  Outcome r = Tool("verify --json dist");
  EXPECT_EQ(r.code, 1);
  json doc = Parse(r);
  EXPECT_EQ(doc["folder"], "dist");
  EXPECT_EQ(doc["archive"]["path"], "dist/17one.pax");
  EXPECT_EQ(doc["archive"]["members"].size(), 4u);
  std::set<std::pair<std::string, std::string>> faults;
  // Twelve characters are enough to tell the causes apart: "CRC mismatch" fits exactly and "holds
  // no diradore.exe" becomes "holds no dir". The set makes the order of the faults irrelevant.
  for (const json& f : doc["faults"])
    faults.insert({f["file"].get<std::string>(), f["cause"].get<std::string>().substr(0, 12)});
  EXPECT_EQ(faults, (std::set<std::pair<std::string, std::string>>{{"dist/17one.pax", "CRC mismatch"},
                                                                  {"dist/17one.pax", "holds no dir"},
                                                                  {"dist/setup.exe", "missing"}}));
  // The set would merge equal faults, so the count is checked separately.
  EXPECT_EQ(doc["summary"]["faults"], 3);
  EXPECT_EQ(doc["summary"]["sound"], false);
}

}  // namespace
