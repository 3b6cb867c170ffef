// The commands of the control's window: the edit commands and find of its in-place menu, the
// hot keys of its accelerator table, the find dialog and the hot-key list.
#include <algorithm>
#include <cstring>

#include "gdi/gdi.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmcommands.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmview.h"
#include "pagepane/htmviewers.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/menus.h"
#include "user/placement.h"
#include "user/resources.h"
#include "win32/codepage.h"

namespace {

constexpr int kFindDialog = 211, kHotKeyDialog = 264;
constexpr int kFindText = 260, kFindUp = 255, kFindDown = 256, kFindCase = 257, kFindWidth = 258, kFindKana = 259;
constexpr int kFindNextButton = 261, kFindHelpButton = 271;
constexpr int kHotKeyEdit = 292;
constexpr int kMaxFindText = 256;
constexpr char kHelpFile[] = "pagepane.hlp>proc1";
constexpr ULONG_PTR kFindHelpContext = 1218;
// A view whose blinking the user stopped; its paint does not start the timer again.
constexpr int kBlinkStopped = 3;

// Visits a frame before its children, skipping nodes that have no window.
void EachFrame(CHtmFrameNode* node, void (*f)(CHtmFrameWnd*, void*), void* data) {
  if (!node) return;
  if (node->m_pWnd) f(node->m_pWnd, data);
  // The list is copied so that f may change the node's children without upsetting the loop.
  const std::vector<CHtmFrameNode*> children = node->m_children;
  for (CHtmFrameNode* child : children) EachFrame(child, f, data);
}

// Does nothing when the view is already in the wanted state, so it can be applied to all frames
// without needless repaints.
void SetBlinking(CHtmView& view, bool on) {
  if (on) {
    // Any state other than stopped is left to the paint code that manages the timer.
    if (view.m_nBlinkState != kBlinkStopped) return;
    view.m_nBlinkState = 0;  // the next paint starts the timer when the page blinks
  } else {
    if (view.m_nBlinkState == kBlinkStopped) return;
    if (view.GetSafeHwnd()) KillTimer(view.GetSafeHwnd(), kHtmBlinkTimer);
    view.m_nBlinkState = kBlinkStopped;
    // The blinking text stays in its visible phase.
    if (view.GetDocument()) view.Painter().m_nBlinkPhase = 0;
  }
  if (view.GetSafeHwnd()) InvalidateRect(view.GetSafeHwnd(), nullptr, FALSE);
}

void ToggleBlinking(CHtmFrameWnd* frame, void*) {
  if (!frame->HasView()) return;
  CHtmView& view = frame->View();
  // A stopped view starts again only while blinking is allowed in general. With the general ban
  // on, the call asks for a stop, which changes nothing.
  SetBlinking(view, view.m_nBlinkState == kBlinkStopped && !HtmNoBlinking());
}

// Brings a frame in line with the general switch, which must have been changed before this runs.
void ApplyNoBlinking(CHtmFrameWnd* frame, void*) {
  if (frame->HasView()) SetBlinking(frame->View(), !HtmNoBlinking());
}

void StopAnimations(CHtmFrameWnd* frame, void*) {
  // Image users are recorded by window handle, and either the frame's window or its view's window
  // may be one, so both are collected.
  std::vector<HWND> windows{frame->GetSafeHwnd()};
  if (frame->HasView()) windows.push_back(frame->View().GetSafeHwnd());
  CHtmImageCache::Get().StopAnimations(windows);
}

}  // namespace

// One switch for all controls of the module. It is returned by reference so that the command can
// flip it in place.
bool& HtmNoBlinking() {
  static bool off = false;
  return off;
}

// Lines end in CR LF because the text goes into a multi-line edit control.
const char* HtmHotKeyListText() {
  return "Ctrl + Alt + B          表示中のブリンクを止める（トグル）\r\n"
         "Ctrl + Alt + Shift + B  以降ブリンクをしない（トグル）\r\n"
         "Ctrl + Alt + I          表示中のアニメーションを止める\r\n"
         "Ctrl + Alt + O          リフレッシュを止める（トグル）\r\n"
         "Ctrl + Alt + N          HTMLによる色／背景の指定を無視する\r\n"
         "Ctrl + Alt + L          フォントを大きくする\r\n"
         "Ctrl + Alt + S          フォントを小さくする\r\n"
         "Ctrl + Alt + F          NS,IEで表示中のページを読み込む\r\n"
         "Ctrl + Alt + T          表示中のページをNS,IEに読み込ませる\r\n"
         "Ctrl + Alt + R          サーバからの応答メッセージを表示する\r\n"
         "Ctrl + Alt + Y          JavaScriptの子ウィンドウを閉じる\r\n"
         "Ctrl + Alt + Shift + Y  JavaScriptからの子ウィンドウ生成禁止\r\n"
         "Ctrl + Alt + J          現在のJavaScriptの一時停止\r\n"
         "Ctrl + Alt + Shift + J  以降JavaScriptの動作を抑止（トグル）\r\n"
         "Ctrl + Alt + MM         訪問先／キャッシュの管理状況表示";
}

// By default the viewer cooperation of this module answers them.
void (*&HtmCommandOutside::CloseChildViewers())(CRURUrizareCtrl*) {
  // The function returns a reference to this pointer, so a host can replace the handler, or set it
  // to null to make the command do nothing.
  static void (*f)(CRURUrizareCtrl*) = [](CRURUrizareCtrl* control) {
    if (control) control->m_windowList.CloseChildViewers();
  };
  return f;
}

void (*&HtmCommandOutside::ToggleNewWindowBan())() {
  static void (*f)() = &HtmToggleNewWindowBan;
  return f;
}

// Takes the cache lock first and then each image's lock; other code holding both must keep this
// order to avoid a deadlock.
void CHtmImageCache::StopAnimations(const std::vector<HWND>& windows) {
  EnterCriticalSection(&m_lock);
  for (CHtmImageData* image : m_images) {
    EnterCriticalSection(&image->m_lock);
    for (const auto& [key, reference] : image->m_users) {
      if (!reference || !(reference->flags & kHtmReferenceAnimated)) continue;
      // The user key is the window handle stored as a number.
      const HWND w = reinterpret_cast<HWND>(static_cast<uintptr_t>(key));
      if (std::find(windows.begin(), windows.end(), w) == windows.end()) continue;
      // Clearing the flag along with RemoveUser means each animated reference is given up once; a
      // repeated command finds nothing left to stop.
      reference->flags &= ~kHtmReferenceAnimated;
      // The last user leaving stops the image's thread.
      if (image->m_animator) image->m_animator->RemoveUser();
    }
    LeaveCriticalSection(&image->m_lock);
  }
  LeaveCriticalSection(&m_lock);
}

// ---- the control's commands

CRURUrizareCtrl::FindDialogHolder::~FindDialogHolder() { delete dialog; }

// Made on first use and then kept, so the search text and options survive closing the dialog and
// serve find next and find previous.
CHtmFindDialog& CRURUrizareCtrl::FindDialog() {
  if (!m_findDialog.dialog) m_findDialog.dialog = new CHtmFindDialog;
  return *m_findDialog.dialog;
}

// Climbs from the focused window through its parents until one belongs to a frame with a view. If
// the focus is elsewhere, the top frame's view is used, so the result is null only when that has
// no view either.
CHtmView* CRURUrizareCtrl::ActiveView() {
  if (!m_pTop) return nullptr;
  for (HWND w = GetFocus(); w; w = GetParent(w))
    if (CHtmFrameNode* n = m_pTop->m_node.FindByWindow(w))
      if (n->m_pWnd && n->m_pWnd->HasView()) return &n->m_pWnd->View();
  return m_pTop->HasView() ? &m_pTop->View() : nullptr;
}

// Only the edit and repeat-find commands depend on the state; any other id is reported as
// available, even one that RunCommand does not know.
BOOL CRURUrizareCtrl::CanRunCommand(UINT id) {
  CHtmView* view = ActiveView();
  switch (id) {
    case kHtmKeyCopy:
      return view && view->GetDocument() && view->m_selection.HasSelection(&view->Painter());
    case kHtmKeyCut:
    case kHtmKeyPaste:
    case kHtmKeyUndo:
      // Only a focused form field edits.
      return view && view->FocusedField() != nullptr;
    case kHtmKeyFindNext:
    case kHtmKeyFindPrevious:
      // Repeating a search needs a text from an earlier use of the dialog.
      return !FindDialog().m_strText.empty();
    default:
      return TRUE;
  }
}

void CRURUrizareCtrl::UpdateCommandStates(HMENU menu) {
  if (!menu) return;
  // On failure the count is -1 and the loop does not run.
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    const UINT id = GetMenuItemID(menu, i);
    // Separators and submenus have no command; 32777 keeps whatever state it was given.
    if (id == 0 || id == UINT(-1) || id == kHtmKeyNoState) continue;
    EnableMenuItem(menu, id, MF_BYCOMMAND | (CanRunCommand(id) ? MF_ENABLED : MF_GRAYED));
  }
}

// TRUE means the id is known, not that something happened: with no view the edit commands still
// return TRUE. Only unknown ids give FALSE.
BOOL CRURUrizareCtrl::RunCommand(UINT id) {
  CHtmView* view = ActiveView();
  switch (id) {
    case kHtmKeyCopy:
    case kHtmKeyCut:
    case kHtmKeyPaste:
    case kHtmKeyUndo:
      if (view) view->OnCommand(id);
      return TRUE;
    case kHtmKeyFind:
      // The dialog is modal, so this returns after the user has closed it.
      FindDialog().Open(this);
      return TRUE;
    case kHtmKeyFindNext:
    case kHtmKeyFindPrevious: {
      const CHtmFindDialog& d = FindDialog();
      if (!view || d.m_strText.empty()) return TRUE;
      // The direction comes from the command itself; the one chosen in the dialog is not used
      // here.
      DWORD options = (d.m_bMatchCase ? kHtmFindCase : 0) | (d.m_bMatchWidth ? kHtmFindWidth : 0) |
                      (d.m_bMatchKana ? kHtmFindKana : 0) | (id == kHtmKeyFindPrevious ? kHtmFindUp : 0);
      // The search gets a copy, so its pointer stays valid even if the dialog's text changes
      // meanwhile.
      const std::string text = d.m_strText;
      view->FindFromDialog(options, text.c_str());
      return TRUE;
    }
    case kHtmKeyBlink:
      EachFrame(m_pTop ? &m_pTop->m_node : nullptr, &ToggleBlinking, nullptr);
      return TRUE;
    case kHtmKeyNoBlinking:
      // Flipped before the walk, because ApplyNoBlinking reads the new value for each frame.
      HtmNoBlinking() = !HtmNoBlinking();
      EachFrame(m_pTop ? &m_pTop->m_node : nullptr, &ApplyNoBlinking, nullptr);
      return TRUE;
    case kHtmKeyStopAnimations:
      EachFrame(m_pTop ? &m_pTop->m_node : nullptr, &StopAnimations, nullptr);
      return TRUE;
    case kHtmKeyStopRefresh:
      // Flips the lowest bit only and leaves the rest of the word alone.
      HtmRefreshWord() ^= 1u;
      return TRUE;
    case kHtmKeyHotKeyList:
      HtmShowHotKeyList(GetSafeHwnd());
      return TRUE;
    case kHtmKeyCloseScriptWindows:
      if (auto f = HtmCommandOutside::CloseChildViewers()) f(this);
      return TRUE;
    case kHtmKeyBanScriptWindows:
      if (auto f = HtmCommandOutside::ToggleNewWindowBan()) f();
      return TRUE;
    case kHtmKeyPauseScripts:
      m_scriptHost.SetSuspendFlags(4);
      return TRUE;
    case kHtmKeySuppressScripts:
      m_scriptHost.SetSuspendFlags(2);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- the find dialog

CHtmFindDialog::~CHtmFindDialog() {
  // m_hWnd is cleared when the dialog closes, so a window is destroyed here only if it is still
  // open.
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

INT_PTR CHtmFindDialog::Open(CRURUrizareCtrl* owner) {
  m_pOwner = owner;
  // The object travels as the init parameter, which is how DialogProc learns whom it serves.
  return DialogBoxParamA(CRURUrizareCtrl::ResourceModule(), MAKEINTRESOURCEA(kFindDialog),
                         owner ? owner->GetSafeHwnd() : nullptr, &DialogProc, reinterpret_cast<LPARAM>(this));
}

// The modeless form of Open: it returns the window at once and leaves the message loop to the
// caller.
HWND CHtmFindDialog::Create(CRURUrizareCtrl* owner, HWND parent) {
  m_pOwner = owner;
  return CreateDialogParamA(CRURUrizareCtrl::ResourceModule(), MAKEINTRESOURCEA(kFindDialog), parent, &DialogProc,
                            reinterpret_cast<LPARAM>(this));
}

// Fills the controls from the members; Store is its counterpart and must cover the same fields.
void CHtmFindDialog::Load(HWND dialog) {
  SendDlgItemMessageA(dialog, kFindText, EM_LIMITTEXT, kMaxFindText, 0);
  SetDlgItemTextA(dialog, kFindText, m_strText.c_str());
  // Direction 0 is up, and any other value checks the down button.
  CheckDlgButton(dialog, kFindUp, m_nDirection == 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kFindDown, m_nDirection == 0 ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dialog, kFindCase, m_bMatchCase ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kFindWidth, m_bMatchWidth ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kFindKana, m_bMatchKana ? BST_CHECKED : BST_UNCHECKED);
  // An empty text cannot be searched, so the button starts disabled; EN_CHANGE keeps it up to date
  // afterwards.
  EnableWindow(GetDlgItem(dialog, kFindNextButton), m_strText.empty() ? FALSE : TRUE);
}

void CHtmFindDialog::Store(HWND dialog) {
  // Room for 256 characters of two bytes each and the terminator, 514 bytes in all.
  char text[kMaxFindText * 2 + 2] = {};
  GetDlgItemTextA(dialog, kFindText, text, sizeof text);
  // A text set from outside is not held by the edit's limit: cut at the last whole character.
  size_t end = 0;
  // Counts characters, not bytes: 300 single-byte characters are cut at byte 256, while 256
  // double-byte ones keep all 512 bytes. A lead byte right before the terminator counts as one
  // byte, so the scan never steps over the end.
  for (int chars = 0; text[end] && chars < kMaxFindText; ++chars)
    end += IsDBCSLeadByte(static_cast<BYTE>(text[end])) && text[end + 1] ? 2 : 1;
  m_strText.assign(text, end);
  m_nDirection = IsDlgButtonChecked(dialog, kFindUp) == BST_CHECKED ? 0 : 1;
  m_bMatchCase = IsDlgButtonChecked(dialog, kFindCase) == BST_CHECKED;
  m_bMatchWidth = IsDlgButtonChecked(dialog, kFindWidth) == BST_CHECKED;
  m_bMatchKana = IsDlgButtonChecked(dialog, kFindKana) == BST_CHECKED;
}

// Searches with what the controls show now, so the entries are stored first. The dialog stays open
// and the text field gets the focus back for the next try.
void CHtmFindDialog::FindNext(HWND dialog) {
  if (!m_pOwner) return;
  Store(dialog);
  if (CHtmView* view = m_pOwner->ActiveView()) {
    const DWORD options = (m_bMatchCase ? kHtmFindCase : 0) | (m_bMatchWidth ? kHtmFindWidth : 0) |
                          (m_bMatchKana ? kHtmFindKana : 0) | (m_nDirection == 0 ? kHtmFindUp : 0);
    const std::string text = m_strText;
    view->FindFromDialog(options, text.c_str());
  }
  SetFocus(GetDlgItem(dialog, kFindText));
}

INT_PTR CALLBACK CHtmFindDialog::DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the object; a dialog receives some messages, such as
  // WM_SETFONT, before that.
  auto* self = reinterpret_cast<CHtmFindDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      self = reinterpret_cast<CHtmFindDialog*>(lParam);
      // Stored before Load, because setting the text there sends EN_CHANGE back to this procedure.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      self->m_hWnd = dialog;
      self->Load(dialog);
      return TRUE;
    case WM_COMMAND:
      if (!self) break;
      switch (LOWORD(wParam)) {
        case kFindText:
          if (HIWORD(wParam) == EN_CHANGE)
            EnableWindow(GetDlgItem(dialog, kFindNextButton), GetWindowTextLengthA(GetDlgItem(dialog, kFindText)) > 0);
          return TRUE;
        case kFindNextButton:
          self->FindNext(dialog);
          return TRUE;
        case kFindHelpButton:
          WinHelpA(dialog, kHelpFile, HELP_CONTEXT, kFindHelpContext);
          return TRUE;
        case IDCANCEL:
          // Only a modal dialog has a loop to end; the entries stay as the user left them.
          self->Store(dialog);
          // Cleared before the dialog ends, so the destructor will not try to destroy this window.
          self->m_hWnd = nullptr;
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          break;
      }
      break;
    case WM_HELP:
      WinHelpA(dialog, kHelpFile, HELP_CONTEXT, kFindHelpContext);
      return TRUE;
    case WM_DESTROY:
      // Covers a window destroyed without IDCANCEL. The comparison keeps an older dialog from
      // clearing the handle of a newer one.
      if (self && self->m_hWnd == dialog) self->m_hWnd = nullptr;
      break;
    default:
      break;
  }
  // FALSE leaves the message to the dialog manager's default handling.
  return FALSE;
}

// ---- the hot-key list

namespace {

INT_PTR CALLBACK HotKeyProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dialog, kHotKeyEdit, HtmHotKeyListText());
      return TRUE;
    case WM_COMMAND:
      // Escape and the close box arrive as IDCANCEL, so they end the dialog like the button does.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

// Modal: returns the id of the button that closed the list.
INT_PTR HtmShowHotKeyList(HWND owner) {
  return DialogBoxParamA(CRURUrizareCtrl::ResourceModule(), MAKEINTRESOURCEA(kHotKeyDialog), owner, &HotKeyProc, 0);
}

// The same dialog without a modal loop; the caller's message loop has to serve the returned
// window.
HWND HtmCreateHotKeyList(HWND owner) {
  return CreateDialogParamA(CRURUrizareCtrl::ResourceModule(), MAKEINTRESOURCEA(kHotKeyDialog), owner, &HotKeyProc, 0);
}
