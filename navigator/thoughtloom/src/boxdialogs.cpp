// The box choice, box-set, topic display and related-words dialogs.
#include "boxdialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "com/control.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvmsgbox.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "win32/codepage.h"

using namespace thlm;

namespace {

namespace choice {
// Control ids are unique within one dialog only, which is why each dialog has its own namespace:
// 1037 is the register button here and the add button in the set list.
inline constexpr int kJapanese = 1031, kEnglish = 1032, kList = 1033, kRegister = 1037, kPictures = 1048;
}
namespace setlist {
inline constexpr int kList = 1028, kAdd = 1037, kRemove = 1038, kChange = 1039;
}
namespace setedit {
inline constexpr int kList = 1029, kName = 1030, kPictures = 1062, kJapanese = 1063, kEnglish = 1064;
}
inline constexpr int kSetName = 1044;
namespace topic {
// The three method items are kHighlight, kOnly and kWords, for methods 1, 2 and 3. kSentences and
// kPercent choose unit 1 and 2 for the number in kValue.
inline constexpr int kSentences = 1020, kPercent = 1022, kHighlight = 1024, kOnly = 1025, kWords = 1026,
                     kUnitLabel = 1043, kValue = 1045, kValueLabel = 1051, kUnitGroup = 1052, kOn = 1038;
}
namespace related {
inline constexpr int kList = 1027, kPictures = 1050;
}

// Offered in the value box while the unit is sentences. They are suggestions: a typed number goes
// through QvLimitTopicValue instead.
constexpr int kSentencePresets[] = {1, 2, 4, 10, 20, 30, 40, 50, 60, 75, 100, 200, 300};
constexpr int kPercentPresets[] = {10, 20, 30, 40, 50, 60, 70, 80, 90};

// Reads an event argument as a number whether the control passes it by value or by reference.
// Types not listed give 0, which matches neither the click test nor the space key.
long LongArg(const VARIANT& v) {
  // A reference to another VARIANT is followed one level, so the switch works on the inner value.
  const VARIANT* p = (v.vt & VT_BYREF) && v.vt == (VT_BYREF | VT_VARIANT) ? v.pvarVal : &v;
  switch (p->vt) {
    case VT_I2: return p->iVal;
    case VT_I4: return p->lVal;
    case VT_BYREF | VT_I2: return p->piVal ? *p->piVal : 0;
    case VT_BYREF | VT_I4: return p->plVal ? *p->plVal : 0;
    default: return 0;
  }
}

// A null object does not count, so an event that names no row fails this test.
bool HoldsObject(const VARIANT& v) { return v.vt == VT_DISPATCH && v.pdispVal; }

// The box-limit message of every check list.
void LimitMessage() { QvMessageBox(0x0401054B, nullptr, 1, 1, 0, nullptr); }

// The messages of a refused set name; false when the name may be used.
bool RefusedName(int r) {
  // The codes are those of ValidateSetName: 1 empty, 2 too long, 3 forbidden character. Another
  // nonzero code refuses the name without a message.
  switch (r) {
    case 0: return false;
    case 1: NavMessage(0x040105B1); break;
    case 2: NavMessage(0x040105BC); break;
    case 3: NavMessage(0x040105BD); break;
    default: break;
  }
  return true;
}

}  // namespace

// Without a place no placeholder list is passed at all. With one, PLACE01 in the message text
// stands for it. The return value is the message box's answer.
int thlm::NavMessage(DWORD id, const char* place) {
  // The null pair marks the end of the list.
  const QvPlaceholder pairs[] = {{"PLACE01", place ? place : ""}, {nullptr, nullptr}};
  return QvMessageBox(id, place ? pairs : nullptr, 1, 1);
}

// ---- shared

void CQvNavDialog::EnableItem(int id, bool on) {
  // A control missing from the dialog is passed over, here and in the helpers below, so callers
  // need not test for it.
  if (CQvDlgItem* it = FindItem(id)) it->EnableWindow(on);
}

void CQvNavDialog::Check(int id, bool on) {
  if (CQvDlgItem* it = FindItem(id)) it->SendMessage(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A missing control reads as unchecked.
bool CQvNavDialog::Checked(int id) {
  CQvDlgItem* it = FindItem(id);
  return it && it->SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Text beyond 1023 bytes is cut off by the buffer. A missing control gives an empty string.
std::string CQvNavDialog::ItemText(int id) {
  char buffer[1024] = "";
  if (CQvDlgItem* it = FindItem(id)) it->GetWindowText(buffer, sizeof buffer);
  return buffer;
}

// waitCursor is also the flag that a wait is on: WindowProc answers WM_SETCURSOR with it until
// EndWait clears it. A second call during a wait changes nothing.
void CQvNavDialog::BeginWait() {
  if (waitCursor) return;
  waitCursor = LoadCursorA(nullptr, IDC_WAIT);
  POINT p{};
  GetCursorPos(&p);
  RECT r{};
  ::GetWindowRect(m_hWnd, &r);
  // The cursor is changed at once only when it is over this dialog; elsewhere it belongs to
  // another window.
  if (PtInRect(&r, p)) SetCursor(waitCursor);
}

void CQvNavDialog::EndWait() {
  waitCursor = nullptr;
  POINT p{};
  GetCursorPos(&p);
  // Setting the pointer to where it already is makes Windows ask for the cursor again. With
  // waitCursor cleared, the normal one comes back without the user moving the mouse.
  SetCursorPos(p.x, p.y);
}

// Ties the list, and the picture list if there is one, to their windows in the template and sends
// the list's events to OnListEvent. It has to run before the list is set up or filled.
void CQvNavDialog::BindList(CPLLWListViewCtrl& list, int listId, CPLPictureList* pictures, int picturesId) {
  list.AttachWindow(::GetDlgItem(m_hWnd, listId));
  toggled_ = &list;
  if (pictures) pictures->AttachWindow(::GetDlgItem(m_hWnd, picturesId));
  // The handler keeps references to this dialog and to the list, so UnbindList has to take it off
  // before either goes.
  if (pel::com::ControlSite* site = list.Site())
    site->SetEventHandler([this, &list](DISPID event, std::span<VARIANT> args) { OnListEvent(list, event, args); });
}

// Clearing toggled_ also stops a toggle that is still in the message queue: WindowProc ignores
// that message's row work when no list is bound.
void CQvNavDialog::UnbindList(CPLLWListViewCtrl& list) {
  if (pel::com::ControlSite* site = list.Site()) site->SetEventHandler(nullptr);
  toggled_ = nullptr;
}

void CQvNavDialog::CloseList(int dialogId, CPLLWListViewCtrl& list) {
  // The list's site closes with the window: its widths are read first.
  try {
    // Failing to save the widths must not keep the list from being unbound, so the exception ends
    // here.
    session->SaveListColumnWidths(dialogId, list);
  } catch (const std::exception&) {
  }
  UnbindList(list);
}

// Grows the window to the minimum and never shrinks it. A maximized or minimized window is left as
// it is, since its size is not the user's choice.
void thlm::KeepMinimumSize(HWND window, int minWidth, int minHeight, WPARAM sizeType) {
  if (sizeType == SIZE_MAXIMIZED || sizeType == SIZE_MINIMIZED) return;
  RECT client{};
  ::GetClientRect(window, &client);
  int frameX = GetSystemMetrics(SM_CXFRAME), frameY = GetSystemMetrics(SM_CYFRAME);
  // The outer size is worked out from the client area, whose left and top are 0. With a client
  // width of 300 and a frame of 4 the window is 308 wide; the height also takes in the caption.
  int width = client.right + 2 * frameX, height = client.bottom + 2 * frameY + GetSystemMetrics(SM_CYCAPTION);
  // Both sides are passed with the larger value, so a side that is big enough stays when only the
  // other one grows.
  if (width < minWidth || height < minHeight)
    ::SetWindowPos(window, nullptr, 0, 0, std::max(width, minWidth), std::max(height, minHeight),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CQvNavDialog::OnListEvent(CPLLWListViewCtrl& list, DISPID event, std::span<VARIANT> args) {
  // The toggle runs once the control has finished its event: it changes the control's rows
  // and may show a message.
  toggled_ = &list;
  // Exceptions stop here and do not travel back into the control that raised the event.
  try {
    // A click makes the clicked row the current one before its event; a row's own number is
    // where it was added, not where sorting put it.
    bool click = event == 8 && args.size() >= 3 && HoldsObject(args[0]) && HoldsObject(args[1]) && LongArg(args[2]) == 1;
    // Event 7 counts only in dialogs that set toggleOnEvent7. The message goes out with wParam 0,
    // which WindowProc takes as the current row.
    if (click || (event == 7 && toggleOnEvent7 && args.size() >= 3 && HoldsObject(args[0]))) {
      ::PostMessageA(m_hWnd, kToggleMessage, 0, 0);
    } else if (event == -602 && !args.empty() && LongArg(args[0]) == VK_SPACE) {
      ::PostMessageA(m_hWnd, kToggleMessage, 0, 0);
    }
  } catch (const std::exception&) {
  }
}

// FALSE hands the key on to the list by the normal dispatch. Keys not listed here, such as Tab,
// Enter and Escape, keep their dialog meaning.
BOOL CQvNavDialog::PreTranslateMessage(MSG* msg) {
  // The check list's moves and space are its own, not the dialog's navigation.
  if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->hwnd && toggled_) {
    HWND list = toggled_->GetHwnd();
    // The focus can be in a window inside the control, so its children count as the list too.
    bool inList = list && (msg->hwnd == list || ::IsChild(list, msg->hwnd));
    WPARAM key = msg->wParam;
    // The codes from VK_PRIOR to VK_DOWN run without a gap over Page Up, Page Down, End, Home and
    // the four arrows.
    if (inList && ((key >= VK_PRIOR && key <= VK_DOWN) || key == VK_SPACE)) return FALSE;
  }
  return CQvDialog::PreTranslateMessage(msg);
}

LRESULT CQvNavDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kToggleMessage && toggled_) {
    try {
      // A nonzero wParam names the row itself, and 0 means the current one. Rows count from 1, so
      // the test below also drops the message when the list is empty or has no current row.
      long n = wParam ? static_cast<long>(wParam) : toggled_->GetCurrentRow();
      if (n >= 1 && n <= toggled_->RowCount()) Toggle(toggled_->GetRow(n));
    } catch (const std::exception&) {
      // a row gone meanwhile is not toggled
    }
    return 0;
  }
  // During a wait the base class would set the normal cursor again at the next mouse move; TRUE
  // keeps it from doing so.
  if (msg == WM_SETCURSOR && waitCursor) {
    SetCursor(waitCursor);
    return TRUE;
  }
  return CQvDialog::WindowProc(msg, wParam, lParam);
}

// ---- box choice (137)

BOOL CQvBoxChoiceDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  // The list needs its window before the setup and the columns below.
  BindList(list, choice::kList, &pictures, choice::kPictures);
  int n = 0;
  try {
    list.ApplyListSetup(false, false);
    session->SetupListColumns(kQvBoxChoiceDialog, list);
    // Kept for Cancel, because switching the language changes the session at once.
    startLanguage = session->GetListLanguage(kQvBoxChoiceDialog);
    n = session->FillBoxList(kQvBoxChoiceDialog, list, &pictures);
  } catch (const std::exception&) {
    // A failure counts as nothing checked: the dialog still opens, with OK and Register disabled.
    n = 0;
  }
  UpdateButtons(n != 0);
  Check(startLanguage ? choice::kEnglish : choice::kJapanese, true);
  ::SetTimer(m_hWnd, kAttributeTimer, kAttributeInterval, nullptr);
  return TRUE;
}

// OK and Register both need a checked box, so they are switched together.
void CQvBoxChoiceDialog::UpdateButtons(bool on) {
  EnableItem(IDOK, on);
  EnableItem(choice::kRegister, on);
}

void CQvBoxChoiceDialog::Toggle(const CQvDispatch& row) {
  int unused = 0;
  // Answer 3 means that the box limit was reached. This dialog has no use for the counter and
  // counts the checks in the list afterwards.
  if (session->ToggleBoxCheck(kQvBoxChoiceDialog, row, pictures, unused) == 3) LimitMessage();
  UpdateButtons(CQuerySession::CountCheckedItems(list) != 0);
}

void CQvBoxChoiceDialog::SwitchLanguage(int language) {
  // Clicking the language already shown must not rebuild the list.
  if (session->GetListLanguage(kQvBoxChoiceDialog) == language) return;
  BeginWait();
  int n = 0;
  try {
    n = session->SwitchListLanguage(kQvBoxChoiceDialog, list, pictures, language);
  } catch (const std::exception&) {
    // A failed switch is handled as an empty selection, and the wait still ends below.
    n = 0;
  }
  UpdateButtons(n != 0);
  EndWait();
}

// The attribute timer rests while the name dialog is open and starts again whether or not a set
// was saved.
void CQvBoxChoiceDialog::RegisterSet() {
  ::KillTimer(m_hWnd, kAttributeTimer);
  std::string text;
  // The joined names, for example "a;c", are the suggested set name. The dialog writes the final
  // name back into the same string.
  session->JoinCheckedBoxNames(list, text, ";");
  CQvSetNameDialog names;
  names.session = session;
  names.name = &text;
  // No list is passed, so the session saves the selection it keeps itself.
  if (names.DoModal() == IDOK) session->SaveBoxSet(kQvBoxChoiceDialog, text, nullptr);
  ::SetTimer(m_hWnd, kAttributeTimer, kAttributeInterval, nullptr);
}

// An exception counts as handled. On OK this leaves the dialog open, since EndDialog comes after
// the save.
BOOL CQvBoxChoiceDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  try {
    switch (LOWORD(wParam)) {
      case choice::kEnglish: SwitchLanguage(1); return TRUE;
      case choice::kJapanese: SwitchLanguage(0); return TRUE;
      case choice::kRegister: RegisterSet(); return TRUE;
      case IDOK:
        session->SaveInitialBoxes(list);
        EndDialog(IDOK);
        return TRUE;
      case IDCANCEL:
        // Puts the session back to the language it had when the dialog opened, undoing any switch
        // made in between.
        session->SetListLanguage(kQvBoxChoiceDialog, startLanguage);
        EndDialog(IDCANCEL);
        return TRUE;
      default: break;
    }
  } catch (const std::exception&) {
    return TRUE;
  }
  return CQvDialog::OnCommand(wParam, lParam);
}

// On WM_DESTROY the list is closed before the base class sees the message, while the column widths
// can still be read. Both branches go on to the base afterwards.
LRESULT CQvBoxChoiceDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == kAttributeTimer) {
    try {
      // A failed refresh is dropped; the next tick tries again.
      session->RefreshBoxAttributes(list);
    } catch (const std::exception&) {
    }
  } else if (msg == WM_DESTROY) {
    CloseList(kQvBoxChoiceDialog, list);
    ::KillTimer(m_hWnd, kAttributeTimer);
  }
  return CQvNavDialog::WindowProc(msg, wParam, lParam);
}

// ---- set list (135)

BOOL CQvSetListDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  // The set list has no check pictures, so no picture list is bound.
  BindList(list, setlist::kList, nullptr, 0);
  int n = 0;
  try {
    list.ApplyListSetup(false, false);
    session->SetupListColumns(kQvSetListDialog, list);
    n = session->FillBoxList(kQvSetListDialog, list, nullptr);
  } catch (const std::exception&) {
    n = 0;
  }
  // Without sets there is nothing to change or remove. Adding stays possible.
  if (n == 0) EnableEditing(false);
  return TRUE;
}

void CQvSetListDialog::EnableEditing(bool on) {
  EnableItem(setlist::kChange, on);
  EnableItem(setlist::kRemove, on);
}

// False when no row is current, which includes an empty list; name is then left untouched.
bool CQvSetListDialog::CurrentSet(std::string& name) {
  long current = list.GetCurrentRow();
  if (current < 1 || current > list.RowCount()) return false;
  CQuerySession::GetRowName(name, list.GetRow(current));
  return true;
}

// The set serving as initial selection may be neither changed nor removed, as the selection refers
// to it by name. The message is shown here, so callers just return.
bool CQvSetListDialog::IsInitialSet(const std::string& name) {
  std::string initial;
  if (session->GetInitialSetName(&initial) && initial == name) {
    NavMessage(0x040105C0);
    return true;
  }
  return false;
}

void CQvSetListDialog::AddSet() {
  CQvSetEditDialog editor;
  editor.session = session;
  // A new set starts with empty box names, so the editor finds no known language in them and opens
  // with language 0.
  editor.boxes.assign(5, std::string());
  editor.mode = 0;
  if (editor.DoModal() != IDOK) return;
  // The list is filled anew instead of adding one row, and its row count decides about the
  // buttons.
  int n = session->FillBoxList(kQvSetListDialog, list, nullptr);
  EnableEditing(n > 0);
  list.RefreshRows();
}

void CQvSetListDialog::ChangeSet() {
  std::string name;
  if (!CurrentSet(name) || IsInitialSet(name)) return;
  CQvSetEditDialog editor;
  editor.session = session;
  editor.name = name;
  // The trailing 0 reads the names without testing them, so a set naming a deleted box opens in
  // the editor without a report.
  session->ReadBoxSet(name, editor.boxes, 0);
  editor.mode = 1;
  if (editor.DoModal() != IDOK) return;
  // The editor has already saved under the new name. After renaming "Mine" to "Work" both exist,
  // and the old one goes here. A change of case alone does not get this far: the editor finds that
  // name taken.
  if (editor.name != name) session->DeleteBoxSet(name);
  if (session->FillBoxList(kQvSetListDialog, list, nullptr) == 0) EnableEditing(false);
}

void CQvSetListDialog::RemoveSet() {
  try {
    std::string name;
    if (!CurrentSet(name) || IsInitialSet(name)) return;
    int answer = NavMessage(0x040105BE, name.c_str());
    if (answer == 6 || answer == -1) return;
    // The row number is taken before the deletion and used after it, so the row removed from the
    // list is the one whose name was read.
    long current = list.GetCurrentRow();
    session->DeleteBoxSet(name);
    list.RemoveRow(current);
    long rows = 0;
    try {
      rows = list.RowCount();
    } catch (const std::exception&) {
      // A count that cannot be read is treated as an empty list.
      rows = 0;
    }
    if (rows < 1) EnableEditing(false);
  } catch (const std::exception&) {
    // the list control failing ends the removal quietly
  }
}

// OK and Cancel are not handled here and go to the base class: each change is stored as it is
// made, so closing has nothing to save.
BOOL CQvSetListDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  try {
    switch (LOWORD(wParam)) {
      case setlist::kAdd: AddSet(); return TRUE;
      case setlist::kChange: ChangeSet(); return TRUE;
      case setlist::kRemove: RemoveSet(); return TRUE;
      default: break;
    }
  } catch (const std::exception&) {
    return TRUE;
  }
  return CQvDialog::OnCommand(wParam, lParam);
}

LRESULT CQvSetListDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The widths are saved and the events unbound before the base class handles the destruction.
  if (msg == WM_DESTROY) CloseList(kQvSetListDialog, list);
  return CQvNavDialog::WindowProc(msg, wParam, lParam);
}

// ---- set editor (136)

BOOL CQvSetEditDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  BindList(list, setedit::kList, &pictures, setedit::kPictures);
  ::SetDlgItemTextA(m_hWnd, setedit::kName, name.c_str());
  int n = 0;
  try {
    list.ApplyListSetup(false, false);
    session->SetupListColumns(kQvSetEditDialog, list);
    // The first box with a known value sets the language: value 1 gives 0 and 2 gives 1. Other
    // values are passed over, so one unregistered box does not decide it.
    language = 0;
    for (const std::string& box : boxes) {
      int v = session->GetBoxValue(box, 0);
      language = v - 1;
      if (v == 1 || v == 2) break;
    }
    // With no known box the loop can leave, for instance, value 0 minus 1, that is -1. Such
    // results become 0, as the language also picks the counter below.
    if (language != 0 && language != 1) language = 0;
    session->SetListLanguage(kQvSetEditDialog, language);
    // The boxes of the set are passed along, so the list opens with them checked.
    n = session->FillBoxList(kQvSetEditDialog, list, &pictures, &boxes);
  } catch (const std::exception&) {
    n = 0;
  }
  if (n == 0) EnableItem(IDOK, false);
  checkedCount[language] = n;
  Check(language == 1 ? setedit::kEnglish : setedit::kJapanese, true);
  return TRUE;
}

void CQvSetEditDialog::Toggle(const CQvDispatch& row) {
  // There is one counter for each language. The & 1 keeps the index at 0 or 1 even for the answer
  // -1, which becomes 1.
  int& counter = checkedCount[session->GetListLanguage(kQvSetEditDialog) & 1];
  if (session->ToggleBoxCheck(kQvSetEditDialog, row, pictures, counter) == 3) LimitMessage();
  // The button follows the checks actually in the list, not the counter.
  EnableItem(IDOK, CQuerySession::CountCheckedItems(list) != 0);
}

void CQvSetEditDialog::SwitchLanguage(int to) {
  if (session->GetListLanguage(kQvSetEditDialog) == to) return;
  BeginWait();
  int n = 0;
  try {
    // The new count decides about OK: a language with nothing checked cannot be saved.
    n = session->SwitchListLanguage(kQvSetEditDialog, list, pictures, to);
  } catch (const std::exception&) {
    n = 0;
  }
  EnableItem(IDOK, n != 0);
  EndWait();
}

// The tests run from cheap to costly: empty text, the name rules, then the lookup among the stored
// sets. A refusal returns without EndDialog, so the user can correct the name.
void CQvSetEditDialog::Ok() {
  char buffer[1024] = "";
  ::GetDlgItemTextA(m_hWnd, setedit::kName, buffer, sizeof buffer);
  std::string text = buffer;
  if (text.empty()) {
    NavMessage(0x040105B1);
    return;
  }
  // ValidateSetName also trims text, so the comparison and the saving below use the trimmed name.
  // A name of blanks only is caught here as empty.
  if (RefusedName(CQuerySession::ValidateSetName(text))) return;
  // A set being changed may keep its own name and is then overwritten. Under another name, or in
  // mode 0, an existing set is never replaced.
  if ((mode == 1 && text == name) || !session->BoxSetExists(text)) {
    name = text;
    // name is set first because ChangeSet reads it after the dialog closes, to see whether the set
    // was renamed.
    session->SaveBoxSet(kQvSetEditDialog, name, &list);
    EndDialog(IDOK);
    return;
  }
  NavMessage(0x040105B2, text.c_str());
}

BOOL CQvSetEditDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  try {
    switch (LOWORD(wParam)) {
      case setedit::kJapanese: SwitchLanguage(0); return TRUE;
      case setedit::kEnglish: SwitchLanguage(1); return TRUE;
      case IDOK: Ok(); return TRUE;
      default: break;
    }
  } catch (const std::exception&) {
    return TRUE;
  }
  return CQvDialog::OnCommand(wParam, lParam);
}

LRESULT CQvSetEditDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Runs before the base class so that the editor's own column widths are saved.
  if (msg == WM_DESTROY) CloseList(kQvSetEditDialog, list);
  return CQvNavDialog::WindowProc(msg, wParam, lParam);
}

// ---- set name (142)

BOOL CQvSetNameDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  ::SetDlgItemTextA(m_hWnd, kSetName, name ? name->c_str() : "");
  return TRUE;
}

BOOL CQvSetNameDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Without a string to fill there is nothing to check, so OK takes the base class's way.
  if (LOWORD(wParam) != IDOK || !name) return CQvDialog::OnCommand(wParam, lParam);
  char buffer[1024] = "";
  ::GetDlgItemTextA(m_hWnd, kSetName, buffer, sizeof buffer);
  *name = buffer;
  if (name->empty()) {
    NavMessage(0x040105B1);
    return TRUE;
  }
  std::string copy = *name;
  if (RefusedName(CQuerySession::ValidateSetName(copy))) return TRUE;
  // Existing names are refused without exception: unlike the editor, this dialog only makes new
  // sets.
  if (session->BoxSetExists(*name)) {
    NavMessage(0x040105B2, name->c_str());
    return TRUE;
  }
  EndDialog(IDOK);
  return TRUE;
}

// ---- topic display (131)

void CTopicDialog::EnableRule(bool on) {
  // The items first follow the topic switch together. With the words method chosen, the unit and
  // value items are then disabled again, because that method uses no amount.
  for (int id : {topic::kHighlight, topic::kOnly, topic::kWords, topic::kSentences, topic::kPercent, topic::kUnitLabel,
                 topic::kValue})
    EnableItem(id, on);
  if (Checked(topic::kWords))
    for (int id : {topic::kValue, topic::kUnitGroup, topic::kValueLabel, topic::kSentences, topic::kPercent,
                   topic::kUnitLabel})
      EnableItem(id, false);
}

// Fills the value box for the current unit, with its label, its presets and the number kept for
// that unit. count and ratio are separate, so going to the other unit and back loses neither.
void CTopicDialog::ShowUnit() {
  ::SetDlgItemTextA(m_hWnd, topic::kUnitLabel, unit == 2 ? "％" : "文");
  // The changes below can raise the control's own change event; while this is set, CheckValue
  // ignores it and does not read a half-filled box.
  writing_ = true;
  combo_.Clear();
  auto add = [&](int v) {
    std::u16string s;
    // to_string gives only ASCII here, so each char can be widened by itself.
    for (char c : std::to_string(v)) s.push_back(static_cast<char16_t>(c));
    combo_.InsertItem(reinterpret_cast<const WCHAR*>(s.c_str()), combo_.GetListCount());
  };
  if (unit == 2)
    for (int v : kPercentPresets) add(v);
  else
    for (int v : kSentencePresets) add(v);
  std::u16string value;
  // The cast drops a fraction: 12.7 is shown as 12.
  for (char c : std::to_string(static_cast<long>(unit == 2 ? ratio : count))) value.push_back(static_cast<char16_t>(c));
  combo_.SetText(reinterpret_cast<const WCHAR*>(value.c_str()));
  writing_ = false;
}

// Takes over what was typed, brought into range for the unit, and keeps it in ratio or count. The
// box is rewritten only when its text differs from the kept number.
void CTopicDialog::CheckValue() {
  if (writing_) return;
  CQvStringW wide;
  combo_.GetText(wide);
  // Text that code page 932 cannot express becomes an empty string, and the limit function then
  // settles the value.
  std::string text = pel::cp932::FromUtf16(std::u16string(reinterpret_cast<const char16_t*>(wide.c_str())))
                         .value_or(std::string());
  double v = QvLimitTopicValue(text, unit);
  (unit == 2 ? ratio : count) = v;
  std::u16string shown;
  for (char c : std::to_string(static_cast<long>(v))) shown.push_back(static_cast<char16_t>(c));
  // Leaving matching text alone avoids writing into the box while the user types.
  if (std::u16string(reinterpret_cast<const char16_t*>(wide.c_str())) == shown) return;
  writing_ = true;
  combo_.SetText(reinterpret_cast<const WCHAR*>(shown.c_str()));
  writing_ = false;
}

BOOL CTopicDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  // Bound first, since the permitted characters and ShowUnit below work on the control.
  combo_.Bind(::GetDlgItem(m_hWnd, topic::kValue));
  Check(topic::kOn, topicOn != 0);
  Check(topic::kHighlight, method == 1);
  Check(topic::kOnly, method == 2);
  Check(topic::kWords, method == 3);
  Check(topic::kPercent, unit == 2);
  Check(topic::kSentences, unit == 1);
  combo_.SetPermitString(reinterpret_cast<const WCHAR*>(u"0123456789"));
  ShowUnit();
  // Comes after the check marks, because EnableRule reads whether the words method is checked.
  EnableRule(topicOn != 0);
  return TRUE;
}

BOOL CTopicDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam);
  // Keeps the three method items exclusive: the chosen one is checked and the other two are
  // cleared. The amount items are enabled for methods 1 and 2 only.
  auto method_ = [&](int m) {
    method = m;
    Check(topic::kHighlight, m == 1);
    Check(topic::kOnly, m == 2);
    Check(topic::kWords, m == 3);
    for (int i : {topic::kValue, topic::kUnitGroup, topic::kValueLabel, topic::kSentences, topic::kPercent,
                  topic::kUnitLabel})
      EnableItem(i, m != 3);
  };
  switch (id) {
    case topic::kOn:
      topicOn = Checked(topic::kOn) ? 1 : 0;
      EnableRule(topicOn != 0);
      return TRUE;
    case topic::kHighlight: method_(1); return TRUE;
    case topic::kOnly: method_(2); return TRUE;
    case topic::kWords: method_(3); return TRUE;
    case topic::kSentences:
    case topic::kPercent: {
      int to = id == topic::kSentences ? 1 : 2;
      // Clicking the unit already in use must not refill the box.
      if (to != unit) {
        unit = to;
        ShowUnit();
      }
      return TRUE;
    }
    default: break;
  }
  return CQvDialog::OnCommand(wParam, lParam);
}

// Control events arrive here by the QV_EVENT_CODE notification. Only event 5 of the value box has
// work to do; the others are answered as handled and go no further.
BOOL CTopicDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) {
  if (nCode == QV_EVENT_CODE && pExtra) {
    auto* event = static_cast<QvCtrlEvent*>(pExtra);
    if (nID == static_cast<UINT>(topic::kValue) && event->dispid == 5) CheckValue();
    return TRUE;
  }
  return CQvDialog::OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

// ---- related words (133)

BOOL CRelatedWordsDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  // Nothing is checked at the start, so OK waits for the first toggle.
  EnableItem(IDOK, false);
  BindList(list, related::kList, &pictures, related::kPictures);
  int n = 0;
  try {
    list.ApplyListSetup(false, false);
    CQuerySession::SetupRelatedWordColumns(list);
    n = session->FetchRelatedWords(list, pictures);
  } catch (const std::exception&) {
    n = 0;
  }
  // No words and a failed fetch give the same message. The dialog stays open either way.
  if (n <= 0) NavMessage(0x0401058B);
  return TRUE;
}

void CRelatedWordsDialog::Toggle(const CQvDispatch& row) {
  // The session keeps checkedWords up to date through the reference, and OK follows it. The limit
  // answer is not looked at, unlike in the box dialogs.
  session->ToggleBoxCheck(kQvRelatedWordsDialog, row, pictures, checkedWords);
  EnableItem(IDOK, checkedWords != 0);
}

BOOL CRelatedWordsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDOK && query) {
    try {
      // The words go into the caller's query before the dialog ends. If that fails, the dialog
      // stays open.
      session->AppendCheckedWords(list, *query);
    } catch (const std::exception&) {
      return TRUE;
    }
    EndDialog(IDOK);
    return TRUE;
  }
  return CQvDialog::OnCommand(wParam, lParam);
}

LRESULT CRelatedWordsDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only unbound, not closed with CloseList: the widths of this list are not saved.
  if (msg == WM_DESTROY) UnbindList(list);
  return CQvNavDialog::WindowProc(msg, wParam, lParam);
}
