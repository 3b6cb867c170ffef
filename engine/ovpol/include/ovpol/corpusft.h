// The corpus file table: the object file table of one database, opened along its path.
#pragma once

#include "ovkit/api.h"
#include "ovkit/path.h"
#include "ovpol/objectft.h"

namespace orvane {

class ORV_API CorpusFileTable : public ObjectFileTable {
 public:
  CorpusFileTable(const char* directory, LRUCache* lru, int32_t pageSize, OSFile* file, int ownsFile);
  CorpusFileTable(const char* directory, LRUCache* lru, OSFile* file, int ownsFile, int modifiable,
                  const Path* dataPath);
  ~CorpusFileTable() override;

  // A new table owned by the caller; a missing table raises. A modifiable one opened for its
  // readers first is read as a file open for reading until its store's ReadOnlyFor(false).
  static CorpusFileTable* Open(const char* directory, LRUCache* lru, const char* rootName, int modifiable,
                               const Path* dataPath, bool forReadersFirst = false);

 private:
  Path databasePath_;
};

}  // namespace orvane
