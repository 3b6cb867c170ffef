// The path rules of the dictionary files, kept in one place so that the system's path form
// (drive letters, UNC names, "\") reaches the platform layer's path mapping through here alone.
#pragma once

#include <string>

namespace morphkit {

enum class PathUse { Analysis, Writable };

// Checks a dictionary path: at most 256 bytes; absolute (a drive letter with ":\", a network
// path "\\...", or a Linux absolute path); no reserved device name as its file title; its folder
// exists and the path names no directory.
bool CheckDictionaryPath(const char* path, PathUse use);

}  // namespace morphkit
