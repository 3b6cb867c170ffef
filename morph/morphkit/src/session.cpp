// The edit session: opening the dictionary for editing beside the analysis, and closing it.
#include <cstring>
#include <optional>
#include <string>

#include "edit.h"
#include "library.h"
#include "syspath.h"
#include "win32/windows.h"

using namespace morphkit;

namespace {

int16_t EditResult(OpenFault f) {
  switch (f) {
    case OpenFault::None: return 0;
    case OpenFault::Memory: return -4;
    case OpenFault::FirstSignature:
    case OpenFault::SecondSignature: return -2;
    case OpenFault::Major:
    case OpenFault::Minor: return -3;
    case OpenFault::Read: return -5;
    case OpenFault::InUse: return -8;
    case OpenFault::ReadOnly: return -7;
    default: return -1;
  }
}

// The dictionary as it was before an editing open, kept as "<name>.bak": copied under a
// temporary name and moved into place once the file opened for writing, so that a failed open
// leaves the previous copy alone. One copy per editing open, whatever the session then writes.
class Backup {
 public:
  explicit Backup(const char* path) : copy_(std::string(path) + ".bak"), temp_(copy_ + ".tmp") {
    made_ = CopyFileA(path, temp_.c_str(), FALSE);
    // The copy takes the file's attributes; a read-only one could be neither replaced nor removed.
    if (made_) SetFileAttributesA(temp_.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  ~Backup() {
    if (made_) DeleteFileA(temp_.c_str());
  }
  Backup(const Backup&) = delete;
  Backup& operator=(const Backup&) = delete;
  void Keep() {
    if (made_ && MoveFileExA(temp_.c_str(), copy_.c_str(), MOVEFILE_REPLACE_EXISTING)) made_ = false;
  }

 private:
  std::string copy_, temp_;
  bool made_ = false;
};

}  // namespace

extern "C" int16_t Morph_OpenEditDictionary(int16_t mode, const char* path) {
  if (mode == MORPH_EDIT_MERGE_SOURCE) return OpenMergeSource(path);
  if (mode != 1 && mode != 2 && mode != 3 && mode != 6) return -1;
  if (!path) return -6;
  Library& L = State();
  EditSession& S = Session();
  const bool writable = mode != MORPH_EDIT_READ;
  char copy[sizeof L.dictionaryPath + 1];
  LowerCopy(path, copy, sizeof copy);
  if (L.dictionary.open()) {
    // The library holds one file: a session can only share it.
    if (std::strcmp(copy, L.dictionaryPath) != 0) return -1;
    if (writable && !L.dictionary.writable()) {
      Backup backup(path);
      if (const int16_t r = EditResult(L.dictionary.Reopen(true))) {
        L.lastSystemError = GetLastError();
        return r;
      }
      backup.Keep();
    }
    if (!S.open) S.registered = S.rejected = 0;
    if (!S.open || writable) S.mode = mode;
    S.open = true;
    ForgetBlock();
    return 0;
  }
  if (std::strlen(path) >= sizeof L.dictionaryPath ||
      !CheckDictionaryPath(path, writable ? PathUse::Writable : PathUse::Analysis))
    return -6;
  if (!EnsureHeap(L)) return -4;
  std::optional<Backup> backup;
  if (writable) backup.emplace(path);
  const OpenFault f = L.dictionary.Open(path, writable, L.heap);
  if (f != OpenFault::None) {
    L.lastSystemError = GetLastError();
    ReleaseIfUnused(L);
    return EditResult(f);
  }
  if (backup) backup->Keep();
  std::strcpy(L.dictionaryPath, copy);
  L.version = 0x0502;
  S.open = true;
  S.mode = mode;
  S.registered = S.rejected = 0;
  ForgetBlock();
  return 0;
}

extern "C" int16_t Morph_CloseEditDictionary(int16_t mode) {
  if (mode == MORPH_EDIT_MERGE_SOURCE) return CloseMergeSource();
  Library& L = State();
  EditSession& S = Session();
  if (!S.open) return -1;
  S.open = false;
  S.mode = 0;
  S.batch = false;
  ForgetBlock();
  if (L.openCount > 0) {
    // The analysis goes on: give other processes their read sharing back.
    if (L.dictionary.writable()) L.dictionary.Reopen(false);
  } else {
    ReleaseIfUnused(L);
  }
  return 0;
}
