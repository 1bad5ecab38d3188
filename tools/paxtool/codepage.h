// The Windows code page of an archive's names. Member names and the rename
// list's names are bytes in the publisher's code page; this system's file
// names are UTF-8 on Linux and wide text on Windows. Names are converted
// exactly or not at all, and the installer's plain-name rule is applied to
// the code page's characters.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "paths.h"

#ifndef _WIN32
#include <iconv.h>
#endif

namespace paxtool {

// 1252 on Linux; on Windows the ANSI code page, as the installer uses.
unsigned DefaultCodePage();

class NameCodePage {
 public:
  // Throws ToolError for a code page other than the ANSI code pages 874,
  // 932, 936, 949, 950 and 1250 to 1258.
  explicit NameCodePage(unsigned number = DefaultCodePage());
  ~NameCodePage();
  NameCodePage(const NameCodePage&) = delete;
  NameCodePage& operator=(const NameCodePage&) = delete;

  unsigned Number() const { return number_; }
  tarn::LeadBytePredicate LeadBytes() const { return traits_.isLeadByte; }
  // What the name rules need of this code page, taken from its converter.
  const tarn::CodePageTraits& Traits() const { return traits_; }
  bool IsPlainName(std::string_view archiveName) const;

  // The archive's name as a file name of this system; nullopt when its bytes
  // are no text of the code page.
  std::optional<std::filesystem::path> ToLocal(std::string_view archiveName) const;
  // A file name of this system in the code page; nullopt when the code page
  // cannot hold every one of its characters.
  std::optional<std::string> FromLocal(const std::filesystem::path& localName) const;
  // The name for messages: as this system shows it, or its bytes with those
  // that do not convert written as \xNN.
  std::string Display(std::string_view archiveName) const;

 private:
  void Close();
  unsigned number_;
  tarn::CodePageTraits traits_;
#ifndef _WIN32
  std::optional<std::string> Convert(iconv_t converter, std::string_view text) const;
  iconv_t toUtf8_ = reinterpret_cast<iconv_t>(-1);
  iconv_t fromUtf8_ = reinterpret_cast<iconv_t>(-1);
#endif
};

}  // namespace paxtool
