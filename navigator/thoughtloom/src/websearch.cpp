// The web search dialog: start, the site list and its buttons, the message filter, the
// metaseek run with its poll and stop, and the end of the dialog.
#include "websearch.h"

#include <algorithm>
#include <cstring>

#include "com/control.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvctrlclass.h"
#include "qvkit/qvmsgbox.h"
#include "thoughtloom/thoughtloom.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "win32/codepage.h"
#include "win32/eventlog.h"
#include "win32/file.h"
#include "win32/process.h"
#include "win32/time.h"

using namespace thlm::ws;

namespace {

// Lets the user choose sites and words, runs metaseek.exe as a separate process and lists the
// pages it found. OnInitDialog binds the controls and restores the settings; OnSearch then writes
// a UI file, starts the program and sets a timer. OnTimer polls the process, and once it has ended
// OnSearchFinished reads the result file and fills the list, after which EndRun makes the controls
// usable again. The running flag ties these steps together: while it is set, the search button
// stops the run. OnDestroyWindow stores placement, columns and settings while the child windows
// still exist.
constexpr char kSettingsKey[] = "Common\\Thoughtloom\\1.0\\USER\\Dialogs\\WS_MAIN";
constexpr char kSearchText[] = "検索(&S)";
constexpr char kStopText[] = "中止(&S)";
constexpr DWORD kEmptyQuery = 0x040105CF;
constexpr DWORD kNoHit = 0x040105CE;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

std::u16string Wide(const std::string& s) { return pel::cp932::ToUtf16(s).value_or(u""); }
// Text that cannot be converted to CP932 comes back empty, so OnSearch treats such a query like an
// empty field.
std::string Narrow(const std::u16string& s) { return pel::cp932::FromUtf16(s).value_or(std::string()); }

// The texts of the dialog's kit messages, shown when no catalog holds them.
const char* OwnText(DWORD id) {
  // Whatever is not kEmptyQuery gets the no-hit text, so a further message id needs its own branch
  // here.
  return id == kEmptyQuery ? "検索文字を入力してください。" : "該当するページが見つかりませんでした。";
}

std::string FolderValue(CQvProfile& profile, const char* name) {
  char buf[260] = "";
  profile.Open("Common\\SETUP");
  int n = profile.GetString("Folder", name, buf, sizeof buf, "");
  profile.Close();
  // A return of 0 or 1 from GetString counts as no value, and the caller gets an empty string.
  return n > 1 ? std::string(buf) : std::string();
}

}  // namespace

CWebSearchDialog::CWebSearchDialog() : CQvDialog(kTemplate) {}

CWebSearchDialog::~CWebSearchDialog() {
  words.Bind(nullptr);
  count.Bind(nullptr);
  sites.Bind(nullptr);
  ClearLogin();
}

void CWebSearchDialog::ClearLogin() {
  // clear() alone leaves the characters in the string's buffer, so they are overwritten with zeros
  // first.
  for (std::string* s : {&user, &password, &entry}) {
    std::fill(s->begin(), s->end(), '\0');
    s->clear();
  }
}

// ---- small helpers

void CWebSearchDialog::EnableItem(int id, bool on) {
  if (CQvDlgItem* it = FindItem(id)) it->EnableWindow(on);
}

void CWebSearchDialog::ShowItem(int id, bool on) {
  if (CQvDlgItem* it = FindItem(id)) it->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

void CWebSearchDialog::SetItemText(int id, const std::string& text) {
  if (CQvDlgItem* it = FindItem(id)) it->SetWindowText(text.c_str());
}

std::string CWebSearchDialog::ItemText(int id) {
  CString s;
  if (CQvDlgItem* it = FindItem(id)) it->GetWindowText(s);
  return static_cast<const char*>(s);
}

RECT CWebSearchDialog::ItemRect(int id) {
  RECT r{};
  if (CQvDlgItem* it = FindItem(id)) it->GetWindowRect(&r);
  return r;
}

void CWebSearchDialog::MoveItemTo(int id, int x, int y, int width, int height) {
  // x and y are screen coordinates, as ItemRect returns them, while SetWindowPos on a child wants
  // the parent's client coordinates.
  POINT a{x, y};
  ::ScreenToClient(m_hWnd, &a);
  if (CQvDlgItem* it = FindItem(id)) it->SetWindowPos(nullptr, a.x, a.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string CWebSearchDialog::Words() {
  CQvStringW text;
  words.GetText(text);
  return Narrow(std::u16string(text.c_str()));
}

void CWebSearchDialog::ChosenCountToLabel() {
  char buf[16];
  snprintf(buf, sizeof buf, "%d", chosenCount);
  SetItemText(id::kChosen, buf);
}

// format must take exactly one int. Just the labels change here: a caller that resets the choice
// has to set chosenCount itself.
void CWebSearchDialog::SetCountLabels(int total, int chosen, const char* format) {
  char buf[16];
  snprintf(buf, sizeof buf, format, total);
  SetItemText(id::kTotal, buf);
  snprintf(buf, sizeof buf, format, chosen);
  SetItemText(id::kChosen, buf);
}

void CWebSearchDialog::KitMessage(DWORD id) {
  QvCatalogMessage m;
  // The message is loaded just to learn whether a catalog holds it; the kit's box then shows it by
  // number. Otherwise the dialog's own text appears in a plain message box.
  if (QvLoadCatalogMessage(id, &m)) {
    QvMessageBox(id, nullptr, 1, 1);
    return;
  }
  ::MessageBoxA(m_hWnd, OwnText(id), caption.c_str(), MB_OK | (id == kNoHit ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
}

// ---- start

BOOL CWebSearchDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  if (HICON icon = LoadIconA(thlm::Module(), MAKEINTRESOURCEA(148))) {
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  results.AttachWindow(::GetDlgItem(m_hWnd, id::kResults));
  viewer.AttachWindow(::GetDlgItem(m_hWnd, id::kBanner));
  pictures.AttachWindow(::GetDlgItem(m_hWnd, id::kPictures));
  words.Bind(::GetDlgItem(m_hWnd, id::kWords));
  count.Bind(::GetDlgItem(m_hWnd, id::kCount));
  sites.Bind(::GetDlgItem(m_hWnd, id::kSites));

  std::string banner = FolderValue(profile, "lwhf");
  banner.append("\\hfbanner.htm");
  try {
    viewer.SetBorderStyle(1);
    viewer.ShowFile(banner);
    viewer.Refresh();
  } catch (const std::exception&) {
    // the pane stays blank
  }
  profile.Open(kSettingsKey);
  profile.GetInt(nullptr, "LOG", &diagnosticLog, 0);
  profile.Close();
  ::SetWindowTextA(m_hWnd, caption.c_str());
  QvSetAppTitle(caption.c_str());
  chosenCount = 0;
  history.clear();
  libFolder = FolderValue(profile, "pllib32");
  userLibFolder = FolderValue(profile, "pllib32User");

  // The dialog starts without the results area. This comes before the placement code below, which
  // takes the collapsed height from the window.
  Collapse();
  ChosenCountToLabel();
  count.SetPermitString(u"0123456789");
  // List positions count from 1, so the list count plus 1 appends and keeps the order written
  // here.
  for (const char16_t* item : {u"5", u"10", u"20", u"30", u"50", u"100"}) count.InsertItem(item, count.GetListCount() + 1);
  try {
    SetupResultColumns();
  } catch (const std::exception&) {
    // a list that does not answer stays without columns
  }
  // Until this is set, WM_SIZE does not move controls, so the size changes made so far pass
  // without a layout.
  initialized = 1;
  // The handler captures this, which is why OnDestroyWindow takes it away again.
  if (pel::com::ControlSite* site = results.Site())
    site->SetEventHandler([this](DISPID event, std::span<VARIANT> args) { OnResultEvent(event, args); });

  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  // The current placement is read first and serves as the default for values the profile lacks.
  placementRead = ::GetWindowPlacement(m_hWnd, &placement);
  if (placementRead) {
    static const char* const names[10] = {"Flags",           "ShowCmd",           "ptMinPosition_x", "ptMinPosition_y",
                                          "ptMaxPosition_x", "ptMaxPosition_y",   "rcNormalPos_left", "rcNormalPos_right",
                                          "rcNormalPos_top", "rcNormalPos_bottom"};
    // flags and showCmd are unsigned, but 32 bits wide like LONG, so one loop can fill all ten
    // fields. The order must match names.
    LONG* fields[10] = {reinterpret_cast<LONG*>(&placement.flags), reinterpret_cast<LONG*>(&placement.showCmd),
                        &placement.ptMinPosition.x, &placement.ptMinPosition.y, &placement.ptMaxPosition.x,
                        &placement.ptMaxPosition.y, &placement.rcNormalPosition.left, &placement.rcNormalPosition.right,
                        &placement.rcNormalPosition.top, &placement.rcNormalPosition.bottom};
    // One missing value is enough to clear all, and then the stored placement is not applied, so a
    // partly stored one has no effect.
    bool all = profile.Open(kSettingsKey) && profile.IsOpen();
    for (int i = 0; i < 10; ++i) {
      int v = static_cast<int>(*fields[i]);
      if (!profile.GetInt("Frame", names[i], &v, v)) all = false;
      *fields[i] = v;
    }
    profile.Close();
    // Only the size the collapse gave is kept: the results area opens with the first hits.
    if (all) {
      RECT now{};
      ::GetWindowRect(m_hWnd, &now);
      // A window now 500 by 300 with a stored size of 700 by 650 becomes 700 by 300: the larger
      // width wins and the height stays collapsed.
      placement.rcNormalPosition.right = placement.rcNormalPosition.left + std::max(Width(now), Width(placement.rcNormalPosition));
      placement.rcNormalPosition.bottom = placement.rcNormalPosition.top + Height(now);
      ::SetWindowPlacement(m_hWnd, &placement);
    }
  }
  profile.Open(kSettingsKey);
  // Despite the name of the key, the value is a height: how much taller than minTrackHeight the
  // window was with its results area open. OnDestroyWindow writes it.
  profile.GetInt("Frame", "Width", &extraHeight, 0);
  profile.Close();
  if (extraHeight < 0) extraHeight = 0;
  LoadSettings();

  EnableItem(id::kApply, false);
  try {
    results.SetEnabled(false);
  } catch (const std::exception&) {
  }
  ShowItem(id::kResultsLabel, false);
  ShowItem(id::kSummary, false);

  QvPropValue v;
  v.value = 2;
  sites.SetProperty(8, VT_I4, v);
  v.value = 1;
  sites.SetProperty(11, VT_BOOL, v);
  FillSiteList();
  // Counted after FillSiteList has set the check marks. With no site marked the search button
  // stays off.
  markedSiteCount = 0;
  for (int p = 1; p <= sites.GetListCount(); ++p) markedSiteCount += sites.GetItemCheck(p) ? 1 : 0;
  EnableItem(id::kSearch, markedSiteCount >= 1);

  words.SetText(initialQuery.c_str());
  upButton.SetKind(1);
  downButton.SetKind(2);
  upButton.SubclassWindow(::GetDlgItem(m_hWnd, id::kUp));
  downButton.SubclassWindow(::GetDlgItem(m_hWnd, id::kDown));
  if (sites.GetListCount() > 0) sites.SetListIndex(1);
  selectedSitePos = 1;
  UpdateMoveButtons(1);

  std::string found;
  if (FindBrowser(found) == 0) {
    browserAvailable = 0;
    browserPath.clear();
  } else {
    browserPath = found;
    DWORD attributes = GetFileAttributesA(browserPath.c_str());
    // A browser that is registered but no longer on disk keeps its path here and is only flagged
    // as unavailable.
    if (attributes == INVALID_FILE_ATTRIBUTES) browserAvailable = 0;
  }
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // The starting point for WM_SIZE, which passes on the change in width since the last layout.
  lastClientWidth = Width(client);
  lastClientHeight = Height(client);
  if (CQvDlgItem* field = FindItem(id::kWords)) QvGotoDlgCtrl(field);
  // FALSE tells the dialog manager that the focus was already set, here to the words field; TRUE
  // would move it to the default control.
  return FALSE;
}

// ---- site order and the move buttons

void CWebSearchDialog::MoveSite(int step) {
  int p = selectedSitePos, n = sites.GetListCount();
  int to = p + step;
  // Rejects a missing selection and a step past either end: from position 1, a step of -1 gives 0
  // and nothing happens.
  if (p < 1 || p > n || to < 1 || to > n) return;
  // Text and check mark are read before the removal, because the entry is made anew at its new
  // place.
  std::u16string text = sites.GetItemText(p);
  BOOL checked = sites.GetItemCheck(p);
  sites.RemoveItem(p);
  // The target needs no correction after the removal: in A, B, C, moving B from 2 to 3 first
  // leaves A, C, and inserting at 3 gives A, C, B.
  sites.InsertItem(text.c_str(), to);
  sites.SetItemCheck(to, checked);
  sites.SetListIndex(to);
  UpdateMoveButtons(to);
}

void CWebSearchDialog::UpdateMoveButtons(int p) {
  int n = sites.GetListCount();
  if (p <= 1) {
    EnableItem(id::kUp, false);
    EnableItem(id::kDown, n > 1 || p == 1);
  } else {
    EnableItem(id::kUp, true);
    EnableItem(id::kDown, p < n);
  }
  // MoveSite works from this position, and EnableInputs uses it to set the buttons again after a
  // run.
  selectedSitePos = p;
}

void CWebSearchDialog::OnSiteCheckChanged() {
  // PreTranslateMessage resets this for the next message, so it tells whether a check mark changed
  // since then.
  siteCheckChanged = 1;
  // The marks are counted afresh instead of adjusted by one, so the number cannot drift from the
  // list.
  markedSiteCount = 0;
  for (int p = 1; p <= sites.GetListCount(); ++p) markedSiteCount += sites.GetItemCheck(p) ? 1 : 0;
  EnableItem(id::kSearch, markedSiteCount > 0);
}

void CWebSearchDialog::ClampSiteCount() {
  CQvStringW text;
  count.GetText(text);
  // The clamped number goes back into the field, so the user sees the value a search will use.
  int n = ClampCount(Narrow(std::u16string(text.c_str())));
  count.SetText(Wide(std::to_string(n)).c_str());
}

// ---- message routing

BOOL CWebSearchDialog::PreTranslateMessage(MSG* msg) {
  siteCheckChanged = 0;
  // Enter is taken here, before the dialog manager could press a default button with it.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    HWND focus = ::GetFocus();
    HWND list = ::GetDlgItem(m_hWnd, id::kResults);
    // The focus may sit in a window inside the list control, so its children are tested too.
    if (focus && list && (focus == list || ::IsChild(list, focus))) {
      if (GetKeyState(VK_CONTROL) < 0)
        OpenSiteResultPage();
      else
        OpenResultUrl();
    } else if (focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus))) {
      // OnSearch acts as a toggle, so Enter outside the list also stops a search that is running.
      OnSearch();
    }
    return TRUE;
  }
  return CQvDialog::PreTranslateMessage(msg);
}

void CWebSearchDialog::OnOK() {
  // The chosen rows are read before EndDialog, while the list control can still answer.
  CollectChosenResults(chosenUrls, chosenTitles, chosenSummaries);
  EndDialog(IDOK);
}

BOOL CWebSearchDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam);
  int code = HIWORD(wParam);
  try {
    switch (id) {
      case id::kSearch: OnSearch(); return TRUE;
      case id::kApply: OnOK(); return TRUE;
      case id::kCancel: EndDialog(IDCANCEL); return TRUE;
      case id::kReset: ResetSiteList(); return TRUE;
      case id::kUp:
        // The second of two quick clicks can arrive as a double click; without that case it would
        // be lost and the site would move just one place.
        if (code == BN_CLICKED || code == BN_DOUBLECLICKED) MoveSite(-1);
        return TRUE;
      case id::kDown:
        if (code == BN_CLICKED || code == BN_DOUBLECLICKED) MoveSite(1);
        return TRUE;
      case id::kAnd: conditionAnd = 1; return TRUE;
      case id::kOr: conditionAnd = 0; return TRUE;
      default: break;
    }
  } catch (const std::exception&) {
    // a control failing mid-command leaves the dialog as it was
    return TRUE;
  }
  return CQvDialog::OnCommand(wParam, lParam);
}

BOOL CWebSearchDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) {
  if (nCode == QV_EVENT_CODE && pExtra) {
    auto* event = static_cast<QvCtrlEvent*>(pExtra);
    if (nID == static_cast<UINT>(id::kSites)) {
      DISPPARAMS* p = event->params;
      if (event->dispid == 3 && p && p->cArgs >= 2) {
        // The arguments come last first: the new position is the first element.
        VARIANT v = p->rgvarg[0];
        if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4)) && v.lVal > 0) UpdateMoveButtons(static_cast<int>(v.lVal));
      } else if (event->dispid == 5) {
        OnSiteCheckChanged();
      } else if (event->dispid == 2) {
        OpenSiteHomePage();
      }
    }
    // Reached for other controls and other dispids as well, so no kit event of this kind gets to
    // the base class.
    return TRUE;
  }
  return CQvDialog::OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

LRESULT CWebSearchDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The help button asks for the manager's own topic, whoever hosts the dialog (the kit's help
  // button would take the host's help file).
  if (msg == WM_COMMAND && LOWORD(wParam) == id::kHelp && HIWORD(wParam) == BN_CLICKED) {
    ::WinHelpA(::GetAncestor(m_hWnd, GA_ROOT), "boxkeeper.HLP>proc1", HELP_CONTEXT, 3055);
    return 0;
  }
  switch (msg) {
    case WM_TIMER:
      if (wParam == kTimer) OnTimer();
      return 0;
    case QVN_KILLFOCUS:
      // Leaving the count field corrects its number. WriteUiFile repeats this for a search started
      // by Enter.
      if (static_cast<int>(wParam) == id::kCount) ClampSiteCount();
      break;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item && (item->CtlID == static_cast<UINT>(id::kUp) || item->CtlID == static_cast<UINT>(id::kDown))) {
        (item->CtlID == static_cast<UINT>(id::kUp) ? upButton : downButton).DrawItem(*item);
        return TRUE;
      }
      if (item && item->CtlType == ODT_STATIC) {
        // The counts (right-aligned) and the summary line.
        char text[1024] = "";
        ::GetWindowTextA(item->hwndItem, text, sizeof text);
        RECT r = item->rcItem;
        FillRect(item->hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
        SetBkMode(item->hDC, TRANSPARENT);
        // An owner-drawn label is not greyed by Windows, so the disabled colour is chosen here.
        bool enabled = ::IsWindowEnabled(item->hwndItem);
        SetTextColor(item->hDC, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        // The previous font is kept and selected back below, since the device context has to be
        // returned with its original objects.
        HGDIOBJ old = SelectObject(item->hDC, reinterpret_cast<HGDIOBJ>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
        UINT align = item->CtlID == static_cast<UINT>(id::kSummary) ? DT_LEFT : DT_RIGHT;
        DrawTextA(item->hDC, text, -1, &r, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectObject(item->hDC, old);
        return TRUE;
      }
      break;
    }
    case WM_GETMINMAXINFO:
      // Zero before the minimum size is known and again after OnDestroyWindow; the default limits
      // apply then.
      if (minTrackWidth > 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = minTrackWidth;
        info->ptMinTrackSize.y = minTrackHeight;
        // Without the results area the largest height equals the smallest, so the user can change
        // just the width.
        if (!resultsShown && initialized) info->ptMaxTrackSize.y = minTrackHeight;
        return 0;
      }
      break;
    case WM_SIZE: {
      LRESULT r = CQvDialog::WindowProc(msg, wParam, lParam);
      if (initialized) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        // The controls get the difference, not the size: a client area going from 600 to 640
        // passes 40. The stored width has to be updated afterwards, or the next change would count
        // those 40 again.
        LayoutControls(Width(client) - lastClientWidth);
        try {
          viewer.Refresh();
        } catch (const std::exception&) {
        }
        lastClientWidth = Width(client);
        lastClientHeight = Height(client);
      }
      return r;
    }
    case WM_SETCURSOR:
      if (running) {
        HWND over = reinterpret_cast<HWND>(wParam);
        // Search, which now stops the run, and Help can still be used during a run, so they show
        // an arrow and the rest shows the wait cursor.
        bool arrow = over == ::GetDlgItem(m_hWnd, id::kSearch) || over == ::GetDlgItem(m_hWnd, id::kHelp);
        ::SetCursor(LoadCursorA(nullptr, arrow ? IDC_ARROW : IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_DESTROY:
      // The children still exist when the parent gets WM_DESTROY, so lists and fields can be read
      // before the base class goes on.
      OnDestroyWindow();
      break;
    default: break;
  }
  return CQvDialog::WindowProc(msg, wParam, lParam);
}

// ---- the end of the dialog

void CWebSearchDialog::OnDestroyWindow() {
  for (const Site& s : kSites) {
    std::string banner = userLibFolder;
    banner.append("\\").append(s.engine).append(".tmp");
    // With no user folder the path would start at the root of the drive, so nothing is deleted
    // then.
    if (!userLibFolder.empty() && GetFileAttributesA(banner.c_str()) != INVALID_FILE_ATTRIBUTES)
      DeleteFileA(banner.c_str());
  }
  if (placementRead) {
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    if (::GetWindowPlacement(m_hWnd, &p)) {
      static const char* const names[10] = {"Flags",           "ShowCmd",           "ptMinPosition_x", "ptMinPosition_y",
                                            "ptMaxPosition_x", "ptMaxPosition_y",   "rcNormalPos_left", "rcNormalPos_right",
                                            "rcNormalPos_top", "rcNormalPos_bottom"};
      // The order must match names, and the names must match those OnInitDialog reads.
      const LONG values[10] = {static_cast<LONG>(p.flags), static_cast<LONG>(p.showCmd), p.ptMinPosition.x,
                               p.ptMinPosition.y, p.ptMaxPosition.x, p.ptMaxPosition.y, p.rcNormalPosition.left,
                               p.rcNormalPosition.right, p.rcNormalPosition.top, p.rcNormalPosition.bottom};
      profile.Open(kSettingsKey);
      for (int i = 0; i < 10; ++i) profile.WriteInt("Frame", names[i], static_cast<int>(values[i]));
      profile.Close();
    }
  }
  RECT w{};
  ::GetWindowRect(m_hWnd, &w);
  profile.Open(kSettingsKey);
  // A window 650 high with minTrackHeight 300 stores 350. If the results area did not open, the
  // value read at the start is written back. This has to come before minTrackHeight and
  // resultsShown are zeroed below.
  profile.WriteInt("Frame", "Width", resultsShown ? std::max(0, Height(w) - minTrackHeight) : extraHeight);
  profile.Close();
  SaveSettings();
  try {
    SaveColumns();
  } catch (const std::exception&) {
  }
  if (pel::com::ControlSite* site = results.Site()) site->SetEventHandler(nullptr);
  if (running) KillTimer(kTimer);
  minTrackHeight = minTrackWidth = initialized = resultsShown = markedSiteCount = 0;
  if (disconnectOnClose && BindAccessDesk()) disconnect_();
  accessModule.reset();
  accessChecked = false;
  // The pointers are cleared along with the module that supplied them, so a later call cannot go
  // through them by mistake.
  login_ = nullptr, isConnecting_ = nullptr, disconnect_ = nullptr;
  ClearLogin();
  sizeGrip = nullptr;
}

// ---- the search

void CWebSearchDialog::RestoreCursor() {
  waitCursor = nullptr;
  POINT p{};
  GetCursorPos(&p);
  // The pointer stays where it is, but the call makes Windows send WM_SETCURSOR, and the shape is
  // chosen anew.
  SetCursorPos(p.x, p.y);
}

void CWebSearchDialog::UpdateCurrentSite() {
  try {
    long current = results.RowCount() > 0 ? results.GetCurrentRow() : 0;
    // Rows count from 1, so 0 stands for no current row and gives an empty site. "Sight" is the
    // column's key and must stay spelled this way.
    currentSite = current > 0 ? CPLLWListViewCtrl::GetCellText(results.GetRow(current), "Sight") : std::string();
  } catch (const std::exception&) {
    currentSite.clear();
  }
}

int CWebSearchDialog::GetCheckedSites(std::vector<std::string>& out) {
  int n = 0;
  for (int p = 1; p <= sites.GetListCount(); ++p) {
    if (!sites.GetItemCheck(p)) continue;
    // Names are appended in list order, without emptying out first, so the order set with the move
    // buttons reaches the UI file.
    out.push_back(EngineNameOf(Narrow(sites.GetItemText(p))));
    ++n;
  }
  return n;
}

void CWebSearchDialog::WriteUiFile(const std::string& query) {
  UiFile ui;
  ui.libFolder = libFolder;
  ui.userLibFolder = userLibFolder;
  ui.resultFile = resultFile;
  ui.query = query;
  ui.conditionAnd = conditionAnd != 0;
  CQvStringW typed;
  count.GetText(typed);
  // Enter starts the search without the field losing the focus, so the count is held here.
  ui.count = ClampCount(Narrow(std::u16string(typed.c_str())));
  count.SetText(Wide(std::to_string(ui.count)).c_str());
  GetCheckedSites(ui.engines);
  std::string text = UiFileText(ui);
  // The file exists already (made exclusively, 0600): it is only emptied and written.
  pel::win32::UniqueHandle f(
      CreateFileA(uiFile.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return;
  DWORD written = 0;
  WriteFile(f.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void CWebSearchDialog::EnableInputs(bool on) {
  // Search, Cancel, Apply and Help are not in this list: the run's own steps set the first three,
  // and Help stays usable.
  for (int id : {id::kAnd, id::kOr, id::kWords, id::kCount, id::kNote, id::kSites, id::kCondition, id::kWordsLabel,
                 id::kCountLabel, id::kCountUnit, id::kSitesLabel, id::kReset, id::kUp, id::kDown})
    EnableItem(id, on);
  // The loop has just enabled both move buttons, so their state is worked out again for the
  // selected position.
  if (on) UpdateMoveButtons(selectedSitePos);
}

void CWebSearchDialog::OnSearch() {
  if (running) {
    // If the process cannot be ended, for instance because it has just finished, nothing is
    // changed here and the next timer tick completes the run.
    if (!TerminateProcess(process.get(), 0)) return;
    process.reset();
    processThread.reset();
    try {
      if (results.RowCount() > 0) results.ClearRows();
    } catch (const std::exception&) {
    }
    DeleteRunFiles();
    EndRun(false);
    return;
  }
  // Checked before files are made or controls are switched, so a return here has nothing to undo.
  if (EnsureConnection() == -1) return;
  POINT p{};
  RECT w{};
  GetCursorPos(&p);
  ::GetWindowRect(m_hWnd, &w);
  if (PtInRect(&w, p)) waitCursor = ::SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  std::string query = Words();
  if (query.empty()) {
    RestoreCursor();
    KitMessage(kEmptyQuery);
    return;
  }
  UpdateHistory(query);
  char name[MAX_PATH] = "";
  // With 0 as its number, GetTempFileName also creates the file, so the name is taken at once and
  // a file exists from here on.
  if (!GetTempFileNameA(userLibFolder.c_str(), "THL", 0, name)) return RestoreCursor();
  uiFile = name;
  // If the second name fails, the file made for the first has to be deleted again, since no run
  // will follow to do it.
  if (!GetTempFileNameA(userLibFolder.c_str(), "THL", 0, name)) {
    DeleteFileA(uiFile.c_str());
    uiFile.clear();
    return RestoreCursor();
  }
  resultFile = name;
  WriteUiFile(query);

  // The program and its two arguments, never through a shell.
  std::string program = libFolder;
  program.append("\\metaseek.exe");
  // The program path is put in quotes because the folder may contain spaces, at which the command
  // line would otherwise be split.
  std::string line = "\"";
  line.append(program).append("\" -h ").append(pel::win32::QuoteArgument(uiFile));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  process.reset();
  processThread.reset();
  // If the start fails, process stays empty. The timer still runs, and its first tick finds no
  // process and ends the run, so this case needs no clean-up of its own for the controls.
  if (CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    process.reset(started.hProcess);
    processThread.reset(started.hThread);
  }
  SetTimer(kTimer, 1000, nullptr);
  SetItemText(id::kSearch, kStopText);
  // Cancel is off until EndRun, so it cannot close the dialog in the middle of a run.
  EnableItem(id::kCancel, false);
  EnableItem(id::kApply, false);
  EnableInputs(false);
  running = 1;
  try {
    // Rows of the previous search go as soon as the new one starts, together with their counts and
    // summary.
    if (results.RowCount() > 0) {
      results.ClearRows();
      SetCountLabels(0, 0, "%d");
      chosenCount = 0;
      SetItemText(id::kSummary, ": ");
    }
  } catch (const std::exception&) {
  }
  RestoreCursor();
  UpdateCurrentSite();
}

void CWebSearchDialog::DeleteRunFiles() {
  // The result file goes only once the UI file went.
  if (!uiFile.empty() && DeleteFileA(uiFile.c_str()) && !resultFile.empty()) DeleteFileA(resultFile.c_str());
}

void CWebSearchDialog::EndRun(bool ok) {
  KillTimer(kTimer);
  SetItemText(id::kSearch, kSearchText);
  EnableItem(id::kCancel, true);
  // A stopped run passes false, and Apply stays off whatever chosenCount holds from before.
  EnableItem(id::kApply, ok && chosenCount > 0);
  RestoreCursor();
  UpdateCurrentSite();
  EnableInputs(true);
  running = 0;
}

void CWebSearchDialog::OnTimer() {
  // KillTimer does not take back a WM_TIMER already in the queue, so a tick may still arrive after
  // a run has ended.
  if (!running) return;
  DWORD code = 0;
  // Without a process, or when its exit code cannot be read, read is false: the run ends without
  // looking at the result file.
  BOOL read = process && GetExitCodeProcess(process.get(), &code);
  if (read && code == STILL_ACTIVE) return;
  // Stopped before OnSearchFinished, whose message boxes dispatch messages; another tick would
  // otherwise enter this method again while running is still set.
  KillTimer(kTimer);
  process.reset();
  processThread.reset();
  if (read) OnSearchFinished();
  EndRun(true);
}

bool CWebSearchDialog::ReadResultFile(Hits* hits) {
  pel::win32::UniqueHandle f(CreateFileA(resultFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  DWORD high = 0;
  DWORD size = GetFileSize(f.get(), &high);
  // The file is read into memory in one piece, hence the limit. A nonzero high part means 4 GB or
  // more, which the low part alone would not show.
  if (high || size == INVALID_FILE_SIZE || size > kMaxResultFile) {
    thlm::ws::Log("web search: the result file is larger than metaseek writes; it was not read");
    return false;
  }
  std::string text(size, '\0');
  DWORD got = 0;
  BOOL ok = size == 0 || ReadFile(f.get(), text.data(), size, &got, nullptr);
  f.reset();
  if (!ok) return false;
  // Cuts the buffer to the bytes actually read, so the parser does not see the zeros it was filled
  // with.
  text.resize(got);
  ParseResults(text, hits, &siteRecords);
  return true;
}

void CWebSearchDialog::OnSearchFinished() {
  HCURSOR previous = ::SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  Hits hits;
  // The return value is not needed: a file that could not be read leaves hits empty and takes the
  // no-hit path below.
  ReadResultFile(&hits);
  auto keepOrDelete = [this] {
    // With this setting both files stay on disk and their paths are shown, so a run can be
    // examined; otherwise they are deleted.
    if (diagnosticLog == kLogValue) {
      std::string text = "UIファイル：";
      text.append(uiFile).append("\nMETASEEK出力ファイル：").append(resultFile);
      ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_OK);
    } else {
      DeleteRunFiles();
    }
  };
  if (hits.Count() == 0) {
    // Runs before the message appears, so the files do not wait for the user to close the box.
    keepOrDelete();
    ::SetCursor(previous);
    KitMessage(kNoHit);
    return;
  }
  // The area opens with the first hits, before the list is filled, and stays open for later
  // searches, even those without hits.
  if (!resultsShown) OpenResultsArea();
  try {
    FillResultList(hits);
  } catch (const std::exception&) {
    // the rows the list took stay
  }
  keepOrDelete();
  SetCountLabels(static_cast<int>(hits.Count()), static_cast<int>(hits.Count()), "%3d");
  EnableItem(id::kApply, chosenCount > 0);
  try {
    results.RefreshRows();
  } catch (const std::exception&) {
  }
  ShowCurrentSummary();
  if (CQvDlgItem* list = FindItem(id::kResults)) QvGotoDlgCtrl(list);
  ::SetCursor(previous);
}
