// Path text rules that stay right in double-byte code pages (932, 936, 949,
// 950), where the second byte of a character may be 0x5C, the backslash,
// and in the UTF-8 code page (65001), where a character takes 1 to 4 bytes.
// Every rule takes the code page's lead-byte test; without one (nullptr)
// each byte is a character, as in the single-byte code pages.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tarn {

// True for the first byte of a double-byte character of the code page.
using LeadBytePredicate = bool (*)(unsigned char);

bool IsLeadByte932(unsigned char c);  // Shift-JIS: 0x81-0x9F, 0xE0-0xFC
bool IsLeadByte936(unsigned char c);  // GBK: 0x81-0xFE
bool IsLeadByte949(unsigned char c);  // Unified Hangul: 0x81-0xFE
bool IsLeadByte950(unsigned char c);  // Big5: 0x81-0xFE
// UTF-8: every byte from 0x80, since none of them is a character alone.
// The rules know this test by its address and then take a whole well-formed
// sequence of 2 to 4 bytes as one character; a byte that starts none (a
// stray continuation byte, a cut or overlong sequence, a surrogate's) stands
// alone, as a lead byte without its trail byte does.
bool IsLeadByteUtf8(unsigned char c);
constexpr unsigned Utf8CodePage = 65001;
// The test of a Windows code page; nullptr for the single-byte ones.
LeadBytePredicate LeadBytesOfCodePage(unsigned codePage);

// What the name rules need to know of the code page that a name's bytes are
// text of. Its user fills it from the code page's own tables (the system's
// conversion, or the converter of a named code page), so that no rule infers
// one property of the code page from another.
struct CodePageTraits {
  // Lead bytes of the double-byte characters; nullptr: every byte is one.
  LeadBytePredicate isLeadByte = nullptr;
  // The code page's text of the superscript digits 1, 2, 3 (U+00B9, U+00B2,
  // U+00B3), which Windows takes for port digits after COM and LPT; empty
  // for each that the code page cannot write.
  std::array<std::string, 3> superscriptDigits;
};

// The bytes of the character that starts at `at` (0 at the end): two for a
// lead byte followed by a trail byte; in UTF-8 the length of a well-formed
// sequence. A byte below 0x40 is no trail byte in any of these code pages,
// so a lead byte before a slash, colon or control character stands alone
// and that character is still seen.
std::size_t CharacterWidth(std::string_view text, std::size_t at, LeadBytePredicate isLeadByte);
// True when a character starts at `at` (the end of the text counts).
bool StartsCharacter(std::string_view text, std::size_t at, LeadBytePredicate isLeadByte);
// The length of the text as Windows counts it once it is wide text: one for
// each character, two for a UTF-8 sequence of 4 bytes (a surrogate pair).
std::size_t CharacterCount(std::string_view text, LeadBytePredicate isLeadByte);

// Position of the last character that is one of the single-byte `chars`;
// npos when there is none.
std::size_t FindLastOf(std::string_view text, std::string_view chars, LeadBytePredicate isLeadByte);
std::size_t LastBackslash(std::string_view path, LeadBytePredicate isLeadByte);
bool EndsWithBackslash(std::string_view path, LeadBytePredicate isLeadByte);
// The path without its trailing backslash, when it has one (only one goes).
std::string_view WithoutTrailingBackslash(std::string_view path, LeadBytePredicate isLeadByte);
// Whether the text ends with `tail` as whole characters: the tail's first
// byte must start a character of the text, not be a trail byte. The bytes
// are compared by `equal` (the platform's comparison, case-insensitive where
// it must be); without it they must be the same.
using TextEquality = bool (*)(std::string_view, std::string_view);
bool EndsWithCharacters(std::string_view text, std::string_view tail, LeadBytePredicate isLeadByte,
                        TextEquality equal = nullptr);

// "X:" and "X:\" at the start, X any single-byte character (whether it is a
// letter is the platform's question).
bool StartsWithDriveColon(std::string_view path, LeadBytePredicate isLeadByte);
bool StartsWithDriveRoot(std::string_view path, LeadBytePredicate isLeadByte);

// The folder with a backslash unless it ends in one, then the name; an
// empty folder gives the name alone.
std::string JoinPath(std::string_view folder, std::string_view name, LeadBytePredicate isLeadByte);

}  // namespace tarn
