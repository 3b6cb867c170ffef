// The web search dialog's stored settings (WS_MAIN), query history and site list, and its
// two-stage layout with the size grip.
#include <algorithm>

#include "websearch.h"
#include "win32/codepage.h"
#include "win32/time.h"

using namespace thlm::ws;

#ifndef SBS_SIZEBOXBOTTOMRIGHTALIGN
#define SBS_SIZEBOXBOTTOMRIGHTALIGN 0x0004
#endif

namespace {

constexpr char kKey[] = "Common\\Thoughtloom\\1.0\\USER\\Dialogs\\WS_MAIN";
// More sites than any list holds would only mean a damaged value.
constexpr int kSiteReadLimit = 256;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

std::u16string Wide(const std::string& s) { return pel::cp932::ToUtf16(s).value_or(u""); }
std::string Narrow(const std::u16string& s) { return pel::cp932::FromUtf16(s).value_or(std::string()); }

}  // namespace

// ---- settings

void CWebSearchDialog::LoadSettings() {
  profile.Open(kKey);
  int rank = 10, condition = 1;
  profile.GetInt(nullptr, "Rank", &rank, 10);
  count.SetText(Wide(std::to_string(rank)).c_str());
  profile.GetInt(nullptr, "Condition", &condition, 1);
  conditionAnd = condition != 0 ? 1 : 0;
  ::CheckRadioButton(m_hWnd, id::kAnd, id::kOr, conditionAnd ? id::kAnd : id::kOr);
  if (CQvDlgItem* a = FindItem(id::kAnd)) a->SendMessage(BM_SETCHECK, conditionAnd ? BST_CHECKED : BST_UNCHECKED, 0);
  if (CQvDlgItem* o = FindItem(id::kOr)) o->SendMessage(BM_SETCHECK, conditionAnd ? BST_UNCHECKED : BST_CHECKED, 0);

  int n = 0;
  profile.GetInt("History", "Count", &n, 0);
  n = std::min(n, static_cast<int>(kHistoryLimit));
  char buf[1024];
  for (int k = 1; k <= n; ++k) {
    if (profile.GetString("History", std::to_string(k).c_str(), buf, sizeof buf) <= 1) continue;
    history.push_back(buf);
    words.InsertItem(Wide(buf).c_str(), 1);
  }

  int sightCount = -1;
  if (!profile.GetInt("Sight", "Count", &sightCount, -1) || sightCount < 1) {
    profile.Close();
    ResetSiteList();
    return;
  }
  for (int k = 1; k <= std::min(sightCount, kSiteReadLimit); ++k) {
    if (profile.GetString("Sight", std::to_string(k).c_str(), buf, sizeof buf) <= 1) continue;
    SiteRecord r;
    r.name = buf;
    profile.GetInt("Sight", buf, &r.marked, 0);
    siteRecords.push_back(std::move(r));
  }
  profile.Close();
}

void CWebSearchDialog::SaveSettings() {
  profile.Open(kKey);
  CQvStringW typed;
  count.GetText(typed);
  std::string rank = Narrow(std::u16string(typed.c_str()));
  profile.WriteInt(nullptr, "Rank", static_cast<int>(std::strtol(rank.c_str(), nullptr, 10)));
  profile.WriteInt(nullptr, "Condition", conditionAnd);
  if (!profile.WriteInt("History", "Count", static_cast<int>(history.size()))) {
    profile.Close();
    return;
  }
  for (size_t k = 0; k < history.size(); ++k)
    profile.WriteString("History", std::to_string(k + 1).c_str(), history[k].c_str());
  int items = sites.GetListCount();
  for (int p = 1; p <= items; ++p)
    profile.WriteInt("Sight", Narrow(sites.GetItemText(p)).c_str(), sites.GetItemCheck(p) ? 1 : 0);
  for (int p = 1; p <= items; ++p) profile.WriteString("Sight", std::to_string(p).c_str(), Narrow(sites.GetItemText(p)).c_str());
  profile.WriteInt("Sight", "Count", items);
  profile.Close();
}

void CWebSearchDialog::SaveColumns() {
  profile.Open(kKey);
  long shown = results.ColumnCount();
  for (int p = 1; p <= 5 && p <= shown; ++p) {
    CQvDispatch column = results.GetColumn(static_cast<long>(p));
    std::string key = CPLLWListViewCtrl::GetColumnKey(column);
    int d = 0;
    CQvColumnSpec entry;
    for (int k = 1; k <= columnSet.Count() && !d; ++k)
      if (columnSet.GetColumnSpec(k, &entry) && entry.key == key) d = k;
    if (!d) continue;  // the hidden column has no definition
    profile.WriteInt(("Columns\\" + std::to_string(p)).c_str(), "Index", d);
    profile.WriteInt(("Columns\\" + std::to_string(d)).c_str(), "Width",
                     static_cast<int>(CPLLWListViewCtrl::GetColumnWidth(column)));
  }
  profile.Close();
}

void CWebSearchDialog::UpdateHistory(const std::string& query) {
  HistoryChange change = AddToHistory(history, query);
  if (change.removedAt > 0) words.RemoveItem(change.removedAt);
  if (change.dropOldest) words.RemoveItem(static_cast<int>(kHistoryLimit));
  words.InsertItem(Wide(query).c_str(), 1);
}

// ---- the site list

void CWebSearchDialog::FillSiteList() {
  for (const SiteRecord& r : siteRecords) {
    sites.AddItem(Wide(r.name).c_str());
    if (r.marked) {
      sites.SetItemCheck(sites.GetListCount(), TRUE);
      EnableItem(id::kSearch, true);
    }
  }
}

void CWebSearchDialog::ResetSiteList() {
  std::array<int, kSiteCount> order = RandomSiteOrder(static_cast<unsigned>(time(nullptr)));
  sites.Clear();
  for (int place = 0; place < kSiteCount; ++place) {
    sites.InsertItem(Wide(kSites[order[static_cast<size_t>(place)]].display).c_str(), place + 1);
    sites.SetItemCheck(place + 1, TRUE);
  }
  sites.SetListIndex(1);
  selectedSitePos = 1;
  EnableItem(id::kUp, false);
  EnableItem(id::kDown, true);
  EnableItem(id::kSearch, true);
  markedSiteCount = kSiteCount;
}

// ---- layout

void CWebSearchDialog::Collapse() {
  RECT w{};
  ::GetWindowRect(m_hWnd, &w);
  RECT list = ItemRect(id::kResults), label = ItemRect(id::kOutOf), ok = ItemRect(id::kApply),
       head = ItemRect(id::kResultsLabel);
  listRightMargin = w.right - list.right;
  listBottomMargin = w.bottom - list.bottom;
  labelBottomMargin = w.bottom - label.bottom;
  okBottomMargin = w.bottom - ok.bottom;
  resultsAreaHeight = w.bottom - head.top;
  int height = head.top + okBottomMargin - w.top;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, Width(w), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  noSizeGrip = version.dwPlatformId == 0 || (version.dwPlatformId == 2 && version.dwMajorVersion < 4);
  PlaceSizeGrip();
  ::GetClientRect(m_hWnd, &initialClientRect);
  // The limits are window sizes: the collapsed window's, no narrower and, until the first
  // hits, no taller.
  ::GetWindowRect(m_hWnd, &w);
  minTrackWidth = Width(w);
  minTrackHeight = Height(w);
}

void CWebSearchDialog::PlaceSizeGrip() {
  if (noSizeGrip) return;
  if (!sizeGrip) {
    RECT c{};
    ::GetClientRect(m_hWnd, &c);
    sizeGrip = ::CreateWindowExA(0, "SCROLLBAR", "",
                                 WS_CHILD | WS_VISIBLE | WS_GROUP | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN, 0, 0,
                                 Width(c), Height(c), m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id::kSizeGrip)), nullptr, nullptr);
    if (!sizeGrip) return;
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    ::SetWindowPos(sizeGrip, nullptr, Width(c) - cx, Height(c) - cy, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::ShowWindow(sizeGrip, ::IsZoomed(m_hWnd) ? SW_HIDE : SW_SHOW);
  RECT g{}, w{};
  ::GetWindowRect(sizeGrip, &g);
  ::GetWindowRect(m_hWnd, &w);
  POINT corner{w.right - GetSystemMetrics(SM_CXFRAME) - Width(g), w.bottom - GetSystemMetrics(SM_CYFRAME) - Height(g)};
  ::ScreenToClient(m_hWnd, &corner);
  ::SetWindowPos(sizeGrip, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWebSearchDialog::OpenResultsArea() {
  resultsShown = 1;
  try {
    results.SetEnabled(true);
  } catch (const std::exception&) {
  }
  ShowItem(id::kResultsLabel, true);
  ShowItem(id::kSummary, true);
  minTrackHeight += resultsAreaHeight;
  RECT w{};
  ::GetWindowRect(m_hWnd, &w);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, Width(w), Height(w) + resultsAreaHeight + extraHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWebSearchDialog::LayoutControls(int dx) {
  ModifyStyle(0, WS_CLIPCHILDREN);
  PlaceSizeGrip();
  for (int id : {id::kSearch, id::kCancel, id::kHelp, id::kUp, id::kDown}) {
    RECT r = ItemRect(id);
    MoveItemTo(id, r.left + dx, r.top, Width(r), Height(r));
  }
  for (int id : {id::kWords, id::kSites}) {
    RECT r = ItemRect(id);
    MoveItemTo(id, r.left, r.top, std::max(1, Width(r) + dx), Height(r));
  }
  if (resultsShown) {
    RECT w{};
    ::GetWindowRect(m_hWnd, &w);
    RECT s = ItemRect(id::kSummary);
    MoveItemTo(id::kSummary, s.left, s.top, std::max(1, w.right - listRightMargin - s.left), Height(s));
    ShowCurrentSummary();
    RECT ok = ItemRect(id::kApply);
    int right = w.right - listRightMargin, bottom = w.bottom - okBottomMargin;
    if (sizeGrip && !noSizeGrip) {
      RECT g{};
      ::GetWindowRect(sizeGrip, &g);
      if (bottom - Height(ok) > g.top) bottom = g.top - 2;
    }
    MoveItemTo(id::kApply, right - Width(ok), bottom - Height(ok), Width(ok), Height(ok));
    RECT list = ItemRect(id::kResults);
    MoveItemTo(id::kResults, list.left, list.top, std::max(1, w.right - listRightMargin - list.left),
               std::max(1, w.bottom - listBottomMargin - list.top));
    for (int id : {id::kTotal, id::kChosen, id::kOutOf, id::kChosenUnit}) {
      RECT r = ItemRect(id);
      MoveItemTo(id, r.left, w.bottom - labelBottomMargin - Height(r), Width(r), Height(r));
    }
  }
  ModifyStyle(WS_CLIPCHILDREN, 0);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}
