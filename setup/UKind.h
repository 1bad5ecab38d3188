// The kind of installation and the small dialog helpers that go with it.
#pragma once

#include <windows.h>

#include <cstdint>

enum : std::uint8_t { Unset = 0, Fresh = 1, Update = 2, Existing = 3 };

// Process-wide; Unset at start-up.
extern std::uint8_t InstallKind;

// True for Update and Existing.
bool IsUpdateKind();
void SetDialogIcons(HWND window);
// Asks "Are you sure you wish to cancel installation?"; ends the process on Yes.
void ConfirmCancel(HWND owner);
