/*
 * Writes string values under one open key at a time, which both SetRoot and the next OpenKey close
 * first, so a write needs a successful OpenKey after the latest SetRoot.
 */
#include "registry.h"

namespace win {

namespace {
#ifdef _WIN64
constexpr REGSAM ReleaseView = KEY_WOW64_32KEY;
#else
constexpr REGSAM ReleaseView = 0;  // the release asks for no view of its own
#endif
}  // namespace

Registry::Registry(REGSAM access) : access_(access | ReleaseView) {}

void Registry::SetRoot(HKEY root) {
  key_.reset();
  root_ = root;
}

bool Registry::OpenKey(const std::string& path) {
  return RegCreateKeyExA(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access_, nullptr, key_.put(),
                         nullptr) == ERROR_SUCCESS;
}

bool Registry::WriteString(const std::string& name, const std::string& value) {
  if (!key_) return false;
  // The size counts the terminating zero: "abc" is written as 4 bytes.
  return RegSetValueExA(key_.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace win
