#include "textstore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "byteorder.h"
#include "textstream.h"

namespace docconv {

namespace {

constexpr uint32_t kStep = 1024;
// A line's arrays stay within what a storage-library value may hold in memory, as they did
// when they were such values.
constexpr uint64_t kMaxLineBytes = uint64_t(256) << 20;
constexpr uint32_t kMaxItemWords = 512;
constexpr uint16_t kLayoutCodes[12] = {0, 1, 16, 32, 33, 34, 48, 49, 64, 65, 80, 81};

uint16_t Lo(uint32_t v) { return uint16_t(v); }
uint16_t Hi(uint32_t v) { return uint16_t(v >> 16); }

// Words of the items without a setter of their own; 0 for identifiers held elsewhere or never written.
uint16_t PlainItemWords(uint16_t id) {
  if (id == 2 || id == 62) return 3;
  if (id == 3) return 4;
  if ((id >= 20 && id <= 22) || id == 24 || id == 33) return 2;
  if (id == 1 || (id >= 4 && id <= 19) || id == 37 || id == 45 || id == 46 || (id >= 48 && id <= 54) ||
      (id >= 57 && id <= 61) || id == 63 || id == 64)
    return 1;
  return 0;
}

// The sub-items of the border and shading record: identifier, presence word, values, words.

uint16_t Word(const uint8_t* p, size_t at) {
  uint16_t v;
  std::memcpy(&v, p + at, 2);
  return v;
}

// A line's growable array of characters, run starts or run records. Every paragraph has
// its own, most of them short: they start small and double, where the store's step of 1024
// items would hold some 45 KB for each line of a long document. They never leave the store,
// so they are plain heap blocks: three storage-library values for every paragraph cost more
// than the paragraph's conversion.
template <class Item>
int32_t Make(Item** items, uint32_t* capacity, uint32_t need) {
  if (need <= *capacity) return 0;
  uint64_t n = *capacity ? uint64_t(*capacity) * 2 : 16;
  while (n < need) n *= 2;
  if (n * sizeof(Item) > kMaxLineBytes) n = need;
  if (n * sizeof(Item) > kMaxLineBytes) return VESSEL_E_MEMORY;
  void* v = std::realloc(*items, size_t(n * sizeof(Item)));
  if (!v) return VESSEL_E_MEMORY;
  *items = static_cast<Item*>(v);
  *capacity = uint32_t(n);
  return 0;
}

// The entries of one line in an (line, index) table: the first and one past the last.
template <class Value>
void LineRange(const CIndexedTable<Value>& t, int32_t line, uint32_t* from, uint32_t* to) {
  t.Find(line, 0, from);
  uint32_t i = *from;
  while (i < t.count && t[i].position == line) ++i;
  *to = i;
}

}  // namespace

COutputTextStore::COutputTextStore() {
  signedHighest = true;
  InitRunAttributes(&base);
  attributes_.Reset();
}

bool COutputTextStore::Locate(int32_t line, uint16_t cell, uint32_t* index) const {
  return Bisect(
      lines,
      [&](const LineEntry& e) {
        int c = Compare(e.line, line);
        return c ? c : Compare(e.cell, cell);
      },
      index);
}

const COutputTextStore::LineEntry* COutputTextStore::FindLine(int32_t line, uint16_t cell) const {
  uint32_t i = 0;
  return Locate(line, cell, &i) ? &lines[i] : nullptr;
}

int32_t COutputTextStore::AppendText(int32_t line, uint16_t cell, const uint16_t* chars, RunAttrs record,
                                     uint32_t count) {
  if (count == 0) return 0;
  if (count > 0x7FFFFFFFu) return VESSEL_E_ARGUMENT;
  uint32_t i = 0;
  bool created = false;
  if (!Locate(line, cell, &i)) {
    LineEntry e{};
    e.line = line;
    e.cell = cell;
    if (int32_t r = lines.InsertAt(i, e); r < 0) return r;
    created = true;
  }
  LineEntry& e = lines[i];
  int32_t r = 0;
  if (uint64_t(e.length) + count > 0x7FFFFFFFu) r = VESSEL_E_MEMORY;
  if (r >= 0) r = Make(&e.text, &e.textCapacity, e.length + count);
  uint32_t runCapacity = e.runCapacity;
  if (r >= 0) r = Make(&e.starts, &runCapacity, e.runCount + 1);
  if (r >= 0) r = Make(&e.runs, &e.runCapacity, e.runCount + 1);
  if (r < 0) {
    if (created) {
      std::free(e.text);
      std::free(e.starts);
      std::free(e.runs);
      lines.RemoveAt(i);
    }
    return r;
  }
  std::memcpy(e.text + e.length, chars, size_t(count) * 2);
  e.starts[e.runCount] = e.length;
  e.runs[e.runCount] = record;
  ++e.runCount;
  e.length += count;
  return 0;
}

int32_t COutputTextStore::InlineMarks(int32_t line, uint16_t cell) {
  uint32_t i = 0;
  if (!Bisect(
          entries,
          [&](const CMarkTable::Entry& e) {
            int c = Compare(e.position, line);
            return c ? c : Compare(e.slot, cell);
          },
          &i))
    return 0;
  CMarkTable::Entry e = entries[i];
  int32_t r = AppendText(line, cell, e.codes, base, e.total);
  Val_Free(e.codes);
  Val_Free(e.offsets);
  Val_Free(e.attributes);
  entries.RemoveAt(i);
  return r;
}

int32_t COutputTextStore::AddTextPoint(int32_t line, uint16_t cell, uint32_t mark, int32_t offset) {
  if (const LineEntry* e = FindLine(line, cell)) offset += int32_t(e->length);
  return textPoints.Append(TextPoint{line, cell, 1, offset, mark});
}

int32_t COutputTextStore::SetCellAttrs(int32_t line, uint16_t cell, RunAttrs record, uint16_t alignment) {
  // "No alignment" stays apart from the real values so that the cell tag can say so.
  if (alignment > 4 && alignment != kNoCellAlignment) alignment = 0;
  if (int32_t r = cellRecords.EnsureRoom(); r < 0) return r;
  if (int32_t r = cellAlignments.EnsureRoom(); r < 0) return r;
  cellRecords.Put(line, cell, record);
  return cellAlignments.Put(line, cell, alignment);
}

int32_t COutputTextStore::SetParagraphItem(int32_t line, uint16_t id, const uint16_t* words, uint16_t count) {
  if (PlainItemWords(id) == 0 || count != PlainItemWords(id)) return VESSEL_E_ARGUMENT;
  ItemWords v{};
  v.count = count;
  std::memcpy(v.words, words, size_t(count) * 2);
  Track(line);
  return paragraphItems.Put(line, id, v);
}

int32_t COutputTextStore::InsertBreak(int32_t line, uint16_t code, int32_t value) {
  switch (code) {
    case 0: return Insert3(line, uint16_t(value));
    case 1: return Insert4(line, uint16_t(value));
    case 16: return Insert5(line, value);
    default: break;
  }
  for (int i = 3; i < 12; ++i)
    if (kLayoutCodes[i] == code) {
      Track(line);
      return breaks[i - 3].Insert(line, value, true);
    }
  return VESSEL_E_ARGUMENT;
}

int32_t COutputTextStore::SetRuleKind(int32_t line, uint16_t column, uint16_t kind, RunAttrs record) {
  Track(line);
  return ruleKinds.Put(line, column, RuleKind{kind, record});
}

int32_t COutputTextStore::SetRuleSpan(int32_t line, uint16_t column, uint16_t kind, uint16_t columns,
                                      RunAttrs record) {
  Track(line);
  return ruleSpans.Put(line, column, RuleSpan{kind, columns, record});
}

// The story's text grows by half of what it holds (at least one step), so that a long story
// is copied a bounded number of times rather than once per step.
int32_t COutputTextStore::Grow(uint32_t n) {
  if (text_.capacity - text_.count >= n) return 0;
  uint64_t need = uint64_t(text_.count) + n;
  if (need > 0x7FFFFFFFu) return VESSEL_E_MEMORY;
  uint64_t grown = uint64_t(text_.capacity) + std::max<uint64_t>(kStep, text_.capacity / 2);
  uint64_t target = std::min<uint64_t>(std::max(grown, need), 0x7FFFFFFFu);
  uint32_t count = text_.count;
  if (int32_t r = text_.Reserve(uint32_t(target)); r < 0) return r;
  text_.count = count;
  return 0;
}

int32_t COutputTextStore::AppendText(const uint16_t* words, uint32_t count) {
  if (int32_t r = Grow(count); r < 0) return r;
  std::memcpy(text_.items + text_.count, words, size_t(count) * 2);
  SwapShortArrayBytes(text_.items + text_.count, count);
  text_.count += count;
  return 0;
}

int32_t COutputTextStore::Emit(const uint16_t* words, uint32_t count, const RunAttrs& record) {
  if (count == 0) return 0;
  if (int32_t r = AppendText(words, count); r < 0) return r;
  return attributes_.EncodeRunAttributes(record, count);
}

int32_t COutputTextStore::EmitLayoutTag(int32_t line, bool* wrote) {
  *wrote = false;
  const CPositionTable<int32_t>* tables[12] = {&sectionColumns, &sectionColumnsEnd, &sectionNumber};
  for (int i = 3; i < 12; ++i) tables[i] = &breaks[i - 3];
  int found = -1;
  int32_t value = 0;
  for (int i = 0; i < 12; ++i)
    if (const int32_t* v = tables[i]->At(line)) {
      found = i;
      value = *v;
    }
  if (found < 0) return 0;
  const uint16_t* lineValue = sectionStart.At(line);
  const uint16_t tag[13] = {28, 32, 12, 0, kLayoutCodes[found], Lo(uint32_t(value)), Hi(uint32_t(value)),
                            uint16_t(lineValue ? *lineValue : 0), 12, 0, 32, 31, 10};
  if (int32_t r = Emit(tag, 13, base); r < 0) return r;
  *wrote = true;
  return 0;
}

uint16_t COutputTextStore::CountGridCells() const {
  if (!grid_.items) return 0;
  const uint32_t c = grid_.count;
  auto rule = [&](uint32_t i) { return (grid_[i] & 0xF7) != 0; };
  uint32_t count = 0;
  for (uint32_t i = 0; i < c;) {
    while (i < c && !rule(i)) ++i;
    ++i;
    while (i < c && rule(i)) ++i;
    ++i;
    ++count;
  }
  if (count == 0) count = 1;
  return uint16_t(count > 0xFFFF ? 0xFFFF : count);
}

int32_t COutputTextStore::EmitCellTag(int32_t line, uint16_t n, bool* ok) {
  *ok = true;
  if (!grid_.items) return 0;
  const uint32_t c = grid_.count;
  auto rule = [&](uint32_t i) { return (grid_[i] & 0xF7) != 0; };
  uint32_t p = 0;
  for (uint32_t k = 0; k < n; ++k) {
    ++p;
    while (p < c && !rule(p)) ++p;
    if (p >= c) {
      *ok = false;
      return 0;
    }
  }
  uint32_t q = p + 1;
  while (q < c && !rule(q)) ++q;
  if (q > c) q = c;
  if (p != 0) p += (p & 1) ? 1 : 2;
  if (q != c) q -= ((q & 1) || q < 2) ? 1 : 2;
  if (!(q >= p && q - p > 1)) {
    *ok = false;
    return 0;
  }
  const uint16_t* align = line == -1 ? nullptr : cellAlignments.At(line, n);
  const RunAttrs* record = line == -1 ? nullptr : cellRecords.At(line, n);
  const uint16_t a = !align || *align == kNoCellAlignment ? 255 : *align;
  const uint16_t tag[12] = {28, 48, 12, 0, uint16_t(p), uint16_t(q), a, 0, 12, 0, 48, 31};
  return Emit(tag, 12, record ? *record : base);
}

int32_t COutputTextStore::EmitLineEnd(bool plain) {
  const uint16_t end = !grid_.items || plain ? 10 : 14;
  return Emit(&end, 1, base);
}

int32_t COutputTextStore::PlaceTextPoints(int32_t line, uint16_t cell) {
  while (point_ < textPoints.count && textPoints[point_].line == line && textPoints[point_].cell == cell) {
    const TextPoint& t = textPoints[point_];
    if (int32_t r = points_.SetPoint(uint16_t(t.mark), int32_t(text_.count) + t.offset); r < 0) return r;
    ++point_;
  }
  return 0;
}

void COutputTextStore::TakeWidth(int32_t line) {
  if (const uint16_t* w = gridColumns.At(line)) lineWidth = *w;
}

int32_t COutputTextStore::BuildGrid(int32_t line, CVesselBuffer<uint16_t>* groups,
                                    CVesselBuffer<RunAttrs>* records) {
  DropGrid();
  const uint32_t c = uint32_t(lineWidth) * 2;
  if (c == 0) return 0;
  uint32_t kindsFrom = 0, kindsTo = 0, spansFrom = 0, spansTo = 0;
  LineRange(ruleKinds, line, &kindsFrom, &kindsTo);
  LineRange(ruleSpans, line, &spansFrom, &spansTo);
  if (kindsFrom == kindsTo && spansFrom == spansTo) return 0;  // no rules: every column alike, no grid
  CVesselBuffer<uint8_t> bytes;
  CVesselBuffer<RunAttrs> columnRecords;
  if (int32_t r = bytes.Reserve(c); r < 0) return r;
  if (int32_t r = columnRecords.Reserve(c); r < 0) return r;
  bytes.count = columnRecords.count = c;
  std::memset(bytes.items, 0, c);
  std::memset(static_cast<void*>(columnRecords.items), 0, size_t(c) * sizeof(RunAttrs));
  for (uint32_t i = kindsFrom; i < kindsTo; ++i) {
    uint32_t col = ruleKinds[i].index;
    if (col >= c) continue;
    bytes[col] = uint8_t((bytes[col] & ~3u) | (ruleKinds[i].value.kind & 3));
    columnRecords[col] = ruleKinds[i].value.record;
  }
  for (uint32_t i = spansFrom; i < spansTo; ++i) {
    const RuleSpan& s = ruleSpans[i].value;
    for (uint32_t col = ruleSpans[i].index, k = 0; k < s.columns && col < c; ++k, ++col) {
      bytes[col] = uint8_t((bytes[col] & ~12u) | (s.kind & 3) << 2);
      if (!ruleKinds.At(line, uint16_t(col))) columnRecords[col] = s.record;
    }
  }
  for (uint32_t start = 0; start < c;) {
    uint32_t end = start + 1;
    while (end < c && bytes[end] == bytes[start] &&
           std::memcmp(&columnRecords[end], &columnRecords[start], sizeof(RunAttrs)) == 0)
      ++end;
    uint16_t b = bytes[start];
    if (b & 3) b |= (start & 1) ? 16 : 32;
    const uint16_t words[2] = {b, uint16_t(end - start - 1)};
    int32_t r = groups->Append(words[0]);
    if (r >= 0) r = groups->Append(words[1]);
    if (r >= 0) r = records->Append(columnRecords[start]);
    if (r < 0) {
      groups->Free();
      records->Free();
      return r;
    }
    start = end;
  }
  if (records->count <= 1) {  // all columns alike: no grid
    groups->Free();
    records->Free();
    return 0;
  }
  // The column bytes become the current grid.
  if (int32_t r = grid_.Reserve(c); r < 0) {
    groups->Free();
    records->Free();
    return r;
  }
  std::memcpy(grid_.items, bytes.items, c);
  grid_.count = c;
  return 0;
}

int32_t COutputTextStore::EmitParagraphTag(int32_t line) {
  uint16_t items[kMaxItemWords];
  uint32_t n = 0;
  auto item = [&](uint16_t id, std::initializer_list<uint16_t> words) {
    if (n + 2 + words.size() > kMaxItemWords) return;
    items[n++] = id;
    items[n++] = uint16_t(words.size());
    for (uint16_t w : words) items[n++] = w;
  };
  for (uint16_t id = 0; id <= 97; ++id) {
    switch (id) {
      case 0:
        if (const uint16_t* v = code0.At(line); v && *v) item(0, {*v});
        continue;
      case 23:
        if (const uint16_t* v = code23.At(line)) item(23, {*v});
        continue;
      case 32:
        if (const LineSpacing* v = code32.At(line))
          item(32, {Lo(uint32_t(v->a)), Hi(uint32_t(v->a)), Lo(uint32_t(v->b)), Hi(uint32_t(v->b))});
        continue;
      case 34:
        if (const int32_t* v = code34.At(line)) item(34, {Hi(uint32_t(*v)), Lo(uint32_t(*v))});
        continue;
      case 35:
        if (const int32_t* v = code35.At(line)) item(35, {Hi(uint32_t(*v)), Lo(uint32_t(*v))});
        continue;
      case 36:
        if (const uint16_t* v = code36.At(line)) item(36, {*v});
        continue;
      case 38:
        if (const ParagraphGroup* v = code38.At(line))
          item(38, {Lo(uint32_t(v->a)), Hi(uint32_t(v->a)), Lo(uint32_t(v->b)), Hi(uint32_t(v->b)), v->c});
        continue;
      case 42:
        if (const TabStops* v = code42.At(line)) {
          uint16_t count = v->count > 32 ? 32 : v->count;
          items[n++] = 42;
          items[n++] = uint16_t(2 * count + 2);
          items[n++] = v->first;
          items[n++] = count;
          for (uint16_t i = 0; i < count; ++i) {
            items[n++] = v->positions[i];
            items[n++] = v->kinds[i];
          }
        }
        continue;
      case 44:
        if (const uint16_t* v = code44.At(line)) item(44, {*v});
        continue;
      case 55:
        if (const uint16_t* v = code55.At(line)) item(55, {*v});
        continue;
      case 56:
        if (const uint16_t* v = code56.At(line)) item(56, {*v});
        continue;
      case 96:
        if (const uint16_t* v = code96.At(line)) item(96, {*v});
        continue;
      case 97:
        if (const BorderRecord* v = borders.At(line)) {
          uint32_t head = n;
          n += 2;
          for (const BorderSubItem& s : kBorderSubItems) {
            if (!Word(v->bytes, s.presence)) continue;
            items[n++] = s.id;
            items[n++] = s.words;
            for (uint16_t w = 0; w < s.words; ++w) items[n++] = Word(v->bytes, s.at + 2u * w);
          }
          if (n == head + 2) {
            n = head;
          } else {
            items[head] = 97;
            items[head + 1] = uint16_t(n - head - 2);
          }
        }
        continue;
      default:
        break;
    }
    if (const ItemWords* v = paragraphItems.At(line, id)) {
      items[n++] = id;
      items[n++] = v->count;
      for (uint16_t w = 0; w < v->count; ++w) items[n++] = v->words[w];
    }
  }
  CVesselBuffer<uint16_t> groups;
  CVesselBuffer<RunAttrs> records;
  if (int32_t r = BuildGrid(line, &groups, &records); r < 0) {
    DropGrid();
    return r;
  }
  const uint32_t g = records.count;
  if (n == 0 && g == 0) return 0;
  const uint32_t total = n + 10 + (g ? 2 * g + 3 : 0);
  const uint16_t head[4] = {28, 16, Lo(total), Hi(total)};
  const uint16_t ruled[3] = {143, uint16_t(2 * g + 1), uint16_t(lineWidth * 2)};
  const uint16_t trailer[6] = {0xFFFF, 0, Lo(total), Hi(total), 16, 31};
  int32_t r = Emit(head, 4, base);
  if (r >= 0) r = Emit(items, n, base);
  if (r >= 0 && g) {
    r = Emit(ruled, 3, base);
    for (uint32_t i = 0; r >= 0 && i < g; ++i) r = Emit(groups.items + 2 * i, 2, records[i]);
  }
  if (r >= 0) r = Emit(trailer, 6, base);
  return r;
}

// Cell tags (and the cells' text points) of cells from..to of the current grid.
int32_t COutputTextStore::Cells(int32_t line, uint32_t from, uint32_t to, bool* last) {
  for (uint32_t k = from; k <= to && k <= 0xFFFF; ++k) {
    if (k != 0)
      if (int32_t r = PlaceTextPoints(line, uint16_t(k)); r < 0) return r;
    if (int32_t r = EmitCellTag(line, uint16_t(k), last); r < 0) return r;
  }
  return 0;
}

int32_t COutputTextStore::BuildBody() {
  text_.count = 0;
  attributes_.ClearBytes();
  point_ = 0;
  TakeWidth(0);
  bool ok = true;

  // The story's leading attributes, then line 0 when it opens with a layout tag.
  if (int32_t r = EmitParagraphTag(-1); r < 0) return r;
  auto closeGrid = [&](int32_t line) -> int32_t {
    if (!grid_.items) return 0;
    int32_t r = EmitCellTag(line, 0, &ok);
    if (r >= 0) r = EmitLineEnd(true);
    if (r >= 0) r = EmitLineEnd(false);
    return r;
  };
  if (int32_t r = closeGrid(-1); r < 0) return r;
  DropGrid();
  bool wrote = false;
  int64_t current = 0;
  if (int32_t r = EmitLayoutTag(0, &wrote); r < 0) return r;
  if (wrote) {
    if (int32_t r = EmitParagraphTag(0); r < 0) return r;
    if (int32_t r = closeGrid(0); r < 0) return r;
    current = 1;
  }
  uint32_t g = CountGridCells();
  uint32_t k = 1;
  int64_t lastLine = -1;
  bool any = false;

  for (uint32_t i = 0; i < lines.count; ++i) {
    const LineEntry& e = lines[i];
    const int64_t E = e.line;
    bool layoutE = false;
    for (int64_t L = current; L <= E; ++L)
      if (int32_t r = EmitLayoutTag(int32_t(L), &layoutE); r < 0) return r;
    for (int64_t L = current; L <= E; ++L) {
      TakeWidth(int32_t(L));
      DropGrid();
      if (int32_t r = EmitParagraphTag(int32_t(L)); r < 0) return r;
      g = CountGridCells();
      if (int32_t r = PlaceTextPoints(int32_t(L), 0); r < 0) return r;
      if (L < E - 1) {
        if (grid_.items)
          if (int32_t r = Cells(int32_t(L), 0, g, &ok); r < 0) return r;
        if (layoutE) {
          if (int32_t r = EmitLineEnd(false); r < 0) return r;
          layoutE = false;
        }
      }
      k = 0;
      current = L + 1;
    }
    bool attempted = false, last = true;
    for (; k <= e.cell && k < g; ++k) {
      if (k != 0)
        if (int32_t r = PlaceTextPoints(e.line, uint16_t(k)); r < 0) return r;
      if (int32_t r = EmitCellTag(e.line, uint16_t(k), &last); r < 0) return r;
      attempted = true;
    }
    if (!attempted || last) {
      if (int32_t r = AppendText(e.text, e.length); r < 0) return r;
      for (uint32_t j = 0; j < e.runCount; ++j) {
        uint32_t end = j + 1 < e.runCount ? e.starts[j + 1] : e.length;
        if (int32_t r = attributes_.EncodeRunAttributes(e.runs[j], end - e.starts[j]); r < 0) return r;
      }
    } else if (k == g) {
      const uint16_t end = 14;
      if (int32_t r = Emit(&end, 1, base); r < 0) return r;
    }
    lastLine = E;
    any = true;
  }

  if (any) {
    bool wroteCell = false;
    for (; k < g; ++k) {
      bool tag = false;
      if (int32_t r = PlaceTextPoints(int32_t(lastLine), uint16_t(k)); r < 0) return r;
      if (int32_t r = EmitCellTag(int32_t(lastLine), uint16_t(k), &tag); r < 0) return r;
      wroteCell = wroteCell || tag;
    }
    if (wroteCell)
      if (int32_t r = EmitLineEnd(false); r < 0) return r;
  }
  const int64_t end = int64_t(highest);
  for (int64_t L = any ? lastLine + 1 : 1; L < end; ++L) {
    TakeWidth(int32_t(L));
    DropGrid();
    if (int32_t r = EmitLayoutTag(int32_t(L), &wrote); r < 0) return r;
    if (wrote) continue;
    if (int32_t r = EmitParagraphTag(int32_t(L)); r < 0) return r;
    if (grid_.items) {
      if (int32_t r = PlaceTextPoints(int32_t(L), 0); r < 0) return r;
      if (int32_t r = Cells(int32_t(L), 0, CountGridCells(), &ok); r < 0) return r;
    }
    if (int32_t r = EmitLineEnd(false); r < 0) return r;
  }
  return attributes_.FlushRepeat();
}

int32_t COutputTextStore::BuildText() {
  int32_t r = BuildBody();
  DropGrid();
  return r;
}

void COutputTextStore::GetBuffers(const uint16_t** text, uint32_t* count, const uint8_t** attributes,
                                  uint32_t* length) const {
  *text = text_.items;
  *count = text_.count;
  *attributes = attributes_.Bytes();
  *length = attributes_.Length();
}

int32_t COutputTextStore::WriteTextStream(VesselHandle output, int selector) {
  CTaggedTableStream table;
  if (int32_t r = BuildText(); r < 0) return r;
  VesselHandle stream = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode0(output, selector == 1 ? u"Footnote" : u"DocumentText", &stream); r < 0)
    return r;
  int32_t r = AppendTextBlock(&table, 0, text_.items, text_.count, attributes_.Bytes(), attributes_.Length());
  if (r >= 0) r = table.Write(stream);
  Stg_ReleaseStream(stream);
  if (r < 0) return r;
  if (selector == 0 || selector == 1) r = points_.WriteTables(output, selector, 0);
  points_.Clear();
  return r;
}

int32_t COutputTextStore::AddLayoutBoxPositionTables(int32_t frame) {
  if (points_.WriteTables(VESSEL_NONE, 2, frame) >= 0) points_.Clear();
  return points_.WriteTables(VESSEL_NONE, 2, frame);
}

void COutputTextStore::Reset() {
  text_.Free();
  attributes_.FreeBytes();
  attributes_.Reset();
  highest = 0;
  code0.Free(), code23.Free(), code36.Free(), code44.Free(), code55.Free(), code56.Free(), code96.Free();
  sectionStart.Free(), gridColumns.Free(), code32.Free(), code34.Free(), code35.Free();
  sectionColumns.Free(), sectionColumnsEnd.Free(), sectionNumber.Free(), code38.Free(), code42.Free();
  borders.Free(), borderPairs.Free(), borderRuns.Free(), indexedRecords.Free(), indexedKinds.Free();
  for (auto& b : breaks) b.Free();
  paragraphItems.Free(), ruleKinds.Free(), ruleSpans.Free(), cellRecords.Free(), cellAlignments.Free();
  textPoints.Free();
  for (uint32_t i = 0; i < lines.count; ++i) {
    std::free(lines[i].text);
    std::free(lines[i].starts);
    std::free(lines[i].runs);
  }
  lines.Free();
  CMarkTable::Free();
  grid_.Free();
  points_.Clear();
  point_ = 0;
  lineWidth = 80;
}

}  // namespace docconv
