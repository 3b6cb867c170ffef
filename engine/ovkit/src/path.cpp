#include "ovkit/path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "ovkit/filename.h"
#include "ovkit/msgreg.h"
#include "ovkit/osdir.h"
#include "ovkit/osfile.h"
#include "ovkit/strutil.h"
#include "traced.h"
#include "win32/crtio.h"

namespace orvane {

namespace {

TraceModule& PathModule() {
  static TraceModule module("PATH");
  return module;
}
const bool kPathModuleReady = (PathModule(), true);

// The full name of the last relative lookup, through any path.
char gLookupResult[1024];

// The directory object that relative lookups point at each directory in turn.
OSDirectory& LookupDirectory() {
  static OSDirectory* dir = new OSDirectory(".");
  return *dir;
}

[[noreturn]] void RaiseNotFound(const char* name, const char* pathText, EntryKind kind) {
  errno = ENOENT;
  PathException e(name, pathText, kind);
  e.SetRaiseSite("path", "462");
  e.Notify();
  throw PathException(e);
}

}  // namespace

Path::Path(const char* pathString, PathCheck mode)
    : initialCount_(0), pathText_(nullptr), split_(nullptr),
      directories_(4, 4, static_cast<int32_t>(sizeof(char*))) {
  ORV_TRACE("Path", "Path");
  ORV_SUBGOAL0(Msg1044);
  pathText_ = StrUtil::Duplicate(pathString);
  try {
    split_ = StrUtil::Duplicate(pathString);
    char* segment = split_;
    for (;;) {
      char* end = std::strchr(segment, ';');
      bool last = end == nullptr;
      if (!last) *end = '\0';
      if (mode == WarnMissing) {
        if (!LookupEntry(segment, DirectoryEntry)) {
          if (std::ostream* out = PathModule()->Stream(WarningMode))
            *out << "Directory not found: " << segment << '\n';
        }
      } else if (mode == RequireDirs) {
        EnsureEntry(segment, DirectoryEntry);
      }
      directories_.PushElement(&segment);
      if (last) break;
      segment = end + 1;
    }
  } catch (...) {
    std::free(pathText_);
    std::free(split_);
    throw;
  }
  initialCount_ = directories_.Count();
}

Path::~Path() {
  for (int32_t i = initialCount_; i < directories_.Count(); ++i) {
    char* dir;
    directories_.GetElement(i, &dir);
    std::free(dir);
  }
  std::free(pathText_);
  std::free(split_);
}

const char* Path::Directory(int32_t i) const {
  char* dir = nullptr;
  const_cast<StackSeq&>(directories_).GetElement(i, &dir);
  return dir;
}

void Path::AddDir(const char* directory) {
  if (directory == nullptr) InvalidArgumentError("(directory != NULL)", "Path::AddDir");
  char* copy = StrUtil::Duplicate(directory);
  try {
    directories_.PushElement(&copy);
  } catch (...) {
    std::free(copy);
    throw;
  }
}

const char* Path::LookupEntry(const char* name, EntryKind kind) const {
  ORV_TRACE("Path", "LookupEntry");
  int32_t n = DirectoryCount();
  if (FileNameParts::IsAbsoluteFileName(name) || n == 0) {
    ORV_SUBGOAL1(Msg1018, name);
    return OSDirectory::EntryExists(name, kind) ? name : nullptr;
  }
  ORV_SUBGOAL1(Msg1019, name);
  OSDirectory& dir = LookupDirectory();
  for (int32_t i = 0; i < n; ++i) {
    dir.SetDirectory(Directory(i));
    if (dir.HasEntry(name, kind)) {
      std::strcpy(gLookupResult, dir.FullName());
      return gLookupResult;
    }
  }
  return nullptr;
}

const char* Path::EnsureEntry(const char* name, EntryKind kind) const {
  ORV_TRACE("Path", "EnsureEntry");
  ORV_SUBGOAL1(Msg1020, name);
  const char* found = LookupEntry(name, kind);
  if (!found) RaiseNotFound(name, pathText_, kind);
  return found;
}

int Path::Exists(const char* name) const {
  ORV_TRACE("Path", "Exists");
  if (FileNameParts::IsAbsoluteFileName(name)) {
    struct _stat st;
    return _stat(name, &st) == 0 ? 1 : 0;
  }
  return LookupEntry(name, AnyEntry) ? 1 : 0;
}

// Path::Iterator

Path::Iterator::Iterator(const Path& path, const char* entryName, EntryKind kind)
    : path_(&path), pattern_(nullptr), kind_(kind), nextIndex_(0), directory_(nullptr) {
  ORV_GOAL("ovkit", "Path::Iterator", "Iterator");
  if (entryName) {
    pattern_ = StrUtil::Duplicate(entryName);
    if (FileNameParts::IsAbsoluteFileName(pattern_)) nextIndex_ = -1;
  }
  try {
    directory_ = new OSDirectory(".");
  } catch (...) {
    std::free(pattern_);
    throw;
  }
}

Path::Iterator::~Iterator() {
  std::free(pattern_);
  delete directory_;
}

int Path::Iterator::Next(const char** name) {
  ORV_GOAL("ovkit", "Path::Iterator", "Next");
  int32_t n = path_->DirectoryCount();
  if (nextIndex_ == -1) {
    nextIndex_ = n;
    if (!OSDirectory::EntryExists(pattern_, kind_)) return 0;
    *name = pattern_;
    return 1;
  }
  while (nextIndex_ >= 0 && nextIndex_ < n) {
    const char* dir = path_->Directory(nextIndex_++);
    if (!pattern_) {
      if (path_->Exists(dir)) {
        *name = dir;
        return 1;
      }
      continue;
    }
    directory_->SetDirectory(dir);
    if (directory_->HasEntry(pattern_, kind_)) {
      *name = directory_->FullName();
      return 1;
    }
  }
  return 0;
}

}  // namespace orvane
