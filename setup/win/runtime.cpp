// The release program is built without C++ exceptions: the standard library's
// few throw points and the allocator end the process instead of pulling in
// the unwinder, which would double the size of setup.exe. Linked into
// setup.exe only; the tests keep the library's own definitions.
#include <windows.h>

#include <cstdlib>
#include <new>

namespace {
[[noreturn]] void OutOfMemory() { FatalAppExitA(0, "Out of memory"); ExitProcess(1); }
}  // namespace

namespace std {
void __throw_length_error(const char*) { OutOfMemory(); }
void __throw_bad_alloc() { OutOfMemory(); }
void __throw_bad_array_new_length() { OutOfMemory(); }
void __throw_logic_error(const char*) { OutOfMemory(); }
void __throw_out_of_range(const char*) { OutOfMemory(); }
void __throw_out_of_range_fmt(const char*, ...) { OutOfMemory(); }
void __throw_invalid_argument(const char*) { OutOfMemory(); }
}  // namespace std

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) OutOfMemory();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
