// The machine's one store of communication-log definitions (the manager and the registration-info
// file both use it): HKLM "SOFTWARE\Pellucrane\Common\logsnip\<n>",
// values Name, Extension, Folder, Cutter (strings with their zero) and SubFolder (DWORD).
#pragma once

#include <vector>

#include "keeperdata/regfile.h"

namespace keeperdata {

// In registry order; keys that cannot be read are skipped. Returns 0 or -1.
int ReadLogDefinitions(std::vector<LogDefinition>* out);
int ReadLogDefinition(int number, LogDefinition* out);
int StoreLogDefinition(int number, const LogDefinition& definition);
// The smallest unused number n >= 0; returns it, or -1 when the parent key cannot be opened.
int AddLogDefinition(const LogDefinition& definition);
int DeleteLogDefinition(int number);

}  // namespace keeperdata
