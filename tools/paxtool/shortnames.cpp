/*
 * Turns long file names into unique 8.3 names, working on bytes that may hold double-byte
 * characters. Assignment sorts indexes rather than names, so each result lands at its input
 * position, and every round draws on one set of used names seeded with the reserved ones. A name
 * refused in an early round stays empty and falls through to the numbered round, which throws when
 * its numbers run out.
 */
#include "shortnames.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <stdexcept>

#include "names.h"

namespace paxtool {

namespace {

// Short names are made of ASCII alone, the same in every code page.
const tarn::CodePageTraits AsciiNames{};

bool IsShortNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// Keeps the characters a short name may hold, upper-cased; blanks and dots
// are dropped, anything else becomes '_', as Windows does.
std::string Clean(std::string_view part, tarn::LeadBytePredicate isLeadByte) {
  const std::string upper = UpperAscii(part, isLeadByte);
  std::string out;
  // Stepping by whole characters keeps a trail byte that equals an ASCII letter, blank or dot from
  // being read as one.
  for (std::size_t i = 0, width; i < upper.size(); i += width) {
    width = tarn::CharacterWidth(upper, i, isLeadByte);
    const char c = upper[i];
    if (width == 1 && (c == ' ' || c == '.')) continue;
    out += width == 1 && IsShortNameChar(c) ? c : '_';
  }
  return out;
}

}  // namespace

std::string UpperAscii(std::string_view text, tarn::LeadBytePredicate isLeadByte) {
  std::string out(text);
  for (std::size_t i = 0, width; i < out.size(); i += width) {
    width = tarn::CharacterWidth(out, i, isLeadByte);
    if (width == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
  }
  return out;
}

bool IsShortNameForm(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  // Splitting at the first dot leaves a second one in the extension, where the character check
  // refuses it: "A.B.C" gives "B.C" and fails.
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (std::string_view part : {base, ext})
    for (char c : part)
      if (!IsShortNameChar(c)) return false;
  return tarn::IsPlainFileName(name, AsciiNames);
}

std::vector<std::string> AssignShortNames(const std::vector<std::string>& longNames,
                                          const std::vector<std::string>& reserved,
                                          tarn::LeadBytePredicate isLeadByte) {
  std::vector<std::size_t> order(longNames.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return longNames[a] < longNames[b]; });

  std::set<std::string> used(reserved.begin(), reserved.end());
  // An empty entry means not yet named; the later rounds rely on this.
  std::vector<std::string> shorts(longNames.size());
  auto take = [&](std::size_t i, const std::string& name) {
    if (!shorts[i].empty() || used.count(name) != 0) return;
    shorts[i] = name;
    used.insert(name);
  };
  for (std::size_t i : order)
    if (IsShortNameForm(longNames[i])) take(i, longNames[i]);
  for (std::size_t i : order)
    if (IsShortNameForm(UpperAscii(longNames[i], isLeadByte))) take(i, UpperAscii(longNames[i], isLeadByte));

  for (std::size_t i : order) {
    if (!shorts[i].empty()) continue;
    std::string_view name = longNames[i];
    std::size_t dot = name.rfind('.');
    // A leading dot starts no extension: ".profile" is all base and becomes "PROFIL~1".
    if (dot == 0 || dot == std::string_view::npos) dot = name.size();
    std::string base = Clean(name.substr(0, dot), isLeadByte);
    // Cleaning comes before the cut, so dropped blanks use up none of the three places: "j peg"
    // gives "JPE".
    std::string ext = dot < name.size() ? Clean(name.substr(dot + 1), isLeadByte).substr(0, 3) : std::string();
    if (base.empty()) base = "_";
    for (unsigned n = 1;; ++n) {
      // Seven digits plus "~" fill all eight places; a longer tail would make the unsigned 8 -
      // tail.size() wrap around.
      if (n > 9999999) throw std::length_error("no free short name");
      std::string tail = "~" + std::to_string(n);
      std::string candidate = base.substr(0, 8 - tail.size()) + tail;
      if (!ext.empty()) candidate += "." + ext;
      if (used.count(candidate) == 0 && tarn::IsPlainFileName(candidate, AsciiNames)) {
        take(i, candidate);
        break;
      }
    }
  }
  return shorts;
}

}  // namespace paxtool
