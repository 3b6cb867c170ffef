// The PLF search objects. Documents are converted to UTF-16 once; the byte offset of every unit
// is kept, so offsets come back as the document's own bytes (code page 932 writes a few
// characters below U+0100, such as the multiplication sign, in two bytes).
#include "seekstring/plf.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/library.h"
#include "win32/owned.h"
#include "win32/registry.h"

namespace {

// Bit j set when units[j] takes two bytes in code page 932 (not ASCII, not half-width kana),
// for up to 64 units: a document's every unit is asked once, 16 at a time where SSE2 is.
uint64_t TwoByteUnits(const char16_t* units, size_t n) {
  // Bits at n and above stay zero, which lets the caller count a partly filled last word without
  // masking it.
  uint64_t word = 0;
  size_t j = 0;
#ifdef __SSE2__
  const __m128i ascii = _mm_set1_epi16(0x7F), kanaBase = _mm_set1_epi16(short(0xFF61)),
                kanaSpan = _mm_set1_epi16(0xFF9F - 0xFF61), zero = _mm_setzero_si128();
  auto narrow = [&](const char16_t* p) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Saturating subtraction leaves zero exactly for values up to 0x7F, which gives the unsigned
    // comparison that SSE2 lacks.
    const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(c, ascii), zero);
    // The first subtraction wraps, so units below 0xFF61 become large numbers and one upper bound
    // tests both ends of the kana range.
    const __m128i kana = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(c, kanaBase), kanaSpan), zero);
    return _mm_or_si128(low, kana);
  };
  for (; j + 16 <= n; j += 16) {
    // Packing turns each 16-bit mask into one byte, so movemask yields one bit a unit. Those bits
    // mark the one-byte units, hence the inversion before they are shifted into place.
    const uint32_t bits = uint32_t(_mm_movemask_epi8(_mm_packs_epi16(narrow(units + j), narrow(units + j + 8))));
    word |= uint64_t(~bits & 0xFFFF) << j;
  }
#endif
  for (; j < n; ++j) {
    const char16_t c = units[j];
    // The same test for the units left over. U+3042 minus 0xFF61 wraps to 0x30E1, above 0x3E, so
    // its bit is set; U+FF71 gives 0x10 and stays clear.
    word |= uint64_t(c >= 0x80 && uint16_t(c - 0xFF61) > 0xFF9F - 0xFF61) << j;
  }
  return word;
}

// The bits set in a word, without the library call that __builtin_popcountll makes where the
// instruction is not assumed.
inline unsigned BitsSet(uint64_t w) {
  // Counts are summed in place, first for pairs of bits, then for groups of four, then for bytes.
  // The multiplication adds the eight byte counts into the top byte, where the largest sum, 64,
  // still fits.
  w = w - ((w >> 1) & 0x5555555555555555u);
  w = (w & 0x3333333333333333u) + ((w >> 2) & 0x3333333333333333u);
  w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return unsigned((w * 0x0101010101010101u) >> 56);
}

std::optional<std::u16string> Convert(const char* text, size_t length) {
  return pel::cp932::ToUtf16(std::string_view(text, length));
}

// The default name stands when the key or value is absent, is not a REG_SZ, is empty, or is too
// long for the buffer.
std::string WordsplitName() {
  pel::win32::UniqueKey key;
  std::string name = "wordsplit.DLL";
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pellucrane\\Seekstring", 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
    char buf[MAX_PATH] = {};
    // One byte is held back from the query, so the zeroed buffer stays terminated even when the
    // stored value has no zero of its own.
    DWORD size = sizeof(buf) - 1, type = 0;
    if (RegQueryValueExA(key.get(), "WordsplitLibrary", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && buf[0])
      name = buf;
  }
  return name;
}

}  // namespace

// ---- the common object

PEL_IMPLEMENT_DYNAMIC_RECORD(CPlkFindObj, CObject)
PEL_IMPLEMENT_DYNAMIC_RECORD(CPlkReguler, CPlkFindObj)
PEL_IMPLEMENT_DYNAMIC_RECORD(CPlkQoba, CPlkFindObj)

namespace {
::pel::mfc::ClassRegistration registerFindObj(&CPlkFindObj::classCPlkFindObj);
::pel::mfc::ClassRegistration registerReguler(&CPlkReguler::classCPlkReguler);
::pel::mfc::ClassRegistration registerQoba(&CPlkQoba::classCPlkQoba);
}  // namespace

CPlkFindObj::CPlkFindObj() = default;
CPlkFindObj::~CPlkFindObj() = default;

// Only stores the mode; the flag has no effect here and matters to CPlkQoba alone.
BOOL CPlkFindObj::SetMode(int mode, int) {
  mode_ = uint32_t(mode);
  return TRUE;
}
BOOL CPlkFindObj::SetDirection(int direction) {
  direction_ = direction;
  return TRUE;
}
// The base object can hold a document but cannot search: the pattern, start, find and replace
// calls refuse until a derived class overrides them.
BOOL CPlkFindObj::SetFindString(const char*) { return FALSE; }
BOOL CPlkFindObj::SetDocument(const char* text, int length) { return ConvertDocument(text, length); }
BOOL CPlkFindObj::SetStartPos(int) { return FALSE; }
BOOL CPlkFindObj::FindFirst() { return FALSE; }
BOOL CPlkFindObj::FindNext() { return FALSE; }
BOOL CPlkFindObj::GetFoundPos(int*, int*) { return FALSE; }
int CPlkFindObj::SetReplaceString(const char*) { return 0; }
int CPlkFindObj::GetReplacedString(char*, int) { return 0; }

bool CPlkFindObj::ConvertDocument(const char* text, int length) {
  // The old document goes first, so a failed conversion leaves none behind. The new tables are
  // built in locals and moved in together at the end.
  haveDocument_ = false;
  document_.clear();
  twoBytes_.clear();
  blockByte_.clear();
  units_ = bytes_ = 0;
  if (!text) return false;
  // A length of zero or less means that the text is zero-terminated.
  const size_t n = length > 0 ? size_t(length) : std::strlen(text);
  auto units = Convert(text, n);
  if (!units) return false;
  const size_t count = units->size();
  std::vector<uint64_t> two(count / 64 + 1, 0);
  // Each Shift-JIS character is one unit, of one byte when it is ASCII or half-width kana and
  // else of two: told from each unit alone, with no chain through the bytes. No double-byte
  // code decodes to those, so the count is never low, and it is exact when it is the text's
  // length; else (broken or odd single bytes) walk the bytes.
  size_t total = count;
  const char16_t* w = units->data();
  for (size_t k = 0; k * 64 < count; ++k) {
    const size_t inWord = std::min<size_t>(64, count - k * 64);
    const uint64_t word = TwoByteUnits(w + k * 64, inWord);
    two[k] = word;
    total += BitsSet(word);
  }
  // For "a" followed by one kanji, n is 3 and the units give 2 + 1 = 3, so the bits are right as
  // they stand. A difference means that they cannot be used and are worked out again.
  if (total != n) {
    std::fill(two.begin(), two.end(), 0);
    size_t i = 0, u = 0;
    while (i < n && u < count) {
      // A lead byte that is the last byte of the text has no partner and counts as a single byte.
      if (pel::cp932::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < n) {
        two[u >> 6] |= uint64_t{1} << (u & 63);
        i += 2;
      } else {
        ++i;
      }
      ++u;
    }
    total = i;
    if (i != n || u != count) {
      // Not one unit a character after all: count each unit's bytes as code page 932 writes it.
      std::fill(two.begin(), two.end(), 0);
      total = 0;
      for (u = 0; u < count; ++u) {
        auto bytes = pel::cp932::FromUtf16(std::u16string_view(&(*units)[u], 1));
        // A unit that code page 932 cannot write counts as one byte.
        const size_t b = bytes ? bytes->size() : 1;
        if (b >= 2) two[u >> 6] |= uint64_t{1} << (u & 63);
        total += b >= 2 ? 2 : 1;
      }
    }
  }
  std::vector<int> blocks(count / 64 + 1, 0);
  int at = 0;
  for (size_t k = 0; k < blocks.size(); ++k) {
    // Each entry is the byte offset at which its block begins. If 10 of the first 64 units take
    // two bytes, the second entry is 74. When count is a multiple of 64, the extra last entry
    // holds the end of the document, which ByteOfUnit reads for the unit just past the last.
    blocks[k] = at;
    const size_t inBlock = std::min<size_t>(64, count - std::min(count, k * 64));
    at += int(inBlock + BitsSet(two[k]));
  }
  document_ = std::move(*units);
  twoBytes_ = std::move(two);
  blockByte_ = std::move(blocks);
  units_ = int(count);
  bytes_ = int(total);
  haveDocument_ = true;
  return true;
}

// An offset inside a double-byte character moves on to the next unit. With units beginning at
// bytes 0, 1 and 3, offset 2 gives unit 2. Inside the document's last character the result is
// units_, the end position, and not -1.
int CPlkFindObj::UnitOfByte(int byteOffset) const {
  if (!haveDocument_ || byteOffset < 0 || byteOffset >= bytes_) return -1;
  // The first unit whose bytes begin at or after the offset.
  const size_t k = size_t(std::upper_bound(blockByte_.begin(), blockByte_.end(), byteOffset) - blockByte_.begin()) - 1;
  // Within the block the unit j begins j bytes on, and one more for each two-byte unit before
  // it: the first j whose bytes reach the offset, by halves.
  const unsigned target = unsigned(byteOffset - blockByte_[k]);
  const uint64_t word = twoBytes_[k];
  unsigned lo = 0, hi = 64;
  while (lo < hi) {
    const unsigned mid = (lo + hi) / 2;
    // The mask keeps the units before mid, so the sum is the byte at which mid begins. It grows
    // with mid, which the halving depends on; mid is at most 63, so the shift stays in range.
    if (mid + BitsSet(word & ((uint64_t{1} << mid) - 1)) >= target)
      hi = mid;
    else
      lo = mid + 1;
  }
  // lo can reach 64 when the offset falls in the second byte of the block's last unit; the sum is
  // then the first unit of the next block.
  return int(k * 64 + lo);
}

int CPlkFindObj::ByteOfUnit(int unit) const {
  // The table is empty until a document has been converted.
  if (blockByte_.empty()) return 0;
  // units_ itself is allowed and gives bytes_, so the end of a match at the end of the text
  // converts as well.
  unit = std::clamp(unit, 0, units_);
  const size_t k = size_t(unit) >> 6;
  const uint64_t below = (uint64_t{1} << (unit & 63)) - 1;
  return blockByte_[k] + int((unit & 63) + BitsSet(twoBytes_[k] & below));
}

// ---- the regular-expression object

BOOL CPlkReguler::SetMode(int mode, int) {
  mode_ = uint32_t(mode);
  changedMode_ = true;
  return TRUE;
}

// Both searches call this, so a mode or direction set between them takes effect at the next one.
// Only mode 0 ignores case; any other value searches with no mode bits.
void CPlkReguler::ApplyMode() {
  regexp_.SetMode(mode_ == 0 ? REGEXP_MODE_NOCASE : 0);
  regexp_.SetDirection(direction_);
  changedMode_ = false;
}

BOOL CPlkReguler::SetFindString(const char* text) {
  if (!text || !*text) {
    error_ = REGEXP_ERR_NO_PATTERN;
    return FALSE;
  }
  auto units = Convert(text, std::strlen(text));
  if (!units) {
    error_ = PLF_ERR_CONVERSION;
    return FALSE;
  }
  pattern_ = *units;
  error_ = regexp_.Compile(pattern_.c_str());
  // A new pattern makes the last match invalid, so GetFoundPos and GetReplacedString refuse until
  // the next successful search.
  status_ = REGEXP_NOT_FOUND;
  return error_ == 0;
}

BOOL CPlkReguler::SetDocument(const char* text, int length) {
  status_ = REGEXP_NOT_FOUND;
  if (!text || (length <= 0 && !*text)) {
    error_ = REGEXP_ERR_NO_SUBJECT;
    haveDocument_ = false;
    return FALSE;
  }
  if (!ConvertDocument(text, length)) {
    error_ = PLF_ERR_CONVERSION;
    return FALSE;
  }
  // The engine gets the new text only in FindFirst, so after SetDocument a FindFirst has to come
  // before FindNext.
  regexp_.Reset();
  return TRUE;
}

BOOL CPlkReguler::SetStartPos(int byteOffset) {
  int unit = UnitOfByte(byteOffset);
  if (unit < 0) return FALSE;
  // Kept for each later FindFirst, not just the next one.
  start_ = unit;
  return TRUE;
}

BOOL CPlkReguler::FindFirst() {
  status_ = REGEXP_NOT_FOUND;
  if (!haveDocument_) {
    error_ = REGEXP_ERR_NO_SUBJECT;
    return FALSE;
  }
  // The direction goes in before the subject because the default start depends on it: 0 forward,
  // the end backward. SetPosition comes after SetString so that it applies to the new subject.
  regexp_.SetDirection(direction_);
  if (regexp_.SetString(document_.data(), int(document_.size())) != 0) return FALSE;
  if (start_ >= 0) regexp_.SetPosition(start_);
  ApplyMode();
  status_ = regexp_.SearchFirst();
  if (status_ == REGEXP_ERROR) error_ = regexp_.GetError();
  return status_ == REGEXP_FOUND;
}

BOOL CPlkReguler::FindNext() {
  ApplyMode();
  status_ = regexp_.SearchNext();
  if (status_ == REGEXP_ERROR) error_ = regexp_.GetError();
  return status_ == REGEXP_FOUND;
}

BOOL CPlkReguler::GetFoundPos(int* start, int* end) {
  if (status_ != REGEXP_FOUND || !start || !end) return FALSE;
  // The engine counts in units and the caller in bytes, with the end just past the match. In "a"
  // followed by a kanji, a match on the kanji is unit 1, length 1, and is reported as bytes 1 to
  // 3.
  const int pos = regexp_.GetFoundPos();
  *start = ByteOfUnit(pos);
  *end = ByteOfUnit(pos + regexp_.GetFoundLen());
  return TRUE;
}

// Returns -1 for null text, 0 when the text has no UTF-16 form, and 1 otherwise.
int CPlkReguler::SetReplaceString(const char* text) {
  if (!text) return -1;
  auto units = Convert(text, std::strlen(text));
  if (!units) {
    error_ = PLF_ERR_CONVERSION;
    return FALSE;
  }
  replacement_ = *units;
  regexp_.CompileReplaceStr(replacement_.c_str());
  return TRUE;
}

int CPlkReguler::GetReplacedString(char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  if (status_ != REGEXP_FOUND) return 0;
  CSprStrInners* block = regexp_.GetReplaceStr();
  if (!block) return 0;
  // The block's count includes its terminating zero, which is left out of the conversion.
  auto bytes = pel::cp932::FromUtf16(std::u16string_view(block->text, size_t(block->count - 1)));
  std::free(block);
  if (!bytes) return 0;
  // With no buffer the result is the size needed, terminator included; with a buffer it is the
  // number of bytes written, terminator excluded.
  if (!buffer) return int(bytes->size()) + 1;
  if (size <= 0) return 0;
  // At most size - 1 bytes, never half a double-byte character.
  size_t n = 0;
  while (n < bytes->size()) {
    size_t step = pel::cp932::IsLeadByte(static_cast<unsigned char>((*bytes)[n])) && n + 1 < bytes->size() ? 2 : 1;
    // With three bytes of result, "a" and a double-byte character, and a size of 3, two bytes are
    // free: "a" fits, the pair would make 3, so only "a" is written and 1 is returned.
    if (n + step > size_t(size - 1)) break;
    n += step;
  }
  std::memcpy(buffer, bytes->data(), n);
  buffer[n] = 0;
  return int(n);
}

// ---- the fuzzy object

CPlkQoba::CPlkQoba() { mode_ = PLF_DEFAULT_RULE; }

// The body runs before library_ is destroyed, so close_ still points into a loaded module.
CPlkQoba::~CPlkQoba() { CloseMatcher(); }

BOOL CPlkQoba::Initialize() {
  library_.reset(LoadLibraryA(WordsplitName().c_str()));
  if (!library_) return FALSE;
  // A missing export leaves its slot null. Only QobaGetVersion is required here; the other
  // pointers are tested where they are used.
  auto bind = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(GetProcAddress(library_.get(), name));
  };
  bind(getVersion_, "QobaGetVersion");
  bind(open_, "QobaOpen");
  bind(setRule_, "QobaSetRule");
  bind(errorInfo_, "QobaGetErrorInfo");
  bind(exclusive_, "QobaGetExclusiveExpRule");
  bind(matching_, "QobaPaternMatching");
  bind(result_, "QobaGetMatchingResult");
  bind(reopen_, "QobaReOpen");
  bind(close_, "QobaClose");
  if (!getVersion_) return FALSE;
  // This version goes back to the library in QobaOpen and in every rule.
  version_ = getVersion_();
  return TRUE;
}

BOOL CPlkQoba::SetMode(int mode, int flag) {
  // Bits 0x1 and 0x800 are forced on, and bit 0x8 follows the flag instead of the mode. A mode of
  // -1 with flag 0 stays 0xFFFFFFFF, which ApplyRules reads as the default rule.
  mode_ = uint32_t(mode) | 0x801u;
  if (flag == 0)
    mode_ |= 0x8u;
  else
    mode_ &= ~0x8u;
  return TRUE;
}

// May be called repeatedly: the handle is zeroed once closed, and a result waiting on it is
// forgotten too.
void CPlkQoba::CloseMatcher() {
  if (handle_ && close_) close_(handle_);
  handle_ = 0;
  pending_ = false;
}

BOOL CPlkQoba::ApplyRules() {
  if (!setRule_ || !handle_) return FALSE;
  // Bits are dropped from this copy alone; mode_ keeps what the caller asked for, and the next
  // call starts from it again.
  QobaRule rule{version_, mode_ == 0xFFFFFFFFu ? PLF_DEFAULT_RULE : mode_};
  // Each round drops at least one bit, so 33 rounds are enough.
  for (int round = 0; round < 33; ++round) {
    if (setRule_(handle_, &rule)) return TRUE;
    if (!errorInfo_ || errorInfo_(handle_) != QOBA_ERR_EXCLUSIVE || !exclusive_) return FALSE;
    int32_t count = 0;
    const int32_t* pairs = exclusive_(handle_, &count);
    if (!pairs || count <= 0) return FALSE;
    const uint32_t before = rule.rule;
    // The library lists its conflicts as pairs of rule bits. The second of each pair is given up
    // and the first stays, then the reduced rule is offered again.
    for (int32_t i = 0; i < count; ++i) rule.rule &= ~uint32_t(pairs[2 * i + 1]);
    // If nothing was dropped, the next round would offer the same rule, so it ends here.
    if (rule.rule == before) return FALSE;
  }
  return FALSE;
}

BOOL CPlkQoba::SetFindString(const char* text) {
  // The old matcher is closed before the new text is looked at, so after a bad pattern FindNext
  // refuses and does not search for the previous one.
  CloseMatcher();
  if (!text || !*text || !open_) return FALSE;
  auto units = Convert(text, std::strlen(text));
  if (!units) return FALSE;
  pattern_ = *units;
  handle_ = open_(reinterpret_cast<const WCHAR*>(pattern_.c_str()), version_, 0);
  if (!handle_) return FALSE;
  return ApplyRules();
}

BOOL CPlkQoba::SetDocument(const char* text, int length) {
  found_ = false;
  matchStart_ = matchEnd_ = 0;
  return ConvertDocument(text, length);
}

BOOL CPlkQoba::SetStartPos(int byteOffset) {
  if (!haveDocument_) return FALSE;
  int unit = UnitOfByte(byteOffset);
  if (unit < 0) return FALSE;
  // An empty match at the start position, which FindFirst then widens.
  matchStart_ = matchEnd_ = unit;
  return TRUE;
}

BOOL CPlkQoba::FindFirst() {
  // Cancels the step that FindNext takes past the last match. From start position 10 the bounds
  // become 9 and 11, so a forward search begins at unit 10 and a backward one covers the 10 units
  // before it.
  --matchStart_;
  ++matchEnd_;
  return FindNext();
}

BOOL CPlkQoba::FindNext() {
  found_ = false;
  if (!haveDocument_ || !handle_ || !matching_) return FALSE;
  // A matcher that has reported a match is reopened before it is used again.
  if (pending_) {
    if (reopen_) reopen_(handle_);
    pending_ = false;
  }
  // Applied at each search, so a SetMode made after SetFindString still counts.
  if (!ApplyRules()) return FALSE;
  const int length = int(document_.size());
  int offset, count;
  if (direction_ == 0) {
    // One unit past the start of the last match, not past its end, so overlapping matches are
    // found: after a match on units 4 to 7 the search goes on at 5.
    offset = std::clamp(matchStart_ + 1, 0, length);
    count = length - offset;
  } else {
    offset = 0;
    // Backward, the text passed ends one unit before the end of the last match, so that same match
    // cannot come back.
    count = std::clamp(matchEnd_ - 1, 0, length);
  }
  static const int32_t one = 1;
  QobaRequest request{1, &one, reinterpret_cast<const WCHAR*>(document_.data() + offset), count, 1,
                      direction_ ? 1 : 0, 0};
  if (matching_(handle_, &request) <= 0) return FALSE;
  // Set before the result is read, so the matcher is reopened next time even when the result is
  // not taken.
  pending_ = true;
  const QobaResult* result = result_ ? result_(handle_) : nullptr;
  if (!result || !result->match || result->match->usable != 1) return FALSE;
  // The two ends may come in either order, and both belong to the match; they count from the start
  // of the text passed. With offset 5, the ends 2 and 0 give units 5 up to, but not including, 8.
  int a = std::min(result->match->first, result->match->last), b = std::max(result->match->first, result->match->last);
  if (a < 0 || b >= count) return FALSE;  // a result outside the text passed is not taken
  matchStart_ = a + offset;
  matchEnd_ = b + 1 + offset;
  found_ = true;
  return TRUE;
}

BOOL CPlkQoba::GetFoundPos(int* start, int* end) {
  if (!found_ || !start || !end) return FALSE;
  *start = ByteOfUnit(matchStart_);
  *end = ByteOfUnit(matchEnd_);
  return TRUE;
}

// Fuzzy matching has no replacement: text is accepted without being kept, and GetReplacedString
// gives an empty string.
int CPlkQoba::SetReplaceString(const char* text) { return text ? 0 : -1; }
int CPlkQoba::GetReplacedString(char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  return 0;
}

// ---- the flat functions

extern "C" {

DWORD PLFVersion() { return 0x10003; }

// The caller owns the object and gives it back through PLFClose. Null means an unknown kind or,
// for the fuzzy one, a library that did not load or has no version function.
CPlkFindObj* PLFOpen(int kind) {
  CPlkFindObj* obj = nullptr;
  if (kind == PLF_KIND_REGEXP)
    obj = new CPlkReguler;
  else if (kind == PLF_KIND_FUZZY)
    obj = new CPlkQoba;
  else
    return nullptr;
  if (!obj->Initialize()) {
    delete obj;
    return nullptr;
  }
  return obj;
}

// These wrappers answer a null object with FALSE or 0 and otherwise pass the call to the object's
// own class.
BOOL PLFSetMode(CPlkFindObj* obj, int mode, int flag) { return obj ? obj->SetMode(mode, flag) : FALSE; }
BOOL PLFSetDirection(CPlkFindObj* obj, int direction) { return obj ? obj->SetDirection(direction) : FALSE; }
BOOL PLFSetFindString(CPlkFindObj* obj, const char* text) { return obj ? obj->SetFindString(text) : FALSE; }
BOOL PLFSetDocument(CPlkFindObj* obj, const char* text, int length) {
  return obj ? obj->SetDocument(text, length) : FALSE;
}
BOOL PLFSetStartPos(CPlkFindObj* obj, int byteOffset) { return obj ? obj->SetStartPos(byteOffset) : FALSE; }
BOOL PLFFindFirst(CPlkFindObj* obj) { return obj ? obj->FindFirst() : FALSE; }
BOOL PLFFindNext(CPlkFindObj* obj) { return obj ? obj->FindNext() : FALSE; }
BOOL PLFGetFoundPos(CPlkFindObj* obj, int* start, int* end) { return obj ? obj->GetFoundPos(start, end) : FALSE; }
// Null is allowed, as delete ignores it.
void PLFClose(CPlkFindObj* obj) { delete obj; }
int PLFSetReplaceString(CPlkFindObj* obj, const char* text) {
  // Null text is tested before the object, so it gives -1 even when the object is null as well.
  if (!text) return -1;
  return obj ? obj->SetReplaceString(text) : 0;
}
int PLFGetReplacedString(CPlkFindObj* obj, char* buffer, int size) {
  return obj ? obj->GetReplacedString(buffer, size) : 0;
}

}  // extern "C"
