// The text form of registry trees that regtool exports and imports. The text is UTF-8; names
// and strings are the registry's CP932, converted, and every byte that has no exact round trip
// through UTF-8 is escaped, so export followed by import gives back the same bytes.
//
//   regtool 1                                   first line
//   ; comment
//   [HKEY_CURRENT_USER\Software\Pellucrane] class="VADUDI"
//   @="default value"                           REG_SZ: the text and its terminator
//   "Path"=expand:"%TEMP%\\x"                   REG_EXPAND_SZ
//   "List"=multi:"a","b"                        REG_MULTI_SZ: each text terminated, then one more
//   "Count"=dword:0000000a                      REG_DWORD (four bytes)
//   "Blob"=hex:01,02,ff                         REG_BINARY
//   "Other"=hex(0):                             any type as bytes: all other data
//
// In quoted text \\ is a backslash, \" a quote and \xHH one byte. In key paths %HH is one byte
// (used for '%', ']' and control characters). Importing merges: keys are created and values
// set, nothing is deleted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win32/registry.h"

namespace pel::regtool {

constexpr std::string_view kHeader = "regtool 1";

// The text of a tree; `path` is the key's full name by components, the root's name first.
std::string ExportText(const std::vector<std::string>& path, const registry::Key& tree);

// "[path]" with its class, and one value line, as the export writes them.
std::string KeyLine(const std::vector<std::string>& path, std::string_view className);
std::string ValueLine(const registry::Value& value);

// One tree per root named in the text (in order of first mention), holding every key the text
// names with the keys on their paths.
struct RootTree {
  HKEY root;
  registry::Key tree;
};

// False with "line N: ..." in *error when the text is not a valid export.
bool ParseText(std::string_view text, std::vector<RootTree>* roots, std::string* error);

// Splits "HKCU\Software\X" into its predefined key and the rest; null for an unknown root.
HKEY SplitKeyName(std::string_view name, std::string* subKey);

}  // namespace pel::regtool
