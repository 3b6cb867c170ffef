// The viewer's settings that newsrender reads: its key under HKEY_CURRENT_USER and the
// content types registered under its "Types" subkey.
#pragma once

#include <string>

namespace nwr {

// A DWORD value of the viewer's key (subkey null) or of one of its subkeys; def when missing
// or of another type.
int ReadDwordSetting(const char* subkey, const char* name, int def);
// A string value of the viewer's key; empty when missing.
std::string ReadStringSetting(const char* name);

// The content type registered for a file-name suffix (empty when none).
std::string TypeForSuffix(const std::string& suffix);
// The first registered suffix of a content type (empty when none).
std::string SuffixForType(const std::string& type);
// Whether the type's "Action" value is the DWORD 0 (shown inline).
bool ActionIsInline(const std::string& type);

}  // namespace nwr
