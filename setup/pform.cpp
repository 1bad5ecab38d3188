#include "pform.h"

INT_PTR RunProgressDialog(const std::string&) { return -1; }
INT_PTR CALLBACK ProgressDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
void InstallFiles(HWND) {}
