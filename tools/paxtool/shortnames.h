// MS-DOS short names for paxtool create: at most 12 characters, 8.3 form,
// upper case, unique ignoring case, and a plain file name.
//
// Names are given out in three rounds, so that a name that is already a
// short name keeps it whatever the order: first names that are exactly in
// short form ("README.TXT"), then names whose upper-case form is one
// ("readme.txt" -> "README.TXT"), then the rest, as the first six valid
// characters of the base, "~N" with N counting from 1 (fewer characters as N
// grows) and the first three valid characters of the extension
// ("Thread Support Library.dll" -> "THREAD~1.DLL"). Within a round names are
// taken in byte order, so the result depends on the set of names alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "paths.h"

namespace paxtool {

// True for 1-8 characters, optionally a dot and 1-3 more, all upper-case
// letters, digits or ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool IsShortNameForm(std::string_view name);

// The short name of each long name, in the same order. The long names must
// be distinct ignoring case. `reserved` names (upper case) are never given.
// Names are bytes of a code page whose lead bytes `isLeadByte` tells: a
// double-byte character becomes one '_'.
std::vector<std::string> AssignShortNames(const std::vector<std::string>& longNames,
                                          const std::vector<std::string>& reserved,
                                          tarn::LeadBytePredicate isLeadByte = nullptr);

// Upper case of the ASCII letters only; the trail bytes of double-byte
// characters (as `isLeadByte` tells them) stay as they are.
std::string UpperAscii(std::string_view text, tarn::LeadBytePredicate isLeadByte = nullptr);

}  // namespace paxtool
