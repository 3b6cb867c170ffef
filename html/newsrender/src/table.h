// The table of open articles behind newsrender's flat interface, the data buffer that gathers
// an article as it arrives, and the part files the renderings are written to.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pagekit/genbuffer.h"

namespace nwr {

// One file of a rendering: the main file of an article or the file of one of its parts. The
// file on disk goes with the record.
struct PartFile {
  std::string path, originalName, contentType, key, fullHeader, shortHeader;
  long bodyPos = 0;
  int encoding = 0;
  int inlineFlag = 1;
  PartFile() = default;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile();
};

// The raw article, NNTP dot-unstuffed as it is appended. A line's leading dot is recognised
// across block boundaries, so a doubled dot split between two blocks loses one as well.
class DataBuffer {
 public:
  explicit DataBuffer(long reserve = 0);
  // false when the buffer was finished or memory could not be committed.
  bool Append(const unsigned char* data, int length);
  // Cuts a final "." line and trailing line ends off as the end of the article.
  void Finish();
  bool Finished() const { return finished_; }
  const char* Data() { return length_ ? reinterpret_cast<const char*>(buffer_.GetBuffer()) : ""; }
  size_t Length() const { return length_; }

 private:
  CGenBuffer buffer_;
  size_t length_ = 0;
  bool finished_ = false;
  size_t unstuffedAt_ = static_cast<size_t>(-1);  // the kept dot of the last doubled one
  enum { kLineStart, kAfterLeadingDot, kInLine } lineState_ = kLineStart;
};

struct Article {
  std::string key;
  std::unique_ptr<DataBuffer> data;
  int openCount = 0;
  int mode = -1;
  int state = 1;  // 1 created, 2 receiving data, 3 rendered
};

class Table {
 public:
  static Table& Get();
  // Every call into the library holds it: the HTML control and the access manager call from
  // several threads.
  std::recursive_mutex lock;

  std::map<int, Article> articles;
  std::vector<int> handles;  // in the order opened
  std::map<std::string, std::unique_ptr<PartFile>> parts;
  int lastHandle = 0;
  int currentHandle = 0;
  int showFlag = 16;

  Article* Find(int handle);
  // Removes an article, its part files and its list entry.
  void Discard(int handle);
  // A new, empty part file (0600, made exclusively) with the suffix ("htm" when none); null
  // when it cannot be made.
  std::unique_ptr<PartFile> NewPartFile(const std::string& suffix);
  // Enters a file under its key; an earlier file of that key is destroyed.
  PartFile* Enter(std::unique_ptr<PartFile> file);
  PartFile* FindPart(int handle, const char* part);

  // The folder part files go to (ending in a separator); empty when there is none.
  const std::string& CacheFolder();
  void SetCacheFolder(const std::string& folder) { folder_ = folder; folderRead_ = true; }

 private:
  std::string folder_;
  bool folderRead_ = false;
};

bool CopyOut(const std::string& text, char* buffer, int size);

// Renders a finished article into its main file and part files; 1 when the main file was made.
int RenderArticle(Table& table, Article& article);

}  // namespace nwr
