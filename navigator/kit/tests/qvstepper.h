// Drives the kit's modal dialogs in tests: steps posted to a host window run inside whatever
// modal loop is up and act on the active window, and the catalogued boxes are answered as
// they open.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qvcolorhost.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qvmsgbox.h"

namespace qvtest {

struct Stepper : Host {
  std::vector<std::function<void(HWND)>> steps;
  size_t next = 0;
  bool posted = false;
  static constexpr UINT kStep = WM_APP + 11;
  void Start() {
    next = 0;
    Post();
  }
  void Post() {
    if (posted || next >= steps.size()) return;
    posted = true;
    PostMessage(kStep);
  }
  // Clicks `id` in `dialog` where the click opens a modal dialog of its own: the next step is
  // posted first so that it runs inside that dialog.
  void Nested(HWND dialog, int id) {
    Post();
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != kStep) return Host::WindowProc(msg, wParam, lParam);
    posted = false;
    HWND dialog = ::GetActiveWindow();
    if (next < steps.size()) steps[next++](dialog);
    Post();
    return 0;
  }
};

// A click that returns once the dialog handled it (opening no dialog of its own but a box).
inline void Click(HWND dialog, int id) { ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
// A click that the dialog handles after the step (a button that ends it).
inline void Press(HWND dialog, int id) { ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// The number a number field shows.
inline int Field(HWND dialog, int id) {
  QvPropValue v;
  IQvCtrl* c = QvFindCtrlByHwnd(::GetDlgItem(dialog, id));
  EXPECT_NE(c, nullptr) << id;
  if (c) c->GetProperty(5, VT_I4, &v);
  return v.value;
}

// Typing into a number field as the user does: focus, the digits, then the focus away.
inline void Type(HWND dialog, int id, const char* digits) {
  HWND field = ::GetDlgItem(dialog, id);
  ::SetFocus(field);
  for (int i = 0; i < 6; ++i) ::SendMessageA(field, WM_KEYDOWN, VK_BACK, 1);
  for (const char* d = digits; *d; ++d) ::SendMessageA(field, WM_KEYDOWN, static_cast<BYTE>(*d), 1);
  ::SetFocus(::GetDlgItem(dialog, 9));
}

// Whether an item of a kit dialog is enabled, windowed or not.
inline bool ItemEnabled(HWND dialog, int id) {
  CQvDialog* d = CQvDialog::FromWindow(dialog);
  CQvDlgItem* item = d ? d->FindItem(id) : nullptr;
  return item && !(item->GetWindowLong(GWL_STYLE) & WS_DISABLED);
}

// The catalogued boxes: each is counted, its first line kept, and answered with `button`
// (1008 the first, 1009 the second).
struct Boxes {
  int shown = 0;
  int button = 1008;
  std::string firstLine;
};
inline Boxes& TheBoxes() {
  static Boxes boxes;
  return boxes;
}
inline void AnswerBox(CQvDialog* box) {
  Boxes& b = TheBoxes();
  ++b.shown;
  CString line;
  if (CQvDlgItem* item = box->FindItem(1000)) item->GetWindowText(line);
  b.firstLine = static_cast<LPCSTR>(line);
  ::PostMessageA(box->m_hWnd, WM_COMMAND, MAKEWPARAM(b.button, BN_CLICKED), 0);
}
inline void AnswerBoxesWith(int button) {
  TheBoxes() = Boxes{};
  TheBoxes().button = button;
  QvSetMessageBoxWatcher(AnswerBox);
}

}  // namespace qvtest
