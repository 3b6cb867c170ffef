// File tables: engine files registered by name with their creation stamps in a persistent
// table, and reopened by name.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ovkit/api.h"
#include "ovkit/atomcache.h"
#include "ovkit/creationstamp.h"

namespace orvane {

class OSFile;
class Path;
class TxBuffer;

// The first 24 bytes of a symbol: key reference, creation stamp (0, 0, 0, 0xFFFFFFFF when
// none was given), file word.
struct FileSymbol {
  int32_t keyReference;
  CreationStamp stamp;
  int32_t fileWord;

  // What the stamp holds when none was given.
  static constexpr CreationStamp kNoStamp{0, 0, 0, 0xFFFFFFFFu};
  bool RecordsStamp() const { return stamp != kNoStamp; }
};

// While one lives, the process holds still the text files its tables extract from: no one
// changes them or moves another file in under their names (a builder's walk over its own box
// under the box's run lock, which writes no text). Each name is then looked at once, and short
// runs are read through a window of the file rather than one system call each.
class ORV_API TextFilesHeldStill {
 public:
  TextFilesHeldStill();
  ~TextFilesHeldStill();
  TextFilesHeldStill(const TextFilesHeldStill&) = delete;
  TextFilesHeldStill& operator=(const TextFilesHeldStill&) = delete;
};

class ORV_API FileTable : public AtomCache {
 public:
  static constexpr const char* kTag = "FIL";
  // A text file changed this long before a table opened may have changed after it (see
  // Extract): whatever moves a text file in under an old name waits this long before readers
  // may open the database again.
  static constexpr int kTextStampSlackMs = 20;
  static constexpr int kVersion = 0;

  FileTable(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t symbolSize, ChangeNotifier* notifier);
  FileTable(LRUCache* lru, OSFile* file, ChangeNotifier* notifier);

  // In the slot of the atom cache's new-slot operation.
  void NewSlot(char* slot) override { InitializeSymbol(slot); }
  virtual void InitializeSymbol(char* symbol);
  // A read-only table raises.
  virtual FileSymbol* RegisterFileName(const char* fileName, const CreationStamp* stamp, int32_t fileWord);
  virtual FileSymbol* LookupFileName(const char* fileName);
  // Null for a reference that does not lead to a name ending inside its page. Like every
  // symbol pointer, the result lies in a cached page: copy it before the next page is fetched.
  virtual const char* FileNameOf(int32_t keyReference);
  virtual OSFile* OpenFile(int32_t keyReference, int modifiable, const Path* searchPath);
  // A text file just opened at the name extractions will find it at, kept open for them rather
  // than opened again by the first; its size (-1 when it cannot be looked at).
  static int64_t KeepForExtraction(std::unique_ptr<OSFile> file);
  virtual int32_t Extract(int32_t keyReference, int32_t offset, int32_t length, TxBuffer& buffer,
                          const Path* searchPath);
  virtual int GetCreationStamp(CreationStamp::Record& record);

  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;

  void Read();
  static OSFile* OpenNamedFile(const char* fileName, int modifiable);
  // Names the table's own file as the one that requires the stamp, so it needs the table.
  void AssertObjectStamp(const FileSymbol* symbol, const CreationStamp& stamp, const char* fileName);

  // The name of the table's own file.
  const char* TableFileName() const;

 protected:
  // FileException naming the table's file.
  [[noreturn]] void RaiseDamagedTable(const char* what) const;

 private:
  // When the table was opened, less the slack: a text file whose name was given to another
  // file since (a compaction moves the box's new text in under the old name) holds other text
  // at the offsets this table's records give, and is not read through it.
  struct timespec openedAt_ {};
  void NoteOpened();
};

class FileTable_FileNotFound : public Exception {
 public:
  FileTable_FileNotFound() : Exception("FileTable::Extract", "FileTable_FileNotFound", 1) {}
  FileTable_FileNotFound(const FileTable_FileNotFound&) = default;
};

}  // namespace orvane
