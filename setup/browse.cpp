// The shell's folder browser, for picking the folder that receives the
// product's own folder.
#include "browse.h"

#include <shlobj.h>

#include "util.h"
#include "win/comptr.h"

namespace {

const char BrowseTitle[] = "Please select a parent directory for Installation";

// The platform's case-insensitive ends-with test: the user's locale decides
// what counts as the same letter.
bool EndsWithIgnoringCase(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  const char* end = text.c_str() + (text.size() - tail.size());
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, end, static_cast<int>(tail.size()), tail.c_str(),
                        static_cast<int>(tail.size())) == CSTR_EQUAL;
}

}  // namespace

std::string BrowseForParent(HWND owner) {
  BROWSEINFOA settings{};
  settings.hwndOwner = owner;
  settings.lpszTitle = BrowseTitle;
  settings.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
  win::CoTaskMem<ITEMIDLIST> items(SHBrowseForFolderA(&settings));
  if (!items.get()) return std::string();

  char buffer[MAX_PATH + 1];
  if (!SHGetPathFromIDListA(items.get(), buffer)) return std::string();
  return CompleteBrowsedFolder(buffer);
}

std::string CompleteBrowsedFolder(const std::string& picked) {
  // A drive root such as C:\ is compared as C:.
  std::string withoutSlash = picked;
  if (!withoutSlash.empty() && withoutSlash.back() == '\\') withoutSlash.pop_back();
  if (EndsWithIgnoringCase(withoutSlash, DefaultFolderName)) return withoutSlash;
  return WithTrailingSlash(picked) + DefaultFolderName;
}
