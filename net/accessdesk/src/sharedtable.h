// A table of records in one named mapping of fixed size that every process of the user maps:
// a 4-byte tag, a word of state bits (bit 0: changed since the last save), then records back
// to back, each a length word, a fixed number of NUL-terminated strings and a fixed number of
// 32-bit fields (or the fields first, then the strings), the list closed by a zero length. Other processes write these records, so
// every record is checked whole before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "win32/errors.h"
#include "win32/owned.h"
#include "win32/types.h"

namespace accessdesk::shared {

constexpr size_t kBad = static_cast<size_t>(-1);

class Table {
 public:
  Table(const char* mapName, const char* tag, uint32_t size, int strings, int fields, bool fieldsFirst = false)
      : name_(mapName), tag_(tag), size_(size), strings_(strings), fields_(fields), fieldsFirst_(fieldsFirst) {}

  struct Rec {
    size_t off = 0;
    uint32_t len = 0;
    std::string_view s[4];
  };

  // Maps the table, creating it (tag, state 0, empty list) when no process has it; a mapping
  // of that name that does not carry the tag is given up on. *created: this process made it.
  bool Map(bool* created);
  void Unmap();
  bool Mapped() const { return bool(view_); }
  BYTE* View() const { return static_cast<BYTE*>(view_.get()); }
  uint32_t Size() const { return size_; }

  uint32_t Get32(size_t off) const;
  void Put32(size_t off, uint32_t v);
  bool Changed() const { return Get32(4) & 1; }
  void MarkChanged() { Put32(4, Get32(4) | 1); }
  void ClearChanged() { Put32(4, Get32(4) & ~1u); }
  // State 0 and an empty list.
  void Clear();

  uint32_t Field(const Rec& r, int i) const { return Get32(FieldAt(r) + 4u * i); }
  void SetField(const Rec& r, int i, uint32_t v) { Put32(FieldAt(r) + 4u * i, v); }

  // The record at off: false at the closing zero word, or when it does not hold together (*bad).
  bool At(size_t off, Rec* r, bool* bad) const;
  // The offset of the closing zero word; kBad when a record does not hold together.
  size_t End() const;
  void Remove(const Rec& r);
  // Appends at end (the closing word's offset) when record and closing word fit.
  bool Append(size_t end, std::initializer_list<std::string_view> strings, std::initializer_list<uint32_t> fields);

 private:
  const char* name_;
  const char* tag_;
  uint32_t size_;
  int strings_, fields_;
  bool fieldsFirst_;
  size_t FieldAt(const Rec& r) const { return fieldsFirst_ ? r.off + 4 : r.off + r.len - 4u * fields_; }
  pel::win32::UniqueHandle map_;
  pel::win32::UniqueView view_;
};

// The lines of a text file read whole, each without its CR LF or LF.
std::vector<std::string_view> TextLines(std::string_view text);

// A named mutex held for a scope. A holder that died (WAIT_ABANDONED) leaves it to the waiter,
// who walks the table with its checks as always.
class MutexHold {
 public:
  // Waits at most `wait` ms; ok() says whether the mutex is held.
  explicit MutexHold(HANDLE mutex, DWORD wait = INFINITE);
  ~MutexHold();
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;
  bool ok() const { return ok_; }

 private:
  HANDLE h_;
  bool ok_;
};

}  // namespace accessdesk::shared
