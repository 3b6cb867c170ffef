// A link collection in a frame window of its own, for the tests and the fuzz target.
#pragma once

#include "linkcollection/linkcollection.h"

struct TreeHost {
  CWnd frame;
  CLinkCollection tree;
  explicit TreeHost(DWORD style) {
    frame.CreateEx(0, AfxRegisterWndClass(0), "host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 400, nullptr, nullptr);
    tree.Create(style, CRect(0, 0, 300, 400), &frame, CLinkCollection::kControlId);
  }
  ~TreeHost() { frame.DestroyWindow(); }
  TreeHost(const TreeHost&) = delete;
  TreeHost& operator=(const TreeHost&) = delete;
};
