// Maintenance of the spool folder: every file deleted, small files or files of one extension
// deleted, every file copied flat into another folder; and folders made level by level.
// The walks take names one at a time below the folder they were given, never follow a symbolic
// link (a link counts as a file: the link itself is removed, its target left alone) and refuse a
// top that is empty, "/", the home folder or a link to one of them.
#pragma once

#include <cstdint>
#include <string>

namespace deepskiff {

// True when the path names a folder (through links, as changing into it would).
bool FolderExists(const std::string& folder);
// Whether the walks refuse the folder as their top.
bool IsRefusedSpoolTop(const std::string& folder);

// 1 when every subfolder step succeeded; 0 also for a refused top.
int DeleteAllFiles(const std::string& folder);
int DeleteSmallFiles(const std::string& folder, uint64_t kilobytes);
int DeleteFilesByExtension(const std::string& folder, const std::string& extension);
// The target must exist; files of subfolders land in it without their folders.
int CopyAllFiles(const std::string& folder, const std::string& target);

// The folder made level by level: the part up to its first separator (a drive root or "/") must
// exist, each further level is made when missing. False when a level cannot be made (a file in
// the way) or a level climbs (".."). The current folder is not changed.
bool MakeFolderLevels(const std::string& folder);

}  // namespace deepskiff
