// File names at the storage API: UTF-16 in, the Linux path out.
#pragma once

#include <string>

namespace pel::com::internal {

// The Linux path of a UTF-16 file name (a name in the system's own form goes through the
// platform layer's path mapping); empty when the name cannot be converted.
std::string LinuxPath(const char16_t* name);
// The UTF-16 form of a Linux path handed back to callers (Stat of a root storage).
std::u16string WideFromLinuxPath(const std::string& path);

}  // namespace pel::com::internal
