// Small routines the parser, element, layout and view code share: character and text tests,
// colour values, text extents, unit conversions, a growable byte buffer, key/value lists and
// folder lists.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <atomic>

#include "gdi/gdi.h"
#include "user/user.h"
#include "pagepane/api.h"

class CRURUrizareCtrl;

// ---- characters and texts
// Blank, tab, line feed and carriage return.
PAGEPANE_API bool HtmIsSpace(char c);
// Only such characters (also for an empty or null text).
PAGEPANE_API bool HtmIsAllSpace(const char* text);
// Moves the cursor over them; the character it stops at.
PAGEPANE_API char HtmSkipSpaces(const char*& cursor);

// A colour attribute value that starts with a decimal digit is a number: 0 to 0xFFFFFF becomes
// "#rrggbb" (1), any other number is refused (0, the value untouched). Names stay (1).
PAGEPANE_API int HtmNormalizeColorValue(std::string& value);

// The extent of a text of several lines (split at CR and LF): the widest line, and the tallest
// line's height once per line.
PAGEPANE_API BOOL HtmGetTextExtent(HDC dc, const char* text, SIZE* out);

// Appends a folder separator where the path lacks one and adds it unless the list has it
// (compared without case, double-byte aware); true when added.
PAGEPANE_API bool HtmAddFolderUnique(std::vector<std::string>& list, const char* path);

// ---- units
PAGEPANE_API void HtmRectToHimetric(HDC dc, RECT* rect);
PAGEPANE_API void HtmRectFromHimetric(HDC dc, RECT* rect);
// Palette entries of a bitmap of that bit count: 2, 16, 256, else 0.
PAGEPANE_API int HtmDibColorCount(const BITMAPINFOHEADER* header);

// ---- containers
// Bytes that grow in steps of 1024.
struct PAGEPANE_API HtmByteBuffer {
  static constexpr size_t kStep = 1024;
  HtmByteBuffer() = default;
  ~HtmByteBuffer() { Free(); }
  HtmByteBuffer(const HtmByteBuffer&) = delete;
  HtmByteBuffer& operator=(const HtmByteBuffer&) = delete;
  // Null for null data or no bytes (nothing changes); else the data. Throws on no memory.
  char* Append(const void* data, size_t length);
  void Free();
  char* data = nullptr;
  size_t length = 0;
  size_t capacity = 0;
};

// Zero-terminated lists of (key << 16 | value) words.
struct PAGEPANE_API HtmKeyValueList {
  // The last entry, or null for an empty (or null) list.
  static const uint32_t* Last(const uint32_t* list);
  // The key's entry takes the value (16 bits), else one is added before the terminator. Keys
  // and values of 0 would end the list: refused (false).
  static bool Set(std::vector<uint32_t>& list, uint16_t key, uint16_t value);
};

// The four-bit nesting counter in bits 8 to 11, wrapping from 15 to 0.
PAGEPANE_API uint32_t HtmNestCounterUp(uint32_t word);

// Grows the array by count entries at index (or up to index + count past the end), filled with
// the value.
PAGEPANE_API void HtmPtrArrayInsertAt(std::vector<void*>& array, size_t index, void* value, size_t count);

// ---- shared objects
// Counted by whoever keeps a pointer; the last release deletes it.
class PAGEPANE_API CHtmRefObject {
 public:
  CHtmRefObject() = default;
  CHtmRefObject(const CHtmRefObject&) = delete;
  CHtmRefObject& operator=(const CHtmRefObject&) = delete;
  void AddRef() { ++m_nRefs; }
  // The new count; at zero or below the object is gone.
  LONG Release();

 protected:
  virtual ~CHtmRefObject() = default;

 private:
  std::atomic<LONG> m_nRefs{1};
};

// A list of pointers that threads share.
class PAGEPANE_API CHtmLockedList {
 public:
  explicit CHtmLockedList(DWORD key = 0) : m_dwKey(key) {}
  DWORD Key() const { return m_dwKey; }
  void* Get(size_t index);
  std::vector<void*> Copy();
  void Add(void* pointer);
  // The count left (the pointer's first entry goes).
  size_t Remove(void* pointer);
  size_t Count();

 private:
  std::mutex m_lock;
  std::vector<void*> m_items;
  DWORD m_dwKey;
};

// Locked lists by key: a member is made with its first pointer and goes with its last.
class PAGEPANE_API CHtmKeyedLists {
 public:
  void Add(DWORD key, void* pointer);
  // The number of members left.
  size_t Remove(DWORD key, void* pointer);
  // A copy of the member's pointers (empty for a key without a member).
  std::vector<void*> Members(DWORD key);

 private:
  std::mutex m_lock;
  std::map<DWORD, std::unique_ptr<CHtmLockedList>> m_lists;
};

// The wait cursor for a while: the record keeps the cursor it replaced.
struct HtmWaitCursor {
  HCURSOR previous = nullptr;
};
PAGEPANE_API void HtmSetWaitCursor(HtmWaitCursor* record);
PAGEPANE_API void HtmRestoreCursor(HtmWaitCursor* record);

// The container's status text (null clears it).
PAGEPANE_API void HtmSetContainerStatus(CRURUrizareCtrl* control, const char* text);

// A record of a chain that the layout walks outwards: the next record in its second word, its
// kind in its fourth.
struct HtmOuterRecord {
  int32_t first;
  HtmOuterRecord* next;
  int32_t third;
  int32_t kind;
};
// True when every record of the chain has kind 6 or 52 (also for an empty chain).
PAGEPANE_API bool HtmAllOuterOfKinds(const HtmOuterRecord* record);

class CHtmDocument;
// The document's first address: kept once, and its frame window told (request code 6).
PAGEPANE_API void HtmSetFirstAddress(CHtmDocument* document, const char* address);

