#include "UDest.h"

std::string ChosenDestination;
bool ChosenIconOnly = false;

bool QueryDestination(std::string& destination, bool& iconOnly) {
  destination.clear();
  iconOnly = false;
  return false;
}
INT_PTR CALLBACK DestinationDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
void InitDestinationDialog(HWND) {}
void AcceptDestination(HWND, bool) {}
void BrowseDestination(HWND) {}
