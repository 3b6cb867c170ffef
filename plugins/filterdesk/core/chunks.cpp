#include "filterdesk/chunks.h"

#include "com/owned.h"
#include "storageapi/storage.h"
#include "win32/windows.h"

namespace filterdesk {
namespace {

enum Kind {
  kTitle = 0,
  kAuthor = 1,
  kKeywords = 2,
  kLastAuthor = 3,
  kLastSaved = 4,
  kCreated = 6,
  kContents = 7,
  kRevisions = 10,
  kEditTime = 11,
  kLastPrinted = 12,
  kPrintedBy = 13,
  kPaper = 14,
};

struct Recognised {
  const char16_t* property;  // after U+FF20; null: body text
  const GUID* set;
  PROPID id;
  int kind;
  int flag;  // index into the attribute flags
};

// In the order entries are tested.
const Recognised kTable[] = {
    {nullptr, &FMTID_Storage, 19, kContents, 0},
    {u"見出し", &FMTID_SummaryInformation, 2, kTitle, 1},
    {u"作成者", &FMTID_SummaryInformation, 4, kAuthor, 2},
    {u"キーワード", &FMTID_SummaryInformation, 5, kKeywords, 3},
    {u"前回更新者", &FMTID_SummaryInformation, 8, kLastAuthor, 4},
    {u"前回更新日時", &FMTID_SummaryInformation, 13, kLastSaved, 5},
    {u"作成日時", &FMTID_Storage, 15, kCreated, 6},
    {u"更新回数", &FMTID_PellucraneDocument, 0x31000009, kRevisions, 7},
    {u"総編集時間", &FMTID_PellucraneDocument, 0x3100000A, kEditTime, 8},
    {u"前回印刷日時", &FMTID_PellucraneDocument, 0x3100000B, kLastPrinted, 9},
    {u"前回印刷者", &FMTID_PellucraneDocument, 0x31100009, kPrintedBy, 10},
    {u"用紙サイズ", &FMTID_PellucraneDocument, 0x3110000A, kPaper, 11},
};
constexpr int kFlags = 12;
static_assert(kFlags <= 15);

bool IsTextKind(int k) {
  return k == kTitle || k == kAuthor || k == kKeywords || k == kLastAuthor || k == kContents || k == kPrintedBy ||
         k == kPaper;
}

bool IsValueKind(int k) {
  return k == kLastSaved || k == kCreated || k == kRevisions || k == kEditTime || k == kLastPrinted;
}

bool IsBodyName(std::u16string_view name) {
  if (name.empty() || name[0] == kVarePropertyMark) return false;
  for (std::u16string_view body : {std::u16string_view(kVareBodyText), std::u16string_view(kVareBodyTextHalf)})
    if (name == body || name.substr(1) == body) return true;
  return false;
}

// Empty blocks in a row after which a source counts as broken.
constexpr int kMaxEmptyBlocks = 100000;

}  // namespace

void ChunkWalker::Init(ULONG flags, ULONG count, const FULLPROPSPEC* attributes) {
  flags_ = flags;
  for (bool& w : wanted_) w = false;
  for (ULONG i = 0; attributes && i < count; ++i) {
    const FULLPROPSPEC& a = attributes[i];
    if (a.psProperty.ulKind != PRSPEC_PROPID) continue;
    for (const Recognised& r : kTable)
      if (a.guidPropSet == *r.set && a.psProperty.propid == r.id) wanted_[r.flag] = true;
  }
  if (count == 0) {
    if (flags & IFILTER_INIT_APPLY_INDEX_ATTRIBUTES)
      for (bool& w : wanted_) w = true;
    else if (flags == 0)
      wanted_[0] = true;
  }
  nextId_ = 0;
  end_ = false;
  delivered_ = false;
  secondSource_ = false;
  kind_ = -1;
  held_ = false;
  buffers_ = nullptr;
  bufferCount_ = 0;
  initialised_ = true;
}

void ChunkWalker::SetSources(NextBlock engine, NextBlock vessel) {
  engine_ = std::move(engine);
  vessel_ = std::move(vessel);
}

void ChunkWalker::Clear() {
  initialised_ = false;
  held_ = false;
  buffers_ = nullptr;
  bufferCount_ = 0;
  kind_ = -1;
}

bool ChunkWalker::Ask() {
  error_ = S_OK;
  for (int empty = 0; empty < kMaxEmptyBlocks; ++empty) {
    int32_t r = 2;
    TextBlock* const* buffers = nullptr;
    size_t count = 0;
    if (!secondSource_) {
      if (!engine_) return false;
      r = engine_(&buffers, &count);
      if (r == VARE_NO_MORE_BLOCKS) {
        secondSource_ = true;
        continue;
      }
    } else {
      if (!vessel_) return false;
      r = vessel_(&buffers, &count);
      if (r == VARE_NO_MORE_BLOCKS) return false;
    }
    if (r < 0) {
      error_ = E_FAIL;
      return false;
    }
    buffers_ = buffers;
    bufferCount_ = buffers ? count : 0;
    held_ = true;
    if (TakeBuffer(0)) return true;
    held_ = false;  // nothing in it: ask again
  }
  error_ = E_FAIL;
  return false;
}

// Makes buffer `index` current; false past the last buffer or at an empty one after the first.
bool ChunkWalker::TakeBuffer(size_t index) {
  for (; index < bufferCount_; ++index) {
    bufferIndex_ = index;
    reader_ = TextBlockReader(buffers_[index]);
    if (buffers_[index] && buffers_[index][0] != 0) return true;
    if (index > 0) return false;
  }
  return false;
}

bool ChunkWalker::TestEntry(std::u16string_view name, const char16_t* value, STAT_CHUNK* chunk) {
  const Recognised* hit = nullptr;
  if (IsBodyName(name)) {
    if (wanted_[0]) hit = &kTable[0];
  } else if (!name.empty() && name[0] == kVarePropertyMark) {
    for (const Recognised& r : kTable)
      if (r.property && name.substr(1) == r.property && wanted_[r.flag]) hit = &r;
    if (hit) wanted_[hit->flag] = false;  // each property gives one chunk per Init
  }
  if (!hit) return false;
  kind_ = hit->kind;
  text_ = value ? value : u"";
  afterCr_ = false;
  spaceDone_ = false;
  chunk->idChunk = nextId_++;
  chunk->breakType = CHUNK_NO_BREAK;
  chunk->flags = IsTextKind(kind_) ? CHUNK_TEXT : CHUNK_VALUE;
  chunk->locale = 0x411;
  chunk->attribute.guidPropSet = *hit->set;
  chunk->attribute.psProperty.ulKind = PRSPEC_PROPID;
  chunk->attribute.psProperty.propid = hit->id;
  chunk->idChunkSource = chunk->idChunk;
  return true;
}

SCODE ChunkWalker::GetChunk(STAT_CHUNK* chunk) {
  if (!initialised_ || !chunk) return E_FAIL;
  if (end_) return FILTER_E_END_OF_CHUNKS;
  delivered_ = false;
  for (;;) {
    if (!held_) {
      if (!Ask()) {
        if (error_ != S_OK) return error_;
        end_ = true;
        kind_ = -1;
        return FILTER_E_END_OF_CHUNKS;
      }
    }
    std::u16string_view name;
    const char16_t* value = nullptr;
    uint16_t values = 0;
    while (reader_.Next(&name, &value, &values)) {
      chunk->cwcStartSource = 0;
      chunk->cwcLenSource = 0;
      if (TestEntry(name, value, chunk)) return S_OK;
    }
    if (!TakeBuffer(bufferIndex_ + 1)) held_ = false;
  }
}

SCODE ChunkWalker::GetText(ULONG* count, WCHAR* buffer) {
  if (!initialised_) return E_FAIL;
  if (end_ || delivered_) return FILTER_E_END_OF_CHUNKS;
  if (!IsTextKind(kind_)) return FILTER_E_NO_MORE_TEXT;
  if (!count || (!buffer && *count)) return E_INVALIDARG;
  const bool paragraphs = flags_ & IFILTER_INIT_CANON_PARAGRAPHS;
  const bool spaces = flags_ & IFILTER_INIT_CANON_SPACES;
  ULONG room = *count, n = 0;
  for (; n < room && *text_; ++text_) {
    WCHAR c = *text_, out;
    if (c == u'\r') {
      out = paragraphs ? u'\u2029' : u'\n';
    } else if (c == u'\n') {
      out = afterCr_ ? u'\0' : paragraphs ? u'\u2029' : u'\n';
    } else if (c == u'\u3000') {
      out = spaces ? u' ' : c;
    } else {
      out = c < 0x20 ? u' ' : c;
    }
    afterCr_ = c == u'\r';
    buffer[n++] = out;
  }
  if (*text_) {
    *count = n;
    return S_OK;
  }
  if (kind_ == kContents && spreadsheet_ && !spaceDone_) {
    if (n == room) {
      *count = n;
      return S_OK;  // the space comes alone with the next call
    }
    buffer[n++] = u' ';
    spaceDone_ = true;
  }
  *count = n;
  delivered_ = true;
  return FILTER_S_LAST_TEXT;
}

SCODE ChunkWalker::GetValue(PROPVARIANT** value) {
  if (!value) return E_INVALIDARG;
  *value = nullptr;
  if (end_ || delivered_ || !IsValueKind(kind_)) return FILTER_E_NO_VALUES;
  pel::com::UniqueTaskMem<PROPVARIANT> held(static_cast<PROPVARIANT*>(CoTaskMemAlloc(sizeof(PROPVARIANT))));
  if (!held) return E_OUTOFMEMORY;
  PROPVARIANT* v = held.get();
  *v = PROPVARIANT{};
  std::u16string_view text(text_);
  bool ok;
  if (kind_ == kRevisions) {
    v->vt = VT_I4;
    ok = ParseInteger(text, &v->lVal);
  } else if (kind_ == kEditTime) {
    v->vt = VT_I4;
    ok = ParseDuration(text, &v->lVal);
  } else {
    v->vt = VT_DATE;
    ok = ParseLocalDate(text, &v->date);
  }
  delivered_ = true;
  if (!ok) return E_FAIL;
  *value = held.release();
  return S_OK;
}

bool ParseInteger(std::u16string_view text, LONG* value) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int64_t v = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
    v = v * 10 + (text[i] - u'0');
    if (v > 0x80000000ll) return false;
  }
  while (i < text.size() && text[i] == u' ') ++i;
  if (digits == 0 || i != text.size() || (!negative && v > 0x7FFFFFFF)) return false;
  *value = LONG(negative ? -v : v);
  return true;
}

bool ParseDuration(std::u16string_view text, LONG* seconds) {
  int64_t total = 0;
  for (;;) {
    size_t colon = text.find(u':');
    LONG part = 0;
    std::u16string_view piece = text.substr(0, colon);
    if (!piece.empty() && !ParseInteger(piece, &part)) return false;
    total = total * 60 + part;
    if (total > 0x7FFFFFFF || total < -0x7FFFFFFFll) return false;
    if (colon == std::u16string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  *seconds = LONG(total);
  return true;
}

bool ParseLocalDate(std::u16string_view text, DATE* date) {
  // Year, month, day, hour, minute, second, each up to its separator; missing ones are 0.
  WORD fields[6] = {};
  const char16_t separators[6] = {u'/', u'/', u'-', u':', u':', u'\0'};
  for (int f = 0; f < 6 && !text.empty(); ++f) {
    size_t end = separators[f] ? text.find(separators[f]) : std::u16string_view::npos;
    if (f == 5) end = text.find(u':');
    LONG v = 0;
    if (!ParseInteger(text.substr(0, end), &v) || v < 0 || v > 0x7FFF) return false;
    fields[f] = WORD(v);
    text = end == std::u16string_view::npos ? std::u16string_view() : text.substr(end + 1);
  }
  SYSTEMTIME local{};
  local.wYear = fields[0];
  local.wMonth = fields[1];
  local.wDay = fields[2];
  local.wHour = fields[3];
  local.wMinute = fields[4];
  local.wSecond = fields[5];
  FILETIME localFile{}, utcFile{};
  SYSTEMTIME utc{};
  WORD dosDate = 0, dosTime = 0;
  if (!SystemTimeToFileTime(&local, &localFile) || !LocalFileTimeToFileTime(&localFile, &utcFile) ||
      !FileTimeToSystemTime(&utcFile, &utc) || utc.wYear < 1980 || utc.wYear > 2107)
    return false;
  dosDate = WORD((utc.wYear - 1980) << 9 | utc.wMonth << 5 | utc.wDay);
  dosTime = WORD(utc.wHour << 11 | utc.wMinute << 5 | utc.wSecond / 2);
  return DosDateTimeToVariantTime(dosDate, dosTime, date) != 0;
}

}  // namespace filterdesk
