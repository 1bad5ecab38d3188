// The common module: the version file and the year-based names, the message
// boxes and path rules every step shares, the remembered and default
// destination, and small routines that a single step uses.
#pragma once

#include <windows.h>

#include <string>

#include "paths.h"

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

// SHAutoComplete from shlwapi.dll (the system folder's only), or nullptr;
// looked up by InitializeUtil.
using AutoCompleteFunction = HRESULT(WINAPI*)(HWND, DWORD);
AutoCompleteFunction AutoCompleteEntry();

// Sets ProductYear and derives the other year-based names from it.
void SetProductYear(const std::string& year);
// Reads VERSION.DAT beside the setup program: line 1 the year (an empty line
// keeps the current names), lines 2 and 3 VersionMajor and VersionMinor.
// A missing file (a folder of that name too) is a FatalError, and so is a
// year that cannot be part of a file name or a version line with a control
// character; a file that cannot be opened, read or closed raises an
// input/output error.
void ReadSetupVersion();

// Message boxes with the product's titles and flags. A box that cannot be
// shown counts as No.
void ShowError(HWND owner, const std::string& text);
bool AskYesNo(HWND owner, const std::string& text);
bool AskWarningYesNo(HWND owner, const std::string& text);
// Shows the error box, then ends the process through the orderly exit with
// exit code 1 (a run that broke off).
[[noreturn]] void FatalError(HWND owner, const std::string& text);
// The system's text for GetLastError(), trailing blanks, periods and line
// end dropped; empty when there is none. Call it right after the failure.
std::string LastErrorText();
// Shows LastErrorText() with ShowError; a failure without a system text is
// still recorded (below), though nothing is shown.
void ShowLastError(HWND owner);

// The record of failures reported to the user, which tells a completed run's
// exit code 2 from 0 (see the driver). The driver starts it when the
// destination has been accepted: an error box before that refuses a choice
// that the user then corrects. From then on every ShowError and
// ShowLastError counts: a damaged member, a write that failed, the uninstall
// registration, a shortcut that could not be made, the installed program
// that could not be started. FatalError ends the run with 1 whatever it holds.
void StartFailureRecord();
bool FailureReported();

// What the name rules of core/ (IsPlainFileName and those built on it) need
// of the ANSI code page, asked of the system once: its lead bytes and how it
// writes the superscript digits that Windows takes for port numbers. The one
// place where the installer learns how its 8-bit texts split into characters:
// in a double-byte code page by the system's lead-byte test, in the UTF-8
// code page (65001, "Unicode UTF-8 for worldwide language support") by the
// core's UTF-8 rule.
const tarn::CodePageTraits& AnsiCodePage();
// Its lead-byte test, which every path rule of core/ (paths.h) is given.
inline tarn::LeadBytePredicate AnsiLeadBytes() { return AnsiCodePage().isLeadByte; }
// The ANSI code page's own text of a wide text; false when a character has
// none (a best fit, such as "a" for an a with a macron, would name another
// file).
bool ToAnsiExactly(const wchar_t* wide, int length, std::string& text);

// The folder of the running program, with a trailing backslash.
std::string SetupDir();
// Backslash appended unless empty or already there (a trail byte of a
// double-byte character in the system code page is no backslash).
std::string WithTrailingSlash(const std::string& path);
// In double quotes unless it already starts with one.
std::string Quoted(const std::string& text);

// Remembered and default destination.
void RememberDestination(const std::string& destination);
std::string DefaultDestination();

bool IsDirectoryEmpty(const std::string& folder);
// Starts the command line in the folder and waits for the program's end.
// False, with the system's error code as the last error, when it could not
// be started.
bool RunAndWait(const std::string& commandLine, const std::string& workingDirectory);
bool CanOpenExclusively(const std::string& fileName);
void EnableAutoComplete(HWND edit);

// Module start-up: looks up the auto-completion entry point, sets the names
// for the default year "2000" and has the orderly exit call FinalizeUtil.
// The program's entry calls it before the driver's first step.
void InitializeUtil();
// Module shut-down: frees shlwapi.dll and releases the module's texts.
void FinalizeUtil();
