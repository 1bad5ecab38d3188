/*
 * Converts names between an archive's code page and the system's own form, through Win32 calls on
 * Windows and a pair of iconv converters elsewhere. The constructor accepts only listed code
 * pages, sets up the conversion and then uses FromLocal to fill the traits that IsPlainName judges
 * by. Both directions return nothing rather than an approximate name. With iconv the const methods
 * share the converters' shift state, so one object must not convert on two threads at once.
 */
#include "codepage.h"

#include "names.h"
#include "report.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace paxtool {

namespace {

bool IsKnownCodePage(unsigned number) {
  return number == 874 || number == 932 || number == 936 || number == 949 || number == 950 ||
         (number >= 1250 && number <= 1258);
}

}  // namespace

#ifdef _WIN32
unsigned DefaultCodePage() { return GetACP(); }
#else
unsigned DefaultCodePage() { return 1252; }
#endif

NameCodePage::NameCodePage(unsigned number) : number_(number) {
  const std::string refused = std::to_string(number) +
                              " is not a code page for names (874, 932, 936, 949, 950 or 1250 to 1258)";
  if (!IsKnownCodePage(number)) throw ToolError("--code-page", refused);
#ifdef _WIN32
  if (!IsValidCodePage(number)) throw ToolError("--code-page", std::to_string(number) + " is not installed");
#else
  const std::string name = "CP" + std::to_string(number);
  toUtf8_ = iconv_open("UTF-8", name.c_str());
  fromUtf8_ = iconv_open(name.c_str(), "UTF-8");
  if (toUtf8_ == reinterpret_cast<iconv_t>(-1) || fromUtf8_ == reinterpret_cast<iconv_t>(-1)) {
    // The destructor does not run when the constructor throws, so a converter that did open is
    // closed here.
    Close();
    throw ToolError("--code-page", "the system has no conversion for " + name);
  }
#endif
  traits_.isLeadByte = tarn::LeadBytesOfCodePage(number);
  // The superscripts are whatever bytes, if any, the code page writes them
  // as: 0xB9, 0xB2, 0xB3 in 1252, other letters in 1250, none in 932.
  const char8_t* const superscripts[] = {u8"\u00B9", u8"\u00B2", u8"\u00B3"};
  // FromLocal needs the converters, so this comes after they are open. A digit the code page lacks
  // becomes an empty string.
  for (std::size_t k = 0; k < traits_.superscriptDigits.size(); ++k)
    traits_.superscriptDigits[k] = FromLocal(std::filesystem::path(superscripts[k])).value_or(std::string());
}

NameCodePage::~NameCodePage() { Close(); }

// Puts both handles back to the unopened value, so a second call does nothing and a pair with only
// one side open is handled too.
void NameCodePage::Close() {
#ifndef _WIN32
  if (toUtf8_ != reinterpret_cast<iconv_t>(-1)) iconv_close(toUtf8_);
  if (fromUtf8_ != reinterpret_cast<iconv_t>(-1)) iconv_close(fromUtf8_);
  toUtf8_ = fromUtf8_ = reinterpret_cast<iconv_t>(-1);
#endif
}

bool NameCodePage::IsPlainName(std::string_view archiveName) const {
  return tarn::IsPlainFileName(archiveName, traits_);
}

#ifdef _WIN32

std::optional<std::filesystem::path> NameCodePage::ToLocal(std::string_view archiveName) const {
  // The Win32 call fails for a length of zero, which would otherwise look like invalid text.
  if (archiveName.empty()) return std::filesystem::path();
  const int size = static_cast<int>(archiveName.size());
  // The first call only measures and, by its flag, rejects invalid bytes; the second fills a
  // buffer of that size.
  int n = MultiByteToWideChar(number_, MB_ERR_INVALID_CHARS, archiveName.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(number_, MB_ERR_INVALID_CHARS, archiveName.data(), size, wide.data(), n);
  return std::filesystem::path(wide);
}

std::optional<std::string> NameCodePage::FromLocal(const std::filesystem::path& localName) const {
  const std::wstring wide = localName.wstring();
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  BOOL lossy = FALSE;
  // With best fit turned off, a character the code page lacks sets lossy instead of turning into a
  // lookalike.
  int n = WideCharToMultiByte(number_, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &lossy);
  if (n <= 0 || lossy) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(number_, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), n, nullptr, &lossy);
  if (lossy) return std::nullopt;
  return bytes;
}

// The console shows the ANSI code page's bytes as they are.
std::string NameCodePage::Display(std::string_view archiveName) const { return Printable(archiveName); }

#else

std::optional<std::string> NameCodePage::Convert(iconv_t converter, std::string_view text) const {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  // Room for four bytes per input byte, plus eight for a closing shift sequence: a 12-byte name
  // gets 56.
  std::string out(text.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* next = out.data();
  std::size_t outLeft = out.size();
  // The second call, without input, flushes any pending shift sequence. Running out of room counts
  // as failure too.
  if (iconv(converter, &in, &inLeft, &next, &outLeft) == static_cast<std::size_t>(-1) ||
      iconv(converter, nullptr, nullptr, &next, &outLeft) == static_cast<std::size_t>(-1))
    return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

std::optional<std::filesystem::path> NameCodePage::ToLocal(std::string_view archiveName) const {
  std::optional<std::string> text = Convert(toUtf8_, archiveName);
  if (!text) return std::nullopt;
  return std::filesystem::path(*text);
}

std::optional<std::string> NameCodePage::FromLocal(const std::filesystem::path& localName) const {
  const std::string text = localName.string();
  std::optional<std::string> bytes = Convert(fromUtf8_, text);
  // Exactly or not at all: a character that only resembles one of the code
  // page (a best fit such as the yen sign for 0x5C) does not come back.
  if (!bytes || Convert(toUtf8_, *bytes) != text) return std::nullopt;
  return bytes;
}

std::string NameCodePage::Display(std::string_view archiveName) const {
  std::optional<std::string> text = Convert(toUtf8_, archiveName);
  // Bytes that are no text of the code page still yield a message, through Printable's second
  // form.
  return text ? Printable(*text) : Printable(archiveName, true);
}

#endif

}  // namespace paxtool
