// Checks the kit's tests share: pixels read back from a window, a dump against its reference
// picture, a font's height, and a key pressed the way a kit dialog's message loop passes it on.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pel/pixels.h"
#include "pel/pngread.h"
#include "qvkit/qvdialog.h"
#include "user/user.h"

namespace qvtest {

// The pixels of a rectangle of a window's client area, row by row.
inline std::vector<COLORREF> ClientPixels(HWND window, const RECT& r) {
  std::vector<COLORREF> px;
  HDC dc = GetDC(window);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) px.push_back(GetPixel(dc, x, y));
  ReleaseDC(window, dc);
  return px;
}

using pel::testing::CountClientPixels;

// A window's PNG dump against the reference picture in the test data, pixel for pixel;
// QV_WRITE_REFERENCE=1 writes the reference from the window first.
inline ::testing::AssertionResult MatchesReference(HWND window, const std::string& dump, const std::string& reference) {
  if (!pel::gdi::SaveWindowPng(window, dump)) return ::testing::AssertionFailure() << "no dump " << dump;
  if (std::getenv("QV_WRITE_REFERENCE") && !pel::gdi::SaveWindowPng(window, reference))
    return ::testing::AssertionFailure() << "reference not written " << reference;
  pel::testing::Picture a, b;
  if (!pel::testing::ReadPng(dump, &a)) return ::testing::AssertionFailure() << "unreadable " << dump;
  if (!pel::testing::ReadPng(reference, &b)) return ::testing::AssertionFailure() << "unreadable " << reference;
  if (a.width != b.width || a.height != b.height)
    return ::testing::AssertionFailure() << a.width << "x" << a.height << " against " << b.width << "x" << b.height;
  int differ = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) differ += a.At(x, y) != b.At(x, y);
  if (differ) return ::testing::AssertionFailure() << differ << " pixels differ from " << reference;
  return ::testing::AssertionSuccess();
}

inline int FontHeight(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

// A key down at the focus, through the dialog's pre-translation as its message loop does.
inline void PressKey(CQvDialog& dlg, UINT vk) {
  MSG m{::GetFocus(), WM_KEYDOWN, vk, 1, 0, {0, 0}};
  if (!dlg.WalkPreTranslate(&m)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// A kit dialog that, once it is up, runs Shown() from a message posted at WM_INITDIALOG and
// ends with what Shown() answers.
class ShownDialog : public CQvDialog {
 public:
  explicit ShownDialog(UINT id) : CQvDialog(id) {}

 protected:
  virtual int Shown() = 0;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_INITDIALOG) {
      LRESULT r = CQvDialog::WindowProc(msg, wParam, lParam);
      PostMessage(kShown);
      return r;
    }
    if (msg == kShown) {
      EndDialog(Shown());
      return 0;
    }
    return CQvDialog::WindowProc(msg, wParam, lParam);
  }

 private:
  static constexpr UINT kShown = WM_APP + 9;
};

// A list view in a small host window, a child at (10, 10) of a 200 x 160 popup frame, that hands
// the view the messages it needs (`HostWnd` has a member `view`).
template <class HostWnd, class View>
struct HostedView {
  // The host, w x h, of a class with `classStyle`; then the view over it, laid out. Call it under
  // ASSERT_NO_FATAL_FAILURE.
  template <class Owner>
  void Open(const char* title, UINT classStyle, int w, int h, Owner* owner) {
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, 0, 0, 200, 160, nullptr, nullptr));
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(classStyle), title, WS_CHILD | WS_VISIBLE, 10, 10, w, h, frame.m_hWnd,
                              nullptr));
    view = new View(host.m_hWnd, owner);
    host.view = view;
  }
  void Close() {
    host.view = nullptr;
    delete view;
    view = nullptr;
    if (host.m_hWnd) host.DestroyWindow();
    if (frame.m_hWnd) frame.DestroyWindow();
  }
  CWnd frame;
  HostWnd host;
  View* view = nullptr;
};

}  // namespace qvtest
