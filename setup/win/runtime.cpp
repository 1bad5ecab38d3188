// The release program is built without C++ exceptions: the standard library's
// few throw points and the allocator raise the program's own error instead
// of pulling in the unwinder, which would double the size of setup.exe. So an
// allocation failure or a standard-library error ends the run as any raised
// error does: silently with the standing exit code under the driver's
// failure guard, with the report of an uncaught error outside it. Linked into
// setup.exe only; the tests keep the library's own definitions.
#include <windows.h>

#include <cstdlib>
#include <new>

#include "process.h"

namespace {

[[noreturn]] void RaiseLibraryError(const char* what) {
  // Reporting or ending the run may itself need memory: a failure on that
  // way ends the process at once rather than raising again without end.
  static bool raising = false;
  if (raising) ExitProcess(win::ExitCode());
  raising = true;
  win::Raise(win::Error{what, "", 0});
}

[[noreturn]] void OutOfMemory() { RaiseLibraryError("Out of memory"); }

}  // namespace

namespace std {
void __throw_length_error(const char*) { RaiseLibraryError("Length error"); }
void __throw_bad_alloc() { OutOfMemory(); }
void __throw_bad_array_new_length() { OutOfMemory(); }
void __throw_logic_error(const char*) { RaiseLibraryError("Logic error"); }
void __throw_out_of_range(const char*) { RaiseLibraryError("Range error"); }
void __throw_out_of_range_fmt(const char*, ...) { RaiseLibraryError("Range error"); }
void __throw_invalid_argument(const char*) { RaiseLibraryError("Invalid argument"); }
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
