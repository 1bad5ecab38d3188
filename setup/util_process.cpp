// Starting a program and waiting for it; testing whether a file is in use.
#include "util.h"

#include "win/handles.h"

void RunAndWait(const std::string& commandLine, const std::string& workingDirectory) {
  // Every field zero but the size: the program starts with its own defaults
  // for window placement and standard handles.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION created{};
  // CreateProcessA may write into the command line, so it gets its own copy.
  std::string command = commandLine;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, workingDirectory.c_str(),
                      &startup, &created)) {
    return;  // a program that cannot start is not waited for and not reported
  }
  win::UniqueHandle process(created.hProcess);
  win::UniqueHandle thread(created.hThread);
  WaitForSingleObject(process.get(), INFINITE);
}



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
