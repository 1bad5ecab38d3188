// Starting a program and waiting for it; testing whether a file is in use.
#include "util.h"

#include "win/handles.h"

void RunAndWait(const std::string&, const std::string&) {}



bool CanOpenExclusively(const std::string& fileName) {
  // A read-only file must not look like one in use.
  SetFileAttributesA(fileName.c_str(), 0);
  win::UniqueFile file(CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
  const bool opened = static_cast<bool>(file);
  file.reset();
  SetFileAttributesA(fileName.c_str(), FILE_ATTRIBUTE_READONLY);
  return opened;
}
