// The progress dialog PROGRESS, which runs the extraction.
#pragma once

#include <windows.h>

#include <string>

constexpr UINT StartInstallMessage = WM_USER + 100;

// Runs the dialog modally; 0 after a complete run. A dialog that cannot be
// created is a FatalError: the run ends with nothing installed.
INT_PTR RunProgressDialog(const std::string& destination);
INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void InstallFiles(HWND dialog);
