// Proves that the built setup executables (the win64 test build and, when it
// has been built, the win32 release) carry the version block and the two icon
// groups exactly as the installer describes itself, and no manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "registration_support.h"
#include "win/handles.h"

namespace {

// Opens each built setup program as a data file and compares the resources stored in it with
// literal values and with the icon files of the build. The fixture picks the build from its
// parameter and loads the module before a test body runs, and the tests then reach the resources
// through its lookup helpers. The version block is checked twice, through the Windows version
// functions and by a walk over its raw bytes, because order and empty strings show only in the
// bytes. The variable below exists for its initializer, which turns off system error boxes before
// any test starts.
const UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);

// This is 0x0409, the same language that opens the string table's key 040904E4 and the Translation
// value, so the three must change together.
const WORD USEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const WORD Neutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);

using Bytes = std::vector<std::uint8_t>;

// Little-endian: bytes 09 04 give 0x0409. The checked at() throws when an offset runs past the
// end, so a truncated block fails the test instead of reading stray memory.
std::uint16_t U16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8); }
std::uint32_t U32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(U16(b, at)) | static_cast<std::uint32_t>(U16(b, at + 2)) << 16;
}
// Rounds up to a multiple of four: 38 becomes 40, and 40 stays 40. Offsets count from the start of
// the whole block, not of the node.
std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// One node of the version block's tree, read byte by byte: length, value
// length (characters for text, bytes otherwise), type, key, value, children.
struct VersionNode {
  std::string key;  // the keys are ASCII
  std::uint16_t valueLength = 0;
  std::uint16_t type = 0;
  Bytes value;
  std::vector<VersionNode> children;
};

// Reads the node at offset `at` and calls itself for each child. For the root, the 6 header bytes
// and the 15 characters of VS_VERSION_INFO end at 36, the terminating zero at 38, and the value
// starts at 40; its 52 bytes end at 92, where the first child begins.
VersionNode ParseVersionNode(const Bytes& b, std::size_t at) {
  VersionNode node;
  const std::size_t end = at + U16(b, at);
  node.valueLength = U16(b, at + 2);
  node.type = U16(b, at + 4);
  std::size_t p = at + 6;
  for (; U16(b, p) != 0; p += 2) node.key += static_cast<char>(U16(b, p));
  p = Align4(p + 2);
  // Type 1 marks text, whose length counts UTF-16 characters: a length of 8 means 16 bytes. For
  // other types the length is already in bytes.
  const std::size_t valueBytes = node.type == 1 ? node.valueLength * 2u : node.valueLength;
  node.value.assign(b.begin() + static_cast<std::ptrdiff_t>(p), b.begin() + static_cast<std::ptrdiff_t>(p + valueBytes));
  p = Align4(p + valueBytes);
  while (p < end) {
    node.children.push_back(ParseVersionNode(b, p));
    // A child's stored length leaves out the padding after it, so the next sibling starts at the
    // rounded offset.
    p = Align4(p + U16(b, p));
  }
  EXPECT_LE(p, b.size());
  return node;
}

// A text value as stored: UTF-16 with its terminating zero.
Bytes StoredText(const std::string& text) {
  Bytes bytes;
  for (char c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    // A zero high byte is right for ASCII only; expected texts with other characters would need a
    // real conversion.
    bytes.push_back(0);
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

struct Executable {
  const char* name;  // the build
  std::string path;
};

std::vector<Executable> Executables() {
  return {{"Win64", regtest::BuildPath("setup/setup.exe")}, {"Win32", regtest::BuildPath("../win32/setup/setup.exe")}};
}

class SetupResources : public ::testing::TestWithParam<Executable> {
 protected:
  // The win32 release may be absent and is then skipped, while a missing win64 build is a failure.
  // Either way the test body does not run, so the tests can rely on module_ being loaded.
  void SetUp() override {
    path_ = GetParam().path;
    // The conversion to std::string makes this compare the text; two plain char pointers would be
    // compared by address.
    if (GetParam().name == std::string("Win32") && !regtest::FileExists(path_))
      GTEST_SKIP() << "the win32 release has not been built: " << path_;
    ASSERT_TRUE(regtest::FileExists(path_)) << path_;
    // Loading as a data file runs none of the program's code and lets one test process read both
    // the 32-bit and the 64-bit build.
    module_.reset(LoadLibraryExA(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(module_) << path_;
  }

  // The resource's bytes, or nothing when it is not there in that language.
  Bytes Resource(LPCSTR type, LPCSTR name, WORD language) const {
    HRSRC found = FindResourceExA(module_.get(), type, name, language);
    if (!found) return {};
    auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module_.get(), found)));
    // The bytes are copied, so the result does not depend on the module staying loaded.
    return Bytes(data, data + SizeofResource(module_.get(), found));
  }

  std::vector<WORD> Languages(LPCSTR type, LPCSTR name) const {
    std::vector<WORD> languages;
    EnumResourceLanguagesA(
        module_.get(), type, name,
        [](HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) CALLBACK -> BOOL {
          // The callback can capture nothing, so the vector travels through the LONG_PTR argument.
          // Returning TRUE keeps the enumeration going; FALSE would end it after the first entry
          // and hide extra languages.
          reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
          return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&languages));
    return languages;
  }

  // Names as text; numeric identifiers as "#n".
  std::vector<std::string> Names(LPCSTR type) const {
    std::vector<std::string> names;
    EnumResourceNamesA(
        module_.get(), type,
        [](HMODULE, LPCSTR, LPSTR name, LONG_PTR list) CALLBACK -> BOOL {
          // A numeric identifier arrives in place of a pointer and must not be read as a string:
          // identifier 1 becomes "#1".
          reinterpret_cast<std::vector<std::string>*>(list)->push_back(
              IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string(name));
          return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&names));
    return names;
  }

  std::string path_;
  win::UniqueModule module_;
};

TEST_P(SetupResources, VersionBlockIsResourceOneInUSEnglishWithTheFixedPart) {
  EXPECT_EQ(Names(RT_VERSION), std::vector<std::string>{"#1"});
  EXPECT_EQ(Languages(RT_VERSION, MAKEINTRESOURCEA(1)), std::vector<WORD>{USEnglish});

  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path_.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(path_.c_str(), 0, size, block.data()));
  // This pointer, like the string values below, points into `block`, which must outlive its use.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // The high word is the major and the low word the minor number, so this is 1.2, matching the
  // FileVersion text 1.2.0.0. The ProductVersion text is a separate value and reads 1.0.0.0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed->dwFileSubtype, 0u);
  EXPECT_EQ(fixed->dwFileDateMS, 0u);
  EXPECT_EQ(fixed->dwFileDateLS, 0u);

  const char* strings[][2] = {{"CompanyName", "Corvantis"}, {"FileDescription", "Tarn-Etc Setup"},
                              {"ProductName", "Tarn-Etc"},  {"ProductVersion", "1.0.0.0"},
                              {"FileVersion", "1.2.0.0"},   {"InternalName", "setup.exe"}};
  for (const auto& [name, text] : strings) {
    char* value = nullptr;
    // The key names the language, 0409, and the code page, 04E4 (1252).
    ASSERT_TRUE(VerQueryValueA(block.data(), (std::string("\\StringFileInfo\\040904E4\\") + name).c_str(),
                               reinterpret_cast<void**>(&value), &length))
        << name;
    EXPECT_STREQ(value, text) << name;
  }
}

TEST_P(SetupResources, VersionBlockHoldsEveryStringInOrderWithEmptyValuesPresent) {
  Bytes raw = Resource(RT_VERSION, MAKEINTRESOURCEA(1), USEnglish);
  ASSERT_FALSE(raw.empty());
  VersionNode root = ParseVersionNode(raw, 0);
  EXPECT_EQ(root.key, "VS_VERSION_INFO");
  EXPECT_EQ(root.valueLength, sizeof(VS_FIXEDFILEINFO));
  ASSERT_EQ(root.children.size(), 2u);

  const VersionNode& stringInfo = root.children[0];
  EXPECT_EQ(stringInfo.key, "StringFileInfo");
  ASSERT_EQ(stringInfo.children.size(), 1u);
  const VersionNode& table = stringInfo.children[0];
  EXPECT_EQ(table.key, "040904E4");
  // The order counts here, since entries are compared by index; the lookups by name in the test
  // above would not notice a swap.
  const std::pair<std::string, std::string> expected[] = {
      {"CompanyName", "Corvantis"}, {"FileDescription", "Tarn-Etc Setup"}, {"FileVersion", "1.2.0.0"},
      {"InternalName", "setup.exe"}, {"LegalTrademarks", ""},              {"OriginalFilename", ""},
      {"ProductName", "Tarn-Etc"},   {"ProductVersion", "1.0.0.0"},        {"Comments", ""},
  };
  // Must stop the test on a mismatch, because the loop indexes the children by the expected count.
  ASSERT_EQ(table.children.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const VersionNode& value = table.children[i];
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(value.key, expected[i].first);
    EXPECT_EQ(value.type, 1u);
    // Characters with the terminating zero: an empty value holds the zero alone.
    EXPECT_EQ(value.valueLength, expected[i].second.size() + 1);
    EXPECT_EQ(value.value, StoredText(expected[i].second));
  }

  const VersionNode& varInfo = root.children[1];
  EXPECT_EQ(varInfo.key, "VarFileInfo");
  ASSERT_EQ(varInfo.children.size(), 1u);
  EXPECT_EQ(varInfo.children[0].key, "Translation");
  EXPECT_EQ(varInfo.children[0].type, 0u);
  // Two little-endian words, 0x0409 and 0x04E4, the same pair as in the string table's key.
  EXPECT_EQ(varInfo.children[0].value, (Bytes{0x09, 0x04, 0xE4, 0x04}));
}

// The standard 16-colour palette as stored: blue, green, red, zero.
Bytes StandardPalette() {
  // Written as 0xRRGGBB, so taking the lowest byte first gives the stored order: 0x800000 becomes
  // 00 00 80 00.
  const std::uint32_t rgb[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  Bytes palette;
  for (std::uint32_t c : rgb) {
    palette.push_back(static_cast<std::uint8_t>(c));
    palette.push_back(static_cast<std::uint8_t>(c >> 8));
    palette.push_back(static_cast<std::uint8_t>(c >> 16));
    palette.push_back(0);
  }
  return palette;
}

// The image that the build made from the icon's text picture.
Bytes DrawnImage(const std::string& icon) {
  std::string file = regtest::ReadFile(regtest::BuildPath("setup/icons/" + icon + ".ico"));
  // An icon file starts with a 6-byte header and a 16-byte entry per image. Skipping 22 bytes
  // therefore leaves the image only while the file holds exactly one. A shorter file gives no
  // bytes, which fails the comparison with the resource.
  if (file.size() < 22) return {};
  return Bytes(file.begin() + 22, file.end());
}

TEST_P(SetupResources, IconGroupsHoldOneDrawn32By32SixteenColourImageEach) {
  EXPECT_EQ(Names(RT_GROUP_ICON), (std::vector<std::string>{"APPICON", "MAINICON"}));
  // One image for each group. The groups differ in language and each image is stored in its
  // group's language alone, so the two cannot share an image.
  EXPECT_EQ(Names(RT_ICON).size(), 2u);
  struct Group {
    const char* name;
    const char* picture;
    WORD language;
  };
  for (const Group& g : {Group{"APPICON", "appicon", Neutral}, Group{"MAINICON", "mainicon", USEnglish}}) {
    SCOPED_TRACE(g.name);
    EXPECT_EQ(Languages(RT_GROUP_ICON, g.name), std::vector<WORD>{g.language});
    Bytes group = Resource(RT_GROUP_ICON, g.name, g.language);
    // Unlike the 16-byte entry of an icon file, a group entry ends in a 2-byte resource
    // identifier, read below at offset 18. The size has to be right before the unchecked indexing
    // that follows.
    ASSERT_EQ(group.size(), 6u + 14u);  // the directory and one entry
    EXPECT_EQ(U16(group, 0), 0u);
    EXPECT_EQ(U16(group, 2), 1u);  // icons
    EXPECT_EQ(U16(group, 4), 1u);  // one image
    EXPECT_EQ(group[6], 32u);
    EXPECT_EQ(group[7], 32u);
    EXPECT_EQ(group[8], 16u);  // colours
    EXPECT_EQ(U16(group, 10), 1u);
    EXPECT_EQ(U16(group, 12), 4u);  // bits per pixel
    // The size the entry gives for its image; the image resource itself must have the same length.
    EXPECT_EQ(U32(group, 14), 744u);
    const WORD id = U16(group, 18);

    EXPECT_EQ(Languages(RT_ICON, MAKEINTRESOURCEA(id)), std::vector<WORD>{g.language});
    Bytes image = Resource(RT_ICON, MAKEINTRESOURCEA(id), g.language);
    // Colour takes 32 x 32 x 4 bits, or 512 bytes, and the mask 32 x 32 x 1 bit, or 128. Stopping
    // here on a wrong size protects the palette slice below.
    ASSERT_EQ(image.size(), 744u);  // 40 header + 64 palette + 512 colour + 128 mask
    EXPECT_EQ(U32(image, 0), 40u);
    EXPECT_EQ(U32(image, 4), 32u);
    EXPECT_EQ(U32(image, 8), 64u);  // colour and mask
    EXPECT_EQ(U16(image, 12), 1u);
    EXPECT_EQ(U16(image, 14), 4u);
    EXPECT_EQ(U32(image, 16), 0u);  // uncompressed
    EXPECT_EQ(Bytes(image.begin() + 40, image.begin() + 104), StandardPalette());
    EXPECT_EQ(image, DrawnImage(g.picture)) << "the picture differs from its text source";
  }
}

TEST_P(SetupResources, CarriesNoManifest) {
  std::vector<ULONG_PTR> types;
  EnumResourceTypesA(
      module_.get(),
      [](HMODULE, LPSTR type, LONG_PTR list) CALLBACK -> BOOL {
        // Types are kept as numbers, since a type may be an identifier or a pointer to a name;
        // only the number is compared, and nothing is read through it.
        reinterpret_cast<std::vector<ULONG_PTR>*>(list)->push_back(reinterpret_cast<ULONG_PTR>(type));
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&types));
  // Without this, a failed enumeration would leave the loop nothing to check and the test would
  // pass.
  EXPECT_FALSE(types.empty());
  for (ULONG_PTR type : types) EXPECT_NE(type, reinterpret_cast<ULONG_PTR>(RT_MANIFEST));
}

// The build's name becomes the end of the test name, as in
// Builds/SetupResources.CarriesNoManifest/Win64, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Builds, SetupResources, ::testing::ValuesIn(Executables()),
                         [](const ::testing::TestParamInfo<Executable>& build) { return std::string(build.param.name); });

}  // namespace
