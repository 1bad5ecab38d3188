// Owners for Windows handles: one owner releases each handle, with the right
// "empty" value for its kind (INVALID_HANDLE_VALUE for files and searches,
// NULL for the rest).
#pragma once

#include <windows.h>

namespace win {

template <typename Traits>
class Unique {
 public:
  using Type = typename Traits::Type;
  Unique() = default;
  explicit Unique(Type value) : value_(value) {}
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  Unique(Unique&& other) noexcept : value_(other.release()) {}
  Unique& operator=(Unique&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Unique() { reset(); }

  Type get() const { return value_; }
  explicit operator bool() const { return value_ != Traits::Empty(); }
  Type release() {
    Type v = value_;
    value_ = Traits::Empty();
    return v;
  }
  void reset(Type value = Traits::Empty()) {
    if (value_ != Traits::Empty()) Traits::Close(value_);
    value_ = value;
  }
  // Releases what is held, then hands out the address for an API to fill.
  Type* put() {
    reset();
    return &value_;
  }

 private:
  Type value_ = Traits::Empty();
};

struct FileTraits {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { CloseHandle(h); }
};
struct KernelTraits {
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { CloseHandle(h); }
};
struct FindTraits {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { FindClose(h); }
};
struct ModuleTraits {
  using Type = HMODULE;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { FreeLibrary(h); }
};
struct KeyTraits {
  using Type = HKEY;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { RegCloseKey(h); }
};
// What the system hands out from LocalAlloc: SID strings, security
// descriptors; Type is the pointer type the API fills.
template <typename Pointer>
struct LocalTraits {
  using Type = Pointer;
  static Type Empty() { return nullptr; }
  static void Close(Type p) { LocalFree(p); }
};

using UniqueFile = Unique<FileTraits>;      // CreateFileA
using UniqueHandle = Unique<KernelTraits>;  // processes, threads, events
using UniqueFind = Unique<FindTraits>;      // FindFirstFileA
using UniqueModule = Unique<ModuleTraits>;  // LoadLibrary
using UniqueKey = Unique<KeyTraits>;        // RegCreateKeyExA
template <typename Pointer>
using UniqueLocal = Unique<LocalTraits<Pointer>>;  // ConvertSidToStringSidA and the like

}  // namespace win
