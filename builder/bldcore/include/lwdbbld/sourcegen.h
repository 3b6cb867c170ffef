// The generated source documents: one tagged text record per document of a storage provider,
// written into source files of the database folder ("<!DOCTYPE PLDATA>" and the records back to
// back) or, in file-output mode, to standard output; the walk that fills the source files within
// the run's size limits; the source names and the command list a source-phase run leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/com.h"
#include "lwdbbld/properties.h"
#include "lwdbbld/runstate.h"
#include "storageapi/storage.h"
#include "win32/owned.h"

namespace lwdbbld {

// Where records go: a source file, or standard output (file-output mode: no size lines, no
// limits, no cutting back).
class SourceOutput {
 public:
  SourceOutput() = default;
  ~SourceOutput();
  SourceOutput(const SourceOutput&) = delete;
  SourceOutput& operator=(const SourceOutput&) = delete;

  static SourceOutput* StdOut();
  // Creates the file anew with the document-type line; null after an error report.
  static SourceOutput* Create(const std::string& path, const std::string& documentType);

  bool fileOutput() const { return fileOutput_; }
  const std::string& path() const { return path_; }
  // Writes to a file are held until Flush (one write per document), or until they grow large.
  bool Write(const std::string& text);
  bool Write(const char* text, size_t size);
  bool Flush();
  uint64_t Size() const { return size_ + pending_.size(); }
  // A write to the file failed (full disk, I/O error): the fault is the box's, not the document's.
  bool WriteFailed() const { return writeFailed_; }
  // Drops everything from `size` on.
  bool CutBack(uint64_t size);
  void Close();

 private:
  friend int CreateSourceFile(const std::string& path, const std::string& documentType, SourceOutput** out);
  pel::win32::UniqueHandle file_;
  bool fileOutput_ = false;
  uint64_t size_ = 0;  // written to the file
  std::string pending_;
  bool writeFailed_ = false;
  std::string path_;
};

// 0 on success, or -1 once the failure is reported; the handle form.
int CreateSourceFile(const std::string& path, const std::string& documentType, SourceOutput** out);

// ---- text extraction
struct ExtractSettings {
  const PropertyMap* map = nullptr;
  // The filter's attribute list; null or empty: one made for each document from `definitions`.
  const AttributeList* attributes = nullptr;
  const UrlDefinitions* definitions = nullptr;
};

// 0 written; 1 no text; 2 refused by the filter manager; 3 the provider could not read the
// document (*refusal, when given, receives its code); -1 failure; -2 the filter's
// initialisation failed or a chunk request raised an exception; -3 an exception while getting
// or initialising the filter; -6 out of memory. Raises *newest to the node's last-write time.
int ExtractDocument(IStorageSystem* node, SourceOutput* out, const ExtractSettings& settings, uint64_t* newest,
                    HRESULT* refusal = nullptr);

// The "<file>" of a document as its user knows its source: a log entry as its log file and the
// entry's number ("/logs/chat1.log#3"), a mail as its account, folders and message id
// ("taro/Inbox/m1@example.jp", "#n" for a further enclosure); any other path as it stands.
std::string UserLocation(const std::string& protocol, const std::string& path);

// The tag of a chunk: its mapping's, else the catch-all tag, else "<body>" for text (kind 1)
// and null for a value.
const std::string* LookupChunkTag(ULONG kind, const PropertySpec& attribute, const PropertyMap& map);
// 1 written, 0 nothing written or a write failure.
int WriteValueChunk(ULONG kind, const PropertySpec& attribute, const PROPVARIANT& value, SourceOutput* out,
                    bool* titleSeen, bool writeTag, const PropertyMap& map);

// Carriage returns become line feeds (a CR LF one), other controls, "<", ">" and U+0001
// blanks, zero characters are dropped.
std::u16string NormaliseChunkText(const char16_t* text, size_t count);

struct TitleScore {
  int length = 0;
  int digitShare = 0;
  int repetitionShare = 0;
  bool sentenceEnd = false;
  // Letters, kana and kanji that are neither numerals nor the kanji of a date or time: a date
  // line with a subject holds words, a line of a date alone none.
  int wordCharacters = 0;
  int repeats = 0;  // occurrences of the most frequent character that is no blank
};
TitleScore ScoreTitleLine(const std::u16string& line, int titleSize);
// The index of the chosen candidate among `candidates` (at most 8): the first line that reads as
// a title (the heading a reader sees first), passing over lines of numerals or one repeated
// character.
int ChooseTitleCandidate(const std::vector<std::u16string>& candidates, int titleSize);

// ---- the walk
struct SourceGeneration {
  SourceOutput* out = nullptr;   // the current source (owned), or the standard output
  std::string folder;            // the database folder ("/" joins it to the names)
  std::string documentType = "<!DOCTYPE PLDATA>";
  std::vector<std::string> names;  // generated sources, in creation order
  uint64_t closedTotal = 0;        // sizes of the closed sources
  int documentsInCurrent = 0;
  ExtractSettings extract;
  uint64_t newest = 0;  // the newest last-write time seen

  ~SourceGeneration();
  // Closes the current source (adding its size to the total when it holds a record).
  void CloseCurrent();
};

// Writes the node and, as the flags say, its children. 0, or -1, -2 (stopped), -6, -20 (a
// filter failed to start; the source's walk ends).
int GenerateSources(IStorageSystem* node, SourceGeneration& gen, int subfolders, int top);
// The same for the URL-list maintenance.
int GenerateSourcesForUrlList(IStorageSystem* node, SourceGeneration& gen, int subfolders, int top);
// The same over a provider's URL-access object: each child is walked through its own URL-access
// interface and left out when it has none.
int GenerateSourcesForUpdateEx(IStorageUrlAccess* node, SourceGeneration& gen, int subfolders, int top);
// Adds the node and its children (deeper levels only with subfolders) to the total count.
void CountNodes(IStorageSystem* node, int subfolders, int top);

// ---- source names
enum class SourceNaming { kBuild, kUpdate, kMerge };
// "source"; "s" and the local time as yyyymmddhhmmss; "s" and a new GUID in braces.
std::string FirstSourceName(SourceNaming naming);
// An update's first name in a folder: the time is moved on by a second while a source of the
// folder already starts with it (a killed run of the same second left one, perhaps merged), as
// writing that name would replace texts the database reads and join the old run's sources.
std::string FirstSourceName(SourceNaming naming, const std::string& folder);
// The first name and the count of names so far as two digits.
std::string NextSourceName(const std::vector<std::string>& names);
// Opens the first source of a run in the folder; -1 after the report.
int StartSources(SourceGeneration& gen, const std::string& firstName);

// ---- the command list
struct CommandListRun {
  std::string folder;        // F: the folder the run worked in
  std::string listedFolder;  // S: the folder named in the source list
  std::vector<std::string> names;
  bool merge = false;  // an msource run
  bool backup = false;  // worked on a work copy
};
// The lines of the command list ("\n" ended).
std::string CommandListText(const RunState& run, const CommandListRun& list);
// Writes the list: at the t switch's path (replaced, never through a link), else as "Source.lst"
// in a new private folder of the temporary folder (its path goes to *written). 0, or -1 also
// when a path or name holds a double quote.
int WriteCommandList(const RunState& run, const CommandListRun& list, std::string* written);

}  // namespace lwdbbld
