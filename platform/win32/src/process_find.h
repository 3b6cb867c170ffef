// Finding the files of programs and libraries named the Windows way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pel::win32 {

// A name with a folder: its Linux path through the file layer (drives, case, absolute); a bare
// name: its Linux form, to be looked for. nullopt with the last error set.
std::optional<std::string> LinuxPathOf(std::string_view systemPath);

// True when the name holds a folder (a separator or a drive).
bool HasFolder(std::string_view name);

// The folder of the running program.
std::string ProgramFolder();
// The running program's file (empty when the kernel does not name it): what it was when the
// process began, so read once.
const std::string& ProgramFile();

// The first candidate name that is a regular file in the folder, matched exactly, else without
// case (ASCII letters); with `executable` only files the user may run. The full path, or
// nullopt.
std::optional<std::string> FindInFolder(const std::string& folder, const std::vector<std::string>& candidates,
                                        bool executable);

bool EqualNoCase(std::string_view a, std::string_view b);

// The folders of a colon-separated list such as PATH (empty entries dropped).
std::vector<std::string> SplitSearchPath(const char* list);

}  // namespace pel::win32
