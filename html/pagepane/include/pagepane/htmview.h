// The view window ("viewHTML"): the child of a frame window that shows its document, paints it,
// tracks the mouse (panning, link dragging, hovering) and drives the document's layout while
// the page loads and when its images change size. The frame owns its view.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "gdi/gdi.h"
#include "pagepane/api.h"
#include "pagepane/htmpaint.h"
#include "user/user.h"

class CHtmFrameWnd;
class CHtmDocument;
class CHtmElement;
class CHtmNode;
class CHtmLink;
class CRURUrizareCtrl;
class CHtmDropTarget;

// The element kind of a background picture (the page's, a table's or a cell's).
constexpr DWORD kHtmKindBackgroundImage = 37;
// The view's timers: blinking text and wheel-button panning.
constexpr UINT_PTR kHtmBlinkTimer = 100;
constexpr UINT_PTR kHtmPanTimer = 102;
constexpr UINT kHtmBlinkIntervalMs = 1500;
constexpr UINT kHtmPanIntervalMs = 10;

// The context menu and its commands.
constexpr UINT kHtmContextMenu = 203;
enum HtmViewCommand : UINT {
  kHtmCmdNothing = 32768,
  kHtmCmdHome = 32769,
  kHtmCmdSaveLink = 32797,
  kHtmCmdSaveImage = 32798,
  kHtmCmdBack = 32799,
  kHtmCmdForward = 32800,
  kHtmCmdBookmark = 32801,
  kHtmCmdSaveFrame = 32802,
  kHtmCmdCopyLink = 32803,
  kHtmCmdCollector = 32805,
  kHtmCmdLarger = 32806,
  kHtmCmdSmaller = 32807,
  kHtmCmdCopyImage = 32808,
  kHtmCmdSaveAs = 57604,
  kHtmCmdPrint = 57607,
  kHtmCmdCopy = 57634,
  kHtmCmdCut = 57635,
  kHtmCmdPaste = 57637,
  kHtmCmdUndo = 57643,
};

// The view's find: the option bits of the find dialog.
constexpr DWORD kHtmFindUp = 1, kHtmFindCase = 2, kHtmFindWidth = 4, kHtmFindKana = 8;

// What the view shows in message boxes (clipboard failures, a find without hit); tests answer
// here. Unset: a message box.
struct PAGEPANE_API HtmViewStandIns {
  static std::function<void(const char* text, const char* caption, UINT type)>& Message();
};

// Puts a CP932 text block (a movable global block) on the clipboard as CF_TEXT; the block is
// freed unless the clipboard took it. False, after its message, when the clipboard refused.
PAGEPANE_API bool PutTextOnClipboard(HWND window, HGLOBAL text);
// The "Speed" setting: on only for a REG_DWORD of 1.
PAGEPANE_API bool HtmScrollSpeedLimited();

// Which frame of an animated image an object block draws: 0 the current one, n + 1 frame n.
constexpr int kHtmCurrentFrame = 0;
inline int HtmFrameArgument(int frameIndex) { return frameIndex + 1; }
inline int HtmFrameIndex(int argument, int current) { return argument == kHtmCurrentFrame ? current : argument - 1; }

// Panning speed of one axis from the distance to the anchor: nothing within 5 pixels, else a
// step per 8 pixels, rounded away from the anchor by 3.
PAGEPANE_API int HtmPanSpeed(int distance);

class PAGEPANE_API CHtmView {
 public:
  explicit CHtmView(CHtmFrameWnd* frame);
  ~CHtmView();
  CHtmView(const CHtmView&) = delete;
  CHtmView& operator=(const CHtmView&) = delete;

  // The view window inside `parent` (the frame window) over `rect` (client coordinates).
  bool Create(HWND parent, const RECT& rect);
  HWND GetSafeHwnd() const { return m_hWnd; }
  void SetDocument(CHtmDocument* document) { m_pDocument = document; }
  CHtmDocument* GetDocument() const { return m_pDocument; }
  // The document's painter (made on first use).
  CHtmPainter& Painter();

  // Lays out what was parsed since the last step and shows what changed.
  void LayoutStep();
  // Re-places `element` (null: the root when a full relayout is pending) after its size
  // changed; 1 when it repainted a changed area. *top receives the container to re-place next.
  int RelayoutImages(CHtmNode* element, BOOL complete, CHtmNode** top, BOOL first);
  // Invalidates a rectangle in document pixels (the scroll origin is taken off).
  void InvalidateDocRect(const RECT& docRect);
  // Scrolls to the frame's pending anchor when the page holds it; true when it did.
  bool ApplyPendingJump();

  // ---- input: clicks, keys, the wheel, panning, the context menu, clipboard and find
  // The messages the input handles; *handled false for those it leaves to the window.
  LRESULT OnInput(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);
  // Scrolling by a bar code (0 line up or left, 1 down or right, 2 and 3 pages, 4 and 5 the
  // thumb at `count` thousandths, 6 start, 7 end); count -1 is one line step.
  void ScrollVert(int code, int count);
  void ScrollHorz(int code, int count);
  // |dx| and |dy| line steps in the direction of their signs.
  void ScrollBy(int dx, int dy);
  void Activate();
  // Builds the shared context menu for a client point and returns its popup.
  HMENU BuildContextMenu(POINT client);
  void OnCommand(UINT id);
  // The selected text to the clipboard (CF_TEXT); 1 when it went there.
  int CopySelection();
  // The form field that has the focus and its window (edit commands go there).
  void SetFocusedFormControl(CHtmNode* field, HWND window);
  // Find: 1 when a hit was selected and shown.
  int FindText(const char* text, int direction);
  int FindFromDialog(DWORD options, const char* text);
  int FindAgain(int direction);
  // Scrolls a document point (units) into view.
  void JumpToPoint(POINT point);
  int m_nKeyRepeat = 0;
  int m_nScrollSpeed = 1;
  int m_bReleaseMark = 1;
  int m_bCaptured = 0;
  CHtmNode* m_pPressedNode = nullptr;  // the element the pressed link belongs to
  bool m_bMenuLink = false, m_bMenuImage = false;
  std::string m_strMenuLink, m_strMenuImage;  // what the menu's commands act on
  std::string m_strFind;
  DWORD m_dwFindOptions = 0;
  int m_bFindFromDialog = 0;
  int m_nClicks = 0, m_nActivations = 0, m_nIgnoredPresses = 0;  // tests read them
  // Runs inside a left-button press after its Click event (tests press again from here).
  std::function<void()> m_whilePressing;
  // ---- the page selection (each 0 without a document)
  // Erases the selection (and collapses a focused text field's own to its end); 1.
  int ClearSelection();
  void EraseSelection(HDC dc);
  // The open block from position 1 to its last text position; 1.
  int SelectAll();
  // The selected text in code page 932 with a zero byte after it (a new movable block for the
  // clipboard); null when nothing is selected.
  HGLOBAL CopyToClipboard();
  // The whole page's text, the same way; null for a page without text.
  HGLOBAL CopyAllText();
  // The focused form field (a line edit or text area), null while none has the focus.
  CHtmNode* FocusedField() const;
  CHtmNode* m_pFocus = nullptr;     // the focused element
  HWND m_hFocusWindow = nullptr;    // its window
  CHtmFrameWnd* GetFrame() const { return m_pFrame; }

  // A dropped address: the control's host is asked to open it in this frame.
  void OpenURL(const char* url);
  // Work done inside a paint (windowed objects); tests use it to run nested message loops.
  std::function<void()> m_whilePainting;

  // ---- state the frame, the handlers and the tests read
  LONG m_nLines = 0;  // the root block's laid-out line count; 0 before the first layout
  int m_nWidth = 0, m_nHeight = 0;
  CHtmLink* m_pPressedLink = nullptr;  // held
  CHtmLink* m_pHoverLink = nullptr;    // held
  int m_bDragFinished = 1;
  int m_bPainting = 0;
  int m_bPanning = 0;
  POINT m_ptPanAnchor{0, 0};
  int m_nPanSpeedX = 0, m_nPanSpeedY = 0;
  int m_nPanBits = 0;  // bit 0 vertical, bit 1 horizontal
  UINT_PTR m_nPanTimer = 0;
  int m_bBackgroundLoaded = 0;
  int m_bNewScrollBars = 0;    // image re-placement asks the frame for new bars
  int m_bSuppressJump = 0;     // the user scrolled: a pending jump is not applied
  int m_nBlinkState = 0;       // 1 the page blinks, 2 the blink timer runs
  int m_bOpenDropped = 1;      // dropped files and addresses are opened
  CHtmSelection m_selection;
  unsigned m_nPage = 0;         // the serial of the page's layout the view shows
  unsigned m_nRefreshPage = 0;  // the page whose refresh timer is set
  std::map<CHtmNode*, int> m_objectFrames;  // the frame argument each object last drew with

  // What happened (tests read it).
  int m_nPaints = 0, m_nIgnoredPaints = 0, m_nImageStatus = 0, m_nDrags = 0, m_nShown = 0;
  std::string m_strLastDrag;
  HCURSOR m_hLinkCursor = nullptr, m_hArrowCursor = nullptr, m_hTextCursor = nullptr, m_hCursor = nullptr;

  // The page's first plug-in element (kind 0x801E) the layout placed, or null; on a plug-in
  // page it is the one that fills the view.
  CHtmEmbedElement* FindEmbedElement();
  // The window of the plug-in that fills the view on a full-window plug-in page, or null.
  HWND FullWindowPlugin();

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnSize(int width, int height);
  void OnPaint();
  void OnMouseMove(UINT flags, POINT pt);
  bool Pan(POINT pt);
  void OnLButtonDown(UINT flags, POINT pt);
  void OnLButtonUp(UINT flags, POINT pt);
  void OnRButtonDown(POINT pt);
  bool OnKeyDown(UINT key, LPARAM lParam);
  void ShowContextMenu(POINT client);
  void Activation(CHtmNode* node, CHtmLink* link, POINT pt);
  CHtmNode* LinkAt(POINT client, CHtmLink** link, bool* stop);
  POINT ImagePoint(CHtmNode* image, POINT client);
  void ScrollAxis(bool vertical, int code, int count);
  void SendToField(UINT msg);
  void OnBlinkTimer();
  bool PositionAt(POINT client, int32_t* block, int32_t* pos);
  // The selection's part of a left-button press and release.
  void SelectionPress(UINT flags, POINT pt);
  void SelectionRelease();
  bool ExtendSelection(POINT pt);
  // The drag loop of the pressed link; false when the view was destroyed inside it.
  bool StartLinkDrag(POINT pt);
  // The link shown pressed (null: none) and the view repainted for it.
  void ShowPressed(CHtmLink* link);
  void LeaveLink();
  void FireMouseOnAnchor(const char* text);
  bool RunLinkScript(CHtmLink* link, bool over);
  CHtmNode* ElementAt(POINT client, bool* text);
  POINT PointInObject(CHtmNode* node, POINT client);

  CHtmFrameWnd* m_pFrame;
  CHtmDocument* m_pDocument = nullptr;
  HWND m_hWnd = nullptr;
  CHtmDropTarget* m_pDropTarget;  // counted; registered for the window
  RECT m_pendingPaint{0, 0, 0, 0};  // what a paint inside a paint asked for
  // Expires with the view: nested loops (the drag) check it before touching the view again.
  std::shared_ptr<int> m_pLife = std::make_shared<int>(0);
};

// Redraws an object where it stands with the frame argument (kHtmCurrentFrame or
// HtmFrameArgument(n)).
PAGEPANE_API void HtmDrawObjectBlock(CHtmView& view, CHtmNode* object, int frameArgument);
