// The FRAMESET records the parser fills: the frames and nested sets of each set, the sizes of
// their rows and columns, and the skipping of a frameset page's other content.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pagepane/api.h"
#include "user/types.h"

class CGenByteStream;
class CHtmLink;
struct HtmFramesetRecord;

// One FRAME of a frameset page.
struct PAGEPANE_API HtmFrameItem {
  HtmFrameItem() = default;
  HtmFrameItem(const HtmFrameItem&) = delete;
  HtmFrameItem& operator=(const HtmFrameItem&) = delete;
  ~HtmFrameItem();
  CHtmLink* link = nullptr;  // one reference of the item's own
  std::string name;
  int marginWidth = -1, marginHeight = -1;
  int scrolling = 0;  // 0 auto, 1 yes, 2 no
  int noResize = 0, noBorder = 0;
  HtmFramesetRecord* owner = nullptr;
};

// One row or column of a frameset record and what fills it.
struct PAGEPANE_API HtmFrameSize {
  HtmFrameSize();
  HtmFrameSize(HtmFrameSize&&) noexcept;
  ~HtmFrameSize();
  int kind = 0;  // 0 pixels, 1 percent, 2 relative
  int value = 0;
  std::unique_ptr<HtmFrameItem> frame;
  std::unique_ptr<HtmFramesetRecord> nested;
};

// One FRAMESET as the parser records it; the window thread builds the frames from the
// document's outermost record.
struct PAGEPANE_API HtmFramesetRecord {
  HtmFramesetRecord() = default;
  HtmFramesetRecord(const HtmFramesetRecord&) = delete;
  HtmFramesetRecord& operator=(const HtmFramesetRecord&) = delete;
  ~HtmFramesetRecord();
  int orientation = 0;  // 1 rows, 2 columns
  std::vector<HtmFrameSize> sizes;
  int cols = -1, rows = -1;
  int noBorder = 0, borderWidth = 5;
  COLORREF borderColor = 0xFFFFFFFF;
  std::string keptCols;  // a grid's COLS, for its row records
  int remainingCols = 0, remainingRows = 0;
  HtmFramesetRecord* enclosing = nullptr;
  int implicit = 0;
  std::string onLoad, onUnload;

  int Remaining() const { return orientation == 1 ? remainingRows : remainingCols; }
  bool HasRoom() const { return Remaining() > 0; }
  bool IsGrid() const { return !keptCols.empty(); }
  // The entry the next FRAME or nested record fills; null when none is left.
  HtmFrameSize* Next();
  void Filled();
};

// The size of one ROWS or COLS item; count is the number of items in the split direction.
PAGEPANE_API void HtmParseFrameSize(const char* item, int count, int& value, int& kind);
// After a frameset tag: skips to the next tag that starts with "!--", "FRAMESET", "/FRAMESET"
// or "FRAME" and leaves it unread. 0 when the data ended first.
PAGEPANE_API int HtmSkipFramesetContent(CGenByteStream* stream);
