// filterdesk's options, the AsText test, and the source size total of a database folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

namespace filterdesk {

inline constexpr char kOptionKey[] = "SOFTWARE\\Pellucrane\\Common\\FILTERDESK\\OPTION";
inline constexpr char kAsTextKey[] = "SOFTWARE\\Pellucrane\\Common\\FILTERDESK\\AsText";

// "FileMaxSize": decimal digits only, shorter than 100 bytes, fitting 64 bits. Anything else is
// refused (nullopt), and the size stays unlimited.
std::optional<uint64_t> ParseFileMaxSize(std::string_view text);

// The options as they stand in the registry (HKEY_LOCAL_MACHINE).
struct Options {
  std::vector<std::string> asText;  // extensions, wildcards allowed
  uint64_t fileMaxSize = 0;         // 0: no limit
};
Options ReadOptions();

// Whether a file may be read as plain text: its base name, "." and its extension with the
// dot ("report..txt") must match "*." + an entry of the list.
bool PassesAsText(const std::vector<std::string>& asText, std::string_view path);

// The key with which the builder enciphers the total behind the header of "source.siz".
inline constexpr char kSourceSizeKey[] = "MERVOTAL";
inline constexpr DWORD kSourceSizeOffset = 128;

// The total of "source.siz" in a database folder (the system's form), or nullopt when the file
// is missing, shorter than 136 bytes or held without read sharing. The file is opened for
// reading with sharing, so a builder or reader that holds it open does not make this fail.
std::optional<uint64_t> ReadSourceSize(std::string_view folder);

}  // namespace filterdesk
