// The word-processor and report engine's inner parts, shared by the module and its tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "com/storage.h"
#include "vessel/vare.h"

namespace scrivseek {

// The engine's single entry (the module exports it under its own name).
int32_t Call(int32_t command, VareParams* params, VareStatus* status);

// ---- Document storage readers

// A segmented "Ssmg" container read from a stream's bytes (big-endian).
class Container {
 public:
  // False when the header's magic or version does not match or the directory is damaged.
  bool Parse(std::string bytes);
  // Entry numbers in order.
  std::vector<uint32_t> Entries() const;
  // An entry's data (blocks joined, cut to its length and to `limit` bytes); nullopt when
  // absent.
  std::optional<std::string> Entry(uint32_t number, uint64_t limit = UINT64_MAX) const;

 private:
  struct Dir {
    uint64_t length;
    std::vector<uint32_t> blocks;
  };
  std::string bytes_;
  uint32_t blockSize_ = 0, blockCount_ = 0;
  std::map<uint32_t, Dir> entries_;
};

// Reader kinds: 1 "DocumentText", 2 "Footnote", 3 "LayoutBoxText", 4 "Header" entry 0, 5 the
// other "Header" entries, 6 "TextLayoutStyle", 7 "PageLayoutStyleHeader", 8 "PageLayoutStyle",
// 9 "MarkTag", 10 none. A stream that is there but cannot be read whole (a damaged directory or
// entry, memory) leaves the kind empty and gives kReadDamaged, never kReadOk.
constexpr int kReadOk = 1, kReadAbsent = -9, kReadBadHeader = -2, kReadDamaged = -3;
// Reads one kind from a sheet's storage into `text` (UTF-16 code units).
int ReadKind(IStorage* sheet, int kind, std::u16string* text);
// The same over the stream's bytes (absent: nullopt).
int ReadKindBytes(const std::optional<std::string>& bytes, int kind, std::u16string* text);

// ---- Body text

// Splits the body text into segments: window of 1024 counted units, ended early by a page
// break or a class 48 control, else at the last line end.
struct Segment {
  size_t begin, end;
};
class Segmenter {
 public:
  explicit Segmenter(const std::u16string* text, size_t chunk = 1024) : text_(text), chunk_(chunk) {}
  // The next segment; false when the text is done.
  bool Next(Segment* out);

 private:
  const std::u16string* text_;
  size_t chunk_, pos_ = 0;
  bool done_ = false;
};

// The segment's text: line ends as LF, controls dropped or their flagged content kept.
std::u16string SegmentText(const std::u16string& text, size_t begin, size_t end);

struct Control {
  std::u16string name;
  std::u16string value;
};
// The controls of a segment as entries; the paragraph-style and page-style entries take the
// style names given.
std::vector<Control> SegmentControls(const std::u16string& text, size_t begin, size_t end,
                                     const std::u16string& paragraphStyles, const std::u16string& pageStyles);

}  // namespace scrivseek
