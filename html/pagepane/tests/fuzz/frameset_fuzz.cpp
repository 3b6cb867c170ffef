// Random frameset records (rows or columns, up to 40 entries, nested sets, frames without a
// source so nothing loads) built into a frame window, then random presses, moves and releases
// over every frameset window. No build may pass the cell or frame limits, and no drag may leave
// a cell it moved narrower than one unit.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pagepane/htmframe.h"
#include "user/user.h"
#include "surfaces.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  int Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
};

// Entries run from 1 to 40, so a set can ask for more than the 30 children that FrameSets accepts
// afterwards.
std::unique_ptr<HtmFramesetRecord> MakeSet(Reader& in, int depth) {
  auto set = std::make_unique<HtmFramesetRecord>();
  const int shape = in.Byte();
  set->orientation = 1 + (shape & 1);
  const int entries = 1 + in.Byte() % 40;
  set->rows = set->orientation == 1 ? entries : 1;
  set->cols = set->orientation == 2 ? entries : 1;
  set->borderWidth = in.Byte() % 101;
  set->noBorder = (shape >> 1) & 1;
  for (int i = 0; i < entries; ++i) {
    HtmFrameSize size;
    const int b = in.Byte();
    size.kind = b % 3;
    size.value = 1 + in.Byte();
    // Sets nest at most five deep. A used-up input reads as 0, which has neither bit, so the
    // remaining entries become plain frames and the recursion ends.
    if ((b & 0x30) == 0x30 && depth < 4) {
      size.nested = MakeSet(in, depth + 1);
    } else {
      size.frame = std::make_unique<HtmFrameItem>();
      size.frame->name = (b & 8) ? "f" + std::to_string(i) : "";
      size.frame->noResize = (b >> 6) & 1;
      size.frame->noBorder = (b >> 7) & 1;
      size.frame->scrolling = in.Byte() % 3;
      size.frame->marginWidth = (b & 4) ? in.Byte() : -1;
    }
    set->sizes.push_back(std::move(size));
  }
  return set;
}

void Check(bool ok) {
  if (!ok) abort();
}

void FrameSets(CHtmFrameWnd* f, std::vector<CHtmFrameWnd*>& out) {
  if (!f->m_bFrameSet) return;
  out.push_back(f);
  int children = 0;
  for (CHtmFrameWnd* c = f->m_frameSet.GetFirstChildFrame(); c; c = f->m_frameSet.GetNextChildFrame()) ++children;
  Check(children <= 30 && f->m_frameSet.m_nCells <= CHtmFrameSet::kMaxCells);
  // The children are collected before the recursion, since the walk keeps its place inside
  // m_frameSet rather than in the caller.
  std::vector<CHtmFrameWnd*> kids;
  for (CHtmFrameWnd* c = f->m_frameSet.GetFirstChildFrame(); c; c = f->m_frameSet.GetNextChildFrame()) kids.push_back(c);
  for (CHtmFrameWnd* c : kids) FrameSets(c, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const SurfacesGoWithTheControl surfaces;
  CRURUrizareCtrl control(nullptr);
  if (!control.Create(nullptr, {0, 0, 500, 400})) abort();
  CHtmFrameWnd& top = *control.GetTopFrame();
  std::unique_ptr<HtmFramesetRecord> set = MakeSet(in, 0);
  BuildFrameSetOfWindow(&top, set.get());
  std::vector<CHtmFrameWnd*> sets;
  FrameSets(&top, sets);
  // An input that built no frameset takes no steps, which also keeps the modulo below from
  // dividing by zero.
  for (int steps = 0; in.n && steps < 200 && !sets.empty(); ++steps) {
    CHtmFrameWnd* f = sets[static_cast<size_t>(in.Byte()) % sets.size()];
    const int kind = in.Byte() % 3;
    const int x = in.Byte() * 2 - 10, y = in.Byte() * 2 - 10;
    static const UINT kMessages[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP};
    // Only a release during a drag has cells to check. The flag and both cell numbers are read
    // before the message, because handling it may change them.
    const bool releasing = kind == 2 && f->m_frameSet.m_bDragging;
    const int first = f->m_frameSet.m_nFirstCell, second = f->m_frameSet.m_nSecondCell;
    // The casts keep the sign of points left of or above the window: -10 becomes 0xFFF6, which
    // reads as -10 again as a signed 16-bit value.
    SendMessageA(f->GetSafeHwnd(), kMessages[kind], 0, MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y))));
    if (releasing) {
      const HtmFrameCell* a = f->m_frameSet.Cell(first);
      const HtmFrameCell* b = f->m_frameSet.Cell(second);
      const bool cols = f->m_frameSet.Cell(f->m_frameSet.m_nSplitCell)->direction == 1;
      Check(a && b && (cols ? a->width : a->height) >= 1 && (cols ? b->width : b->height) >= 1);
    }
  }
  // Input can end in the middle of a drag, and a capture left behind would carry over into the
  // next input.
  if (GetCapture()) ReleaseCapture();
  top.ResetContent(nullptr);
  Check(!top.m_bFrameSet && top.m_node.m_children.empty());
  // Pending messages are dispatched while the control still exists, so they don't wait for the
  // next input.
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  return 0;
}
