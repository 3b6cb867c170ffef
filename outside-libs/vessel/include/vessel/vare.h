// The single entry of a search sub-engine (<MODULE>_VARE_Function) and the records that cross
// it: the parameter record, the status block and the text buffers. Every engine and every
// caller (the filter host, the log cutter, the mail-store filters, vessel's own text source)
// keeps this contract.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "vessel/kinds.h"

typedef int32_t VesselHandle;  // files, streams, storages and modules; -1 = none
#define VESSEL_NONE (-1)

// Commands.
#define VARE_LIST_FORMATS 30
#define VARE_OPEN 11
#define VARE_NEXT_BLOCK 13
#define VARE_CLOSE 12
#define VARE_SEARCH_ONCE 20

// Results of VARE_NEXT_BLOCK.
#define VARE_BLOCK_READY 0
#define VARE_BLOCK_CUT 1
#define VARE_NO_MORE_BLOCKS 2

// Mode bits of VARE_OPEN and VARE_NEXT_BLOCK.
#define VARE_MODE_BODY 1
#define VARE_MODE_TAGS 2
#define VARE_MODE_HOST 4

// Text buffer: u16 entry count, then entries: a NUL-terminated name, a reserved u16 (0), a u16
// value count and that many NUL-terminated values. Little-endian UTF-16 throughout.
typedef char16_t TextBlock;

// The parameter record: eight words, each pointer-sized, whose meaning depends on the command.
// Callers zero it before the first use and keep it unchanged between Open, NextBlock and Close.
union VareParams {
  uintptr_t word[8];
  struct {  // 30 ListFormats
    ConvFileKind* fileFormat;
    VesselList** formatList;
    void* matchSource;
    VesselList* matchList;
  } list;
  struct {  // 11 Open
    uintptr_t mode;
    uintptr_t streamCount;
    VesselHandle* stream;
    ConvFileKind* format;
    uintptr_t position;
    uintptr_t unused[2];
    void* context;
  } open;
  struct {  // 13 NextBlock
    uintptr_t mode;
    uintptr_t unused[3];
    uintptr_t position;
    uintptr_t bufferCount;
    TextBlock** buffers;
    void* context;
  } next;
  struct {  // 12 Close
    uintptr_t unused[7];
    void* context;
  } close;
  struct {  // 20 SearchOnce
    uintptr_t streamCount;
    VesselHandle* stream;
    ConvFileKind* format;
    void* matcher;
    int32_t* rule;
  } once;
};
static_assert(sizeof(VareParams) == 8 * sizeof(uintptr_t));

// Status block: word 0 the error class, word 1 the code.
struct VareStatus {
  int32_t cls;
  int32_t code;
  int32_t unused[6];
};

#define VARE_CLASS_VESSEL 1
#define VARE_CLASS_ENGINE 3
#define VARE_E_GENERAL 1
#define VARE_E_STATE 17
#define VARE_E_MEMORY 18
#define VARE_E_DAMAGED 21
#define VARE_E_UNSUPPORTED 22
#define VARE_E_CANNOT_OPEN 29

typedef int32_t (*VareFunction)(int32_t command, VareParams* params, VareStatus* status);

inline void VareFail(VareStatus* status, int32_t cls, int32_t code) {
  if (status) {
    status->cls = cls;
    status->code = code;
  }
}

// Body-text entry names (full-width and half-width katakana are two names).
inline constexpr char16_t kVareBodyText[] = u"本文テキスト";
inline constexpr char16_t kVareBodyTextHalf[] = u"本文ﾃｷｽﾄ";
inline constexpr char16_t kVarePropertyMark = u'＠';

// Builds a text buffer.
class TextBlockWriter {
 public:
  TextBlockWriter() : data_(1, u'\0') {}
  void AddEntry(std::u16string_view name, std::initializer_list<std::u16string_view> values) {
    data_.append(name).push_back(u'\0');
    data_.push_back(u'\0');
    data_.push_back(char16_t(values.size()));
    for (std::u16string_view v : values) data_.append(v).push_back(u'\0');
    data_[0] = char16_t(data_[0] + 1);
  }
  // The buffer; valid until the writer changes.
  TextBlock* data() { return data_.data(); }
  size_t units() const { return data_.size(); }

 private:
  std::u16string data_;
};

// Walks a text buffer entry by entry. With a unit count the walk never reads past it (a
// damaged buffer ends the walk); without one the buffer must be well formed.
class TextBlockReader {
 public:
  explicit TextBlockReader(const TextBlock* block, size_t units = SIZE_MAX)
      : p_(block), end_(units == SIZE_MAX ? nullptr : block + units) {
    if (p_ && Room(1)) left_ = *p_++;
  }
  // The next entry's name and values, or false at the end.
  bool Next(std::u16string_view* name, const char16_t** firstValue, uint16_t* valueCount) {
    if (!p_ || left_ == 0) return false;
    std::u16string_view n;
    if (!String(&n) || !Room(2)) return Stop();
    uint16_t count = p_[1];
    p_ += 2;
    const char16_t* first = p_;
    for (uint16_t i = 0; i < count; ++i) {
      std::u16string_view v;
      if (!String(&v)) return Stop();
    }
    *name = n;
    *firstValue = count ? first : nullptr;
    *valueCount = count;
    --left_;
    return true;
  }

 private:
  bool Room(size_t units) const { return !end_ || size_t(end_ - p_) >= units; }
  bool String(std::u16string_view* out) {
    const char16_t* s = p_;
    while (Room(1) && *p_) ++p_;
    if (!Room(1)) return false;
    *out = std::u16string_view(s, size_t(p_ - s));
    ++p_;
    return true;
  }
  bool Stop() {
    left_ = 0;
    return false;
  }
  const char16_t* p_;
  const char16_t* end_;
  uint16_t left_ = 0;
};
