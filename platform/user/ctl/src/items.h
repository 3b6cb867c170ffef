// The item list of list boxes and combo boxes: texts with their data, kept sorted on request.
#pragma once

#include <string>
#include <vector>

#include "user/controls.h"
#include "win32/codepage.h"
#include "win32/strings.h"

namespace pel::ctl {

struct Item {
  std::string text;
  ULONG_PTR data = 0;
  bool selected = false;
};

struct Items {
  std::vector<Item> items;
  bool hasStrings = true;

  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(WPARAM i) const { return static_cast<int>(i) >= 0 && static_cast<int>(i) < Count(); }
  // At `at` (-1: the end), or in order when `sorted`. Gives the index.
  int Insert(int at, const Item& item, bool sorted) {
    if (sorted) {
      at = 0;
      while (at < Count() && lstrcmpiA(items[at].text.c_str(), item.text.c_str()) <= 0) ++at;
    } else if (at < 0 || at > Count()) {
      at = Count();
    }
    items.insert(items.begin() + at, item);
    return at;
  }
  // The first item after `start` (-1: from the top), going round, whose text begins with
  // `text` or equals it, without case.
  int Find(int start, const char* text, bool exact) const {
    int n = Count();
    if (!text || n == 0) return -1;
    // Without strings the "text" is an item's data, never read as characters.
    std::string want = hasStrings ? cp932::LowerAscii(text) : std::string();
    if (start < -1 || start >= n) start = -1;
    for (int k = 1; k <= n; ++k) {
      int i = (start + k) % n;
      if (!hasStrings) {
        if (items[i].data == reinterpret_cast<ULONG_PTR>(text)) return i;
        continue;
      }
      std::string have = cp932::LowerAscii(items[i].text);
      if (exact ? have == want : have.compare(0, want.size(), want) == 0) return i;
    }
    return -1;
  }
};

}  // namespace pel::ctl
