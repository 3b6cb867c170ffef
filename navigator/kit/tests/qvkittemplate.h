// A classic in-memory dialog template for the kit's dialog tests: the "System" font at 9 points
// and one row of items, each with its class given by name.
#pragma once

#include <initializer_list>
#include <vector>

#include "user/dialogs.h"

struct QvTestItem {
  DWORD style;
  WORD id;
  const char* cls;
  short x, y, cx, cy;
};

inline std::vector<WORD> QvTestDialogTemplate(short cx, short cy, std::initializer_list<QvTestItem> items) {
  std::vector<WORD> t;
  auto dword = [&](DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
  };
  auto text = [&](const char* s) {
    for (; *s; ++s) t.push_back(static_cast<BYTE>(*s));
    t.push_back(0);
  };
  dword(WS_POPUP | WS_VISIBLE | DS_SETFONT);
  dword(0);
  t.push_back(static_cast<WORD>(items.size()));
  t.push_back(0), t.push_back(0), t.push_back(static_cast<WORD>(cx)), t.push_back(static_cast<WORD>(cy));
  t.push_back(0);  // no menu
  t.push_back(0);  // the default class
  text("kit");
  t.push_back(9);
  text("System");
  for (const QvTestItem& i : items) {
    if (t.size() % 2) t.push_back(0);
    dword(i.style);
    dword(0);
    for (short v : {i.x, i.y, i.cx, i.cy}) t.push_back(static_cast<WORD>(v));
    t.push_back(i.id);
    text(i.cls);
    text("");
    t.push_back(0);  // no creation data
  }
  return t;
}
