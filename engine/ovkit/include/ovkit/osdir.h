// Directories and the file utilities that create and open engine files below a root.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "ovkit/api.h"
#include "ovkit/path.h"

namespace orvane {

class FileNameBuffer;
class OSFile;

class ORV_API OSDirectory {
 public:
  explicit OSDirectory(const char* name);
  OSDirectory(const char* name, EntryKind kind);
  OSDirectory(const OSDirectory&) = delete;
  OSDirectory& operator=(const OSDirectory&) = delete;
  virtual ~OSDirectory();

  void SetDirectory(const char* name);
  void SetKind(EntryKind kind);
  void EndSearch();
  // Writes the entry name after the directory and tests the full name.
  int HasEntry(const char* entryName, EntryKind kind);
  static int EntryExists(const char* name, EntryKind kind);
  int Next(const char** fullName, const char** entryName, EntryKind* kind);
  [[noreturn]] void RaiseError(const char* reason);

  const char* FullName() const { return nameBuffer_; }

 private:
  char* directoryName_ = nullptr;
  char* entrySlot_ = nullptr;
  int32_t room_ = 0;
  void** searchHandle_ = nullptr;
  EntryKind kindFilter_ = AnyEntry;
  char nameBuffer_[1024];
};

struct ORV_API FileUtil {
  static OSFile* CreateFile(const char* directory, const char* fileName, const char* suffix,
                            FileNameBuffer* nameOut, const char* description, std::ostream& errors);
  static const char* FindFile(const Path& path, const char* fileName, const char* suffix,
                              FileNameBuffer* nameOut, EntryKind kind);
  static OSFile* OpenFile(const Path& path, const char* fileRoot, const char* suffix, int writable,
                          const char* description, FileNameBuffer* nameOut, std::ostream& errors);
  // As above, a failure reported on the engine's error output.
  static OSFile* OpenFile(const Path& path, const char* fileRoot, const char* suffix, int writable,
                          const char* description, FileNameBuffer* nameOut);
  static OSFile* OpenFile(const char* fullFileName, int writable, const char* description,
                          std::ostream& errors);
};

}  // namespace orvane
