/*
 * Walks path text one whole character at a time, so that a byte 0x5C inside a multi-byte character
 * is never taken for a backslash. LeadBytesOfCodePage picks the byte test, CharacterWidth turns it
 * into a length, and the searches and end tests step by that length. They start from the first
 * byte, since a byte alone does not tell whether it begins a character. No state is kept between
 * calls.
 */
#include "paths.h"

#include "names.h"

namespace tarn {

bool IsLeadByte932(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsLeadByte936(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsLeadByte949(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsLeadByte950(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsLeadByteUtf8(unsigned char c) { return c >= 0x80; }

namespace {

// Format notes: a UTF-8 sequence is a lead byte 0xC2-0xDF, 0xE0-0xEF or
// 0xF0-0xF4 followed by 1, 2 or 3 continuation bytes 0x80-0xBF; the second
// byte's range is narrower after 0xE0 (no overlong form), 0xED (no
// surrogate), 0xF0 (no overlong form) and 0xF4 (nothing above U+10FFFF).
// The length of the well-formed sequence at `at`; 1 for a byte that starts none.
std::size_t Utf8SequenceWidth(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  std::size_t width;
  // Narrowed below for four lead bytes: E0 80 AF is overlong, its 0x80 lies under 0xA0, and so E0
  // counts as one byte.
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    width = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    width = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    width = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  // The size test must come first, because byte(1) would otherwise read past the end of a cut
  // sequence.
  if (at + width > text.size() || byte(1) < low || byte(1) > high) return 1;
  for (std::size_t k = 2; k < width; ++k)
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 1;
  return width;
}

}  // namespace

LeadBytePredicate LeadBytesOfCodePage(unsigned codePage) {
  switch (codePage) {
    case 932: return IsLeadByte932;
    case 936: return IsLeadByte936;
    case 949: return IsLeadByte949;
    case 950: return IsLeadByte950;
    case Utf8CodePage: return IsLeadByteUtf8;
    default: return nullptr;
  }
}

std::size_t CharacterWidth(std::string_view text, std::size_t at, LeadBytePredicate isLeadByte) {
  if (at >= text.size()) return 0;
  // Compared by address, so a wrapper giving the same answers would fall through to the
  // double-byte rule below.
  if (isLeadByte == IsLeadByteUtf8) return Utf8SequenceWidth(text, at);
  // In 932 the bytes 83 5C are one character, while 83 3A gives width 1 and leaves the colon
  // visible. A lead byte that ends the text also has width 1.
  if (isLeadByte && isLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() &&
      static_cast<unsigned char>(text[at + 1]) >= 0x40)
    return 2;
  return 1;
}

bool StartsCharacter(std::string_view text, std::size_t at, LeadBytePredicate isLeadByte) {
  // Steps over whole characters and overshoots when `at` lies inside one. `at` must not exceed
  // text.size(): the width there is 0, so `i` would stop advancing.
  std::size_t i = 0;
  while (i < at) i += CharacterWidth(text, i, isLeadByte);
  return i == at;
}

std::size_t CharacterCount(std::string_view text, LeadBytePredicate isLeadByte) {
  std::size_t count = 0;
  for (std::size_t i = 0, width; i < text.size(); i += width) {
    width = CharacterWidth(text, i, isLeadByte);
    count += width == 4 ? 2 : 1;
  }
  return count;
}

std::size_t FindLastOf(std::string_view text, std::string_view chars, LeadBytePredicate isLeadByte) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0, width; i < text.size(); i += width) {
    width = CharacterWidth(text, i, isLeadByte);
    // In 932 the bytes 43 3A 5C 83 5C give position 2, as the last 5C belongs to a two-byte
    // character.
    if (width == 1 && chars.find(text[i]) != std::string_view::npos) found = i;
  }
  return found;
}

std::size_t LastBackslash(std::string_view path, LeadBytePredicate isLeadByte) {
  return FindLastOf(path, "\\", isLeadByte);
}

bool EndsWithBackslash(std::string_view path, LeadBytePredicate isLeadByte) {
  // Without the empty test, size() - 1 would wrap to npos and match the npos of a failed search.
  return !path.empty() && LastBackslash(path, isLeadByte) == path.size() - 1;
}

std::string_view WithoutTrailingBackslash(std::string_view path, LeadBytePredicate isLeadByte) {
  if (EndsWithBackslash(path, isLeadByte)) path.remove_suffix(1);
  return path;
}

bool EndsWithCharacters(std::string_view text, std::string_view tail, LeadBytePredicate isLeadByte,
                        TextEquality equal) {
  // Keeps the subtraction below from wrapping and `at` within the text, as StartsCharacter needs.
  if (text.size() < tail.size()) return false;
  const std::size_t at = text.size() - tail.size();
  if (!StartsCharacter(text, at, isLeadByte)) return false;
  return equal ? equal(text.substr(at), tail) : text.substr(at) == tail;
}

bool StartsWithDriveColon(std::string_view path, LeadBytePredicate isLeadByte) {
  return path.size() >= 2 && CharacterWidth(path, 0, isLeadByte) == 1 && path[1] == ':';
}

bool StartsWithDriveRoot(std::string_view path, LeadBytePredicate isLeadByte) {
  return StartsWithDriveColon(path, isLeadByte) && path.size() >= 3 && path[2] == '\\';
}

std::string JoinPath(std::string_view folder, std::string_view name, LeadBytePredicate isLeadByte) {
  return WithTrailingSlash(folder, isLeadByte) + std::string(name);
}

}  // namespace tarn
