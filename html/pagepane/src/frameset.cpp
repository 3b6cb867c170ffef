// The parser's side of frameset pages: the records FRAMESET and FRAME make, the skip between
// frameset tags, and the test that keeps a frameset from replacing a page already shown.
#include <strings.h>

#include <cctype>
#include <cstring>

#include "markup.h"
#include "pagepane/htmattr.h"
#include "pagepane/htmparser.h"

// Builds the record tree of a frameset page while the parser runs. StartFrameset makes a record
// from the tag's attributes and goes down into it, AddFrame puts a frame into the next free slot,
// and EndFrameset goes back up through m_framesetStack; when the outermost record is left,
// FramesetDone sets m_nContinue to 0. Slots are filled strictly in order. A grid of rows and
// columns gets its rows as implicit records, made when content for them arrives. The main document
// owns the outermost record and slots own what is put in them, while the parser holds plain
// pointers only.
HtmFrameItem::~HtmFrameItem() {
  if (link) link->Release();
}

// A slot owns its nested record or its frame through unique_ptr, so the vector of slots can move
// it but not copy it.
HtmFrameSize::HtmFrameSize() = default;
HtmFrameSize::HtmFrameSize(HtmFrameSize&&) noexcept = default;
HtmFrameSize::~HtmFrameSize() = default;
HtmFramesetRecord::~HtmFramesetRecord() = default;

HtmFrameSize* HtmFramesetRecord::Next() {
  const int count = orientation == 1 ? rows : cols;
  // The slots left over give the index of the next one: with 3 rows of which 2 remain, 3 - 2 = 1.
  // Next does not use the slot up; the caller stores into it and then calls Filled.
  const int at = count - Remaining();
  if (Remaining() <= 0 || at < 0 || at >= static_cast<int>(sizes.size())) return nullptr;
  return &sizes[static_cast<size_t>(at)];
}

void HtmFramesetRecord::Filled() {
  int& r = orientation == 1 ? remainingRows : remainingCols;
  if (r > 0) --r;
}

void CHtmDocContext::SetFrameset(std::unique_ptr<HtmFramesetRecord> record) {
  CHtmDocContext* main = GetMainDocument();
  // The first record stays; a later one is destroyed together with the parameter.
  if (!main->m_pFrameset) main->m_pFrameset = std::move(record);
}

void CHtmDocContext::ClearFrameset() {
  CHtmDocContext* main = GetMainDocument();
  // The names map to plain pointers to frame items, so they go before the records that own those
  // items.
  main->m_frameNames.clear();
  main->m_pFrameset.reset();
  main->m_bFramesetAnnounced = 0;
}

void HtmParseFrameSize(const char* item, int count, int& value, int& kind) {
  const size_t n = std::strlen(item);
  kind = n && item[n - 1] == '%' ? 1 : n && item[n - 1] == '*' ? 2 : 0;
  std::string digits;
  // The *p test ends the loop at the terminator, which strchr would otherwise report as found.
  for (const char* p = item; *p && std::strchr("-+0123456789", *p); ++p) digits += *p;
  value = static_cast<int>(HtmAtoi(digits.c_str()));
  // A size below 1 becomes an equal share for a percentage and 1 otherwise: "0%" in a list of 4
  // gives 100 / 4 = 25, a plain "0" gives 1.
  if (value < 1) value = kind == 1 ? (count > 0 ? 100 / count : 0) : 1;
}

int HtmSkipFramesetContent(CGenByteStream* s) {
  static const char* const kKeep[] = {"!--", "FRAMESET", "/FRAMESET", "FRAME"};
  for (;;) {
    if (!s->SkipUntil('<')) return 0;
    // Marks the "<", so that a tag to be kept can be handed back whole.
    s->SetMark();
    s->SkipByte(1);
    BYTE* start = nullptr;
    int len = 0;
    if (!s->GetUntil('>', start, len, 1)) return 0;
    const int textLen = len - 1;  // without the ">"
    for (const char* keep : kKeep) {
      // Compares over the shorter length, so what follows the name does not matter: "FRAME src=a"
      // matches on its first 5 characters.
      const int n = std::min(textLen, static_cast<int>(std::strlen(keep)));
      if (n > 0 && strncasecmp(reinterpret_cast<const char*>(start), keep, static_cast<size_t>(n)) == 0) {
        s->GoBackMark();
        return 1;
      }
    }
    if (textLen > 0 && start[0] == '!') {  // a declaration: skipped as the tokenizer does
      // Goes back because the ">" found above need not be the end of the declaration.
      s->GoBackMark();
      s->SkipByte(2);
      if (!htm::SkipMarkup(s)) return 0;
    }
  }
}

namespace {

// f(name, value) for each attribute of the text (value null without "=").
template <class F>
void EachAttribute(char* text, F f) {
  int more = text ? 1 : 0;
  while (more) {
    char *name = nullptr, *value = nullptr;
    // The result tells whether more text follows, so the last attribute still reaches f before the
    // loop ends.
    more = HtmParseAttribute(text, name, value);
    if (!name) break;
    f(name, value);
  }
}

// ROWS and COLS come from the page: only this many items of a list are taken (the cell block
// holds no more), the rest are not even copied.
constexpr int kMaxListItems = 100;

// The number of items of a list up to the bound, counted without copying any.
int CountItems(const std::string& text) {
  std::string copy = text;
  char* rest = copy.data();
  char* item = nullptr;
  int n = 0;
  while (n < kMaxListItems && HtmNextListItem(rest, item)) ++n;
  return n;
}

// The first items of a list, the text itself left as it was.
void Split(std::string text, std::vector<std::string>& out) {
  out.reserve(static_cast<size_t>(CountItems(text)));
  char* rest = text.data();
  char* item = nullptr;
  while (out.size() < static_cast<size_t>(kMaxListItems) && HtmNextListItem(rest, item)) out.emplace_back(item);
}

void FillSizes(HtmFramesetRecord& r, const std::vector<std::string>& items) {
  const int count = static_cast<int>(items.size());
  // Sized once, before the record is stored: Next hands out pointers into this vector, which a
  // later resize would break.
  r.sizes.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) HtmParseFrameSize(items[i].c_str(), count, r.sizes[i].value, r.sizes[i].kind);
}

// Stores the record as the next entry of its enclosing record, or as the document's outermost.
HtmFramesetRecord* Store(std::unique_ptr<HtmFramesetRecord> record, HtmFramesetRecord* enclosing, CHtmDocContext* doc) {
  // Taken before the move; the object itself stays where it is, so r remains valid for the caller.
  HtmFramesetRecord* r = record.get();
  if (enclosing) {
    HtmFrameSize* next = enclosing->Next();
    // No free slot: the new record is destroyed on return and the enclosing one stays unchanged.
    if (!next) return nullptr;
    r->enclosing = enclosing;
    next->nested = std::move(record);
    enclosing->Filled();
    return r;
  }
  if (doc->GetFrameset()) return nullptr;
  doc->SetFrameset(std::move(record));
  return r;
}

// A grid's row: its columns from the grid's COLS, its borders from the grid.
HtmFramesetRecord* MakeGridRow(HtmFramesetRecord* grid, CHtmDocContext* doc) {
  if (!grid->IsGrid()) return nullptr;
  auto row = std::make_unique<HtmFramesetRecord>();
  std::vector<std::string> cols;
  Split(grid->keptCols, cols);
  row->orientation = 2;
  row->rows = 1;
  row->cols = static_cast<int>(cols.size());
  row->remainingCols = row->cols;
  row->remainingRows = 1;
  FillSizes(*row, cols);
  row->borderWidth = grid->borderWidth;
  row->borderColor = grid->borderColor;
  row->noBorder = grid->noBorder;
  // No end tag belongs to such a row; the mark lets AddFrame and PopFrameset leave it once it is
  // full.
  row->implicit = 1;
  return Store(std::move(row), grid, doc);
}

// The FRAMESET attributes as a new record; null when it gives no usable split.
HtmFramesetRecord* MakeFrameset(char* attributes, HtmFramesetRecord* enclosing, CHtmDocContext* doc) {
  auto r = std::make_unique<HtmFramesetRecord>();
  std::string rowsText, colsText;
  bool rowsGiven = false, colsGiven = false, frameBorderGiven = false;
  EachAttribute(attributes, [&](const char* name, char* value) {
    if (!strcasecmp(name, "rows") && value && *value && !rowsGiven) {
      rowsText = value;
      rowsGiven = true;
      // The attribute seen first sets the split: 1 for rows, 2 for columns.
      if (!r->orientation) r->orientation = 1;
    } else if (!strcasecmp(name, "cols") && value && *value && !colsGiven) {
      colsText = value;
      colsGiven = true;
      if (!r->orientation) r->orientation = 2;
    } else if (!strcasecmp(name, "border") && value) {
      const long v = HtmAtoi(value);
      // Kept between 0 and 100: "250" gives 100 and "-3" gives 0. Zero and below also switch the
      // borders off.
      r->borderWidth = v < 0 ? 0 : v > 100 ? 100 : static_cast<int>(v);
      if (v <= 0) r->noBorder = 1;
    } else if (!strcasecmp(name, "bordercolor") && value) {
      r->borderColor = HtmColorFromValue(value, 1);
    } else if (!strcasecmp(name, "frameborder") && value) {
      frameBorderGiven = true;
      r->noBorder = !strcasecmp(value, "no") || !strcmp(value, "0") ? 1 : 0;
    } else if (!strcasecmp(name, "onload") && value && *value && r->onLoad.empty()) {
      r->onLoad = value;
    } else if (!strcasecmp(name, "onunload") && value && *value && r->onUnload.empty()) {
      r->onUnload = value;
    }
  });
  if (!r->orientation) return nullptr;
  std::vector<std::string> rows, cols;
  Split(rowsText, rows);
  Split(colsText, cols);
  r->rows = rows.empty() ? 1 : static_cast<int>(rows.size());
  r->cols = cols.empty() ? 1 : static_cast<int>(cols.size());
  // One row with several columns is a column split, even if ROWS came first. When both counts are
  // 2 or more, the COLS text is kept for MakeGridRow: ROWS="*,*" COLS="*,*,*" makes 2 slots here,
  // and a slot later receives a row of 3.
  if (r->orientation == 1 && r->rows == 1 && r->cols >= 2) r->orientation = 2;
  if (r->orientation == 1 && r->rows >= 2 && r->cols >= 2) r->keptCols = colsText;
  r->remainingRows = r->rows;
  r->remainingCols = r->cols;
  if (r->orientation == 1) {
    if (rows.empty()) rows.emplace_back("*");
    FillSizes(*r, rows);
  } else {
    if (cols.empty()) cols.emplace_back("*");
    FillSizes(*r, cols);
  }
  if (enclosing) {
    // Inside another frameset the outer border width wins even over a BORDER given here. The
    // border switch is inherited only without FRAMEBORDER, the colour only when none was set.
    r->borderWidth = enclosing->borderWidth;
    if (!frameBorderGiven) r->noBorder = enclosing->noBorder;
    if (r->borderColor == 0xFFFFFFFF) r->borderColor = enclosing->borderColor;
  }
  return Store(std::move(r), enclosing, doc);
}

}  // namespace

bool CHtmParser::CountsAsVisible(CHtmNode* node) {
  // A hidden form field shows nothing, so it leaves a later frameset in force.
  if (node->IsKindOf(0x12)) return false;
  static const DWORD kKinds[] = {6, 8, 36, 37, 0x200, 0x900, 0x8002, 0x8003, 0x8004, 0x8007, 0x8013, 0x801E,
                                 0x801F, 0x8028, 0x8029, 0xC023};
  for (DWORD k : kKinds)
    if (node->IsKindOf(k)) return true;
  for (DWORD k = 0x8009; k <= 0x8011; ++k)
    if (node->IsKindOf(k)) return true;
  return false;
}

int CHtmParser::HasVisibleContent() {
  // m_bBodySeen keeps the answer at 1 even if m_bVisibleSeen is cleared afterwards.
  if (!m_bBodySeen && m_bVisibleSeen) m_bBodySeen = 1;
  return m_bBodySeen;
}

int CHtmParser::FramesetDone() {
  HtmFramesetRecord* top = m_pDoc->GetFrameset();
  if (top && top->rows >= 1 && top->cols >= 1) {
    CheckAbort();
    CHtmDocContext* main = m_pDoc->GetMainDocument();
    // The flag sits on the main document, so the notice goes out once until ClearFrameset resets
    // it.
    if (!main->m_bFramesetAnnounced) {
      main->m_bFramesetAnnounced = 1;
      m_pDoc->Deferred("frames ready", nullptr);
    }
  }
  return m_nContinue = 0;
}

int CHtmParser::PopFrameset() {
  if (m_framesetStack.empty()) {
    m_pFrameset = nullptr;
  } else {
    m_pFrameset = m_framesetStack.back();
    m_framesetStack.pop_back();
    // Coming back to a grid row that is already full goes up one more level, to the grid.
    if (m_pFrameset && m_pFrameset->implicit && !m_pFrameset->HasRoom()) {
      if (m_framesetStack.empty()) {
        m_pFrameset = nullptr;
      } else {
        m_pFrameset = m_framesetStack.back();
        m_framesetStack.pop_back();
      }
    }
  }
  // The outermost StartFrameset pushes a null entry, so null here means that the last open
  // frameset was left.
  if (!m_pFrameset) return FramesetDone();
  return m_nContinue = HtmSkipFramesetContent(m_pInput);
}

int CHtmParser::StartFrameset(char* attributes) {
  if (HasVisibleContent()) return 1;
  if (!m_pFrameset && m_pDoc->GetFrameset()) return 1;
  if (m_pFrameset && !m_pFrameset->HasRoom()) return 1;
  // One tag can push two entries, the grid and then its row, so there must be room for both.
  if (m_framesetStack.size() + 2 > kMaxFramesetDepth) return 1;
  if (m_pFrameset && m_pFrameset->IsGrid()) {
    m_framesetStack.push_back(m_pFrameset);
    m_pFrameset = MakeGridRow(m_pFrameset, m_pDoc);
  }
  // Pushed even if MakeFrameset then yields nothing: the end tag pops back to the same record and
  // the nesting stays in step.
  m_framesetStack.push_back(m_pFrameset);
  if (HtmFramesetRecord* r = MakeFrameset(attributes, m_pFrameset, m_pDoc)) m_pFrameset = r;
  return m_nContinue = HtmSkipFramesetContent(m_pInput);
}

int CHtmParser::EndFrameset() {
  if (HasVisibleContent() || !m_pFrameset) return 1;
  return PopFrameset();
}

int CHtmParser::AddFrame(char* attributes) {
  if (HasVisibleContent() || !m_pFrameset) return 1;
  // In a grid, the first frame of a row opens that row. With 2 by 2, frame 1 pushes the grid,
  // frame 2 fills the row and pops, frame 3 opens the second row, frame 4 pops again, and the end
  // tag then finishes the frameset.
  if (m_pFrameset->IsGrid() && m_pFrameset->HasRoom()) {
    m_framesetStack.push_back(m_pFrameset);
    m_pFrameset = MakeGridRow(m_pFrameset, m_pDoc);
    if (!m_pFrameset) return PopFrameset();
  }
  HtmFrameSize* next = m_pFrameset->Next();
  if (!next) return 1;
  auto item = std::make_unique<HtmFrameItem>();
  EachAttribute(attributes, [&](const char* name, char* value) {
    // Tested before the null check because this attribute counts without a value.
    if (!strcasecmp(name, "noresize")) {
      item->noResize = 1;
    } else if (!value) {
      return;
    } else if (!strcasecmp(name, "name")) {
      // A name that starts with anything but a letter, digit or underscore becomes empty, and the
      // frame is then not entered in the name map.
      item->name = std::isalnum(static_cast<unsigned char>(*value)) || *value == '_' ? value : "";
    } else if (!strcasecmp(name, "src")) {
      CleanValueText(value, VALUE_SKIP_LEADING | VALUE_REFERENCES | VALUE_DROP_LINE_ENDS);
      // A repeated SRC replaces the earlier link, whose reference is given back here; the item's
      // destructor releases the last one.
      if (item->link) item->link->Release();
      item->link = m_pDoc->MakeLink(value);
    } else if (!strcasecmp(name, "marginwidth") || !strcasecmp(name, "marginheight")) {
      // Character 6 of the name tells marginwidth from marginheight. Values below 1 become 1.
      const long v = HtmAtoi(value);
      (name[6] == 'w' || name[6] == 'W' ? item->marginWidth : item->marginHeight) = v < 1 ? 1 : static_cast<int>(v);
    } else if (!strcasecmp(name, "scrolling")) {
      item->scrolling = !strcasecmp(value, "yes") ? 1 : !strcasecmp(value, "no") ? 2 : 0;
    } else if (!strcasecmp(name, "frameborder")) {
      item->noBorder = !strcasecmp(value, "no") ? 1 : 0;
    }
  });
  item->owner = m_pFrameset;
  if (!item->name.empty()) m_pDoc->FrameNames()[item->name] = item.get();
  next->frame = std::move(item);
  m_pFrameset->Filled();
  if (m_pFrameset->implicit && !m_pFrameset->HasRoom()) return PopFrameset();
  return m_nContinue = HtmSkipFramesetContent(m_pInput);
}
