// Proves that ValidateDestination refuses, asks and accepts exactly as the
// installer must, with the exact boxes, on real Wine drives and small
// volumes, and leaves InstallKind, created folders and the current directory
// as it should; a folder it creates is handed the installer's own access
// list.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "UKind.h"
#include "boxscript.h"
#include "folder_watch.h"
#include "testfiles.h"
#include "util.h"
#include "validate.h"

namespace {

using tarntest::Box;
using tarntest::BoxScript;
using tarntest::TestDriveReady;
using tarntest::WriteTextFile;

// A made-up handle value, given both to ValidateDestination and to the builders of the expected
// boxes below, so that the two sides name the same owner window.
const HWND Owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x4711));
// The year here is the first line of the setup's VERSION.DAT that the fixture writes; change one
// and the other has to follow.
const std::string UpdateText = "UPDATE requires that the 2017 program be previously installed.";

Box Error(const std::string& text) { return tarntest::Error(Owner, text); }
Box Warning(const std::string& text) { return tarntest::Warning(Owner, text); }
Box Question(const std::string& text) { return tarntest::Question(Owner, text); }

// The box shows the path with its closing backslash, so callers pass path + "\\" even where the
// destination was typed without one. The breaks are bare carriage returns, and the comparison is
// exact.
Box CreateQuestion(const std::string& path) {
  return Question("The directory you selected does not exist.\r\r" + path + "\r\rDo you wish to create it?");
}
// Takes the path with its closing backslash as well: "T:\\" for a root, folder + "\\" for the
// rest.
Box NotEmpty(const std::string& path) { return Warning("The directory you selected is not empty\r\r" + path); }

// The first comparison is needed because INVALID_FILE_ATTRIBUTES has all its bits set; a missing
// path would otherwise pass the directory test.
bool FolderExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The access list that the system reports for a folder (under Wine, one made
// from the Unix mode bits).
std::string FolderAccessOf(const std::string& path) {
  // The first call passes no buffer and fails by design, leaving the needed length in size. A
  // folder that cannot be queried leaves size at 0, which the next test turns into the
  // "(unreadable)" text instead of handing an empty buffer on.
  DWORD size = 0;
  GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  std::vector<BYTE> descriptor(size);
  if (size == 0 || !GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size))
    return "(unreadable)";
  return tarntest::DescriptorText(descriptor.data());
}

// The system's text for a folder that cannot be made the current directory.
std::string SystemTextForMissing(const std::string& path) {
  std::string keep = tarntest::CurrentDirectory();
  // The error text has to be fetched straight after this call, before restoring the old directory
  // can replace the thread's last error. The text belongs to this path only while the folder is
  // absent, so tests call this when nothing has been created there.
  SetCurrentDirectoryA(path.c_str());
  std::string text = LastErrorText();
  SetCurrentDirectoryA(keep.c_str());
  return text;
}

// A scratch folder on T:, the setup's VERSION.DAT for 2017 version 3.12,
// InstallKind Unset; the current directory goes back to the test program's
// folder afterwards so that the scratch folder can be removed.
class ValidateDestinationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestDriveReady('T')) GTEST_SKIP() << "T: is not mapped (run through with_test_drives.sh)";
    // Named after the running test, so tests do not share a folder. The remove_all that follows
    // clears what an interrupted earlier run may have left, which would otherwise count as
    // content.
    root_ = std::string("T:\\") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    InstallKind = Unset;
  }
  void TearDown() override {
    SetCurrentDirectoryA(SetupDir().c_str());
    // root_ is still empty when SetUp skipped before setting it, and in SmallVolumeTest, whose
    // SetUp does not call this one; there is then no scratch folder to remove. The error_code
    // overload keeps a failed removal from throwing out of TearDown.
    if (!root_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(root_, ignored);
    }
    InstallKind = Unset;
  }

  // A folder below the scratch folder, created with the given files.
  std::string Folder(const std::string& name, std::vector<std::pair<std::string, std::string>> files = {}) {
    // A folder that already exists is accepted and keeps its content; the given files are added to
    // it.
    std::string path = root_ + "\\" + name;
    std::filesystem::create_directories(path);
    for (auto& [file, content] : files) WriteTextFile(path + "\\" + file, content);
    return path;
  }

  // A member, so it is in place before SetUp runs and also serves SmallVolumeTest, which inherits
  // it. Tests that need another setup version construct a second SetupVersionFile of their own.
  tarntest::SetupVersionFile setupVersion_{"2017\r\n3\r\n12\r\n"};
  std::string root_;
};

// Every text is tried with iconOnly false and true, since the shape of the destination is judged
// the same way in both modes.
TEST_F(ValidateDestinationTest, RefusesTextsWithoutAUsableDriveLetter) {
  const std::string unc =
      "The destination specified is a UNC path. To use Tarn-Etc, you must map a drive letter to this path and try "
      "installing again";
  const std::string invalid = "Path is invalid, check for typos and try again";
  struct Case {
    const char* destination;
    // A reference to one of the two strings above, which live until the end of the test and so
    // outlast the table.
    const std::string& text;
  };
  // Two leading backslashes are not enough for the UNC text: \\\\?\\C:\\x gets the invalid-path
  // text, while a server name that begins with a digit still counts as UNC. C:foo has no backslash
  // after the colon and would depend on the drive's current directory; the leading blank in "
  // T:\\x" is not trimmed away.
  const Case cases[] = {
      {"\\\\server\\share", unc},     {"\\\\9server\\share\\x", unc}, {"\\\\?\\C:\\x", invalid},
      {"", invalid},                  {"C:foo", invalid},             {" T:\\x", invalid},
      {"Q:\\nowhere\\tarnetc.w17", invalid},  // a drive letter that does not exist
      {"relative\\folder", invalid},
  };
  for (const Case& c : cases) {
    for (bool iconOnly : {false, true}) {
      // Existing differs from the Unset of SetUp, so a refusal that reset the kind would show up
      // in the last check.
      InstallKind = Existing;
      BoxScript script;
      EXPECT_FALSE(ValidateDestination(Owner, c.destination, iconOnly)) << c.destination;
      EXPECT_EQ(script.shown(), std::vector<Box>{Error(c.text)}) << c.destination;
      EXPECT_EQ(InstallKind, Existing);
    }
  }
}

TEST_F(ValidateDestinationTest, RefusesFoldersThatCannotHoldTheInstallation) {
  // On a drive that exists, with the folders above them in place: only the
  // shape of the text refuses them, before any question and any change.
  ASSERT_EQ(GetACP(), 1252u) << "this test needs the prefix's code page 1252";
  const std::string base = Folder("shapes");
  // The shapes are a name ending in a dot or blank, also with a backslash after it; a device name
  // as the last level, as a middle level or with an extension; an empty level between two
  // backslashes; a forbidden character; and a name of 260 characters, which takes the whole path
  // past MAX_PATH.
  const std::string cases[] = {
      base + "\\tarn.",        base + "\\tarn ",    base + "\\tarn. \\", base + "\\NUL",
      base + "\\com1\\tarn",   base + "\\LPT1.txt", base + "\\a\\\\b",     base + "\\a|b",
      base + "\\" + std::string(260, 'a'),
      // The superscript ports of code page 1252 (the test prefix's): a
      // folder COM¹ is a device there, wherever it stands in the path.
      base + "\\COM\xB9",   base + "\\LPT\xB2\\tarn", base + "\\com\xB3.w17",
  };
  for (const std::string& destination : cases) {
    for (bool iconOnly : {false, true}) {
      InstallKind = Unset;
      BoxScript script;
      EXPECT_FALSE(ValidateDestination(Owner, destination, iconOnly)) << destination;
      EXPECT_EQ(script.shown(), std::vector<Box>{Error("Path is invalid, check for typos and try again")})
          << destination;
      EXPECT_EQ(InstallKind, Unset);
    }
  }
  // Counts the entries under base, the default-constructed iterator being the end. Zero shows that
  // no refused path left a folder behind, not even the harmless upper level of a\\\\b.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(base), std::filesystem::directory_iterator()), 0);
}

TEST_F(ValidateDestinationTest, EmptyFolderIsFreshWithoutQuestionsAndBecomesCurrent) {
  std::string folder = Folder("empty");
  // The closing backslash makes no difference to the result: both spellings end with the same
  // current directory, reported without it.
  for (const std::string& typed : {folder, folder + "\\"}) {
    InstallKind = Unset;
    BoxScript script;
    EXPECT_TRUE(ValidateDestination(Owner, typed, false));
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(InstallKind, Fresh);
    EXPECT_EQ(tarntest::CurrentDirectory(), folder);
  }
}

TEST_F(ValidateDestinationTest, FolderWithMarkerFileIsAnUpdateWithoutQuestions) {
  // The markers are written with no content, because their presence alone decides; nothing is read
  // from them here.
  for (const char* marker : {"SETUP.DAT", "SETUP.INI", "setup.dat"}) {
    std::string folder = Folder(std::string("installed_") + marker, {{marker, ""}});
    InstallKind = Unset;
    BoxScript script;
    EXPECT_TRUE(ValidateDestination(Owner, folder, false)) << marker;
    EXPECT_TRUE(script.shown().empty()) << marker;
    EXPECT_EQ(InstallKind, Update) << marker;
  }
}

TEST_F(ValidateDestinationTest, OtherContentAsksAndYesMakesItFresh) {
  // Hidden files count as content; a sub-folder named SETUP.DAT is content
  // but no installation.
  std::string hidden = Folder("hidden", {{"h.txt", "x"}});
  // Both attributes hide the file from an ordinary listing, yet the folder must still be reported
  // as not empty.
  SetFileAttributesA((hidden + "\\h.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  std::string subFolder = Folder("subfolder");
  std::filesystem::create_directory(subFolder + "\\SETUP.DAT");

  for (const std::string& folder : {hidden, subFolder}) {
    {
      // Starting from Update makes the No case telling: had the kind been set to Fresh before the
      // question was answered, the last check of this block would fail.
      InstallKind = Update;
      BoxScript script({IDNO});
      EXPECT_FALSE(ValidateDestination(Owner, folder, false));
      EXPECT_EQ(script.shown(), std::vector<Box>{NotEmpty(folder + "\\")});
      EXPECT_EQ(InstallKind, Update) << "a No leaves the kind alone";
    }
    {
      // Starting from Unset, so the Fresh checked below can come only from this call.
      InstallKind = Unset;
      BoxScript script({IDYES});
      EXPECT_TRUE(ValidateDestination(Owner, folder, false));
      EXPECT_EQ(script.shown(), std::vector<Box>{NotEmpty(folder + "\\")});
      EXPECT_EQ(InstallKind, Fresh);
      EXPECT_EQ(tarntest::CurrentDirectory(), folder);
    }
  }
}

// "T:" is completed to "T:\\", as the box text shows. The root holds at least this test's scratch
// folder, made in SetUp, so the question is certain to come; the No ends the call before the kind
// is set.
TEST_F(ValidateDestinationTest, DriveAloneIsTheRootWhichIsNotEmpty) {
  BoxScript script({IDNO});
  EXPECT_FALSE(ValidateDestination(Owner, "T:", false));
  EXPECT_EQ(script.shown(), std::vector<Box>{NotEmpty("T:\\")});
  EXPECT_EQ(InstallKind, Unset);
}

TEST_F(ValidateDestinationTest, MissingFolderIsCreatedWithAllItsLevelsOnYes) {
  // Only A exists: B and C are made, each with the installer's own access
  // list from its creation on; A, the scratch folder and the drive's root
  // keep theirs.
  const std::string a = Folder("A");
  // Taken before the call, to be compared at the end: creating B inside A must not rewrite the
  // list A already has.
  const std::string aAccess = FolderAccessOf(a);
  const std::string path = a + "\\B\\C";
  tarntest::FolderCreationWatch watch;
  BoxScript script({IDYES});
  EXPECT_TRUE(ValidateDestination(Owner, path, false));
  EXPECT_EQ(script.shown(), std::vector<Box>{CreateQuestion(path + "\\")});
  EXPECT_TRUE(FolderExists(path));
  EXPECT_EQ(InstallKind, Fresh);
  EXPECT_EQ(tarntest::CurrentDirectory(), path);

  std::vector<std::string> made;
  // Calls that made no folder are held to the same access list and handle rule as the others, but
  // only those that made one enter the list. Its order matters too: B has to come before B\\C,
  // since a folder can be made only inside one that exists.
  for (const tarntest::FolderCreation& call : watch.calls) {
    EXPECT_EQ(call.access, tarntest::ExpectedFolderAccess()) << call.path;
    EXPECT_FALSE(call.inheritHandle) << call.path;
    if (call.made) made.push_back(call.path);
  }
  EXPECT_EQ(made, (std::vector<std::string>{a + "\\B", path}));
  EXPECT_EQ(FolderAccessOf(a), aAccess);
}

TEST_F(ValidateDestinationTest, ListThatCannotBeBuiltCreatesNothingAndAsksWithTheSystemText) {
  // No folder with the parent's list in its place: the creation fails as
  // any other, and the next step asks with the system's text.
  const std::string path = root_ + "\\missing\\deeper";
  // Fetched before the failure below is set up and while the path is missing. This is the text for
  // a directory that cannot be entered, and the second box must show it rather than anything about
  // the memory error.
  const std::string systemText = SystemTextForMissing(path + "\\");
  ASSERT_FALSE(systemText.empty());
  tarntest::FolderCreationWatch watch;
  tarntest::FolderAccessFailure failure(ERROR_NOT_ENOUGH_MEMORY);
  // Yes agrees to the creation, which then fails; No answers the question that follows from the
  // folder still being absent, and that No makes the call return false.
  BoxScript script({IDYES, IDNO});
  EXPECT_FALSE(ValidateDestination(Owner, path, false));
  EXPECT_EQ(script.shown(), (std::vector<Box>{CreateQuestion(path + "\\"), Warning(systemText)}));
  EXPECT_TRUE(watch.calls.empty());
  EXPECT_FALSE(FolderExists(root_ + "\\missing"));
  // Agreeing to the creation leaves Fresh behind although no folder was made and the destination
  // was refused in the end. In the next test, where the creation is declined, the kind stays
  // Unset.
  EXPECT_EQ(InstallKind, Fresh);
}

TEST_F(ValidateDestinationTest, NoToCreationAsksAgainWithTheSystemText) {
  std::string path = root_ + "\\missing\\deeper";
  std::string systemText = SystemTextForMissing(path + "\\");
  ASSERT_FALSE(systemText.empty());
  std::string before = tarntest::CurrentDirectory();
  // The first answer declines the creation; the second decides the result. With Yes the call
  // returns true although the folder does not exist, the kind is still Unset and the current
  // directory has not moved, so callers cannot take true as proof of a folder.
  for (int answer : {IDNO, IDYES}) {
    InstallKind = Unset;
    BoxScript script({IDNO, answer});
    EXPECT_EQ(ValidateDestination(Owner, path, false), answer == IDYES);
    EXPECT_EQ(script.shown(), (std::vector<Box>{CreateQuestion(path + "\\"), Warning(systemText)}));
    EXPECT_FALSE(FolderExists(root_ + "\\missing"));
    EXPECT_EQ(InstallKind, Unset);
    EXPECT_EQ(tarntest::CurrentDirectory(), before);
  }
}

// With Existing there are three outcomes: a missing folder is refused outright with an error box,
// a folder without a marker brings the same text as a question that Yes overrides, and a folder
// with a marker passes silently. The kind stays Existing in each of them and does not turn into
// Update.
TEST_F(ValidateDestinationTest, ExistingKindNeedsTheFolderAndAnInstallationInIt) {
  {
    InstallKind = Existing;
    BoxScript script;
    EXPECT_FALSE(ValidateDestination(Owner, root_ + "\\absent", false));
    EXPECT_EQ(script.shown(), std::vector<Box>{Error(UpdateText)});
    EXPECT_FALSE(FolderExists(root_ + "\\absent")) << "no creation is offered for an update";
    EXPECT_EQ(InstallKind, Existing);
  }
  std::string plain = Folder("plain", {{"readme.txt", "x"}});
  for (int answer : {IDNO, IDYES}) {
    InstallKind = Existing;
    BoxScript script({answer});
    EXPECT_EQ(ValidateDestination(Owner, plain, false), answer == IDYES);
    EXPECT_EQ(script.shown(), std::vector<Box>{Warning(UpdateText)});
    EXPECT_EQ(InstallKind, Existing);
  }
  std::string installed = Folder("installed", {{"SETUP.INI", ""}});
  InstallKind = Existing;
  BoxScript script;
  EXPECT_TRUE(ValidateDestination(Owner, installed, false));
  EXPECT_TRUE(script.shown().empty());
  EXPECT_EQ(InstallKind, Existing);
}

// With an empty first line the year is replaced by nothing, which leaves two blanks in a row in
// the sentence.
TEST_F(ValidateDestinationTest, UpdateRequirementTextKeepsAnEmptyYear) {
  tarntest::SetupVersionFile noYear("\r\n3\r\n12\r\n");
  EXPECT_EQ(UpdateRequiresText(), "UPDATE requires that the  program be previously installed.");
}

TEST_F(ValidateDestinationTest, OtherProgramYearIsRefusedAndARefusedUpdateKindLingers) {
  // The installed version 9.9 would sort above the setup's 3.12, but no version question appears:
  // the year refusal ends the call first.
  std::string other = Folder("y2016", {{"SETUP.DAT", ""}, {"VERSION.DAT", "2016\r\n9\r\n9\r\n"}});
  const Box yearError = Error("The destination already contains program year 2016, not 2017.");
  {
    BoxScript script;
    EXPECT_FALSE(ValidateDestination(Owner, other, false));
    EXPECT_EQ(script.shown(), std::vector<Box>{yearError});
    EXPECT_EQ(InstallKind, Update) << "set by the folder state before the year test";
  }
  // Icon Only: the same refusal, no other question.
  {
    BoxScript script;
    EXPECT_FALSE(ValidateDestination(Owner, other, true));
    EXPECT_EQ(script.shown(), std::vector<Box>{yearError});
  }
  // The Update left behind makes an Icon Only attempt elsewhere an update.
  std::string empty = Folder("later");
  BoxScript script({IDNO});
  // The folder exists, is empty and has no marker. Icon Only does not set the kind anew, so the
  // Update from the calls above still applies and brings the missing-installation warning; with
  // Unset or Fresh nothing would be asked.
  EXPECT_FALSE(ValidateDestination(Owner, empty, true));
  EXPECT_EQ(script.shown(), std::vector<Box>{Warning(UpdateText)});
  EXPECT_EQ(InstallKind, Update);
  EXPECT_EQ(tarntest::CurrentDirectory(), empty) << "the current directory stays after a refusal";
}

TEST_F(ValidateDestinationTest, VersionsAreComparedAsTexts) {
  struct Case {
    const char* setup;      // lines 2 and 3 of the setup's VERSION.DAT
    const char* installed;  // the installed VERSION.DAT
    const char* question;   // nullptr: no question
  };
  // The comparison goes character by character. "10.0" is older than "9.9" because '1' sorts
  // before '9'; "5.2" is newer than "5.10" because '2' sorts after '1'; "3.1" is older than "3.12"
  // because it is its beginning. "*.0" would also sort before "9.9", so the missing question there
  // shows that "*" is an exception and not a result of the ordering.
  const Case cases[] = {
      {"10\r\n0", "2017\r\n9\r\n9", "New version (10.0) is older than installed version (9.9)."},
      {"5\r\n2", "2017\r\n5\r\n10", nullptr},
      {"3\r\n12", "2017\r\n3\r\n12", nullptr},
      {"3\r\n1", "2017\r\n3\r\n12", "New version (3.1) is older than installed version (3.12)."},
      {"*\r\n0", "2017\r\n9\r\n9", nullptr},  // "*" installs over any version of its year
      {"3\r\n12", "", nullptr},               // an empty installed file: no year, no comparison
      {"3\r\n12", "2017", nullptr},           // installed version "." sorts first
  };
  int n = 0;
  for (const Case& c : cases) {
    tarntest::SetupVersionFile setup(std::string("2017\r\n") + c.setup + "\r\n");
    // The counter gives each case a folder of its own, so no VERSION.DAT from an earlier case is
    // met.
    std::string folder = Folder("v" + std::to_string(n++), {{"SETUP.DAT", ""}, {"VERSION.DAT", c.installed}});
    for (int answer : {IDNO, IDYES}) {
      BoxScript script({answer});
      // Where no question is expected, the scripted No must stay unused and the result must be
      // true all the same.
      bool expected = c.question == nullptr || answer == IDYES;
      EXPECT_EQ(ValidateDestination(Owner, folder, false), expected) << c.setup << " / " << c.installed;
      std::vector<Box> boxes;
      if (c.question) boxes.push_back(Warning(c.question));
      EXPECT_EQ(script.shown(), boxes) << c.setup << " / " << c.installed;
      EXPECT_EQ(InstallKind, Update);
    }
    // Icon Only never asks about versions.
    BoxScript script;
    // The kind is still Update from the loop above; the marker in the folder is what keeps the
    // missing-installation warning away.
    EXPECT_TRUE(ValidateDestination(Owner, folder, true));
    EXPECT_TRUE(script.shown().empty());
  }
}

TEST_F(ValidateDestinationTest, IconOnlyAsksNothingAboutContentOrCreationAndKeepsTheKind) {
  std::string busy = Folder("busy", {{"a.txt", "x"}});
  // Only the two kinds that do not call for an installation are tried; with Update or Existing the
  // folder, having no marker, would bring the update text.
  for (std::uint8_t kind : {Unset, Fresh}) {
    InstallKind = kind;
    BoxScript script;
    EXPECT_TRUE(ValidateDestination(Owner, busy, true));
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(InstallKind, kind);
  }
  // A missing folder: no creation question, only the failed current directory.
  std::string missing = root_ + "\\none";
  BoxScript script({IDYES});
  // Yes to the failed change of directory is accepted, and the call returns true without having
  // made the folder.
  EXPECT_TRUE(ValidateDestination(Owner, missing, true));
  EXPECT_EQ(script.shown(), std::vector<Box>{Warning(SystemTextForMissing(missing + "\\"))});
  EXPECT_FALSE(FolderExists(missing));
}

TEST_F(ValidateDestinationTest, UpdateKindWithoutMarkerAsksWithUpdateTextWhenTheFolderIsMissing) {
  // Kind Update from the command line: the folder state makes an empty folder
  // Fresh, but Icon Only skips that step and meets the update tests.
  std::string missing = root_ + "\\gone";
  InstallKind = Update;
  // Two questions with the same text: the first stands where the system's text appears for the
  // kinds Unset and Fresh, the second comes from the missing marker. Both need a Yes for the call
  // to return true.
  BoxScript script({IDYES, IDYES});
  EXPECT_TRUE(ValidateDestination(Owner, missing, true));
  EXPECT_EQ(script.shown(), (std::vector<Box>{Warning(UpdateText), Warning(UpdateText)}));
}

// Volumes of a known size (tmpfs, mounted by the runner as root).
class SmallVolumeTest : public ValidateDestinationTest {
 protected:
  // Replaces the base SetUp without calling it, so these tests need no T: drive and root_ stays
  // empty. One missing volume skips every test of the class.
  void SetUp() override {
    InstallKind = Unset;
    for (char letter : {'M', 'N', 'O', 'P'})
      if (!TestDriveReady(letter)) GTEST_SKIP() << letter << ": is not mounted (the runner needs root)";
  }
};

TEST_F(SmallVolumeTest, VolumeBelowMinDiskSizeAsks) {
  std::int64_t total = 0, free = 0;
  ASSERT_TRUE(QueryDiskSpace("M:\\", total, free));
  // The volume is one page of 4096 bytes short of the limit. Checking this first makes a wrongly
  // mounted volume fail here rather than as an unexpected list of boxes.
  ASSERT_EQ(total, MinDiskSize - 4096);
  const Box question = Warning("Disk size is too small at only 69.9 MB");
  {
    BoxScript script({IDNO});
    EXPECT_FALSE(ValidateDestination(Owner, "M:\\new", false));
    EXPECT_EQ(script.shown(), std::vector<Box>{question});
    EXPECT_EQ(InstallKind, Unset);
  }
  // The disk question comes before the creation question, while M:\\new does not exist yet; a No
  // to the first, as in the block above, means the second is not reached.
  BoxScript script({IDYES, IDYES});
  EXPECT_TRUE(ValidateDestination(Owner, "M:\\new", false));
  EXPECT_EQ(script.shown(), (std::vector<Box>{question, CreateQuestion("M:\\new\\")}));
  EXPECT_TRUE(FolderExists("M:\\new"));
  EXPECT_EQ(InstallKind, Fresh);
}

TEST_F(SmallVolumeTest, ExactLimitsAskNothingAndOnePageLessFreeAsks) {
  std::int64_t total = 0, free = 0;
  ASSERT_TRUE(QueryDiskSpace("N:\\", total, free));
  // Total and free are exactly at their limits, and the block below meets neither disk question: a
  // value equal to the limit is enough, only a smaller one asks.
  ASSERT_EQ(total, MinDiskSize);
  ASSERT_EQ(free, MinFreeSpace);
  {
    BoxScript script({IDNO});
    EXPECT_FALSE(ValidateDestination(Owner, "N:\\", false));
    EXPECT_EQ(script.shown(), std::vector<Box>{NotEmpty("N:\\")}) << "only the filler file is asked about";
  }
  BoxScript script({IDNO});
  // The No to the free-space question ends the call, so no creation question for the folder
  // follows.
  EXPECT_FALSE(ValidateDestination(Owner, "O:\\sub\\dir", false));
  EXPECT_EQ(script.shown(), std::vector<Box>{Warning("Free disk space is too small at only 64.9 MB")});
  EXPECT_EQ(InstallKind, Unset);
}

TEST_F(SmallVolumeTest, FullVolumeMeetsAllThreeDiskQuestions) {
  // free starts at -1 so that a query which left it untouched could not pass for a full volume.
  std::int64_t total = 0, free = -1;
  ASSERT_TRUE(QueryDiskSpace("P:\\", total, free));
  ASSERT_EQ(free, 0);
  // The total is formatted from the measured value because the size of P: is not asserted here; it
  // need only be below the minimum.
  const Box size = Warning("Disk size is too small at only " + FormatSize(total));
  const Box full = Warning("Disk is full.  Are you trying to install to your CD drive?");
  const Box lowFree = Warning("Free disk space is too small at only 0 bytes");
  struct Case {
    std::deque<int> answers;
    std::vector<Box> boxes;
  };
  // Each row answers Yes once more than the row before and ends in No, which brings out the fixed
  // order: total size, full disk, low free space. A full disk is asked about twice, since 0 bytes
  // free is also below the minimum.
  const Case cases[] = {
      {{IDNO}, {size}},
      {{IDYES, IDNO}, {size, full}},
      {{IDYES, IDYES, IDNO}, {size, full, lowFree}},
  };
  for (const Case& c : cases) {
    BoxScript script(c.answers);
    EXPECT_FALSE(ValidateDestination(Owner, "P:\\x", false));
    EXPECT_EQ(script.shown(), c.boxes);
    EXPECT_EQ(InstallKind, Unset);
  }
  // Icon Only skips the disk tests.
  BoxScript script({IDNO});
  EXPECT_FALSE(ValidateDestination(Owner, "P:\\x", true));
  EXPECT_EQ(script.shown(), std::vector<Box>{Warning(SystemTextForMissing("P:\\x\\"))});
}

}  // namespace

TEST(NearestExistingParent, CutsBackToAnExistingFolder) {
  if (!TestDriveReady('T')) GTEST_SKIP() << "T: is not mapped";
  std::filesystem::create_directories("T:\\nep\\Games");
  struct Case {
    const char* path;
    const char* parent;
  };
  // A path that exists is its own answer, and a result that is not empty ends in a backslash. The
  // cut falls at whole levels: Gam is the beginning of Games but no folder, so the result is
  // T:\\nep\\. Where not even the drive exists, the result is empty.
  const Case cases[] = {
      {"T:\\nep\\Games\\New\\", "T:\\nep\\Games\\"},
      {"T:\\nep\\Games", "T:\\nep\\Games\\"},
      {"T:\\nep\\Gam", "T:\\nep\\"},
      {"T:\\absent\\a\\b\\c", "T:\\"},
      {"T:", "T:\\"},
      {"Q:\\x\\", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestExistingParent(c.path), c.parent) << c.path;
  std::filesystem::remove_all("T:\\nep");
}

// A sub-folder counts as content even when it is empty itself, as inner is. Because an absent
// folder also gives true, the result says nothing about whether the folder exists.
TEST(IsDirectoryEmpty, OnlyDotEntriesCountAsEmpty) {
  if (!TestDriveReady('T')) GTEST_SKIP() << "T: is not mapped";
  std::filesystem::create_directories("T:\\ide\\empty");
  std::filesystem::create_directories("T:\\ide\\sub\\inner");
  EXPECT_TRUE(IsDirectoryEmpty("T:\\ide\\empty"));
  EXPECT_TRUE(IsDirectoryEmpty("T:\\ide\\empty\\"));
  EXPECT_FALSE(IsDirectoryEmpty("T:\\ide\\sub"));
  EXPECT_TRUE(IsDirectoryEmpty("T:\\ide\\absent")) << "a folder that cannot be searched counts as empty";
  std::filesystem::remove_all("T:\\ide");
}

TEST(ReadVersionFileIn, GivesYearAndMajorDotMinor) {
  std::string folder = SetupDir() + "rvf";
  std::filesystem::create_directories(folder);
  struct Case {
    const char* content;
    const char* year;
    const char* version;
  };
  // The version is the second line, a dot and the third line, with missing lines taken as empty:
  // an empty file gives "." and a file that stops after its second line gives "2.". Lines after
  // the third are ignored.
  const Case cases[] = {
      {"2016\r\n2\r\n5\r\n", "2016", "2.5"},
      {"2016\n2\n5\nmore\n", "2016", "2.5"},
      {"2016 \r\n2\r", "2016 ", "2."},  // blanks kept; a lone CR is dropped
      {"", "", "."},
      {"2016\x1a\r\n2\r\n5", "2016", "."},  // Ctrl-Z ends the file
  };
  for (const Case& c : cases) {
    WriteTextFile(folder + "\\VERSION.DAT", c.content);
    // Both start as "x" so that a result left unset would be noticed.
    std::string year = "x", version = "x";
    ReadVersionFileIn(folder, year, version);
    EXPECT_EQ(year, c.year);
    EXPECT_EQ(version, c.version);
  }
  // Without the file both results are empty, while an empty file gives the version "."; callers
  // can tell the two apart by that dot.
  DeleteFileA((folder + "\\VERSION.DAT").c_str());
  std::string year = "x", version = "x";
  ReadVersionFileIn(folder + "\\", year, version);
  EXPECT_EQ(year, "");
  EXPECT_EQ(version, "");
  std::filesystem::create_directories(folder + "\\VERSION.DAT");  // a folder of that name is no file
  ReadVersionFileIn(folder, year, version);
  EXPECT_EQ(version, "");
  std::filesystem::remove_all(folder);
}
