// Random frameset pages (nested FRAMESET and FRAME tags with random ROWS and COLS lists of
// pixels, percent, shares, junk and huge numbers, borders, text between the tags) parsed into
// a frame window and laid out at random sizes: the build stays within its limits, and every
// split's cells lie side by side inside their parent, none of negative size, the last one
// reaching the parent's far edge whenever there is room.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "pagepane/htmframe.h"
#include "user/user.h"
#include "surfaces.h"

namespace {

// The input read a byte at a time, zeros once it is used up.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int Byte() { return at_ < size_ ? data_[at_++] : 0; }
  bool Left() const { return at_ < size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string List(Bytes& in) {
  static const char* const kItems[] = {"*",   "2*", "0*",  "100", "30%", "0%", "-5", "99999999999", "250%",
                                       "abc", "",   " 7 ", "1",   "%",   "*%", "+3", "12px"};
  std::string text;
  const int n = in.Byte() % 12;
  for (int i = 0; i < n; ++i) {
    if (i) text += (in.Byte() & 1) ? "," : " ";
    text += kItems[in.Byte() % (sizeof kItems / sizeof *kItems)];
  }
  // One list in sixteen ends in a run of up to 2040 commas, far more entries than the 30 children
  // CheckCells allows. Once the input is used up both reads give 0, so the list gains just a "*".
  if (in.Byte() % 16 == 0) text += std::string(static_cast<size_t>(in.Byte()) * 8, ',') + "*";
  return text;
}

void Frameset(Bytes& in, std::string& page, int depth) {
  const int shape = in.Byte();
  page += "<frameset";
  if (shape & 1) page += " rows=\"" + List(in) + "\"";
  if (shape & 2) page += " cols=\"" + List(in) + "\"";
  if (shape & 4) page += " border=" + std::to_string(in.Byte() - 20);
  if (shape & 8) page += " frameborder=" + std::string((shape & 16) ? "no" : "yes");
  if (shape & 32) page += " bordercolor=\"#" + std::to_string(in.Byte()) + "\"";
  page += ">";
  const int entries = in.Byte() % 8;
  for (int i = 0; i < entries && in.Left(); ++i) {
    const int b = in.Byte();
    // Sets nest at most six deep, depth 0 to 5; at depth 5 the same byte falls through to a plain
    // frame.
    if ((b & 7) == 0 && depth < 5) {
      Frameset(in, page, depth + 1);
    } else if ((b & 7) == 1) {
      page += "<p>words between</p>";
    } else {
      page += "<frame";
      if (b & 8) page += " name=\"" + std::string((b & 16) ? "-x" : "f") + std::to_string(i) + "\"";
      if (b & 32) page += " noresize";
      if (b & 64) page += " scrolling=" + std::string((b & 128) ? "no" : "yes");
      if (in.Byte() & 1) page += " marginwidth=" + std::to_string(in.Byte() - 5);
      page += ">";
    }
  }
  // One set in four stays unclosed, and so does a set that ends after the input is used up, as 0 %
  // 4 is 0.
  if (in.Byte() % 4) page += "</frameset>";
}

// Checks one frame window's cells, then goes down into its child frames. The depth limit turns a
// loop of frames into an abort instead of endless recursion.
void CheckCells(CHtmFrameWnd* f, int depth) {
  Check(depth < 64);
  if (!f->m_bFrameSet) return;
  CHtmFrameSet& fs = f->m_frameSet;
  Check(fs.m_nCells < CHtmFrameSet::kMaxCells && fs.m_nSlots <= CHtmFrameSet::kMaxSlots);
  for (int k = 0; k < fs.m_nCells; ++k) {
    const HtmFrameCell& parent = *fs.Cell(k);
    // Only a cell that is split further is measured; one with a slot of 0 or more, or without a
    // first child, is passed over.
    if (parent.slot >= 0 || parent.firstChild <= 0) continue;
    const bool cols = parent.direction == 1;
    const int32_t start = cols ? parent.x : parent.y, length = cols ? parent.width : parent.height;
    int32_t at = start, count = 0, last = start;
    for (int i = parent.firstChild; i > 0; i = fs.Cell(i)->nextSibling) {
      // Counting also ends a sibling chain that loops back on itself.
      Check(++count <= 30);
      const HtmFrameCell& c = *fs.Cell(i);
      const int32_t s = cols ? c.x : c.y, len = cols ? c.width : c.height;
      Check(len >= 0 && s >= at);
      at = s + len + parent.border;
      last = s + len;
    }
    // With a length of 100, a border of 4 and three cells, room is 100 - 8 = 92 and the last cell
    // must end at 100. If the borders alone need more than the length, room is negative and the
    // far edge isn't asked for.
    const int64_t room = int64_t(length) - int64_t(parent.border) * (count - 1);
    if (room >= 0) Check(last == start + length);
  }
  std::vector<CHtmFrameWnd*> kids;
  for (CHtmFrameWnd* c = fs.GetFirstChildFrame(); c; c = fs.GetNextChildFrame()) kids.push_back(c);
  Check(kids.size() <= 30);
  for (CHtmFrameWnd* c : kids) CheckCells(c, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  const SurfacesGoWithTheControl surfaces;
  CRURUrizareCtrl control(nullptr);
  if (!control.Create(nullptr, {0, 0, 500, 400})) abort();
  CHtmFrameWnd& top = *control.GetTopFrame();
  std::string page = "<html>";
  Frameset(in, page, 0);
  page += "</html>";
  if (!top.OpenPageStream(nullptr, FALSE)) abort();
  top.m_pPageStream->Write(page.data(), static_cast<int>(page.size()));
  top.EndPageStream();
  MSG m;
  // The frameset may appear only while messages are dispatched, so the loop pumps them for up to
  // 300 ms. A page that yields no frameset uses up that time, and CheckCells then returns at once.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 300 && !top.m_bFrameSet;) {
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageA(&m);
    else
      usleep(500);
  }
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  CheckCells(&top, 0);
  // Sizes run from 0 by 0 to 765 by 510. Input that has run out gives 0 by 0, which tests splits
  // with less room than their borders.
  for (int i = 0; i < 4; ++i) {
    MoveWindow(top.GetSafeHwnd(), 0, 0, in.Byte() * 3, in.Byte() * 2, TRUE);
    CheckCells(&top, 0);
  }
  return 0;
}
