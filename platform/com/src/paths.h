// File names at the storage API: UTF-16 in, the Linux path out.
#pragma once

#include <string>
#include <string_view>

namespace pel::com::internal {

// The Linux path of a UTF-16 file name (a name in the system's own form goes through the
// platform layer's path mapping); empty when the name cannot be converted.
std::string LinuxPath(const char16_t* name);
// UTF-16 to UTF-8 (empty for a lone surrogate).
std::string Utf8FromWide(std::u16string_view s);
// A Linux path in UTF-16, byte for byte (UTF-8 decoded).
std::u16string WideFromLinuxPath(const std::string& path);
// The system's form of a Linux path (drive form where a drive maps it), in UTF-16.
std::u16string WideFromSystemPath(const std::string& linuxPath);

}  // namespace pel::com::internal
