// The shell's folder browser, for picking the folder that receives the
// product's own folder.
#include "browse.h"

#include <shlobj.h>

#include "paths.h"
#include "util.h"
#include "win/comptr.h"

namespace {

const char BrowseTitle[] = "Please select a parent directory for Installation";

// The platform's case-insensitive comparison: the user's locale decides what
// counts as the same letter.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size())) == CSTR_EQUAL;
}

}  // namespace

std::string BrowseForParent(HWND owner) {
  BROWSEINFOA settings{};
  settings.hwndOwner = owner;
  settings.lpszTitle = BrowseTitle;
  settings.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
  win::CoTaskMem<ITEMIDLIST> items(SHBrowseForFolderA(&settings));
  if (!items.get()) return std::string();

  std::string picked;
  if (!FolderPathOf(items.get(), picked)) return std::string();
  return CompleteBrowsedFolder(picked);
}

bool FolderPathOf(LPCITEMIDLIST items, std::string& path) {
  // Asked as wide text: the ANSI call gives a path of more than MAX_PATH
  // bytes (double-byte or UTF-8 characters) cut, or not even terminated.
  wchar_t wide[MAX_PATH + 1];
  path.clear();
  return SHGetPathFromIDListW(items, wide) && ToAnsiExactly(wide, lstrlenW(wide), path) && !path.empty();
}

std::string CompleteBrowsedFolder(const std::string& picked) {
  // A drive root such as C:\ is compared as C:. The name must end the
  // folder as whole characters: its first byte is not a trail byte.
  std::string withoutSlash(tarn::WithoutTrailingBackslash(picked, AnsiLeadBytes()));
  if (tarn::EndsWithCharacters(withoutSlash, DefaultFolderName, AnsiLeadBytes(), EqualIgnoringCase)) return withoutSlash;
  return WithTrailingSlash(picked) + DefaultFolderName;
}
