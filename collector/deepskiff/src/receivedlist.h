// The received list: one row per crawl result (title, URL, content type, size, date) with the
// result's kind as its image; rows sorted by a column, cut to their cells with "...", and the
// selected rows' URLs for the copy, site tree and cache commands.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dragout.h"
#include "engine.h"
#include "gdi/gdi.h"
#include "user/commctrl.h"

namespace deepskiff {

constexpr size_t kMaxRowText = 255;
constexpr int kCacheSaveStep = 50;

// "1,234,567"; empty for 0 when `emptyForZero`.
std::string ThousandsText(int64_t n, bool emptyForZero);
// The size column of a result: the bytes, for data arriving or fetched with a known total
// "bytes / total".
std::string ResultSizeText(int kind, int64_t bytes, int64_t total);
// "%y/%m/%d  %H:%M:%S" in local time.
std::string ResultDateText(time_t date);
// The number at the start of a size text, commas removed (the bytes of "a / b").
int64_t SizeSortKey(const std::string& text);

struct ReceivedRow {
  std::string text[5];
  int kind = 0;
};
// Column 0 to 2 ascending by text, 3 by size and 4 by date descending.
void SortReceivedRows(std::vector<ReceivedRow>* rows, int column);

// The text drawn in a cell `width` pixels wide: cut to 255 bytes; when wider than the cell less
// 4 pixels, whole characters go from its end until the rest with "..." fits. A cell too narrow
// for "..." alone keeps the text (the cell clips it).
std::string FitCellText(HDC dc, const std::string& text, int width);

class CReceivedList {
 public:
  // The columns on a report-view list control.
  void Attach(HWND list);
  HWND Window() const { return list_; }
  // Saves the access manager's cache index (replaced by tests).
  std::function<void()> saveCacheIndex;

  // A request notice: a new row; its index.
  int AppendNotice(const CrawlResultRecord& record);
  // A result: a new row, or the request's row updated (title, image, size); its index.
  int AddResult(const CrawlResultRecord& record);
  // False (and nothing done) while a crawl runs.
  bool Sort(int column, bool crawling);
  void Clear();

  int Count() const;
  std::string Text(int row, int column) const;
  int Kind(int row) const;
  std::vector<std::string> SelectedUrls() const;
  // The selected rows' URLs joined by CR LF.
  std::string CopyText() const;
  // One row drawn: image, texts cut to their columns, selection and focus.
  void DrawRow(const DRAWITEMSTRUCT& item, HIMAGELIST images) const;
  // While the first selected row's URL is dragged out of the list.
  bool DraggingOut() const { return dragOut_.Dragging(); }

 private:
  int InsertRow(const ReceivedRow& row, int at);
  void SetText(int row, int column, const std::string& text);
  HWND list_ = nullptr;
  CListDragOut dragOut_;
  std::vector<int> kinds_;
  int rows_ = 0;       // rows added in this run
  int threshold_ = 0;  // the next row that saves the cache index
};

// The received tree: each URL under the page on which it was found, following the engine's tree
// items; the image by the page's content kind.
class CReceivedTree {
 public:
  void Attach(HWND tree) { tree_ = tree; }
  HWND Window() const { return tree_; }
  // New items scrolled into view ("TreeOpen").
  void SetExpandOnAdd(bool on) { expandOnAdd_ = on; }
  // Appends the engine's items not shown yet.
  void Sync(CCrawlEngine& engine);
  void Clear();
  static int ImageOfContentKind(int kind);

 private:
  HWND tree_ = nullptr;
  std::vector<HTREEITEM> items_;  // engine item i + 1
  bool expandOnAdd_ = false;
};

}  // namespace deepskiff
