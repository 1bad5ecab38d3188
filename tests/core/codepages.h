// The code pages the tests judge names in, described as their conversion
// tables give them (Windows' and iconv's agree on these characters).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "paths.h"

namespace testcp {

// Western European: single bytes, the superscripts 1, 2, 3 at 0xB9, 0xB2, 0xB3.
inline const tarn::CodePageTraits Cp1252{nullptr, {"\xB9", "\xB2", "\xB3"}};
// Shift-JIS: double bytes, no superscript digits (0xB9, 0xB2, 0xB3 are
// half-width katakana).
inline const tarn::CodePageTraits Cp932{tarn::IsLeadByte932, {}};
// Simplified Chinese (GBK): double bytes, no superscript digits.
inline const tarn::CodePageTraits Cp936{tarn::IsLeadByte936, {}};
// Unified Hangul: double bytes, the superscripts as double bytes.
inline const tarn::CodePageTraits Cp949{tarn::IsLeadByte949, {"\xA9\xF6", "\xA9\xF7", "\xA9\xF8"}};
// Greek: the superscripts 2 and 3 only (0xB9 is a capital letter).
inline const tarn::CodePageTraits Cp1253{nullptr, {"", "\xB2", "\xB3"}};
// UTF-8 (65001): 1 to 4 bytes a character, the superscripts as two bytes.
inline const tarn::CodePageTraits Utf8{tarn::IsLeadByteUtf8, {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"}};

// `n` katakana of code page 932, two bytes and one character each: "ア" unless
// another is given ("\x83\x5C", "ソ", has the trail byte 0x5C).
inline std::string Katakana(std::size_t n, std::string_view character = "\x83\x41") {
  std::string text;
  for (std::size_t k = 0; k < n; ++k) text += character;
  return text;
}

}  // namespace testcp
