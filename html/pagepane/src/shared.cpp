/*
 * Provides the helpers the page code shares: text and colour parsing, folder lists, unit
 * conversion, growing buffers, pointer lists under locks, cursor handling and the bounding
 * rectangle of placed objects. Most are independent functions that keep no state between calls.
 * Text is treated as code page 932 bytes where folders are compared, so double-byte characters are
 * stepped over whole. The keyed lists are built from the locked lists and take their own lock
 * first, then the member's; new code must keep that order to avoid deadlock. The lists hold bare
 * pointers and never free what these point to.
 */
#include "pagepane/htmshared.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pagepane/htmframe.h"
#include "win32/codepage.h"

bool HtmIsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Null and empty text both count as all space.
bool HtmIsAllSpace(const char* text) {
  for (; text && *text; ++text)
    if (!HtmIsSpace(*text)) return false;
  return true;
}

// Moves the caller's own pointer and returns the character it stops at, or 0 at the end of the
// text or for a null cursor.
char HtmSkipSpaces(const char*& cursor) {
  if (!cursor) return 0;
  while (*cursor && HtmIsSpace(*cursor)) ++cursor;
  return *cursor;
}

// Turns a decimal colour into the #rrggbb form: "255" becomes "#0000ff", and "12ab" is read as 12
// and becomes "#00000c". Text that does not start with a digit is left alone and still returns 1.
// Only a number above 0xFFFFFF returns 0, with the value unchanged.
int HtmNormalizeColorValue(std::string& value) {
  if (value.empty() || value[0] < '0' || value[0] > '9') return 1;
  // Digits only as far as they go, as a number reader would; a long run is out of range.
  uint64_t n = 0;
  for (size_t i = 0; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    n = n * 10 + static_cast<uint64_t>(value[i] - '0');
    if (n > 0xFFFFFF) return 0;
  }
  // Eight bytes are exactly enough for '#', six digits and the terminator, because n was limited
  // to 0xFFFFFF above.
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(n));
  value = text;
  return 1;
}

// Measures text line by line. The size is zeroed first, so a failure midway leaves 0 by 0 and not
// a partial result.
BOOL HtmGetTextExtent(HDC dc, const char* text, SIZE* out) {
  if (!out) return FALSE;
  *out = {0, 0};
  if (!text) return FALSE;
  LONG widest = 0, tallest = 0, lines = 0;
  const char* p = text;
  for (;;) {
    const char* end = p;
    while (*end && *end != '\r' && *end != '\n') ++end;
    SIZE s{0, 0};
    if (!GetTextExtentPoint32A(dc, p, static_cast<int>(end - p), &s)) return FALSE;
    widest = std::max(widest, s.cx);
    tallest = std::max(tallest, s.cy);
    ++lines;
    if (!*end) break;
    // CR LF is one break.
    p = end + ((end[0] == '\r' && end[1] == '\n') ? 2 : 1);
  }
  out->cx = widest;
  // Each line counts with the height of the tallest, so empty lines take up space too. A break at
  // the end starts one more line: "ab\n" is two lines high.
  out->cy = tallest * lines;
  return TRUE;
}

namespace {

bool IsLead(unsigned char c) { return pel::cp932::IsLeadByte(c); }

// Case folds single-byte letters only: a trail byte of a double-byte character may look like one.
bool SameFolder(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (IsLead(x)) {
      if (x != y || i + 1 >= a.size() || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

// The last character is a separator only when it is not the trail byte of a double-byte one.
bool EndsInSeparator(const std::string& path) {
  // The path has to be read from the start, since a last byte of 0x5C may be a backslash or the
  // second half of a character: the bytes 95 5C are one character and give false.
  bool last = false;
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (IsLead(c) && i + 1 < path.size()) {
      last = false;
      ++i;
      continue;
    }
    last = c == '\\' || c == '/';
  }
  return last;
}

}  // namespace

// Keeps each folder once, with a separator at its end: after "C:\Img", adding "c:\img\" returns
// false. Slash and backslash are not treated as equal, so "C:/Img/" would be added as well.
bool HtmAddFolderUnique(std::vector<std::string>& list, const char* path) {
  std::string folder = path ? path : "";
  if (!EndsInSeparator(folder)) folder += '\\';
  for (const std::string& have : list)
    if (SameFolder(have, folder)) return false;
  list.push_back(folder);
  return true;
}

namespace {

constexpr LONG kHimetricPerInch = 2540;

LONG Scale(LONG v, LONG num, LONG den) {
  // Multiplies in 64 bits, as a large coordinate times 2540 exceeds a LONG, and rounds to nearest
  // on both sides of zero: at 96 dpi, 100 himetric units give 4 pixels and -100 give -4. A zero
  // denominator returns the value unscaled.
  return den ? static_cast<LONG>((static_cast<int64_t>(v) * num + (v >= 0 ? den / 2 : -den / 2)) / den) : v;
}

// Both corners, x by xNum / xDen and y by yNum / yDen.
void ScaleRect(RECT* r, LONG xNum, LONG xDen, LONG yNum, LONG yDen) {
  r->left = Scale(r->left, xNum, xDen);
  r->right = Scale(r->right, xNum, xDen);
  r->top = Scale(r->top, yNum, yDen);
  r->bottom = Scale(r->bottom, yNum, yDen);
}

}  // namespace

void HtmRectToHimetric(HDC dc, RECT* rect) {
  if (rect)
    ScaleRect(rect, kHimetricPerInch, GetDeviceCaps(dc, LOGPIXELSX), kHimetricPerInch, GetDeviceCaps(dc, LOGPIXELSY));
}

void HtmRectFromHimetric(HDC dc, RECT* rect) {
  if (rect)
    ScaleRect(rect, GetDeviceCaps(dc, LOGPIXELSX), kHimetricPerInch, GetDeviceCaps(dc, LOGPIXELSY), kHimetricPerInch);
}

// Goes by the bit depth alone and does not look at biClrUsed. Depths above 8 bits give 0.
int HtmDibColorCount(const BITMAPINFOHEADER* header) {
  if (!header) return 0;
  switch (header->biBitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

char* HtmByteBuffer::Append(const void* bytes, size_t count) {
  if (!bytes || count == 0) return nullptr;
  // Rules out wrapping in both the sum and the rounding up below, so a huge count throws before
  // anything changes.
  if (count > SIZE_MAX - length - kStep) throw std::bad_alloc();
  if (length + count > capacity) {
    const size_t want = (length + count + kStep - 1) / kStep * kStep;
    // realloc may move the block, so pointers returned earlier become invalid, and bytes must not
    // point into this buffer. If it fails, data still owns the old block with its contents.
    auto* grown = static_cast<char*>(std::realloc(data, want));
    if (!grown) throw std::bad_alloc();
    data = grown;
    capacity = want;
  }
  std::memcpy(data + length, bytes, count);
  length += count;
  // Returns the start of the whole buffer, not of the appended part.
  return data;
}

void HtmByteBuffer::Free() {
  std::free(data);
  data = nullptr;
  length = capacity = 0;
}

const uint32_t* HtmKeyValueList::Last(const uint32_t* list) {
  if (!list || !*list) return nullptr;
  while (list[1]) ++list;
  return list;
}

// Each entry packs the key in the upper 16 bits and the value in the lower: key 5 with value 7 is
// 0x00050007. A zero word ends the list, so a zero key or value is refused.
bool HtmKeyValueList::Set(std::vector<uint32_t>& list, uint16_t key, uint16_t value) {
  if (!key || !value) return false;
  // Guarantees the terminator that stops the search loop and before which a new entry is inserted.
  if (list.empty() || list.back() != 0) list.push_back(0);
  for (size_t i = 0; list[i]; ++i)
    if ((list[i] >> 16) == key) {
      list[i] = uint32_t(key) << 16 | value;
      return true;
    }
  list.insert(list.end() - 1, uint32_t(key) << 16 | value);
  return true;
}

// Counts in bits 8 to 11 only and wraps from 15 to 0 without carrying into the bits above: 0x1F23
// becomes 0x1023.
uint32_t HtmNestCounterUp(uint32_t word) { return (word & ~0xF00u) | ((word + 0x100u) & 0xF00u); }

void HtmPtrArrayInsertAt(std::vector<void*>& array, size_t index, void* value, size_t count) {
  if (index >= array.size())
    array.resize(index + count, value);
  else
    array.insert(array.begin() + static_cast<std::ptrdiff_t>(index), count, value);
}

LONG CHtmRefObject::Release() {
  // The count is copied because the member is gone after the delete. Once this returns 0 or less,
  // the caller must not use the object.
  const LONG left = --m_nRefs;
  if (left <= 0) delete this;
  return left;
}

void* CHtmLockedList::Get(size_t index) {
  std::lock_guard<std::mutex> hold(m_lock);
  return index < m_items.size() ? m_items[index] : nullptr;
}

// To walk the list, take this snapshot: between separate Count and Get calls another thread may
// shift the indexes.
std::vector<void*> CHtmLockedList::Copy() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_items;
}

void CHtmLockedList::Add(void* pointer) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_items.push_back(pointer);
}

// Removes only the first match if a pointer was added twice. The result is the number left, also
// when nothing was found.
size_t CHtmLockedList::Remove(void* pointer) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto it = std::find(m_items.begin(), m_items.end(), pointer);
  if (it != m_items.end()) m_items.erase(it);
  return m_items.size();
}

size_t CHtmLockedList::Count() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_items.size();
}

void CHtmKeyedLists::Add(DWORD key, void* pointer) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto& member = m_lists[key];
  if (!member) member = std::make_unique<CHtmLockedList>(key);
  member->Add(pointer);
}

size_t CHtmKeyedLists::Remove(DWORD key, void* pointer) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto it = m_lists.find(key);
  // The outer lock is held from the removal to the erase, so no Add can put a pointer into a list
  // that is about to be dropped. The result counts the remaining keys, not pointers.
  if (it != m_lists.end() && it->second->Remove(pointer) == 0) m_lists.erase(it);
  return m_lists.size();
}

std::vector<void*> CHtmKeyedLists::Members(DWORD key) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto it = m_lists.find(key);
  return it == m_lists.end() ? std::vector<void*>{} : it->second->Copy();
}

void HtmSetWaitCursor(HtmWaitCursor* record) {
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  if (record) record->previous = previous;
}

void HtmRestoreCursor(HtmWaitCursor* record) {
  // The record must have been filled by HtmSetWaitCursor, since its handle is set as it stands.
  if (record) SetCursor(record->previous);
}

void HtmSetContainerStatus(CRURUrizareCtrl* control, const char* text) {
  if (control && control->Host()) control->Host()->StatusText(text);
}

bool HtmAllOuterOfKinds(const HtmOuterRecord* record) {
  // A chain that comes back on itself is walked once.
  const HtmOuterRecord* start = record;
  for (size_t steps = 0; record; record = record->next, ++steps) {
    if (record->kind != 6 && record->kind != 52) return false;
    if (steps > 0 && record == start) break;
    // Stops a chain whose loop does not pass through the start, which the check above cannot
    // notice.
    if (steps > (1u << 20)) return false;
  }
  return true;
}

void HtmSetFirstAddress(CHtmDocument* document, const char* address) {
  // Only the first address is kept; later calls neither replace it nor post the code again.
  if (!document || !address || !document->m_strFirstAddress.empty()) return;
  document->m_strFirstAddress = address;
  document->PostCode(6, 0);
}

void CHtmBlockStore::RecomputeObjectExtent() {
  objectUnion_ = HtmUnsetRect();
  if (root_ == kHtmNone) return;
  // Depth first from the root; each block is visited once, whatever its entries claim.
  std::vector<int32_t> pending{root_};
  std::vector<bool> seen;
  while (!pending.empty()) {
    const int32_t block = pending.back();
    pending.pop_back();
    const DWORD count = GetObjectCount(block);
    std::vector<HtmObjectEntry> entries(count);
    // Fewer entries may be read than were counted; the list is cut to those actually filled.
    if (count) entries.resize(ReadObjects(block, 0, count, entries.data()));
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      const int32_t id = it->block;
      HtmBlockEntry e;
      if (id < 0 || id == kHtmNone || !ReadBlockEntry(id, &e)) continue;
      // The table grows only after the block's entry could be read, so a bad id cannot make it
      // huge.
      if (size_t(id) >= seen.size()) seen.resize(size_t(id) + 1, false);
      if (seen[size_t(id)]) continue;
      seen[size_t(id)] = true;
      // A block without a right or bottom edge yet adds nothing to the union, but its own objects
      // are still visited.
      if (e.placed.right != kHtmNone && e.placed.bottom != kHtmNone) AddObjectRect(e.placed);
      pending.push_back(id);
    }
  }
}
