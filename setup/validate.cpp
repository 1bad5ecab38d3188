#include "validate.h"

bool ValidateDestination(HWND, const std::string&, bool) { return true; }
std::string FormatSize(std::int64_t) { return std::string(); }
std::string NearestExistingParent(const std::string&) { return std::string(); }
bool QueryDiskSpace(const std::string&, std::int64_t&, std::int64_t&) { return false; }
std::string UpdateRequiresText() { return std::string(); }
bool IsInstalledHere(const std::string&) { return false; }
void ReadVersionFileIn(const std::string&, std::string& year, std::string& version) {
  year.clear();
  version.clear();
}
