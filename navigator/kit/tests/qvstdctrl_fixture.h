// The controls bound to system list and combo boxes, as children of a container that records
// their events; windows made and bound as a dialog does it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gdi/gdi.h"
#include "qvkit/qvstdlist.h"
#include "user/controls.h"
#include "user/user.h"

namespace qvstd_test {

using Log = std::vector<std::string>;

inline std::string Narrow(BSTR b) {
  std::string s;
  for (const char16_t* p = reinterpret_cast<const char16_t*>(b); p && *p; ++p) s += static_cast<char>(*p);
  return s;
}

// Records each event as "id(arg,arg)" in argument order: numbers, booleans as 1 or 0, texts
// in quotes. The stock events (negative ids) are left out.
struct Container : CWnd {
  Log events;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (code != QV_EVENT_CODE) return CWnd::OnCmdMsg(id, code, extra, info);
    auto* e = static_cast<QvCtrlEvent*>(extra);
    if (e->dispid < 0) return TRUE;
    std::string s = std::to_string(e->dispid) + "(";
    for (int i = static_cast<int>(e->params->cArgs) - 1; i >= 0; --i) {
      const VARIANT& v = e->params->rgvarg[i];
      if (v.vt == VT_BSTR) s += "'" + Narrow(v.bstrVal) + "'";
      else s += std::to_string(v.vt == VT_BOOL ? (v.boolVal ? 1 : 0) : v.lVal);
      if (i) s += ",";
    }
    events.push_back(s + ")");
    return TRUE;
  }
  Log Taken() { return std::exchange(events, {}); }
};

inline HFONT FontOfHeight(int wanted) {
  // The first size whose text height is the one asked for.
  for (int h = wanted; h > 4; --h) {
    HFONT f = CreateFontA(-h, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
    if (QvFontTextHeight(f) == wanted) return f;
    DeleteObject(f);
  }
  return CreateFontA(-wanted, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
}

struct StdCtrls : ::testing::Test {
  void SetUp() override {
    font = FontOfHeight(14);
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  }
  void TearDown() override {
    for (auto& [hwnd, object] : made) {
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
      delete object;
    }
    parent.DestroyWindow();
    DeleteObject(font);
  }
  // A system list or combo box with the control's default style, bound to a new T.
  template <class T>
  T* Make(const char* cls, DWORD style, int x = 10, int y = 10, int w = 160, int h = 120) {
    HWND hwnd = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, w, h, parent.m_hWnd,
                                reinterpret_cast<HMENU>(uintptr_t(40 + made.size())), nullptr, nullptr);
    if (!hwnd) return nullptr;
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    T* object = new T;
    made.push_back({hwnd, object});
    if (!object->SubclassWindow(hwnd)) return nullptr;
    return object;
  }
  // A notification as the box sends it to the parent.
  void Notify(CWnd* c, WORD code) {
    SendMessageA(parent.m_hWnd, WM_COMMAND, MAKEWPARAM(c->GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(c->m_hWnd));
  }
  Container parent;
  HFONT font = nullptr;
  std::vector<std::pair<HWND, CWnd*>> made;
};

inline LRESULT Send(CWnd* w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageA(w->m_hWnd, msg, wp, lp); }
inline LRESULT SendText(CWnd* w, UINT msg, WPARAM wp, const char* text) {
  return SendMessageA(w->m_hWnd, msg, wp, reinterpret_cast<LPARAM>(text));
}
inline void Key(CWnd* w, UINT vk) { SendMessageA(w->m_hWnd, WM_KEYDOWN, vk, 1); }

inline int GetInt(CWnd* w, DISPID id) {
  QvPropValue v;
  v.value = -99;
  auto* c = dynamic_cast<CQvCtrlWnd*>(w);
  c->GetCtrl()->GetProperty(id, VT_I4, &v);
  return v.value;
}
inline void PutInt(CWnd* w, DISPID id, int value) {
  QvPropValue v;
  v.value = value;
  dynamic_cast<CQvCtrlWnd*>(w)->GetCtrl()->SetProperty(id, VT_I4, v);
}

// The window's pixels now (painted into its surface first).
inline COLORREF PixelAt(HWND hwnd, int x, int y) {
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  HDC dc = GetDC(hwnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c;
}

}  // namespace qvstd_test
