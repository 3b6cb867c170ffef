// The kit base over the system list box, as a dialog template makes it: the icon list's item
// answers the control query, hands fonts to both the system box and the core, passes an
// unknown dispatch id's refusal through, and its object goes with the window.
#include <gtest/gtest.h>

#include "qvkit/qvdialog.h"
#include "qvkit/qviconlist.h"
#include "qvkit/qvregistry.h"
#include "qvtestcheck.h"
#include "user/controls.h"

namespace {

class IconDialog : public qvtest::ShownDialog {
 public:
  IconDialog() : ShownDialog(7410) {}
  HWND item = nullptr;
  bool query = false, coreFont = false, boxFont = false;
  HRESULT unknownGet = S_OK, unknownPut = S_OK;
  int Shown() override {
    item = ::GetDlgItem(m_hWnd, 1101);
    auto* list = dynamic_cast<CQvIconListCtrl*>(CWnd::FromHandlePermanent(item));
    if (list) {
      query = reinterpret_cast<IQvCtrl*>(::SendMessageA(item, QV_WM_GETIQVCTRL, 0, 0)) == list->GetCtrl();
      HFONT font = CreateFontA(-20, 0, 0, 0, 700, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
      ::SendMessageA(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
      coreFont = list->Core().fontHandle == font;
      boxFont = reinterpret_cast<HFONT>(::SendMessageA(item, WM_GETFONT, 0, 0)) == font;
      QvPropValue v;
      unknownGet = list->GetCtrl()->GetProperty(99, VT_I4, &v);
      unknownPut = list->GetCtrl()->SetProperty(99, VT_I4, v);
      ::SendMessageA(item, WM_SETFONT, 0, 0);
      DeleteObject(font);
    }
    return 1;
  }
};

TEST(StdListBase, TemplateItemQueryFontUnknownIdAndEnd) {
  IconDialog dlg;
  EXPECT_EQ(dlg.DoModal(), 1);
  EXPECT_TRUE(dlg.query);
  EXPECT_TRUE(dlg.coreFont);
  EXPECT_TRUE(dlg.boxFont) << "the system box has the font too";
  EXPECT_EQ(dlg.unknownGet, E_INVALIDARG);
  EXPECT_EQ(dlg.unknownPut, E_INVALIDARG);
  // The object went with the window (a second deletion would be caught by the sanitizer).
  EXPECT_FALSE(IsWindow(dlg.item));
  EXPECT_EQ(CWnd::FromHandlePermanent(dlg.item), nullptr);
}

}  // namespace
