// Prints, for 10k, 50k and 100k items, the milliseconds the layer's tree view takes to insert them
// last, first, sorted (in random order) and after a given sibling, flat under one expanded parent
// as a site list fills it, then to delete them one by one and all at once.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "user/commctrl.h"
#include "win32/time.h"

namespace {

LRESULT CALLBACK Parent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HTREEITEM Insert(HWND tree, HTREEITEM parent, HTREEITEM after, const std::string& text) {
  TVINSERTSTRUCTA in{};
  in.hParent = parent;
  in.hInsertAfter = after;
  in.item.mask = TVIF_TEXT;
  in.item.pszText = const_cast<char*>(text.c_str());
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
}

std::vector<std::string> Urls(int n) {
  std::vector<std::string> out;
  uint32_t s = 12345;
  for (int i = 0; i < n; ++i) {
    std::string u = "http://host/";
    for (int k = 0; k < 10; ++k) {
      s = s * 1103515245u + 12345u;
      u += static_cast<char>('a' + (s >> 16) % 26);
    }
    out.push_back(u);
  }
  return out;
}

}  // namespace

int main() {
  InitCommonControls();
  WNDCLASSA wc{};
  wc.lpfnWndProc = Parent;
  wc.lpszClassName = "BenchTreeParent";
  RegisterClassA(&wc);
  HWND parent = CreateWindowExA(0, "BenchTreeParent", "", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
  std::printf("%8s %8s %8s %8s %8s %10s %10s  (ms)\n", "items", "last", "first", "sorted", "after", "delete 1x1", "delete all");
  for (int n : {10000, 50000, 100000}) {
    std::vector<std::string> urls = Urls(n);
    HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, 0, 0, 300, 300, parent,
                                nullptr, nullptr, nullptr);
    HTREEITEM site = Insert(tree, TVI_ROOT, TVI_LAST, "http://host/");
    auto fill = [&](HTREEITEM mode, bool chain) {
      SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
      site = Insert(tree, TVI_ROOT, TVI_LAST, "http://host/");
      Insert(tree, site, TVI_LAST, "placeholder");
      SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(site));
      std::vector<HTREEITEM> items;
      HTREEITEM prev = TVI_FIRST;
      ULONGLONG start = GetTickCount64();
      for (const auto& u : urls) items.push_back(prev = Insert(tree, site, chain ? prev : mode, u));
      return std::make_pair(GetTickCount64() - start, items);
    };
    ULONGLONG last = fill(TVI_LAST, false).first, first = fill(TVI_FIRST, false).first;
    ULONGLONG sorted = fill(TVI_SORT, false).first;
    auto [after, items] = fill(nullptr, true);
    ULONGLONG start = GetTickCount64();
    for (HTREEITEM h : items) SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(h));
    ULONGLONG oneByOne = GetTickCount64() - start;
    fill(TVI_LAST, false);
    start = GetTickCount64();
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    ULONGLONG all = GetTickCount64() - start;
    auto ms = [](ULONGLONG v) { return static_cast<unsigned long long>(v); };
    std::printf("%8d %8llu %8llu %8llu %8llu %10llu %10llu\n", n, ms(last), ms(first), ms(sorted), ms(after), ms(oneByOne),
                ms(all));
    std::fflush(stdout);
    DestroyWindow(tree);
  }
  DestroyWindow(parent);
  return 0;
}
