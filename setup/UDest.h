// The destination dialog DEST_QUERY.
#pragma once

#include <windows.h>

#include <string>

// Holds the last attempt's text, even if validation refused it.
extern std::string ChosenDestination;
extern bool ChosenIconOnly;

bool QueryDestination(std::string& destination, bool& iconOnly);
INT_PTR CALLBACK DestinationDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void InitDestinationDialog(HWND dialog);
// Ends the dialog with IDOK only when validation accepts; otherwise it stays open.
void AcceptDestination(HWND dialog, bool iconOnly);
void BrowseDestination(HWND dialog);
