// The persisted properties of the controls bound to system list and combo boxes: any record
// loads or is refused, never read past, and leaves the controls usable.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qvkit/qvarrowstyle.h"
#include "qvkit/qvdashstyle.h"
#include "qvkit/qviconlist.h"
#include "qvkit/qvmarkedtext.h"
#include "qvkit/qvstyleentry.h"
#include "user/controls.h"

namespace {

template <class T>
T* Bound(HWND parent, const char* cls, DWORD style) {
  HWND w = CreateWindowExA(0, cls, "", WS_CHILD | style, 0, 0, 120, 80, parent, nullptr, nullptr, nullptr);
  auto* t = new T;
  t->SubclassWindow(w);
  return t;
}

std::vector<CQvCtrlWnd*> Controls(HWND parent) {
  return {Bound<CQvIconListCtrl>(parent, "ListBox", 0x00901310), Bound<CQvArrowStyleList>(parent, "ListBox", 0x00A00111),
          Bound<CQvStyleEntryList>(parent, "ListBox", 0x00A00111), Bound<CQvMarkedTextList>(parent, "ListBox", 0x00A00151),
          Bound<CQvDashStyleList>(parent, "ListBox", 0x00A00111), Bound<CQvStyleEntryCombo>(parent, "ComboBox", 0x00200013),
          Bound<CQvDashStyleCombo>(parent, "ComboBox", 0x00200013), Bound<CQvMarkedTextCombo>(parent, "ComboBox", 0x00200213),
          Bound<CQvHistoryCombo>(parent, "ComboBox", 0x00200252)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so reading one byte past the record is seen.
  std::vector<uint8_t> copy(data, data + size);
  HWND parent = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  for (CQvCtrlWnd* c : Controls(parent)) {
    QvSerializeFromRecord(c->GetCtrl(), copy);
    QvPropValue v;
    c->GetCtrl()->GetProperty(2, VT_I4, &v);
    HWND w = c->m_hWnd;
    DestroyWindow(w);
    delete c;
  }
  DestroyWindow(parent);
  return 0;
}
