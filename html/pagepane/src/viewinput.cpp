// The view window's input: link presses and activation, the keys and their scroll speeds, the
// wheel, middle-button panning, the context menu and its commands, the clipboard and find.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "gdi/owned.h"
#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmprint.h"
#include "pagepane/htmrequest.h"
#include "pagepane/htmservices.h"
#include "pagepane/htmview.h"
#include "user/clipboard.h"
#include "user/dialogs.h"
#include "user/menus.h"
#include "user/resources.h"
#include "user/user.h"
#include "win32/globalmem.h"
#include "user/ownedmenu.h"
#include "win32/owned.h"
#include "win32/registry.h"

namespace {

// One left-button press is processed at a time, across all views.
bool g_pressBusy = false;
// The one context menu object, destroyed before the next is built.
pel::user::UniqueMenu g_contextMenu;
// The cached "Speed" setting: -1 until read.
int g_speedLimited = -1;

// Tells an automatic repeat from a fresh press; OnKeyDown tests it in lParam.
constexpr int kRepeatBit = 30;
constexpr UINT kKeyApps = 0x5D;  // the context-menu key  // lParam: the key was down before this message

// An installed hook replaces the modal box entirely, so the caller goes on without waiting for a
// user.
void ShowMessage(HWND owner, const char* text, const char* caption, UINT type) {
  if (auto& hook = HtmViewStandIns::Message()) {
    hook(text, caption, type);
    return;
  }
  MessageBoxA(owner, text, caption, type);
}

// Holds up to 255 characters; a missing string comes back empty.
std::string ResourceString(UINT id) {
  char buffer[256] = {0};
  const int n = LoadStringA(CRURUrizareCtrl::ResourceModule(), id, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// A text as a movable block with its terminating zero.
HGLOBAL TextBlock(const std::string& text) {
  // The extra byte is the terminating zero, already there through GMEM_ZEROINIT. The caller owns
  // the block and passes it to PutTextOnClipboard.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  if (!block) return nullptr;
  if (char* p = static_cast<char*>(GlobalLock(block))) {
    std::memcpy(p, text.data(), text.size());
    GlobalUnlock(block);
  }
  return block;
}

// The link target can be saved: no mail address, no news article named without an at sign.
bool CanSaveLinkTarget(const std::string& url) {
  // Schemes are compared without case: "news:comp.lang" cannot be saved, "news:12@host" can.
  if (strncasecmp(url.c_str(), "mailto:", 7) == 0) return false;
  if (strncasecmp(url.c_str(), "news:", 5) == 0 && url.find('@') == std::string::npos) return false;
  return true;
}

void EnableItem(HMENU menu, UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }

// A string for a container command: its handle in the table of live objects while the command
// runs.
struct LiveText {
  // Hands over a pointer to the characters of text itself, so text must stay alive and unchanged
  // for as long as this object exists.
  explicit LiveText(const std::string& text) : handle(HtmLiveHandle(const_cast<char*>(text.c_str()))) {}
  ~LiveText() {
    if (handle) HtmDropHandle(handle);
  }
  // A copy would drop the same handle twice.
  LiveText(const LiveText&) = delete;
  LiveText& operator=(const LiveText&) = delete;
  LONG handle;
};

}  // namespace

std::function<void(const char*, const char*, UINT)>& HtmViewStandIns::Message() {
  static std::function<void(const char*, const char*, UINT)> hook;
  return hook;
}

// Only a REG_DWORD of exactly 1 limits the speed. A missing key, a missing value or another type
// counts as not limited.
bool HtmScrollSpeedLimited() {
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Pellucrane\\pagepane\\Scroll\\", 0, KEY_READ, key.put()) !=
      ERROR_SUCCESS)
    return false;
  DWORD type = 0, value = 0, size = sizeof value;
  const LONG rc = RegQueryValueExA(key.get(), "Speed", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && value == 1;
}

// Takes over the block whatever the outcome: a failure frees it on return. A null block is
// reported like a failed SetClipboardData, after the clipboard has been emptied.
bool PutTextOnClipboard(HWND window, HGLOBAL block) {
  pel::win32::UniqueGlobal text(block);  // the clipboard takes it only when set
  if (!OpenClipboard(window)) {
    ShowMessage(window, "Cannot open the Clipboard", nullptr, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  bool done = false;
  if (!EmptyClipboard()) {
    ShowMessage(window, "cannnot empty the Clipboard", nullptr, MB_OK | MB_ICONEXCLAMATION);
  } else if (!text || !SetClipboardData(CF_TEXT, text.get())) {
    ShowMessage(window, "Unable to set Clipboard data", nullptr, MB_OK | MB_ICONEXCLAMATION);
  } else {
    // After a successful SetClipboardData the system owns the block, so freeing it here would
    // destroy the clipboard's data.
    text.release();
    done = true;
  }
  // Every path that opened the clipboard comes through here; left open, it would be blocked for
  // other windows.
  CloseClipboard();
  return done;
}

// ---- dispatch

LRESULT CHtmView::OnInput(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  // The halves are read as signed, because a captured mouse can be left of or above the window: a
  // low word of 0xFFFB is x = -5. Only the mouse cases use the point.
  const POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
  switch (msg) {
    case WM_GETDLGCODE:
      return 1;
    case WM_LBUTTONDOWN:
      OnLButtonDown(static_cast<UINT>(wParam), pt);
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(static_cast<UINT>(wParam), pt);
      return 0;
    case WM_RBUTTONDOWN:
      OnRButtonDown(pt);
      return 0;
    case WM_MBUTTONDOWN:
      // Without wheel mouse support the break ends in handled = false, so the message gets its
      // default processing.
      if (!HtmModule().intelliMouse) break;
      SetFocus(m_hWnd);
      Activate();
      m_ptPanAnchor = pt;
      m_bPanning = 1;
      // With the capture the view also gets moves and the button's release from outside its
      // window.
      SetCapture(m_hWnd);
      return 0;
    case WM_MBUTTONUP:
      if (!HtmModule().intelliMouse) break;
      if (m_nPanTimer) KillTimer(m_hWnd, kHtmPanTimer);
      m_nPanTimer = 0;
      m_bPanning = 0;
      m_nPanBits = 0;
      m_nPanSpeedX = m_nPanSpeedY = 0;
      // The capture may have passed to another window meanwhile, and that one must keep it.
      if (GetCapture() == m_hWnd) ReleaseCapture();
      return 0;
    case WM_MOUSEWHEEL: {
      // Not passed on: the control hands the wheel to its top view, which would come back here.
      if (!HtmModule().intelliMouse) return 0;
      const short delta = static_cast<short>(HIWORD(wParam));
      // Only the sign counts: every notch is one step, whatever the wheel reports.
      if (delta > 0) ScrollVert(0, -1);
      else if (delta < 0) ScrollVert(1, -1);
      return 0;
    }
    case WM_KEYDOWN: {
      if (OnKeyDown(static_cast<UINT>(wParam), lParam)) return 0;
      // The rest go to the control's stock key event, then to default processing.
      SHORT key = static_cast<SHORT>(wParam);
      // Shift counts 1, Control 2 and Alt 4, so Control with Shift gives 3.
      const SHORT shift = static_cast<SHORT>((GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
                                             (GetKeyState(VK_MENU) < 0 ? 4 : 0));
      CRURUrizareCtrl* control = m_pFrame ? m_pFrame->m_pControl : nullptr;
      // The key goes by address so that the host can set it to 0 and so keep it from default
      // processing.
      if (control && control->Host()) control->Host()->KeyDown(&key, shift);
      if (key == 0) return 0;  // the host took it
      break;
    }
    case WM_TIMER:
      if (wParam == kHtmBlinkTimer) {
        OnBlinkTimer();
        return 0;
      }
      if (wParam != kHtmPanTimer) break;
      // A positive X speed scrolls left and a positive Y speed scrolls down. A timer message still
      // queued when panning ends is swallowed without scrolling.
      if (m_bPanning) ScrollBy(-m_nPanSpeedX, m_nPanSpeedY);
      return 0;
    case WM_COMMAND:
      // A nonzero lParam means that a control sent the notification. Only what the form controls
      // do not take is read as a menu command.
      if (lParam && HtmReflectControlCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam))) return 0;
      OnCommand(LOWORD(wParam));
      return 0;
    default:
      break;
  }
  *handled = false;
  return 0;
}

void CHtmView::Activate() {
  // The focused view is the control's active view.
  if (m_hWnd && GetFocus() != m_hWnd) SetFocus(m_hWnd);
}

// The blinking text shows 1500 ms and hides 500 ms; the timer stops with the page's last blink.
void CHtmView::OnBlinkTimer() {
  // Without a document or blinking text the timer is stopped here and not set again.
  CHtmPainter* p = m_pDocument ? &Painter() : nullptr;
  if (!p || !p->m_bPageBlinks) {
    KillTimer(m_hWnd, kHtmBlinkTimer);
    m_nBlinkState = 0;
    return;
  }
  p->Paint(pel::gdi::WindowDC(m_hWnd).get(), 1);
  // Read after the paint, so the interval belongs to the phase now on the screen. SetTimer with
  // the same id replaces the running timer.
  const bool hidden = p->m_nBlinkPhase == 1;
  SetTimer(m_hWnd, kHtmBlinkTimer, hidden ? 500 : kHtmBlinkIntervalMs, nullptr);
}

// ---- scrolling

void CHtmView::ScrollVert(int code, int count) {
  m_bSuppressJump = 1;
  ScrollAxis(true, code, count);
}

void CHtmView::ScrollHorz(int code, int count) { ScrollAxis(false, code, count); }

// Codes 0 and 1 are single line steps and are repeated; a higher code goes to the frame once, with
// its count and without the speed.
void CHtmView::ScrollAxis(bool vertical, int code, int count) {
  if (!m_pFrame) return;
  if (code > 1) {
    m_pFrame->OnScroll(vertical, code, count);
    return;
  }
  // A line step times the speed.
  const int steps = (count < 0 ? 1 : count) * std::max(1, m_nScrollSpeed);
  for (int i = 0; i < steps; ++i) m_pFrame->OnScroll(vertical, code, 0);
}

void CHtmView::ScrollBy(int dx, int dy) {
  // Each unit is one line step at speed 1.
  const int speed = m_nScrollSpeed;
  // ScrollAxis multiplies by the speed, so a speed left by a held arrow key would enlarge these
  // distances. It is set aside and put back afterwards. With dx = -3 the view goes three line
  // steps left.
  m_nScrollSpeed = 1;
  if (dx) ScrollHorz(dx < 0 ? 0 : 1, std::abs(dx));
  if (dy) ScrollVert(dy < 0 ? 0 : 1, std::abs(dy));
  m_nScrollSpeed = speed;
}

// ---- keys

bool CHtmView::OnKeyDown(UINT key, LPARAM lParam) {
  // One counter serves all keys; a fresh press of any of them starts it at 0 again.
  if (lParam & (LPARAM(1) << kRepeatBit)) ++m_nKeyRepeat;
  else m_nKeyRepeat = 0;
  const bool arrow = key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
  if (arrow) {
    // The setting is read from the registry at the first arrow key and then kept, as the handler
    // runs for every repeat.
    if (g_speedLimited < 0) g_speedLimited = HtmScrollSpeedLimited() ? 1 : 0;
    // Holding Control lifts the limit for as long as it is down.
    const bool fast = g_speedLimited == 0 || GetKeyState(VK_CONTROL) < 0;
    // When fast, repeats 0 to 3 run at speed 1, 4 and 5 at 2, 6 at 3, and 7 onwards at 4. With the
    // limit on and Control up, speed 2 holds from the fourth repeat on.
    if (m_nKeyRepeat >= 7 && fast) m_nScrollSpeed = 4;
    else if (m_nKeyRepeat == 6 && fast) m_nScrollSpeed = 3;
    else if (m_nKeyRepeat >= 4) {
      // Reads the setting again, so a change made while the program runs takes effect during a
      // longer key press.
      g_speedLimited = HtmScrollSpeedLimited() ? 1 : 0;
      m_nScrollSpeed = 2;
    } else m_nScrollSpeed = 1;
  } else {
    // The wheel uses the same speed, so another key also brings its steps back to one line.
    m_nScrollSpeed = 1;
  }
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_PRIOR: ScrollVert(2, -1); return true;
    case VK_NEXT: ScrollVert(3, -1); return true;
    case VK_UP: ScrollVert(0, -1); return true;
    case VK_DOWN: ScrollVert(1, -1); return true;
    case VK_LEFT: ScrollHorz(0, -1); return true;
    case VK_RIGHT: ScrollHorz(1, -1); return true;
    case VK_HOME:
      // Home goes to the left edge; with Control it goes to the top as well.
      ScrollHorz(6, 0);
      if (ctrl) ScrollVert(6, 0);
      return true;
    case VK_END:
      // End alone goes to the right edge, while Control+End goes to the bottom and the left edge.
      ScrollHorz(ctrl ? 6 : 7, 0);
      if (ctrl) ScrollVert(7, 0);
      return true;
    case kKeyApps: {
      Activate();
      CRURUrizareCtrl* control = m_pFrame ? m_pFrame->m_pControl : nullptr;
      // The menu key only asks whether the container has command 1002, whereas the right button
      // fires it.
      if (!control || !control->m_bShortCutMenu || !control->QueryContainerCmd(1002)) return false;
      POINT cursor{0, 0};
      GetCursorPos(&cursor);
      ScreenToClient(m_hWnd, &cursor);
      RECT client{0, 0, 0, 0};
      GetClientRect(m_hWnd, &client);
      // The menu opens at the mouse if that is over the view, otherwise in the view's upper left
      // corner.
      ShowContextMenu(PtInRect(&client, cursor) ? cursor : POINT{0, 0});
      // False even after the menu was shown, so OnInput still passes the key to the host.
      return false;
    }
    case VK_TAB: {
      CRURUrizareCtrl* control = m_pFrame ? m_pFrame->m_pControl : nullptr;
      // Tab is consumed only when the container offers command 1001; otherwise it takes the way of
      // an unhandled key.
      if (control && control->QueryContainerCmd(1001)) {
        control->FireExecContainerCmd(1001, 0, 0);
        return true;
      }
      return false;
    }
    case 'G':
      if (ctrl && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_MENU) < 0) HtmShowImageCacheDialog(m_hWnd);
      return false;
    default:
      return false;
  }
}

// ---- the left button

CHtmNode* CHtmView::LinkAt(POINT client, CHtmLink** link, bool* stop) {
  *link = nullptr;
  *stop = false;
  bool text = false;
  CHtmNode* node = ElementAt(client, &text);
  // A rule or a named anchor has no element of its own.
  if (!node) return nullptr;
  *link = node->GetLinkAt(PointInObject(node, client));
  // A link found for the exact position wins; only without one does the link of the whole element
  // count. The node is returned even when neither exists, which lets the context menu find images
  // that are not links.
  if (auto* element = dynamic_cast<CHtmElement*>(node); !*link && element) *link = element->GetLink();
  return node;
}

void CHtmView::OnLButtonDown(UINT flags, POINT pt) {
  // The host and the hook called below may serve messages and so bring in another press. That one
  // is counted and dropped.
  if (g_pressBusy) {
    ++m_nIgnoredPresses;
    return;
  }
  g_pressBusy = true;
  struct Done {
    // Clears the flag on every return; if it stayed set, no view would accept a press again.
    ~Done() { g_pressBusy = false; }
  } done;
  SetFocus(m_hWnd);
  Activate();
  ++m_nClicks;
  // Host code runs before the page is looked at, so the checks for lines and document below see
  // the state it left behind.
  if (m_pFrame && m_pFrame->m_pControl && m_pFrame->m_pControl->Host()) m_pFrame->m_pControl->Host()->Click();
  if (m_whilePressing) m_whilePressing();
  SelectionPress(flags, pt);
  if (!m_bCaptured) {
    // Captured before the early returns, so the release reaches this view even when no link was
    // hit.
    SetCapture(m_hWnd);
    m_bCaptured = 1;
  }
  if (m_nLines == 0 || !m_pDocument) return;
  CHtmLink* link = nullptr;
  bool stop = false;
  CHtmNode* node = LinkAt(pt, &link, &stop);
  if (!node || stop || !link) return;
  if (m_pPressedLink) m_pPressedLink->Release();
  link->AddRef();
  // The view holds one reference to the link from here until OnLButtonUp. The node is kept without
  // one.
  m_pPressedLink = link;
  m_pPressedNode = node;
  ShowPressed(link);
}

void CHtmView::ShowPressed(CHtmLink* link) {
  if (!m_pDocument) return;
  CHtmPainter& p = Painter();
  // A redraw is requested only when the pressed link changes; null takes the mark away.
  if (p.m_pPressedLink == link) return;
  p.m_pPressedLink = link;
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CHtmView::OnLButtonUp(UINT, POINT pt) {
  // The members are moved to locals and cleared first, so a message handled during the activation
  // finds no pending press. The reference now belongs to this call, which releases it after the
  // activation.
  CHtmLink* pressed = m_pPressedLink;
  CHtmNode* pressedNode = m_pPressedNode;
  m_pPressedLink = nullptr;
  m_pPressedNode = nullptr;
  if (m_bCaptured) {
    if (GetCapture() == m_hWnd) ReleaseCapture();
    m_bCaptured = 0;
  }
  SelectionRelease();
  if (pressed) ShowPressed(nullptr);
  if (pressed && m_nLines > 0 && m_pDocument) {
    CHtmLink* link = nullptr;
    bool stop = false;
    CHtmNode* node = LinkAt(pt, &link, &stop);
    // The release must hit the node that was pressed. The link is taken from the release point, so
    // moving between two link areas of one image follows the second.
    if (node && node == pressedNode && link) Activation(node, link, pt);
  }
  if (pressed) pressed->Release();
  // Set last, as the sign that Activation looks for when a script has let another release through.
  m_bReleaseMark = 1;
}

// A client point in the image's own pixels (a server-side map asks with them).
POINT CHtmView::ImagePoint(CHtmNode* image, POINT client) {
  const int32_t block = m_pDocument->m_pLayout ? m_pDocument->m_pLayout->NodeBlock(image) : kHtmNone;
  HtmBlockEntry e;
  // An image that has no place in the layout yet leaves the point as it is.
  if (block == kHtmNone || !m_pDocument->m_store.ReadBlockEntry(block, &e) || e.placed.left == kHtmNone) return client;
  CHtmPainter& p = Painter();
  // Adds the scroll and takes off the image's place: client y 180, scrolled by 100, on an image
  // placed at 250 gives 30, all in device pixels.
  return {client.x + p.ToDevice(p.m_scroll.x) - p.ToDevice(e.placed.left),
          client.y + p.ToDevice(p.m_scroll.y) - p.ToDevice(e.placed.top)};
}

void CHtmView::Activation(CHtmNode* node, CHtmLink* link, POINT pt) {
  CHtmFrameWnd* top = m_pFrame && m_pFrame->m_pControl ? m_pFrame->m_pControl->GetTopFrame() : nullptr;
  // While any frame under the top one is still loading, the click script is skipped and the link
  // is followed directly.
  const bool loading = top && top->m_node.CountLoadsRecursive() > 0;
  if (!link->m_strClick.empty() && HtmScriptingOn() && !loading) {
    m_bReleaseMark = 0;
    // The script may change the page and drop the link, so a reference keeps it alive until the
    // result has been judged.
    link->AddRef();
    const std::string result = m_pDocument->EvalScriptText(link->m_strClick.c_str());
    // Only the exact text "false" cancels; an empty result lets the activation go on.
    const bool cancelled = result == "false";
    const bool again = m_bReleaseMark != 0;  // a release was handled while the script ran
    link->Release();
    if (cancelled || again) return;
  }
  ++m_nActivations;
  // An image that serves as a form button comes before a plain image, since both would otherwise
  // take the click. What is neither becomes an ordinary request for the node.
  if (CHtmFormControl* button = HtmImageInputOf(node)) {
    button->ClickAt(node, ImagePoint(button, pt));
    return;
  }
  if (auto* image = dynamic_cast<CHtmImageElement*>(node)) {
    ActivateImageAt(image, ImagePoint(image, pt));
    return;
  }
  HtmPostRequest(m_pDocument, node);
}

// ---- the context menu

void CHtmView::OnRButtonDown(POINT pt) {
  SetFocus(m_hWnd);
  Activate();
  CRURUrizareCtrl* control = m_pFrame ? m_pFrame->m_pControl : nullptr;
  if (control && control->Host()) control->Host()->Click();
  if (!control || !control->m_bShortCutMenu) return;
  // The container decides: a result of 0 from command 1002 suppresses the menu.
  if (control->FireExecContainerCmd(1002, 0, 0) == 0) return;
  ShowContextMenu(pt);
}

// The submenu returned belongs to g_contextMenu and stays valid until the next build. The link and
// image found at the point are stored as text for OnCommand, which runs later and must not depend
// on the node still being there.
HMENU CHtmView::BuildContextMenu(POINT client) {
  g_contextMenu.reset(LoadMenuA(CRURUrizareCtrl::ResourceModule(), MAKEINTRESOURCEA(kHtmContextMenu)));
  HMENU menu = g_contextMenu ? GetSubMenu(g_contextMenu.get(), 0) : nullptr;
  if (!menu) return nullptr;
  m_bMenuLink = m_bMenuImage = false;
  m_strMenuLink.clear();
  m_strMenuImage.clear();
  if (m_pDocument && m_nLines > 0) {
    CHtmLink* link = nullptr;
    bool stop = false;
    CHtmNode* node = LinkAt(client, &link, &stop);
    if (link) {
      m_bMenuLink = true;
      const char* full = link->GetFullURL();
      m_strMenuLink = full ? full : "";
    }
    if (auto* image = dynamic_cast<CHtmImageElement*>(node); image && image->m_pReference && image->m_pReference->image) {
      m_bMenuImage = true;
      m_strMenuImage = image->m_pReference->image->m_url;
    }
  }
  CRURUrizareCtrl* control = m_pFrame ? m_pFrame->m_pControl : nullptr;
  auto can = [&](LONG command) { return control && control->QueryContainerCmd(command) != 0; };
  const bool shows = m_pDocument && m_nLines > 0;
  const bool hasAddress = m_pFrame && (!m_pFrame->m_document.m_strAddress.empty() || !m_pFrame->m_strURL.empty());
  LONG size = 0;
  if (control) control->GetFontSettings(&size, nullptr, nullptr, nullptr);
  LONG cells = 0;
  if (shows) {
    CHtmBlockStore& store = m_pDocument->m_store;
    // The store works on one current block at a time. The root is selected just to read its text
    // length, and the earlier block is then put back for the code that was using it.
    const int32_t keep = store.Current();
    if (store.SelectBlock(store.Root())) cells = store.CurrentState().textLength;
    if (keep != kHtmNone) store.SelectBlock(keep);
  }
  EnableItem(menu, kHtmCmdBack, can(300));
  EnableItem(menu, kHtmCmdForward, can(301));
  EnableItem(menu, kHtmCmdHome, can(302));
  EnableItem(menu, kHtmCmdSaveAs, shows);
  EnableItem(menu, kHtmCmdSaveFrame, can(104));
  EnableItem(menu, kHtmCmdSaveLink, m_bMenuLink && CanSaveLinkTarget(m_strMenuLink));
  EnableItem(menu, kHtmCmdSaveImage, m_bMenuImage);
  EnableItem(menu, kHtmCmdCopyLink, m_bMenuLink);
  EnableItem(menu, kHtmCmdCopyImage, m_bMenuImage);
  EnableItem(menu, kHtmCmdPrint, cells > 1);
  // A link can always be kept; the page itself only when it has an address and the container
  // offers command 400.
  const bool page = m_bMenuLink || (hasAddress && can(400));
  EnableItem(menu, kHtmCmdBookmark, page);
  EnableItem(menu, kHtmCmdCollector, page);
  // At 720 the text grows no further and below 71 it shrinks no further. Without a control the
  // size stays 0, so only the larger step is enabled.
  EnableItem(menu, kHtmCmdLarger, size < 720);
  EnableItem(menu, kHtmCmdSmaller, size >= 71);
  return menu;
}

void CHtmView::ShowContextMenu(POINT client) {
  HMENU menu = BuildContextMenu(client);
  if (!menu) return;
  POINT screen = client;
  ClientToScreen(m_hWnd, &screen);
  // Needs screen coordinates. The choice comes back to this window as WM_COMMAND, and OnInput
  // passes it to OnCommand.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
}

void CHtmView::OnCommand(UINT id) {
  CRURUrizareCtrl* control = m_pFrame ? m_pFrame->m_pControl : nullptr;
  auto exec = [&](LONG command, LONG a = 0, LONG b = 0) { return control ? control->FireExecContainerCmd(command, a, b) : 0; };
  auto pageAddress = [&]() -> std::string {
    if (!m_pFrame) return std::string();
    // The document's own address comes before the one held by the frame.
    return !m_pFrame->m_document.m_strAddress.empty() ? m_pFrame->m_document.m_strAddress : m_pFrame->m_strURL;
  };
  switch (id) {
    case kHtmCmdBack: exec(300); break;
    case kHtmCmdForward: exec(301); break;
    case kHtmCmdHome: exec(302); break;
    case kHtmCmdSaveAs: exec(103); break;
    case kHtmCmdSaveFrame: exec(104); break;
    case kHtmCmdSaveLink:
      if (m_bMenuLink && CanSaveLinkTarget(m_strMenuLink)) {
        // Declared in the block around the command so that the handle lives until exec returns.
        LiveText url(m_strMenuLink);
        exec(150, url.handle);
      }
      break;
    case kHtmCmdSaveImage:
      if (m_bMenuImage) {
        LiveText url(m_strMenuImage);
        exec(150, url.handle);
      }
      break;
    case kHtmCmdCopyLink:
      if (m_bMenuLink) PutTextOnClipboard(m_hWnd, TextBlock(m_strMenuLink));
      break;
    case kHtmCmdCopyImage:
      if (m_bMenuImage) PutTextOnClipboard(m_hWnd, TextBlock(m_strMenuImage));
      break;
    case kHtmCmdBookmark:
    case kHtmCmdCollector: {
      std::string url = m_bMenuLink ? m_strMenuLink : pageAddress();
      std::string title = url;
      if (!m_bMenuLink && control) {
        // Copies the title under the lock and lets go before the command runs, so container code
        // is not called with the lock held. Without a title the address stands in.
        std::lock_guard<std::mutex> hold(control->m_pageLock);
        if (!control->m_strPageTitle.empty()) title = control->m_strPageTitle;
      }
      LiveText u(url), t(title);
      if (id == kHtmCmdBookmark) exec(400, u.handle, t.handle);
      else exec(504, u.handle);
      break;
    }
    case kHtmCmdCopy:
      // When no page text reached the clipboard, the focused form field gets its turn to copy.
      if (!CopySelection()) SendToField(WM_COPY);
      break;
    case kHtmCmdCut: SendToField(WM_CUT); break;
    case kHtmCmdPaste: SendToField(WM_PASTE); break;
    case kHtmCmdUndo: SendToField(WM_UNDO); break;
    case kHtmCmdLarger:
    case kHtmCmdSmaller:
      if (control) control->StepFontSize(id == kHtmCmdLarger);
      break;
    case kHtmCmdPrint:
      HtmPrintView(this, nullptr);
      break;
    default:
      break;
  }
}

// ---- the clipboard

void CHtmView::SetFocusedFormControl(CHtmNode* field, HWND window) {
  m_pFocus = field;
  m_hFocusWindow = window;
}

// The edit commands go to the focused form field's window.
void CHtmView::SendToField(UINT msg) {
  // The field's window may have been destroyed since it took the focus, so the handle is tested
  // before use.
  if (FocusedField() && m_hFocusWindow && IsWindow(m_hFocusWindow)) SendMessageA(m_hFocusWindow, msg, 0, 0);
}

// The block passes to PutTextOnClipboard, which also frees it on failure; nothing is left to
// release here.
int CHtmView::CopySelection() {
  // Without a selected text the focused form field would copy its own (none exists yet).
  HGLOBAL text = CopyToClipboard();
  return text && PutTextOnClipboard(m_hWnd, text) ? 1 : 0;
}

// ---- find

void CHtmView::JumpToPoint(POINT point) {
  if (!m_pFrame || !m_pDocument) return;
  CHtmPainter& p = Painter();
  // Visibility is judged in device pixels, while the scroll position is set in the page's own
  // units. With a scroll of 1000 and a height of 400, y = 1399 leaves the view alone and y = 1400
  // moves it, if both units are equal.
  const int32_t top = p.ToDevice(p.m_scroll.y), left = p.ToDevice(p.m_scroll.x);
  const int32_t y = p.ToDevice(point.y), x = p.ToDevice(point.x);
  // Only a point outside the visible area moves the view.
  if (y < top || y >= top + m_nHeight) p.m_scroll.y = point.y;
  if (x < left || x >= left + m_nWidth) p.m_scroll.x = point.x;
  int page = 0;
  m_pFrame->ScrollPermille(true, &page);
  m_pFrame->ScrollPermille(false, &page);
  m_pFrame->UpdateScrollBars(TRUE);
  InvalidateRect(m_hWnd, nullptr, FALSE);
  UpdateWindow(m_hWnd);
  m_bSuppressJump = 1;
}

// Returns 1 when a match was selected. A null text repeats the last pattern, and an empty pattern
// counts as not found.
int CHtmView::FindText(const char* text, int direction) {
  if (!m_pDocument || m_nLines == 0) {
    ShowMessage(m_hWnd, ResourceString(116).c_str(), ResourceString(117).c_str(),
                MB_OK | MB_ICONEXCLAMATION | (m_bFindFromDialog ? MB_TASKMODAL : 0));
    return 0;
  }
  if (text && text != m_strFind) m_strFind = text;
  CHtmBlockStore& store = m_pDocument->m_store;
  // The search and the line lookup change the store's current block. It is put back before the
  // message box, during which the view may have to paint.
  const int32_t keep = store.Current();
  store.SetFindPattern(m_dwFindOptions & kHtmFindCase, m_dwFindOptions & kHtmFindWidth, m_dwFindOptions & kHtmFindKana,
                       m_strFind.c_str());
  HtmFindMatch hit{kHtmNone, kHtmNone, kHtmNone};
  const int found = m_strFind.empty() ? 0 : store.FindText(direction, &hit);
  POINT at{0, 0};
  bool place = false;
  if (found && hit.block != kHtmNone && store.SelectBlock(hit.block)) {
    const int32_t line = store.LineOfPosition(DWORD(hit.start));
    HtmBlockEntry e;
    if (line != kHtmNone && line >= 0 && store.ReadBlockEntry(hit.block, &e)) {
      // Lines are measured from the top of their block, so the block's place is added, except for
      // the root: a line at 40 in a block placed at 300 gives 340.
      const int32_t dy = hit.block == store.Root() || e.placed.top == kHtmNone ? 0 : e.placed.top;
      at = POINT{0, store.GetLine(DWORD(line)).top + dy};
      place = true;
    }
  }
  if (keep != kHtmNone) store.SelectBlock(keep);
  if (!found) {
    ShowMessage(m_hWnd, ResourceString(116).c_str(), ResourceString(117).c_str(),
                MB_OK | MB_ICONEXCLAMATION | (m_bFindFromDialog ? MB_TASKMODAL : 0));
    return 0;
  }
  {
    // The inner block gives the device context back before the view is scrolled and repainted.
    pel::gdi::WindowDC dc(m_hWnd);
    m_selection.Select(hit.block, hit.start, hit.end, &Painter(), dc.get());
  }
  // The painter holds a selection of its own; it is renewed first because JumpToPoint repaints at
  // once.
  Painter().m_selection = m_selection;
  if (place) JumpToPoint(at);
  else InvalidateRect(m_hWnd, nullptr, FALSE);
  return 1;
}

int CHtmView::FindFromDialog(DWORD options, const char* text) {
  // Only the three comparison options are kept, and FindAgain uses them again. The direction is
  // not stored: it goes along as 1 for upwards and 0 otherwise.
  m_dwFindOptions = options & (kHtmFindCase | kHtmFindWidth | kHtmFindKana);
  // The store's own search position carries on from the last hit.
  m_bFindFromDialog = 1;
  const int found = FindText(text, (options & kHtmFindUp) ? 1 : 0);
  // The flag makes the message boxes task modal, so it must not stay set for searches started
  // outside the dialog.
  m_bFindFromDialog = 0;
  return found;
}

int CHtmView::FindAgain(int direction) { return FindText(nullptr, direction); }
