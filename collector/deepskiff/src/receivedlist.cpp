#include "receivedlist.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "accessdesk/accessdesk.h"
#include "user/controls.h"
#include "win32/codepage.h"

namespace deepskiff {

namespace {

// Whole characters of `text` (CP932) fitting in `bytes`.
size_t CharBoundary(const std::string& text, size_t bytes) {
  size_t i = 0;
  while (i < text.size()) {
    size_t n = pel::cp932::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    if (i + n > bytes) break;
    i += n;
  }
  return i;
}

std::string Cut(const std::string& text) {
  return text.size() <= kMaxRowText ? text : text.substr(0, CharBoundary(text, kMaxRowText));
}

int Width(HDC dc, const std::string& text) {
  SIZE s{};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &s);
  return s.cx;
}

}  // namespace

std::string ThousandsText(int64_t n, bool emptyForZero) {
  if (n == 0 && emptyForZero) return "";
  // Unsigned, so the most negative value has a magnitude too.
  const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::string digits = std::to_string(magnitude), out;
  if (n < 0) out.push_back('-');
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string ResultSizeText(int kind, int64_t bytes, int64_t total) {
  std::string s = ThousandsText(bytes, false);
  if ((kind == kFromNetwork || kind == kArriving) && total != 0) s.append(" / ").append(ThousandsText(total, false));
  return s;
}

std::string ResultDateText(time_t date) {
  struct tm t{};
  if (!localtime_r(&date, &t)) return "";
  char buf[64];
  strftime(buf, sizeof buf, "%y/%m/%d  %H:%M:%S", &t);
  return buf;
}

int64_t SizeSortKey(const std::string& text) {
  int64_t n = 0;
  for (char c : text) {
    if (c == ',') continue;
    if (c < '0' || c > '9') break;
    if (n > (INT64_MAX - 9) / 10) break;
    n = n * 10 + (c - '0');
  }
  return n;
}

void SortReceivedRows(std::vector<ReceivedRow>* rows, int column) {
  if (column < 0 || column > 4) return;
  std::stable_sort(rows->begin(), rows->end(), [column](const ReceivedRow& a, const ReceivedRow& b) {
    if (column == 3) return SizeSortKey(a.text[3]) > SizeSortKey(b.text[3]);
    if (column == 4) return a.text[4] > b.text[4];
    // Unsigned bytes: a double-byte character orders by its lead byte, then its trail byte.
    return std::lexicographical_compare(a.text[column].begin(), a.text[column].end(), b.text[column].begin(),
                                        b.text[column].end(), [](char x, char y) {
                                          return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                                        });
  });
}

std::string FitCellText(HDC dc, const std::string& text, int width) {
  std::string t = Cut(text);
  const int room = width - 4;
  if (Width(dc, t) <= room || Width(dc, "...") > room) return t;
  size_t keep = t.size();
  while (keep > 0) {
    keep = CharBoundary(t, keep - 1);
    std::string shown = t.substr(0, keep);
    shown.append("...");
    if (Width(dc, shown) <= room) return shown;
  }
  return "...";
}

void CReceivedList::Attach(HWND list) {
  list_ = list;
  static const char* const kHeads[] = {"ﾀｲﾄﾙ", "URL", "Mime Type", "Size", "Date"};
  for (int i = 0; i < 5; ++i) {
    LVCOLUMNA c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    c.cx = 100;
    c.pszText = const_cast<char*>(kHeads[i]);
    c.iSubItem = i;
    SendMessageA(list_, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&c));
  }
  if (!saveCacheIndex) saveCacheIndex = [] { SaveCacheData(); };
  dragOut_.Attach(list_, [this] {
    const std::vector<std::string> urls = SelectedUrls();
    return urls.empty() ? std::string() : urls.front();
  });
}

void CReceivedList::SetText(int row, int column, const std::string& text) {
  const std::string t = Cut(text);
  LVITEMA it{};
  it.iSubItem = column;
  it.pszText = const_cast<char*>(t.c_str());
  SendMessageA(list_, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&it));
}

int CReceivedList::InsertRow(const ReceivedRow& row, int at) {
  const std::string title = Cut(row.text[0]);
  LVITEMA it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE;
  it.iItem = at;
  it.iImage = row.kind;
  it.pszText = const_cast<char*>(title.c_str());
  int index = static_cast<int>(SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
  if (index < 0) return index;
  for (int c = 1; c < 5; ++c) SetText(index, c, row.text[c]);
  {
    std::lock_guard<std::recursive_mutex> hold(CollectorLock());
    if (static_cast<size_t>(index) <= kinds_.size()) kinds_.insert(kinds_.begin() + index, row.kind);
  }
  return index;
}

int CReceivedList::AppendNotice(const CrawlResultRecord& r) {
  if (rows_ >= threshold_) {
    threshold_ += kCacheSaveStep;
    if (saveCacheIndex) saveCacheIndex();
  }
  ReceivedRow row;
  row.kind = r.kind;
  row.text[0] = r.text;
  row.text[1] = r.url;
  row.text[2] = r.contentType;
  row.text[3] = r.type == 1030 ? ResultSizeText(r.kind, r.bytes, r.size) : ThousandsText(r.bytes, true);
  row.text[4] = r.date ? ResultDateText(r.date) : "";
  int index = InsertRow(row, Count());
  ++rows_;
  return index;
}

int CReceivedList::AddResult(const CrawlResultRecord& r) {
  int row = -1;
  if (r.request) {
    std::lock_guard<std::mutex> hold(r.request->lock);
    row = r.request->rowState;
  }
  if (row < 0 || row >= Count()) {
    row = AppendNotice(r);
    if (r.request) {
      std::lock_guard<std::mutex> hold(r.request->lock);
      r.request->rowState = row;
    }
    return row;
  }
  const std::string title = Cut(r.text);
  LVITEMA it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE;
  it.iItem = row;
  it.iImage = r.kind;
  it.pszText = const_cast<char*>(title.c_str());
  SendMessageA(list_, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  SetText(row, 3, ResultSizeText(r.kind, r.bytes, r.size));
  std::lock_guard<std::recursive_mutex> hold(CollectorLock());
  if (static_cast<size_t>(row) < kinds_.size()) kinds_[row] = r.kind;
  return row;
}

bool CReceivedList::Sort(int column, bool crawling) {
  if (crawling || column < 0 || column > 4) return false;
  std::vector<ReceivedRow> rows(Count());
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    for (int c = 0; c < 5; ++c) rows[i].text[c] = Text(i, c);
    rows[i].kind = Kind(i);
  }
  SortReceivedRows(&rows, column);
  SendMessageA(list_, LVM_DELETEALLITEMS, 0, 0);
  {
    std::lock_guard<std::recursive_mutex> hold(CollectorLock());
    kinds_.clear();
  }
  for (size_t i = 0; i < rows.size(); ++i) InsertRow(rows[i], static_cast<int>(i));
  return true;
}

void CReceivedList::Clear() {
  SendMessageA(list_, LVM_DELETEALLITEMS, 0, 0);
  std::lock_guard<std::recursive_mutex> hold(CollectorLock());
  kinds_.clear();
  rows_ = threshold_ = 0;
}

int CReceivedList::Count() const { return static_cast<int>(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0)); }

std::string CReceivedList::Text(int row, int column) const {
  char buf[kMaxRowText + 2] = {};
  LVITEMA it{};
  it.iSubItem = column;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessageA(list_, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&it));
  return std::string(buf, strnlen(buf, sizeof buf));
}

int CReceivedList::Kind(int row) const {
  std::lock_guard<std::recursive_mutex> hold(CollectorLock());
  return row >= 0 && static_cast<size_t>(row) < kinds_.size() ? kinds_[row] : 0;
}

std::vector<std::string> CReceivedList::SelectedUrls() const {
  std::vector<std::string> urls;
  for (int i = -1; (i = static_cast<int>(SendMessageA(list_, LVM_GETNEXTITEM, i, LVNI_SELECTED))) >= 0;)
    urls.push_back(Text(i, 1));
  return urls;
}

std::string CReceivedList::CopyText() const {
  std::string out;
  for (const std::string& u : SelectedUrls()) {
    if (!out.empty()) out.append("\r\n");
    out.append(u);
  }
  return out;
}

void CReceivedList::DrawRow(const DRAWITEMSTRUCT& item, HIMAGELIST images) const {
  HDC dc = item.hDC;
  const int row = static_cast<int>(item.itemID);
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  int iconW = 0, iconH = 0;
  if (images) ImageList_GetIconSize(images, &iconW, &iconH);
  RECT whole = item.rcItem;
  if (images) {
    RECT behind = {whole.left, whole.top, whole.left + iconW, whole.bottom};
    FillRect(dc, &behind, GetSysColorBrush(COLOR_WINDOW));
    ImageList_Draw(images, Kind(row), dc, whole.left, whole.top, selected ? ILD_BLEND50 : ILD_TRANSPARENT);
  }
  int x = whole.left;
  for (int c = 0; c < 5; ++c) {
    const int w = static_cast<int>(SendMessageA(list_, LVM_GETCOLUMNWIDTH, c, 0));
    RECT cell = {c == 0 ? x + iconW : x, whole.top, x + w, whole.bottom};
    if (cell.right > cell.left) {
      const std::string shown = FitCellText(dc, Text(row, c), cell.right - cell.left);
      ExtTextOutA(dc, cell.left + 2, cell.top, ETO_OPAQUE | ETO_CLIPPED, &cell, shown.data(),
                  static_cast<UINT>(shown.size()), nullptr);
    }
    x += w;
  }
  if (item.itemState & ODS_FOCUS) {
    RECT focus = {whole.left + iconW, whole.top, whole.right, whole.bottom};
    DrawFocusRect(dc, &focus);
  }
}

int CReceivedTree::ImageOfContentKind(int kind) {
  // The engine's records mark an HTML page as kind 5: a text.
  static const int kImages[] = {7, 3, 4, 5, 6, 3};
  return kind >= 0 && kind < 6 ? kImages[kind] : 7;
}

void CReceivedTree::Sync(CCrawlEngine& engine) {
  for (const TreeItem& item : engine.TreeItemsFrom(items_.size())) {
    HTREEITEM parent = item.parent > 0 && static_cast<size_t>(item.parent) <= items_.size() ? items_[item.parent - 1]
                                                                                         : TVI_ROOT;
    PageResultRecord rec;
    const int image = ImageOfContentKind(engine.FindRecord(item.url, &rec) ? rec.kind : 0);
    const std::string text = Cut(item.url);
    TVINSERTSTRUCTA ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = const_cast<char*>(text.c_str());
    ins.item.iImage = ins.item.iSelectedImage = image;
    HTREEITEM made = reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
    items_.push_back(made);
    if (made && expandOnAdd_) SendMessageA(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(made));
  }
}

void CReceivedTree::Clear() {
  SendMessageA(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  items_.clear();
}

}  // namespace deepskiff
