// Proves that the uninstall registration writes its nine text values into the
// 32-bit view of the machine's Uninstall key, overwrites them on a second run
// while keeping values of others, and reports a key it cannot create once.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "UInstall.h"
#include "boxscript.h"
#include "registration_support.h"
#include "util.h"

namespace {

const UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);

const char* const UninstallPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char* const FailureText = "Uninstall registration failed. Try Installing as Administrator";

struct Value {
  DWORD type = 0;
  std::string data;  // as stored, with its terminating zero
};

// Every value of the key, read from the given view; empty when there is no key.
std::map<std::string, Value> ReadKey(const std::string& path, REGSAM view) {
  std::map<std::string, Value> values;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameLength = sizeof name;
    BYTE data[1024];
    DWORD dataLength = sizeof data;
    DWORD type = 0;
    if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS) break;
    values[std::string(name, nameLength)] = Value{type, std::string(reinterpret_cast<char*>(data), dataLength)};
  }
  RegCloseKey(key);
  return values;
}

bool KeyExists(const std::string& path, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A program year of the test's own, so that its Uninstall key is a scratch
// key, deleted before and after.
class RegisterUninstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    year_ = "Test" + std::to_string(GetCurrentProcessId());
    ProductYear = year_;
    VersionMajor = "3";
    VersionMinor = "12";
    DeleteScratchKey();
  }
  void TearDown() override {
    DeleteScratchKey();
    SetProductYear("2000");
    VersionMajor.clear();
    VersionMinor.clear();
  }
  std::string KeyPath() const { return std::string(UninstallPath) + "\\Tarn-Etc for " + year_; }
  void DeleteScratchKey() const {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      HKEY uninstall = nullptr;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallPath, 0, KEY_ALL_ACCESS | view, &uninstall) == ERROR_SUCCESS) {
        RegDeleteTreeA(uninstall, ("Tarn-Etc for " + year_).c_str());
        RegCloseKey(uninstall);
      }
    }
  }
  std::string year_;
};

std::string Text(const std::string& s) { return s + '\0'; }

TEST_F(RegisterUninstallTest, WritesTheNineTextValuesIntoThe32BitView) {
  struct Case {
    const char* name;
    std::string destination;
    std::string major, minor;
    std::string displayVersion, version;
  };
  const Case cases[] = {
      {"without a trailing backslash", "C:\\tarnetc.w17", "3", "12", " 3.12", "3.12"},
      {"with a trailing backslash", "C:\\tarnetc.w17\\", "03", "12", " 03.12", "03.12"},
      {"empty version lines", "C:\\tarnetc.w17", "", "", " .", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteScratchKey();
    VersionMajor = c.major;
    VersionMinor = c.minor;
    tarntest::BoxScript boxes;
    RegisterUninstall(c.destination);
    EXPECT_TRUE(boxes.shown().empty());

    std::map<std::string, Value> values = ReadKey(KeyPath(), KEY_WOW64_32KEY);
    const std::map<std::string, std::string> expected = {
        {"DisplayName", "Tarn-Etc for " + year_},
        {"DisplayIcon", "C:\\tarnetc.w17\\diradore.exe"},
        {"DisplayVersion", year_ + c.displayVersion},
        {"Publisher", "Corvantis"},
        {"Version", c.version},
        {"VersionMajor", c.major},
        {"VersionMinor", c.minor},
        {"InstallLocation", "C:\\tarnetc.w17\\"},
        {"UninstallString", "\"C:\\tarnetc.w17\\diradore.exe\" UNINSTALL"},
    };
    EXPECT_EQ(values.size(), expected.size());
    for (const auto& [name, text] : expected) {
      ASSERT_TRUE(values.count(name)) << name;
      EXPECT_EQ(values[name].type, static_cast<DWORD>(REG_SZ)) << name;
      EXPECT_EQ(values[name].data, Text(text)) << name;  // the zero is stored too
    }
  }
  // The release is a 32-bit program: its key lives in the 32-bit view only.
  EXPECT_FALSE(KeyExists(KeyPath(), KEY_WOW64_64KEY));
}

TEST_F(RegisterUninstallTest, ASecondRunOverwritesTheValuesAndKeepsOthers) {
  RegisterUninstall("C:\\first");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &key),
            ERROR_SUCCESS);
  const DWORD size = 7;
  RegSetValueExA(key, "EstimatedSize", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&size), sizeof size);
  RegSetValueExA(key, "Comments", 0, REG_SZ, reinterpret_cast<const BYTE*>("kept"), 5);
  RegCloseKey(key);

  VersionMinor = "13";
  tarntest::BoxScript boxes;
  RegisterUninstall("D:\\second\\");
  EXPECT_TRUE(boxes.shown().empty());

  std::map<std::string, Value> values = ReadKey(KeyPath(), KEY_WOW64_32KEY);
  EXPECT_EQ(values.size(), 11u);
  EXPECT_EQ(values["InstallLocation"].data, Text("D:\\second\\"));
  EXPECT_EQ(values["DisplayIcon"].data, Text("D:\\second\\diradore.exe"));
  EXPECT_EQ(values["UninstallString"].data, Text("\"D:\\second\\diradore.exe\" UNINSTALL"));
  EXPECT_EQ(values["Version"].data, Text("3.13"));
  EXPECT_EQ(values["VersionMinor"].data, Text("13"));
  EXPECT_EQ(values["EstimatedSize"].type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(values["Comments"].data, Text("kept"));
}

TEST_F(RegisterUninstallTest, AKeyThatCannotBeCreatedIsReportedOnceAndNothingIsWritten) {
  // A volatile key cannot hold a non-volatile one: with a program year that
  // places the key below a volatile key of the test, its creation is refused
  // as it would be for a user without the rights.
  HKEY locked = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &locked, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(locked);
  ProductYear = year_ + "\\refused";

  tarntest::BoxScript boxes;
  RegisterUninstall("C:\\tarnetc.w17");

  EXPECT_EQ(boxes.shown(), std::vector<tarntest::Box>{tarntest::Error(nullptr, FailureText)});
  EXPECT_FALSE(KeyExists(KeyPath() + "\\refused", KEY_WOW64_32KEY));
  EXPECT_TRUE(ReadKey(KeyPath(), KEY_WOW64_32KEY).empty());
}

}  // namespace
