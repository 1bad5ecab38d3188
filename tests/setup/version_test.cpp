// VERSION.DAT beside the program and the text-file reader under it: the names
// each file gives, the fatal error for a missing file, and the input/output
// errors raised for a file that exists but cannot be read.
#include <gtest/gtest.h>

#include <fstream>

#include "script.h"
#include "util.h"
#include "win/textfile.h"

namespace {

// VERSION.DAT beside this test program, removed again afterwards.
class VersionFile : public ::testing::Test {
 protected:
  // The year and version names are globals that outlive a test, so they are set here. "stale"
  // shows whether a read replaces the version parts even when the file has no such lines.
  void SetUp() override {
    path_ = SetupDir() + "VERSION.DAT";
    Remove();
    SetProductYear("2000");
    VersionMajor = VersionMinor = "stale";
  }
  void TearDown() override { Remove(); }
  // Binary mode keeps CR, LF and Ctrl-Z as given; text mode would write each LF as CR LF. The
  // ASSERT leaves only this helper, so a test goes on after a failed write, though it is marked as
  // failed.
  void Write(const std::string& bytes) {
    std::ofstream out(path_, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good());
  }
  // The path may be a file or a folder, depending on the test. Both removals are tried, and the
  // one that does not fit simply fails.
  void Remove() {
    DeleteFileA(path_.c_str());
    RemoveDirectoryA(path_.c_str());
  }
  std::string path_;
};

struct NamesCase {
  const char* file;
  const char* year;
  const char* suffix;
  const char* major;
  const char* minor;
};

TEST_F(VersionFile, EachFileGivesItsNames) {
  // The suffix is the third and fourth character of the year, not its last two: "2017 " and
  // "20173" both give "17", and "12" gives an empty suffix. The version parts become empty when
  // their lines are missing, whereas an empty year keeps the default.
  const NamesCase cases[] = {
      {"2017\r\n3\r\n12\r\n", "2017", "17", "3", "12"},
      {"2017\n3\n12", "2017", "17", "3", "12"},            // LF alone, no line end at the end
      {"2017\r\n", "2017", "17", "", ""},                  // year only
      {"2017", "2017", "17", "", ""},
      {"", "2000", "00", "", ""},                          // empty file: the default year stays
      {"\r\n3\r\n12\r\n", "2000", "00", "3", "12"},        // empty year line
      {"2017 \r\n3\r\n12\r\n", "2017 ", "17", "3", "12"},  // the blank is kept
      {"12\r\n1\r\n2\r\n", "12", "", "1", "2"},
      {"1999\r\n 4 \r\nb\r\n", "1999", "99", " 4 ", "b"},
      {"2017\r3\r\n1\r2\r\n", "20173", "17", "12", ""},    // a lone CR is dropped
      {"2018\r\n5\x1A\r\n6\r\n", "2018", "18", "5", ""},  // Ctrl-Z ends the file
      {"2019\r\n7\r\n8\r\n9\r\nmore\r\n", "2019", "19", "7", "8"},
  };
  for (const NamesCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.file)));
    Write(c.file);
    // Needed in each round, because a file without a year leaves ProductYear as it was and would
    // otherwise show the year of the case before.
    SetProductYear("2000");
    ReadSetupVersion();
    EXPECT_EQ(ProductYear, c.year);
    EXPECT_EQ(YearSuffix, c.suffix);
    // The names below all follow from the year. "1999" gives TY_99, Tarn-Etc for 1999, tarnetc.w99
    // and 99one.pax; a year without a suffix leaves just the fixed parts.
    EXPECT_EQ(ProfileKey, std::string("TY_") + c.suffix);
    EXPECT_EQ(DisplayName, std::string("Tarn-Etc for ") + c.year);
    EXPECT_EQ(DefaultFolderName, std::string("tarnetc.w") + c.suffix);
    EXPECT_EQ(ArchiveName, std::string(c.suffix) + "one.pax");
    EXPECT_EQ(VersionMajor, c.major);
    EXPECT_EQ(VersionMinor, c.minor);
  }
}

// Lines longer than the reader's buffer; the year stays within what the
// Uninstall key's name can hold (a longer one is refused at start).
TEST_F(VersionFile, LongLinesAreTakenWhole) {
  std::string year(171, '7');
  // The last line has no line end, so the end of the file must complete it, long as it is.
  Write(year + "\r\n" + std::string(700, 'a') + "\r\n" + std::string(513, 'b'));
  ReadSetupVersion();
  EXPECT_EQ(ProductYear, year);
  EXPECT_EQ(VersionMajor, std::string(700, 'a'));
  EXPECT_EQ(VersionMinor, std::string(513, 'b'));
}

TEST_F(VersionFile, MissingFileOrFolderOfThatNameIsAFatalError) {
  // The round without a file comes first, as the folder made in the second stays until TearDown
  // removes it.
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "no file");
    if (folder) {
      ASSERT_TRUE(CreateDirectoryA(path_.c_str(), nullptr));
    }
    script::ScriptedBoxes boxes;
    script::CatchEnds ends;
    // The scripted end of the program arrives as an exception, so the flag is what shows that
    // ReadSetupVersion did not come back to its caller.
    bool returned = false;
    try {
      ReadSetupVersion();
      returned = true;
    } catch (const script::Exited& exited) {
      EXPECT_EQ(exited.code, 1u);
    }
    EXPECT_FALSE(returned);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].owner, nullptr);
    EXPECT_EQ(boxes.calls[0].text, path_ + " does not exist");
    EXPECT_EQ(boxes.calls[0].caption, "Tarn-Etc Setup Error");
    EXPECT_EQ(boxes.calls[0].flags, 0x12010u);
    EXPECT_EQ(ProductYear, "2000");
  }
}

TEST_F(VersionFile, FileThatCannotBeOpenedRaisesAnInputOutputError) {
  Write("2017\r\n3\r\n12\r\n");
  // Share mode 0 denies every other open while this handle lives. The file is there but cannot be
  // read, which must raise an error instead of the "does not exist" box.
  HANDLE lock = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  script::ScriptedBoxes boxes;
  script::CatchEnds ends;
  try {
    ReadSetupVersion();
    ADD_FAILURE() << "returned";
  } catch (const script::Raised& raised) {
    EXPECT_STREQ(raised.error.what, "I/O error opening");
    EXPECT_EQ(raised.error.subject, path_);
    EXPECT_EQ(raised.error.code, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  // Closed before TearDown, whose DeleteFileA would fail while this handle is open.
  CloseHandle(lock);
  EXPECT_TRUE(boxes.calls.empty()) << "the handler, not the reader, reports";
  EXPECT_EQ(ProductYear, "2000");
}

TEST(UncaughtErrorReport, NamesTheErrorTheFileAndTheSystemsReason) {
  script::ScriptedBoxes boxes;
  win::ReportUncaughtError({"I/O error opening", "C:\\dist\\VERSION.DAT", ERROR_SHARING_VIOLATION});
  // Code 0 means there is no system reason, and the report then ends after the file name, without
  // the "Error" paragraph.
  win::ReportUncaughtError({"I/O error reading", "C:\\x", 0});
  ASSERT_EQ(boxes.calls.size(), 2u);
  // LastErrorText reads the thread's last error, so it is set to the code of the first report. The
  // expected wording then comes from the system itself, whatever its language.
  SetLastError(ERROR_SHARING_VIOLATION);
  EXPECT_EQ(boxes.calls[0].text,
            "I/O error opening C:\\dist\\VERSION.DAT.\r\rError 32: " + LastErrorText() + ".");
  EXPECT_EQ(boxes.calls[0].caption, win::UncaughtErrorCaption);
  EXPECT_EQ(boxes.calls[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(boxes.calls[1].text, "I/O error reading C:\\x.");
}

TEST(UncaughtErrorReport, IsTheDefaultEndOfARaisedError) {
  script::ScriptedBoxes boxes;
  // Only the exit handler is replaced, so the raised error runs through its default handling. The
  // replacement throws, because returning or really exiting would not let the test look at the
  // result.
  win::ExitHandler previous = win::SetExitHandler([](unsigned code) { throw script::Exited{code}; });
  // Set to 0 so that the 1 caught below must come from the error path.
  win::SetExitCode(0);
  try {
    win::Raise({"I/O error reading", "C:\\x", 0});
  } catch (const script::Exited& exited) {
    EXPECT_EQ(exited.code, 1u) << "exit code 1 whatever the run stood at";
  }
  win::SetExitHandler(previous);
  win::SetExitCode(1);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "I/O error reading C:\\x.");
}

// The reader on its own: open, try-open, reading past the end, closing.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // GetTempPathA returns a path that ends in a backslash, so none is added.
    folder_ = std::string(temp) + "tarn_textfile_test";
    CreateDirectoryA(folder_.c_str(), nullptr);
    path_ = folder_ + "\\lines.txt";
  }
  void TearDown() override {
    // The file goes first: RemoveDirectoryA removes only an empty folder.
    DeleteFileA(path_.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  std::string folder_, path_;
};

TEST_F(TextFileTest, ReadsLinesAcrossChunksAndEmptyLinesPastTheEnd) {
  // Lines that straddle the reader's chunks, CR LF split between two chunks.
  std::string first(511, 'x'), second(1024, 'y');
  {
    std::ofstream out(path_, std::ios::binary);
    // 511 characters and the CR make 512 bytes, so with chunks of 512 the LF opens the next one.
    // The second line carries an extra CR before its line end, which must not appear in the text
    // read back.
    out << first << "\r\n" << second << "\r\r\nlast";
  }
  win::TextFile file;
  file.Open(path_);
  EXPECT_EQ(file.ReadLine(), first);
  EXPECT_EQ(file.ReadLine(), second);
  EXPECT_FALSE(file.AtEnd());
  EXPECT_EQ(file.ReadLine(), "last");
  EXPECT_TRUE(file.AtEnd());
  // Reading past the end gives empty lines, however often it is repeated, and raises nothing.
  EXPECT_EQ(file.ReadLine(), "");
  EXPECT_EQ(file.ReadLine(), "");
  file.Close();
}

TEST_F(TextFileTest, TryOpenIsFalseForWhatCannotBeOpened) {
  win::TextFile file;
  EXPECT_FALSE(file.TryOpen(path_));                       // missing file
  EXPECT_FALSE(file.TryOpen(folder_ + "\\nope\\x.txt"));  // missing folder
  EXPECT_FALSE(file.TryOpen(folder_));                     // a folder
  // Reading without an open file also gives an empty line. The same object is then opened below,
  // so failed attempts do not spoil it.
  EXPECT_EQ(file.ReadLine(), "");
  {
    std::ofstream out(path_, std::ios::binary);
    out << "a\nb\n";
  }
  ASSERT_TRUE(file.TryOpen(path_));
  EXPECT_EQ(file.ReadLine(), "a");
  // A prefix of length 0 still consumes the whole line, which is why the end is reached right
  // after.
  EXPECT_EQ(file.ReadLinePrefix(0), "");  // "b" skipped with its line end
  EXPECT_TRUE(file.AtEnd());
  file.Close();
}

TEST_F(TextFileTest, OpenOfAMissingFileRaisesWithTheSystemsCode) {
  script::CatchEnds ends;
  win::TextFile file;
  try {
    // SetUp makes the folder but not the file, so the system reports a missing file and not a
    // missing path.
    file.Open(path_);
    ADD_FAILURE() << "returned";
  } catch (const script::Raised& raised) {
    EXPECT_STREQ(raised.error.what, "I/O error opening");
    EXPECT_EQ(raised.error.subject, path_);
    EXPECT_EQ(raised.error.code, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
}

}  // namespace
