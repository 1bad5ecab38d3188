// The common module: the version file and the year-based names, the message
// boxes and path rules every step shares, the remembered and default
// destination, and small routines that a single step uses.
#pragma once

#include <windows.h>

#include <string>

// Year-based names and the version from the setup's VERSION.DAT. Set for the
// default year "2000" before the driver's first step.
extern std::string ProductYear;
extern std::string YearSuffix;
extern std::string ProfileKey;
extern std::string DisplayName;
extern std::string DefaultFolderName;
extern std::string ArchiveName;
extern std::string VersionMajor;
extern std::string VersionMinor;
// The D= option of the command line, at most 255 characters.
extern std::string ForcedDestination;

// SHAutoComplete from shlwapi.dll, or nullptr; looked up at start-up.
using AutoCompleteFunction = HRESULT(WINAPI*)(HWND, DWORD);
AutoCompleteFunction AutoCompleteEntry();

void SetProductYear(const std::string& year);
void ReadSetupVersion();

// Message boxes with the product's titles and flags.
void ShowError(HWND owner, const std::string& text);
bool AskYesNo(HWND owner, const std::string& text);
bool AskWarningYesNo(HWND owner, const std::string& text);
[[noreturn]] void FatalError(HWND owner, const std::string& text);
std::string LastErrorText();
void ShowLastError(HWND owner);

std::string SetupDir();
std::string WithTrailingSlash(const std::string& path);
std::string Quoted(const std::string& text);

// Remembered and default destination.
void RememberDestination(const std::string& destination);
std::string DefaultDestination();

bool IsDirectoryEmpty(const std::string& folder);
void RunAndWait(const std::string& commandLine, const std::string& workingDirectory);
bool CanOpenExclusively(const std::string& fileName);
void EnableAutoComplete(HWND edit);

// Module start-up and shut-down (the program's entry calls them).
void InitializeUtil();
void FinalizeUtil();
