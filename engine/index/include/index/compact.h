// Reclaiming the text that replaced and deleted documents leave in a database's text files: the
// live documents' text is written, with the markers of a generated source, to a new file, and
// every stored region (document records, their value postings, subdocument summaries) is moved
// onto it in one transaction of the database, as a merge's; after the commit the new file also
// takes the name of the database's first text file and the files no live document names go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ovkit/api.h"
#include "ovkit/transact.h"

namespace orvane {

class LocalOVPOL;
class Path;
class TransactionLockPolicy;

// What the text file holds besides the documents' regions, as the source generator writes it:
// the header (its line feed included) first, then each document as the start marker, its
// region, the end marker and a line feed.
struct TextMarkers {
  std::string header;
  std::string start;
  std::string end;
};

// The bytes of the text files live documents read from, and how many of them are theirs.
struct TextUse {
  int64_t fileBytes = 0;  // each file once, the database's first text file among them
  int64_t liveBytes = 0;  // header, regions and markers the live documents would take
  int32_t documents = 0;
  // The share of fileBytes no live document names, in percent.
  int32_t DeadPercent() const {
    return fileBytes > liveBytes && fileBytes > 0 ? static_cast<int32_t>((fileBytes - liveBytes) * 100 / fileBytes) : 0;
  }
};

// Read-only, without the transaction's lock; false when the database cannot be read.
ORV_API bool MeasureTextUse(const char* directory, const char* name, const TextMarkers& markers, TextUse* use);

// One compaction as a transaction of the database `name` in `directory` (the engine's path of
// the folder, which holds the text files too).
class ORV_API TextCompaction : public LockPolicyTransaction {
 public:
  TextCompaction(LocalOVPOL* programPolicy, TransactionLockPolicy* lockPolicy, const char* directory, const char* name,
                 const Path* dataPath, TextMarkers markers);

  // Writes and syncs the new file, registers it and moves every region; a region of a value or
  // a subdocument outside its document's region, or a document whose text lacks its markers,
  // raises, so that nothing is committed.
  TransactionLog* MakeChanges() override;

  // After a commit: the new file linked under the first text file's name (one rename, under
  // the commit gate, its number advanced so that readers open the box again), then the files
  // the documents left go. false when the move must wait for SettleCompaction.
  bool MoveIntoPlace();

  const std::string& FileName() const { return fileName_; }
  int32_t DocumentsMoved() const { return moved_; }
  int64_t BytesWritten() const { return written_; }

 private:
  LocalOVPOL* programPolicy_;
  std::string directory_;
  std::string name_;
  const Path* dataPath_;
  TextMarkers markers_;
  std::string fileName_;
  // The files live documents named before (base names).
  std::vector<std::string> oldFiles_;
  int32_t moved_ = 0;
  int64_t written_ = 0;
};

// What a compaction cut short leaves: a committed compaction whose file was not yet moved into
// place is moved, a stray link or an unregistered compacted file is removed, and compacted
// files no live document names go. Read-only but for those files; quiet when the database
// cannot be read.
ORV_API void SettleCompaction(const char* directory, const char* name);

// Whether a base name is one of the compaction's own files of the database `name`
// ("name.c" and six digits, or the link "name.cnew").
ORV_API bool IsCompactedName(const std::string& file, const std::string& name);

}  // namespace orvane
