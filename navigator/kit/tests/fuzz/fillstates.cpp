// The persisted forms of the fill pickers (drop-down selects and select grids): the first byte
// picks the control; whatever the rest holds, the reader stays inside it and the control keeps
// a layout it can draw (positive lines, columns and cell sizes).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "qvkit/qvdropselect.h"
#include "qvkit/qvselectgrid.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fillstates: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // An exact-size copy, so reading one byte past the record is seen.
  std::vector<uint8_t> copy(data + 1, data + size);
  CQvPropReader in(copy);
  switch (data[0] % 6) {
    case 0: {
      PLColorSelect10 c;
      c.GetCtrl()->DoPropExchange(in);
      if (c.Lines() < 1 || c.Columns() < 1 || c.Current() >= c.GetCellCount()) Fail("colour grid");
      break;
    }
    case 1: {
      PLGradationSelect10 c;
      c.GetCtrl()->DoPropExchange(in);
      if (c.Lines() < 1 || c.Columns() < 1) Fail("gradation grid");
      break;
    }
    case 2: {
      PLHatchingPatternSelect10 c;
      c.GetCtrl()->DoPropExchange(in);
      if (c.Lines() < 1 || c.Columns() < 1 || c.Current() >= c.GetCellCount()) Fail("hatching grid");
      break;
    }
    default: {
      std::unique_ptr<CQvDropSelectBase> c;
      if (data[0] % 6 == 3) c = std::make_unique<PLDropDownColorSelect10>();
      if (data[0] % 6 == 4) c = std::make_unique<PLDropDownGradationSelect10>();
      if (data[0] % 6 == 5) c = std::make_unique<PLDropDownHatchingPatternSelect10>();
      c->GetCtrl()->DoPropExchange(in);
      CQvCellGrid* g = c->Grid();
      if (g->GetRows() < 1 || g->GetColumns() < 1 || g->GetCellWidth() < 1 || g->GetCellHeight() < 1) Fail("popup");
      if (c->GetCurSel() >= c->GetCellCount()) Fail("drop-down select");
      break;
    }
  }
  if (in.left() > copy.size()) Fail("reader");
  return 0;
}
