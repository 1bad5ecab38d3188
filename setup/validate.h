// Destination validation: whether a folder may receive the installation.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

constexpr std::int64_t MinDiskSize = 70LL * 1048576;
constexpr std::int64_t MinFreeSpace = 65LL * 1048576;

// May also set InstallKind, create the folder and make it the current directory.
bool ValidateDestination(HWND owner, const std::string& destination, bool iconOnly);
std::string FormatSize(std::int64_t bytes);
std::string NearestExistingParent(const std::string& path);
// On failure both outputs keep the caller's values.
bool QueryDiskSpace(const std::string& path, std::int64_t& totalBytes, std::int64_t& freeBytes);
std::string UpdateRequiresText();
bool IsInstalledHere(const std::string& folder);
void ReadVersionFileIn(const std::string& folder, std::string& year, std::string& version);
