/*
 * Drives the wizard: the sheet is a dialog kept off the screen whose timer runs the current page
 * as a modal dialog. A page changes to another with GoTo, which hands the new page to the sheet
 * and ends the old one; the next timer step deletes the old page and a later one runs the new.
 * Pages are thus short-lived, and what must outlast them is kept in the sheet's WizState, written
 * before leaving and read in OnInitDialog. The file also holds helpers shared by the pages and the
 * method dialogs, and the start, schedule, welcome and tips dialogs.
 */
#include "pages.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "schedule.h"
#include "sourcepage.h"

#include "gdi/gdi.h"
#include "paintkit/paintkit.h"
#include "mfc/coll.h"
#include "mfc/string.h"
#include "pagecutter/newscut.h"
#include "user/imm.h"
#include "user/resources.h"
#include "user/shell.h"
#include "boxmodel/settings.h"
#include "confirmpage.h"
#include "finishpage.h"
#include "logpage.h"
#include "namepage.h"
#include "welcome.h"
#include "win32/lasterror.h"
#include "win32/library.h"

#ifndef HELP_CONTEXT
#define HELP_CONTEXT 0x0001
#endif

namespace boxguide {

namespace {

constexpr UINT_PTR kRunTimer = 1;
constexpr int kPictureId = 1081;
constexpr const char* kHelpFile = "boxkeeper.hlp>Proc1";

}  // namespace

int WizMessageBox(UINT messageId, UINT style) {
  CString text;
  text.LoadString(messageId);
  CString caption;
  if (!caption.LoadString(31)) caption = "対話作成";
  CWinApp* app = AfxGetApp();
  if (!app) return ::MessageBoxA(nullptr, text, caption, style);
  // AfxMessageBox takes its caption from the application's name, so the name is swapped for the
  // call and put back after it. caption has to live until then, because the application points
  // into it meanwhile.
  LPCSTR saved = app->m_pszAppName;
  app->m_pszAppName = caption;
  int answer = AfxMessageBox(text, style);
  app->m_pszAppName = saved;
  return answer;
}

// The pointer is not tested, so the caller must pass a control that exists.
int GetEditInt(CWnd* edit) {
  CString text;
  edit->GetWindowText(text);
  return ParseEditInt(static_cast<LPCSTR>(text), 12);
}

void SetEditInt(CWnd* edit, int value) { edit->SetWindowText(std::to_string(value).c_str()); }

// Asks the spin for its present range, so a limit changed at run time, such as the last day of a
// month, applies at once.
void ClampSpinEdit(CWnd* edit, CWnd* spin, BOOL leaving) {
  if (!spin || !spin->m_hWnd) return;
  int lower = 0, upper = 0;
  spin->SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
  ClampSpinEdit(edit, lower, upper, leaving);
}

void ClampSpinEdit(CWnd* edit, int lower, int upper, BOOL leaving) {
  if (!edit || !edit->m_hWnd) return;
  CString text;
  edit->GetWindowText(text);
  // Without a value the text stays untouched. Writing it raises EN_CHANGE again, so it happens
  // only when there is something to correct.
  if (auto value = ClampSpinValue(static_cast<LPCSTR>(text), lower, upper, leaving != FALSE))
    SetEditInt(edit, *value);
}

// Returns 0 on success and the last error when the edit has no input context. A context that was
// obtained must be released again.
DWORD SetImeOpen(CWnd* edit, BOOL open) {
  HIMC context = ImmGetContext(edit->m_hWnd);
  if (!context) return GetLastError();
  ImmSetOpenStatus(context, open);
  ImmReleaseContext(edit->m_hWnd, context);
  return 0;
}

// out must have room for MAX_PATH bytes; a longer path is cut to 259 bytes and a terminator. On
// cancel out is left alone, and of the flags only BIF_RETURNONLYFSDIRS has an effect.
BOOL BrowseForFolder(LPSTR out, LPCSTR title, UINT flags, CWnd* owner, LPCSTR initial) {
  std::string chosen;
  if (!boxmodel::BrowseForFolder(&chosen, title ? title : "", (flags & BIF_RETURNONLYFSDIRS) != 0,
                                  owner ? owner->m_hWnd : nullptr, initial ? initial : ""))
    return 0;
  const size_t n = std::min(chosen.size(), static_cast<size_t>(MAX_PATH - 1));
  memcpy(out, chosen.data(), n);
  out[n] = 0;
  return 1;
}

bool ChooseFolder(CWnd* owner, const std::string& current, std::string* chosen) {
  CString title;
  title.LoadString(30);
  char path[MAX_PATH] = {};
  // *chosen is written only after a choice, so the caller's string survives a cancel.
  if (!BrowseForFolder(path, title, BIF_RETURNONLYFSDIRS, owner, current.substr(0, 259).c_str())) return false;
  *chosen = path;
  return true;
}

// Gives the sections whose names start with prefix, without their first cut bytes. With "NEWS "
// and 5, "NEWS abc" becomes "abc" and a bare "NEWS " an empty string. No configured file, or one
// that cannot be loaded, gives an empty list.
std::vector<std::string> CutterSections(const char* prefix, size_t cut) {
  std::vector<std::string> out;
  std::string file;
  if (!boxmodel::ReadValue("SOFTWARE\\Pellucrane\\Common\\pagecutter", "DefinitionFile", &file, 260) || file.empty())
    return out;
  CHFNewsCut cutter;
  if (!cutter.Init(file.c_str(), nullptr)) return out;
  CStringArray names;
  cutter.GetSectionList(&names);
  const size_t n = strlen(prefix);
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    std::string name = static_cast<LPCSTR>(names[i]);
    if (name.compare(0, n, prefix) == 0) out.push_back(name.size() > cut ? name.substr(cut) : std::string());
  }
  return out;
}

// ---- sheet

BEGIN_MESSAGE_MAP(CHFWizSheet, CDialog)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CHFWizSheet::CHFWizSheet(CWnd* parent) : CDialog(132, parent) {
  // Has to be saved before the handle is replaced below; the destructor puts it back.
  savedResources_ = AfxGetResourceHandle();
  // The wizard's dialogs and strings come from this library, whichever module called it.
  ownModule_.reset(LoadLibraryA("boxguide.DLL"));
  // From here until the sheet is destroyed, strings, bitmaps and dialog templates are looked up in
  // this library. If it did not load, the caller's handle stays in use.
  if (ownModule_) AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(ownModule_.get()));
  // Each image and its mask are bitmaps of their own.
  auto add = [](CImageList& list, UINT image, UINT mask) {
    HINSTANCE module = AfxGetResourceHandle();
    pel::gdi::UniqueBitmap picture(LoadBitmapA(module, MAKEINTRESOURCEA(image)));
    pel::gdi::UniqueBitmap transparent(LoadBitmapA(module, MAKEINTRESOURCEA(mask)));
    // The image list copies the pixels, so both bitmaps can be freed when the lambda returns.
    if (picture && transparent) list.Add(picture.get(), transparent.get());
  };
  if (kindIcons.Create(16, 16, ILC_COLOR4 | ILC_MASK, 5, 1)) {
    // Icon indexes follow the order of these calls: the images of the second pair are numbered
    // after those of the first.
    add(kindIcons, 200, 202);
    add(kindIcons, 162, 161);
  }
  if (itemIcon.Create(19, 20, ILC_COLOR4 | ILC_MASK, 1, 1)) add(itemIcon, 205, 204);
}

CHFWizSheet::~CHFWizSheet() {
  // Members are destroyed after this body, so the handle no longer refers to the library when
  // ownModule_ goes.
  AfxSetResourceHandle(savedResources_);
  delete currentPage;
  // A page can still be waiting for deletion if the sheet closes before its timer gets to it. The
  // comparison prevents a double delete.
  if (pageToDelete != currentPage) delete pageToDelete;
}

void CHFWizSheet::MoveOutOfSight() {
  if (!m_hWnd) return;
  RECT clip{0, 0, 0, 0};
  pel::gdi::WindowDC screen(nullptr);
  if (screen) ::GetClipBox(screen.get(), &clip);
  // The left edge goes one pixel past the screen's clip box: with a right edge of 1920 the window
  // starts at 1921.
  SetWindowPos(nullptr, clip.right + 1, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CHFWizSheet::OnInitDialog() {
  CDialog::OnInitDialog();
  ShowWindow(SW_HIDE);
  MoveOutOfSight();
  // The first page is started from the timer, because running a modal page here would hold up the
  // sheet's own initialisation.
  SetTimer(kRunTimer, 1);
  return TRUE;
}

void CHFWizSheet::OnTimer(UINT_PTR id) {
  if (id != kRunTimer) return CDialog::OnTimer(id);
  // The page's modal loop also dispatches the sheet's messages. A timer left running would enter
  // this handler again and run the page twice.
  KillTimer(kRunTimer);
  if (currentPage) {
    // GoTo replaces currentPage while DoModal is running, so the page is remembered to tell a
    // failed start from a change of page.
    CHFWizPage* page = currentPage;
    if (page->DoModal() == -1 && currentPage == page) {
      // A page that cannot be made would be run again for ever: end the wizard instead.
      EndDialog(IDCANCEL);
      return;
    }
    SetTimer(kRunTimer, 100);
  }
  // The old page is deleted only here, after its DoModal has returned. In GoTo its own methods are
  // still on the call stack.
  if (pageToDelete) {
    delete pageToDelete;
    pageToDelete = nullptr;
  }
}

// ---- page base

BEGIN_MESSAGE_MAP(CHFWizPage, CDialog)
  ON_WM_ACTIVATE()
END_MESSAGE_MAP()

void CHFWizPage::ShowItemIcon(UINT staticId) {
  // The icon is extracted once and kept by the page, because the static control uses the handle
  // without owning it.
  if (!itemIcon_ && sheet->itemIcon.GetImageCount() > 0) itemIcon_.reset(sheet->itemIcon.ExtractIcon(0));
  if (itemIcon_)
    SendDlgItemMessage(static_cast<int>(staticId), STM_SETICON, reinterpret_cast<WPARAM>(itemIcon_.get()), 0);
}

CHFWizPage::~CHFWizPage() {
  if (picture_) {
    picture_->DestroyWindow();
    delete picture_;
  }
}

BOOL CHFWizPage::OnInitDialog() {
  const RECT& r = sheet->state.pageRect;
  // An empty rectangle means that no page has been left yet, so the first one is centred. Later
  // pages open where the user had the previous one.
  if (r.left == r.right) {
    CenterWindow();
  } else {
    SetWindowPos(nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(SW_SHOW);
  }
  return CDialog::OnInitDialog();
}

// Ends the page and the sheet, and so the whole wizard; GoTo ends only the page.
void CHFWizPage::OnOK() {
  CDialog::OnOK();
  sheet->EndDialog(IDOK);
}

void CHFWizPage::OnCancel() {
  CDialog::OnCancel();
  sheet->EndDialog(IDCANCEL);
}

void CHFWizPage::OnActivate(UINT, CWnd*, BOOL) {
  Invalidate(TRUE);
  Default();
}

// Replaces an earlier picture, if there is one. On failure it returns 0 and the page merely has no
// picture.
BOOL CHFWizPage::SetPicture(UINT bitmapId, UINT frameId) {
  if (picture_) {
    picture_->DestroyWindow();
    delete picture_;
    picture_ = nullptr;
  }
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(bitmapId), RT_BITMAP);
  if (!found) return 0;
  HGLOBAL loaded = LoadResource(module, found);
  // This memory belongs to the module and is not freed here; it stays valid while the module is
  // loaded.
  const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (!data) return 0;
  DWORD size = SizeofResource(module, found);
  CWnd* frame = GetDlgItem(static_cast<int>(frameId));
  if (!frame) return 0;
  CRect r;
  frame->GetWindowRect(&r);
  ScreenToClient(&r);
  // The negative amounts shrink the rectangle by the width of a 3D edge, so the picture lies
  // inside its frame.
  r.InflateRect(-::GetSystemMetrics(SM_CXEDGE), -::GetSystemMetrics(SM_CYEDGE));
  picture_ = new CHFBitmapStatic(data, size);
  if (!picture_->Create(nullptr, "HFBitmapStatic", WS_CHILD | WS_VISIBLE | WS_GROUP, r, this, kPictureId)) {
    delete picture_;
    picture_ = nullptr;
    return 0;
  }
  return 1;
}

// ---- picture window

BEGIN_MESSAGE_MAP(CHFBitmapStatic, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CHFBitmapStatic::~CHFBitmapStatic() {
  if (device_) PK_DestroyContext(static_cast<PKCTX>(device_));
}

void CHFBitmapStatic::OnPaint() {
  // Constructed before the early returns, because it validates the window. Without it a picture
  // that cannot be drawn would bring WM_PAINT back without end.
  CPaintDC dc(this);
  // The context is made at the first paint and kept until the destructor; only the device context
  // changes from paint to paint.
  if (!device_) {
    PKCTX ctx = PK_CreateContext(nullptr);
    if (!ctx) return;
    PK_SetCoordMode(ctx, 1);
    const int options[8] = {1, 1, 1, 1, 1, 0, 0, 0};
    PK_SetOptions(ctx, options);
    device_ = ctx;
  }
  PKCTX ctx = static_cast<PKCTX>(device_);
  // The resource may keep the file header of the picture it was made from.
  const BYTE* p = data_;
  DWORD size = size_;
  // The bitmap file header is 14 bytes long and begins with "BM"; what follows is read as the
  // information header.
  if (size >= 14 && p[0] == 'B' && p[1] == 'M') p += 14, size -= 14;
  if (size < sizeof(BITMAPINFOHEADER)) return;
  BITMAPINFOHEADER header;
  memcpy(&header, p, sizeof header);
  // These limits keep the size calculations below small and the height within what can be negated.
  // A negative height is allowed and means that the rows run from top to bottom.
  if (header.biSize < sizeof header || header.biSize > size || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biWidth > 8192 || header.biHeight > 8192 || header.biHeight < -8192)
    return;
  // A biClrUsed of 0 stands for a full palette at up to 8 bits per pixel: 8 bits give 256 entries,
  // 24 bits none.
  DWORD colours = header.biClrUsed ? header.biClrUsed : header.biBitCount <= 8 ? (1u << header.biBitCount) : 0;
  if (colours > 256) return;
  uint64_t bitsOffset = uint64_t(header.biSize) + uint64_t(colours) * 4;
  // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 is 8, so a
  // row takes 32 bytes.
  uint64_t stride = ((uint64_t(header.biWidth) * header.biBitCount + 31) / 32) * 4;
  int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  // Header, palette and rows must lie within the resource, or the image loader would read past its
  // end.
  if (bitsOffset + stride * uint64_t(height) > size) return;
  // The file header leaves the information header unaligned: paintkit gets an aligned copy.
  std::vector<uint32_t> aligned((size + 3) / 4);
  memcpy(aligned.data(), p, size);
  const BYTE* dib = reinterpret_cast<const BYTE*>(aligned.data());
  // The paint DC is valid only during this call, so it is attached for the drawing and detached
  // before dc is destroyed.
  PK_Attach(ctx, dc.m_hDC);
  PKIMAGE image = PK_CreateImage(header.biWidth, height, 24);
  if (image) {
    if (PK_LoadImageBits(image, reinterpret_cast<const BITMAPINFO*>(dib), dib + bitsOffset)) {
      CRect client;
      GetClientRect(&client);
      PK_DrawImage(ctx, image, &client);
    }
    PK_DeleteImage(image);
  }
  PK_Detach(ctx);
}

// Takes ownership of next for the sheet. The page must have been allocated with new, and so must
// this one, as the sheet deletes both.
void CHFWizPage::GoTo(CHFWizPage* next) {
  GetWindowRect(&sheet->state.pageRect);
  sheet->pageToDelete = this;
  // Has to be set before next runs, since its OnInitDialog already reads the state through sheet.
  next->sheet = sheet;
  sheet->currentPage = next;
  const RECT& r = sheet->state.pageRect;
  // The sheet takes the page's place on the screen until the next page's OnInitDialog moves it out
  // of sight again.
  sheet->SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      SWP_NOZORDER | SWP_NOACTIVATE);
  // Makes DoModal return in the sheet's OnTimer, which carries on from there.
  EndDialog(1);
}

void CHFWizPage::ShowHelp(DWORD context) { ::WinHelpA(m_hWnd, kHelpFile, HELP_CONTEXT, context); }

// The caller owns the new page and normally passes it straight to GoTo. A null result means that
// there is nowhere to go, and the callers then stay where they are.
CHFWizPage* MakeCreationPage(Page page) {
  switch (page) {
    case Page::Start:
      return new CHFWizStartPage;
    case Page::Log:
      return new CHFWizLogPage;
    case Page::Confirm:
      return new CHFWizConfirmPage;
    case Page::BoxName:
      return new CHFWizNamePage;
    case Page::Source:
      return new CHFWizSourcePage;
    case Page::Schedule:
      return new CHFWizSchedulePage;
    case Page::Finish:
      return new CHFWizFinishPage;
    default:
      // The source page comes in a later step; the ends of the wizard have no page.
      return nullptr;
  }
}

// ---- start page

BEGIN_MESSAGE_MAP(CHFWizStartPage, CHFWizBoxPage)
  ON_BN_CLICKED(1003, OnSources)
  ON_BN_CLICKED(1004, OnLinkCollection)
  ON_BN_CLICKED(1005, OnKindClicked)
  ON_BN_CLICKED(1006, OnKindClicked)
  ON_BN_CLICKED(1007, OnKindClicked)
  ON_BN_CLICKED(1008, OnKindClicked)
  ON_BN_CLICKED(1001, OnNext)
  ON_BN_CLICKED(1000, OnHelp)
END_MESSAGE_MAP()

namespace {
// Check boxes and descriptions in the fixed kind order WWW, mail, files, logs.
const int kKindChecks[4] = {1006, 1007, 1005, 1008};
// Both tables are indexed like WizState::kindUsed, so their orders must stay the same.
const int kKindTexts[4] = {1010, 1011, 1009, 1012};
}  // namespace

BOOL CHFWizStartPage::OnInitDialog() {
  CHFWizBoxPage::OnInitDialog();
  SetPicture(144, 1083);
  const WizState& s = sheet->state;
  CheckRadioButton(1003, 1004, s.mode == 1 ? 1003 : 1004);
  for (int i = 0; i < 4; ++i) CheckDlgButton(kKindChecks[i], s.kindUsed[i] ? BST_CHECKED : BST_UNCHECKED);
  EnableKinds(s.mode == 1);
  UpdateNext();
  sheet->MoveOutOfSight();
  return TRUE;
}

void CHFWizStartPage::EnableKinds(BOOL enable) {
  for (int i = 0; i < 4; ++i) {
    if (CWnd* w = GetDlgItem(kKindChecks[i])) w->EnableWindow(enable);
    if (CWnd* w = GetDlgItem(kKindTexts[i])) w->EnableWindow(enable);
  }
}

// Link collection needs no kind; otherwise one ticked kind is enough to go on.
void CHFWizStartPage::UpdateNext() {
  BOOL enable = IsDlgButtonChecked(1004) == BST_CHECKED;
  for (int id : kKindChecks) enable = enable || IsDlgButtonChecked(id) == BST_CHECKED;
  if (CWnd* next = GetDlgItem(1001)) next->EnableWindow(enable);
}

void CHFWizStartPage::OnSources() {
  EnableKinds(TRUE);
  UpdateNext();
}

void CHFWizStartPage::OnLinkCollection() {
  // The boxes are only greyed and keep their ticks, so going back to the sources brings the
  // earlier selection back.
  EnableKinds(FALSE);
  if (CWnd* next = GetDlgItem(1001)) next->EnableWindow(TRUE);
}

void CHFWizStartPage::OnKindClicked() { UpdateNext(); }

void CHFWizStartPage::OnNext() {
  WizState& s = sheet->state;
  s.mode = IsDlgButtonChecked(1003) == BST_CHECKED ? 1 : 0;
  for (int i = 0; i < 4; ++i) s.kindUsed[i] = IsDlgButtonChecked(kKindChecks[i]) == BST_CHECKED;
  Page next = StartNext(s);
  // StartNext answers with the start page itself when the choices lead nowhere, and the page then
  // stays open.
  if (next == Page::Start) return;
  if (CHFWizPage* page = MakeCreationPage(next)) GoTo(page);
}

void CHFWizStartPage::OnHelp() { ShowHelp(3041); }

// ---- schedule page

namespace {

// Edits of the schedule values, in the order of WizState::schedule (the weekday is a list).
const UINT kScheduleEdits[10] = {1034, 1037, 1040, 1043, 1046, 1049, 1052, 0, 1055, 1058};
// The state stores the index in this list, so Sunday is 0 and Saturday 6.
const char* const kWeekdays[7] = {"日", "月", "火", "水", "木", "金", "土"};

void EnableIds(CWnd* page, std::initializer_list<int> ids, BOOL enable) {
  for (int id : ids)
    if (CWnd* w = page->GetDlgItem(id)) w->EnableWindow(enable);
}

CString EditText(CWnd* page, UINT id, int maxChars) {
  CString text;
  if (CWnd* w = page->GetDlgItem(static_cast<int>(id))) w->GetWindowText(text);
  // Text past the limit is dropped before parsing: "20305" read with 4 gives "2030".
  return CString(std::string(static_cast<LPCSTR>(text)).substr(0, static_cast<size_t>(maxChars)).c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(CHFWizSchedulePage, CHFWizBoxPage)
  ON_COMMAND_RANGE(1027, 1029, OnProcessing)
  ON_COMMAND_RANGE(1031, 1033, OnTiming)
  ON_CONTROL_RANGE(EN_CHANGE, 1034, 1058, OnEditChange)
  ON_CONTROL_RANGE(EN_KILLFOCUS, 1034, 1058, OnEditLeave)
  ON_BN_CLICKED(1001, OnNext)
  ON_BN_CLICKED(1002, OnBack)
  ON_BN_CLICKED(1000, OnHelp)
END_MESSAGE_MAP()

// The range each spin starts with (the day's then follows the month).
CHFWizSchedulePage::Range CHFWizSchedulePage::InitialRange(UINT editId) {
  switch (editId) {
    case 1034:
      return {1970, 2037};
    case 1037:
      return {1, 12};
    case 1040:
      return {1, 31};
    case 1043:
    case 1049:
    case 1055:
      return {0, 23};
    default:
      return {0, 59};
  }
}

CHFWizSchedulePage::Range CHFWizSchedulePage::RangeOf(UINT editId) const {
  Range r = InitialRange(editId);
  if (HWND spin = ::GetDlgItem(m_hWnd, static_cast<int>(editId) + 1))
    ::SendMessageA(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&r.lower), reinterpret_cast<LPARAM>(&r.upper));
  return r;
}

BOOL CHFWizSchedulePage::OnInitDialog() {
  CHFWizBoxPage::OnInitDialog();
  SetPicture(153, 1083);
  WizState& s = sheet->state;
  SetDlgItemText(1026, s.boxName.c_str());
  // A spin's id is its edit's id plus one, and the clamp handlers depend on that too. The 0 entry
  // is the weekday, which has no edit.
  for (UINT edit : kScheduleEdits) {
    if (!edit) continue;
    const Range r = InitialRange(edit);
    SendDlgItemMessage(static_cast<int>(edit) + 1, UDM_SETRANGE32, static_cast<WPARAM>(r.lower),
                       static_cast<LPARAM>(r.upper));
  }
  // A stored value outside 0 to 2 falls back to the first choice here, and to the second for the
  // timing.
  CheckRadioButton(1027, 1029, 1027 + (s.processing >= 0 && s.processing <= 2 ? s.processing : 0));
  CheckRadioButton(1031, 1033, 1031 + (s.timing >= 0 && s.timing <= 2 ? s.timing : 1));
  // A year of -1 marks a schedule that has not been filled yet. Only then is it taken from the
  // current time, so later visits keep the user's values.
  if (s.schedule[kOnceYear] == -1) FillScheduleFromTime(s, time(nullptr));
  for (int i = 0; i < 10; ++i)
    if (kScheduleEdits[i]) SetDlgItemInt(static_cast<int>(kScheduleEdits[i]), s.schedule[i]);
  if (HWND list = ::GetDlgItem(m_hWnd, 1061)) {
    // The weekdays are added only to an empty list, so entries it already has are not doubled.
    if (::SendMessageA(list, CB_GETCOUNT, 0, 0) == 0)
      for (const char* day : kWeekdays) ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(day));
    ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(s.schedule[kWeekday]), 0);
  }
  // Must come after the edits are filled, so that a half-filled date is not clamped, and before
  // UpdateDayRange, whose clamp of the day is skipped while this is false.
  ready_ = true;
  UpdateDayRange();
  EnableByProcessing(s.processing);
  sheet->MoveOutOfSight();
  return TRUE;
}

// Processing 0 has no schedule: the timing buttons are disabled, and so are the three groups of
// rows, as -1 matches none. Otherwise the timing is read from the buttons, because the state is
// updated only by Store.
void CHFWizSchedulePage::EnableByProcessing(int processing) {
  BOOL on = processing != 0;
  EnableIds(this, {1030, 1031, 1032, 1033}, on);
  if (!on) {
    EnableRows(-1);
    return;
  }
  int timing = IsDlgButtonChecked(1031) ? 0 : IsDlgButtonChecked(1032) ? 1 : IsDlgButtonChecked(1033) ? 2 : -1;
  EnableRows(timing);
}

void CHFWizSchedulePage::EnableRows(int timing) {
  EnableIds(this, {1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1043, 1044, 1045, 1046, 1047, 1048},
            timing == 0);
  EnableIds(this, {1049, 1050, 1051, 1052, 1053, 1054}, timing == 1);
  EnableIds(this, {1061, 1062, 1055, 1056, 1057, 1058, 1059, 1060}, timing == 2);
}

void CHFWizSchedulePage::OnProcessing(UINT id) { EnableByProcessing(static_cast<int>(id) - 1027); }

void CHFWizSchedulePage::OnTiming(UINT id) { EnableRows(static_cast<int>(id) - 1031); }

// Sets the day's upper bound from the year and month shown, then checks the day against it. With
// April the range is 1 to 30, so a day of 31 no longer fits. Passing 1040 on does not lead back
// here, because only the year and month do.
void CHFWizSchedulePage::UpdateDayRange() {
  int year = GetEditInt(GetDlgItem(1034));
  int month = GetEditInt(GetDlgItem(1037));
  SendDlgItemMessage(1041, UDM_SETRANGE32, 1, static_cast<LPARAM>(DaysInMonth(year, month)));
  OnEditChange(1040);
}

void CHFWizSchedulePage::OnEditChange(UINT id) {
  if (!ready_ || !GetDlgItem(static_cast<int>(id))) return;
  ClampSpinEdit(GetDlgItem(static_cast<int>(id)), GetDlgItem(static_cast<int>(id) + 1), FALSE);
  // The day follows a change of the year (in February) or of the month.
  if (id == 1034 || id == 1037) UpdateDayRange();
}

void CHFWizSchedulePage::OnEditLeave(UINT id) {
  if (!ready_ || !GetDlgItem(static_cast<int>(id))) return;
  ClampSpinEdit(GetDlgItem(static_cast<int>(id)), GetDlgItem(static_cast<int>(id) + 1), TRUE);
}

// Reads the controls as they stand, without checking the date, since Back stores too. With no
// button ticked, processing and timing become 0.
void CHFWizSchedulePage::Store() {
  WizState& s = sheet->state;
  s.processing = static_cast<short>(IsDlgButtonChecked(1028) ? 1 : IsDlgButtonChecked(1029) ? 2 : 0);
  s.timing = static_cast<short>(IsDlgButtonChecked(1032) ? 1 : IsDlgButtonChecked(1033) ? 2 : 0);
  for (int i = 0; i < 10; ++i)
    if (kScheduleEdits[i])
      s.schedule[i] = static_cast<short>(ParseEditInt(static_cast<LPCSTR>(EditText(this, kScheduleEdits[i], 4))));
  if (HWND list = ::GetDlgItem(m_hWnd, 1061))
    s.schedule[kWeekday] = static_cast<short>(::SendMessageA(list, CB_GETCURSEL, 0, 0));
}

void CHFWizSchedulePage::OnBack() {
  // Taking the focus makes the edit being typed in send EN_KILLFOCUS, so its value is clamped
  // before Store reads it. Next does the same.
  if (CWnd* back = GetDlgItem(1002)) back->SetFocus();
  Store();
  if (CHFWizPage* page = MakeCreationPage(Page::BoxName)) GoTo(page);
}

void CHFWizSchedulePage::OnNext() {
  if (CWnd* next = GetDlgItem(1001)) next->SetFocus();
  Store();
  // Judged against the time of the click, as the page may have been open for a while. A refusal
  // leaves the values stored and the page open.
  if (!CheckScheduleOnNext(sheet->state, time(nullptr))) {
    WizMessageBox(kMsgPastSchedule, MB_ICONEXCLAMATION | MB_OK);
    if (CWnd* year = GetDlgItem(1034)) year->SetFocus();
    return;
  }
  if (CHFWizPage* page = MakeCreationPage(Page::Finish)) GoTo(page);
}

void CHFWizSchedulePage::OnHelp() { ShowHelp(3049); }

// ---- welcome pages

BOOL CHFWizWelcomeBase::OnInitDialog() {
  // Without a system menu in this layer, the Close box is held off by OnCancel doing nothing.
  return CHFWizPage::OnInitDialog();
}

// Ends the page alone; the sheet is not told to close.
void CHFWizWelcomeBase::EndPage(int result) { EndDialog(result); }

BEGIN_MESSAGE_MAP(CHFWizWelcomePage1, CHFWizWelcomeBase)
  ON_BN_CLICKED(1001, OnNext)
END_MESSAGE_MAP()

BOOL CHFWizWelcomePage1::OnInitDialog() {
  CHFWizWelcomeBase::OnInitDialog();
  SetPicture(160, 1083);
  sheet->MoveOutOfSight();
  return TRUE;
}

void CHFWizWelcomePage1::OnNext() { GoTo(new CHFWizWelcomePage2); }

BEGIN_MESSAGE_MAP(CHFWizWelcomePage2, CHFWizWelcomeBase)
  ON_BN_CLICKED(1001, OnNext)
  ON_BN_CLICKED(1002, OnBack)
END_MESSAGE_MAP()

BOOL CHFWizWelcomePage2::OnInitDialog() {
  CHFWizWelcomeBase::OnInitDialog();
  SetPicture(143, 1083);
  sheet->MoveOutOfSight();
  if (CWnd* next = GetDlgItem(1001)) GotoDlgCtrl(next);
  // FALSE keeps the focus that was just set on Next; TRUE would let the dialog manager choose the
  // control.
  return FALSE;
}

void CHFWizWelcomePage2::OnNext() { GoTo(new CHFWizWelcomePage3); }
void CHFWizWelcomePage2::OnBack() { GoTo(new CHFWizWelcomePage1); }

BEGIN_MESSAGE_MAP(CHFWizWelcomePage3, CHFWizPage)
  ON_BN_CLICKED(1065, OnOK)
  ON_BN_CLICKED(1067, OnTutorial)
  ON_BN_CLICKED(1069, OnTips)
  ON_BN_CLICKED(1068, OnToCreation)
  ON_BN_CLICKED(1002, OnBack)
END_MESSAGE_MAP()

BOOL CHFWizWelcomePage3::OnInitDialog() {
  CHFWizPage::OnInitDialog();
  // The box means the opposite of the field: ticked stands for showWelcome 0. TakeShowWelcome
  // turns it round in the same way.
  CheckDlgButton(1070, sheet->state.showWelcome == 0 ? BST_CHECKED : BST_UNCHECKED);
  if (CWnd* tutorial = GetDlgItem(1067)) tutorial->EnableWindow(TutorialPlayerInstalled());
  sheet->MoveOutOfSight();
  return TRUE;
}

void CHFWizWelcomePage3::TakeShowWelcome() {
  sheet->state.showWelcome = IsDlgButtonChecked(1070) == BST_CHECKED ? 0 : 1;
}

// The choice is written out before the base closes page and sheet. The Close box goes through
// OnCancel and does not write it.
void CHFWizWelcomePage3::OnOK() {
  TakeShowWelcome();
  WriteTutorialDisplay(sheet->state.showWelcome);
  CHFWizPage::OnOK();
}

void CHFWizWelcomePage3::OnTutorial() { LaunchTutorialPlayer(); }

void CHFWizWelcomePage3::OnTips() {
  CHFWizTipsDlg tips;
  tips.DoModal();
  if (CWnd* button = GetDlgItem(1069)) button->SetFocus();
}

void CHFWizWelcomePage3::OnToCreation() {
  // Must come before OnOK, which ends the wizard.
  WriteWizardExecute();
  OnOK();
}

void CHFWizWelcomePage3::OnBack() {
  // Back keeps the choice only in the state, from which the page is filled when the user returns;
  // nothing is written yet.
  TakeShowWelcome();
  GoTo(new CHFWizWelcomePage2);
}

// ---- usage tips

BEGIN_MESSAGE_MAP(CHFWizTipsDlg, CDialog)
  ON_COMMAND_RANGE(1071, 1075, OnTip)
  ON_BN_CLICKED(1091, OnOK)
END_MESSAGE_MAP()

namespace {
// In the order of the buttons 1071 to 1075; checked_ minus 1071 is the index.
const DWORD kTipHelp[5] = {3036, 3037, 3038, 3039, 3040};
}

BOOL CHFWizTipsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CheckRadioButton(1071, 1075, 1071);
  // CheckRadioButton raises no click, so the texts of the first tip are loaded by a direct call.
  OnTip(1071);
  return TRUE;
}

void CHFWizTipsDlg::OnTip(UINT id) {
  checked_ = id;
  // Two strings belong to a tip, starting at 7: button 1071 shows 7 and 8, 1073 shows 11 and 12,
  // 1075 shows 15 and 16.
  UINT first = 7 + (id - 1071) * 2;
  CString line1, line2;
  line1.LoadString(first);
  line2.LoadString(first + 1);
  SetDlgItemText(1076, line1);
  SetDlgItemText(1077, line2);
}

// The dialog stays open: Enter opens the topic of the chosen tip.
void CHFWizTipsDlg::OnOK() { ::WinHelpA(m_hWnd, kHelpFile, HELP_CONTEXT, kTipHelp[checked_ - 1071]); }

}  // namespace boxguide
