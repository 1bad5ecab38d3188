// The registry object: a root and one key opened under it, closed when the
// object ends. A refused open or write is a result the caller checks, since
// the release build has no exceptions to carry it.
#pragma once

#include <windows.h>

#include <string>

#include "handles.h"

namespace win {

class Registry {
 public:
  // `access` is requested for every key the object opens. In 64-bit builds
  // the 32-bit view is added, so a test build lands where the 32-bit release
  // does (the system redirects the release's keys there).
  explicit Registry(REGSAM access);

  void SetRoot(HKEY root);
  // Opens `path` under the root, creating every missing level as a
  // non-volatile key. False when the key can be neither created nor opened;
  // then no key is open.
  [[nodiscard]] bool OpenKey(const std::string& path);
  // Writes a REG_SZ value with its terminating zero. False when refused,
  // which includes having no key open.
  [[nodiscard]] bool WriteString(const std::string& name, const std::string& value);

 private:
  REGSAM access_;
  HKEY root_ = HKEY_CURRENT_USER;
  UniqueKey key_;
};

}  // namespace win
