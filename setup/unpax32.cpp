#include "unpax32.h"

void ExtractArchive(const std::string&, const std::string&, HWND) {}
unsigned ReadArchiveBlock(char*, unsigned*, void*) { return 0; }
void WriteOutputBlock(char*, unsigned*, void*) {}
void CopyStored(void*, ExtractionContext&) {}
