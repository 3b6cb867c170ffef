// Search paths: an ordered list of directories in which entries are looked up.
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/stackseq.h"

namespace orvane {

enum EntryKind : int32_t { AnyEntry = 0, FileEntry = 1, DirectoryEntry = 2 };
enum PathCheck : int32_t { NoCheck = 0, WarnMissing = 1, RequireDirs = 2 };

class OSDirectory;

class ORV_API Path {
 public:
  // Directories separated by ";".
  Path(const char* pathString, PathCheck mode);
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;
  virtual ~Path();

  // The full name of the entry, or null; the result may be a buffer that the next lookup
  // through any path overwrites.
  const char* LookupEntry(const char* name, EntryKind kind) const;
  // As LookupEntry, but raises PathException instead of giving null.
  const char* EnsureEntry(const char* name, EntryKind kind) const;
  int Exists(const char* name) const;
  void AddDir(const char* directory);

  int32_t DirectoryCount() const { return directories_.Count(); }
  const char* Directory(int32_t i) const;
  const char* Text() const { return pathText_; }

  class Iterator {
   public:
    Iterator(const Path& path, const char* entryName, EntryKind kind);
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;
    ~Iterator();
    int Next(const char** name);

   private:
    const Path* path_;
    char* pattern_;
    EntryKind kind_;
    int32_t nextIndex_;
    OSDirectory* directory_;
  };

 private:
  int32_t initialCount_;
  char* pathText_;
  char* split_;
  StackSeq directories_;
};

}  // namespace orvane
