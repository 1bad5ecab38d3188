// Starting a program and waiting for it; testing whether a file is in use.
#include "util.h"

#include "win/handles.h"
#include "win/replace.h"

bool RunAndWait(const std::string& commandLine, const std::string& workingDirectory) {
  // Every field zero but the size: the program starts with its own defaults
  // for window placement and standard handles.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION created{};
  // CreateProcessA may write into the command line, so it gets its own copy.
  std::string command = commandLine;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, workingDirectory.c_str(),
                      &startup, &created)) {
    return false;  // not waited for; the caller reports it
  }
  win::UniqueHandle process(created.hProcess);
  win::UniqueHandle thread(created.hThread);
  WaitForSingleObject(process.get(), INFINITE);
  return true;
}



bool CanOpenExclusively(const std::string& fileName) {
  // A link's attributes may be those of a file elsewhere: they stay as they
  // are, and a link is opened for reading alone, which no sharing at all
  // still refuses while the file is in use (extraction replaces the link).
  const bool ownFile = !win::IsLinked(fileName);
  // A read-only file must not look like one in use.
  if (ownFile) win::SetFileAttributesNoFollow(fileName, 0);
  const DWORD access = ownFile ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  win::UniqueFile file(CreateFileA(fileName.c_str(), access, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  const bool opened = static_cast<bool>(file);
  file.reset();
  if (ownFile) win::SetFileAttributesNoFollow(fileName, FILE_ATTRIBUTE_READONLY);
  return opened;
}
