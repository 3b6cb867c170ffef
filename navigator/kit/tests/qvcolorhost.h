// A parent window for the colour and gradation controls' tests: it makes a control from its
// built-in registration and records the events the control fires.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "mfc/afxwin.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvctrlclass.h"
#include "user/dialogs.h"

namespace qvtest {

struct Fired {
  DISPID id;
  std::vector<int64_t> args;  // in call order
  bool operator==(const Fired&) const = default;
};

inline int64_t Number(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    default: return -999999;
  }
}

// Records the control's own events (the stock mouse events, negative ids, are left out).
struct Host : CWnd {
  std::vector<Fired> fired;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (code != QV_EVENT_CODE) return CWnd::OnCmdMsg(id, code, extra, info);
    auto* e = static_cast<QvCtrlEvent*>(extra);
    if (e->dispid < 0) return TRUE;
    Fired f{e->dispid, {}};
    if (e->params)
      for (UINT i = e->params->cArgs; i > 0; --i) f.args.push_back(Number(e->params->rgvarg[i - 1]));
    fired.push_back(f);
    return TRUE;
  }
};

// Creates a child of the host from the control registered under `clsid`.
template <class T>
T* MakeControl(Host& host, const WCHAR* clsid, const char* className, int x, int y, int w, int h) {
  QvCtrlCreateRequest req{clsid, nullptr, WS_CHILD, 0};
  EXPECT_TRUE(QvResolveCtrlClsid(&req, nullptr));
  HWND hwnd = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE, x, y, w, h, host.m_hWnd,
                              reinterpret_cast<HMENU>(uintptr_t(7)), nullptr, nullptr);
  EXPECT_NE(hwnd, nullptr);
  return dynamic_cast<T*>(CWnd::FromHandlePermanent(hwnd));
}

// Where a test puts a control: its registration and its rectangle in the host.
struct Place {
  const WCHAR* clsid;
  const char* className;
  int x, y, w, h;
};

// The fixture of an editor control beside the view that shows its value: both children of one
// host; Shift, which tests hold down for the keys, is let go after each test.
template <class Edit, class View>
struct EditAndView : ::testing::Test {
  void TearDown() override {
    pel::user::SetKeyDown(VK_SHIFT, false);
    host.DestroyWindow();
  }
  // The host (w x h at the origin) with the editor and the view at their places; call it under
  // ASSERT_NO_FATAL_FAILURE.
  void Open(const char* title, int w, int h, const Place& e, const Place& v) {
    ASSERT_TRUE(host.CreateEx(0, nullptr, title, WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr));
    edit = MakeControl<Edit>(host, e.clsid, e.className, e.x, e.y, e.w, e.h);
    view = MakeControl<View>(host, v.clsid, v.className, v.x, v.y, v.w, v.h);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(view, nullptr);
    UpdateWindow(host.m_hWnd);
  }
  Host host;
  Edit* edit = nullptr;
  View* view = nullptr;
};

// Paints the window now and dumps it where the picture tests put theirs.
inline void Dump(HWND hwnd, const std::string& name) {
  UpdateWindow(hwnd);
  const char* dir = std::getenv("PEL_TEST_PNG_DIR");
  pel::gdi::SaveWindowPng(hwnd, std::string(dir ? dir : ".") + "/" + name);
}

}  // namespace qvtest
