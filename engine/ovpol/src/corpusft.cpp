/*
 * Opens the object file table of one database from its directory and root name. The static Open
 * fills in missing arguments from the policy options and shared objects, opens the file with the
 * suffix ".oft" and passes it to the second constructor. The table holds its own path to the
 * database directory, which must outlast the release of its objects.
 */
#include "ovpol/corpusft.h"

#include <memory>
#include <string>

#include "ovkit/osdir.h"
#include "ovkit/osfile.h"
#include "ovpol/localovpol.h"
#include "ovpol/policyoptions.h"
#include "poltrace.h"

namespace orvane {

namespace {

// The database directory as the data path finds it, else as given.
std::string DatabaseDirectory(const char* directory, const Path* dataPath) {
  const char* given = directory ? directory : ".";
  const char* found = dataPath ? dataPath->LookupEntry(given, DirectoryEntry) : nullptr;
  return found ? found : given;
}

}  // namespace

CorpusFileTable::CorpusFileTable(const char* directory, LRUCache* lru, int32_t pageSize, OSFile* file, int ownsFile)
    : ObjectFileTable(lru, pageSize, file, ownsFile, nullptr, 28, nullptr),
      databasePath_(directory ? directory : ".", NoCheck) {
  ORV_POL_GOAL("CorpusFileTable", "CorpusFileTable");
  // Set here, while the base is given null, because databasePath_ is constructed only after the
  // base.
  objectPath_ = &databasePath_;
}

CorpusFileTable::CorpusFileTable(const char* directory, LRUCache* lru, OSFile* file, int ownsFile, int modifiable,
                                 const Path* dataPath)
    : ObjectFileTable(lru, file, ownsFile, nullptr, nullptr),
      databasePath_(DatabaseDirectory(directory, dataPath).c_str(), NoCheck) {
  ORV_POL_GOAL("CorpusFileTable", "CorpusFileTable");
  objectPath_ = &databasePath_;
  if (modifiable) SetReadOnly(0);
}

CorpusFileTable::~CorpusFileTable() {
  // The objects go while the path their supports were given still exists.
  ReleaseObjects();
  // databasePath_ is destroyed before the base destructor runs, so the base must not find a
  // pointer to it.
  objectPath_ = nullptr;
}

CorpusFileTable* CorpusFileTable::Open(const char* directory, LRUCache* lru, const char* rootName, int modifiable,
                                       const Path* dataPath, bool forReadersFirst) {
  ORV_POL_GOAL("CorpusFileTable", "Open");
  const char* root = rootName ? rootName : (PolicyOptions::OutputRoot ? PolicyOptions::OutputRoot : "source");
  ORV_POL_SUBGOAL1(Msg2014, root);
  if (!dataPath) dataPath = OrvanePolicy::DataPath();
  if (!lru) lru = LocalOVPOL::SharedCache();
  if (!lru) InvalidArgumentError("(lru != NULL)", "CorpusFileTable::Open");
  // With null for both names and the options at their defaults, the directory is "." and the root
  // is "source".
  std::string dir = directory ? directory : (PolicyOptions::OutputDir ? PolicyOptions::OutputDir : ".");
  if (dataPath)
    if (const char* found = dataPath->LookupEntry(dir.c_str(), DirectoryEntry)) dir = found;
  Path search(dir.c_str(), NoCheck);
  std::unique_ptr<OSFile> file(
      FileUtil::OpenFile(search, root, ".oft", modifiable, "corpus file table", nullptr));
  if (forReadersFirst) file->ReadOnlyFor(true);
  auto* table = new CorpusFileTable(search.Text(), lru, file.get(), 1, modifiable, dataPath);
  // The table was built with ownsFile 1, so the file is now its to delete.
  file.release();
  return table;
}

}  // namespace orvane
