// The database folder's work copy (the folder's path followed by ".bak"), the clearing and
// copying behind it, the swap of a folder with its copy and the blanking of the bodies of the
// generated source files.
//
// Every walk is one of the platform's tree walks: it never follows a symbolic link and never
// leaves the folder it was given.
#pragma once

#include <string>
#include <vector>

namespace lwdbbld {

// 0 copied, 1 nothing to copy (no "source" in the folder), -3 a subfolder could not be made,
// -5 the work copy or a file could not be made. The work copy's path goes to `workCopy`.
int BackupDatabase(int command, const std::string& folder, std::string* workCopy);

// Deletes the files whose names begin with "s" or "S" and clears and removes the subfolders.
// 0 done, 1 stopped at an entry that could not be deleted, or a refused folder (empty, "/",
// the home folder).
int ClearFolder(const std::string& folder);

// 0, -3 a folder could not be made, -5 a file could not be copied. Symbolic links are left out.
int CopyFolder(const std::string& from, const std::string& to);
// The same, leaving out the top-level entries whose names begin with "s" or "S".
int CopyFolderExceptSources(const std::string& from, const std::string& to);

// Moves `copy` to the folder's place and the folder to the copy's: 0, -11 the copy could not be
// moved aside, -10 the folder could not be moved to the copy, -12 the copy could not take the
// folder's name.
int SwapDatabaseFolders(const std::string& folder, const std::string& copy);
int SwapWithBackup(const std::string& folder);
// Brings the files `names` of the folder `from` into the box all at once, under its commit
// gate: a new box is put together beside it ("<box>.staged": the box's other files, the files
// given, and its generated sources unless the files replace them) and swapped with it in one
// step, so a cut leaves either box whole; the old box is removed. Where that cannot be (a user's
// folder of that name, a box that is a link, a parent that cannot be written, a file system
// without the swap) the files go one by one. *leftWithOldBox: `from` went with the old box.
bool BringIntoBox(const std::string& box, const std::string& from, const std::vector<std::string>& names,
                  bool replacesSources, bool* leftWithOldBox);
// A swap that stopped before its last rename leaves the folder missing and the new database at
// the folder's path followed by ".tmp": moves it back. 1 repaired, 0 nothing to repair, -1 the
// rename failed.
int RepairHalfDoneSwap(const std::string& folder);

// The nobody command: blanks the bodies of every generated source file ("s" names without an
// extension) in the folder. 0.
int BlankSourceBodies(const std::string& folder);
// 0 done, -1 cannot open, -2 cannot create the work file, -3 read error, -4 write error, -6 or
// -7 the renames failed (-6 when the file kept its own name).
int BlankBodiesInFile(const std::string& path);

// Blanks the text of every "<body>" up to the next "<" in a stream of Shift-JIS pieces, keeping
// the byte length: a double-byte character becomes 0x81 0x40, any other byte above 0x20 a blank.
class BodyBlanker {
 public:
  // Appends the blanked form of `piece` to `out`; a lead byte at the end waits for the next.
  void Feed(const char* piece, size_t size, std::string* out);
  // The end of the stream: a waiting lead byte is written out.
  void Finish(std::string* out);

 private:
  bool inBody_ = false;
  size_t matched_ = 0;  // bytes of "<body>" matched so far
  bool pendingLead_ = false;
};

}  // namespace lwdbbld
