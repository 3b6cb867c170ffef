// The frame window with its document and view, the control that owns the frame tree, and what
// the control asks of its host. Until the full frame windows exist this is a bare frame: one
// window, a view child that gives the page width, and the document's block store.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pagepane/htmblock.h"
#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmimagemap.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmload.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmparser.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmsettings.h"
#include "user/ownedmenu.h"

class CHtmImageData;
class CHtmImageElement;
struct CHtmImageReference;
class CMarkRecordList;
class CMarkRecord;
class CHtmFindDialog;

// The control's events as the host receives them (any thread may fire the progress events).
class PAGEPANE_API IHtmControlEvents {
 public:
  virtual ~IHtmControlEvents() = default;
  virtual void ExecContainerCmd(LONG command, LONG arg1, LONG arg2, LONG* answer) = 0;
  virtual void ViewChanged() = 0;
  virtual void DrawFinish(LONG code) = 0;
  virtual void ProcessStatus(LONG requests, LONG requestsAtData, LONG expected, LONG received, LONG elapsed,
                             LONG percent) = 0;
  virtual void DrawRefuse(INT_PTR access) = 0;
  virtual void Click() {}
  // A key the view did not take itself (the stock event: the host may change the key code).
  virtual void KeyDown(SHORT* /*key*/, SHORT /*shift*/) {}
  // A node's request (link or area activation, form submission) the frame carries out.
  virtual void NodeRequest(CHtmNode*) {}
  virtual void StatusText(const char*) {}
  // The mouse is over a link (its address) or left one (the page's status text).
  virtual void MouseOnAnchor(const char*) {}
  // A navigation the control asks for (a link, a refresh, a script's): the body of a POST and its header pairs (name, value, ...)
  // apart; flags as the method argument.
  virtual void DrawRequest(const char* /*url*/, LONG /*method*/, const std::string& /*post*/,
                           const std::vector<std::string>& /*headers*/, const char* /*target*/, LONG /*targetId*/) {}
  // The same without header pairs (a refresh, a reload, a dropped address): one event for
  // every host, the automation object's included.
  void DrawRequest(const char* url, LONG flags, const char* post, LONG postLength, const char* target, LONG frameId) {
    DrawRequest(url, flags, post ? std::string(post, static_cast<size_t>(postLength > 0 ? postLength : 0)) : std::string(),
                std::vector<std::string>(), target, frameId);
  }
  // Whether the host can run a container command: *answer as the host leaves it.
  virtual void CanExecContainerCmd(LONG /*command*/, LONG /*arg1*/, LONG /*arg2*/, LONG* /*answer*/) {}
};

// Calls into parts of the control that come later answer through these; tests set them.
struct PAGEPANE_API HtmStandIns {
  // The script engine's result for an expression (empty: nothing).
  static std::function<std::string(const char* expression)>& EvalScript();
};

// The module-wide script switch: JavaScriptInit turns it on; the first DrawData of a program
// whose base name is not "lookwell" turns it off.
PAGEPANE_API void HtmJavaScriptInit();
PAGEPANE_API bool HtmScriptingOn();
PAGEPANE_API void HtmSetScripting(bool on);

// How often a posted window-thread request was lost because the handle table was full.
PAGEPANE_API LONG HtmLostRequests();

// Navigation arguments shared by DrawData and CHtmFrameWnd::Navigate.
struct PAGEPANE_API HtmNavigation {
  std::string url;
  DWORD flags = 0;
  std::string post;
  std::string target;
  LONG frameId = 0;
  CAccessObject* access = nullptr;
  std::string location;
  LONG posX = 0, posY = 0;
  std::string anchor;
  CMarkRecordList* history = nullptr;
  LONG newFrameId = 0;
};

// A named anchor (kind 0xC020) with its name.
class PAGEPANE_API CHtmNamedAnchor : public CHtmElement {
 public:
  explicit CHtmNamedAnchor(const char* name) : CHtmElement(HTM_KIND_NAMED_ANCHOR), m_strName(name ? name : "") {}
  BOOL IsKindOf(DWORD kind) override { return kind == HTM_KIND_NAMED_ANCHOR || kind == HTM_GROUP_MARKER; }
  std::string m_strName;
};

class CHtmForm;
class CHtmFormControl;

class PAGEPANE_API CHtmDocument : public CHtmDocContext {
 public:
  explicit CHtmDocument(CHtmFrameWnd* frame);
  ~CHtmDocument() override;

  // ---- parser side
  void AppendNode(CHtmNode* node) override;
  CHtmLink* MakeLink(const char* url) override;
  bool EvalScript(const char* expression, std::string& out) override;
  bool ScriptingEnabled() override { return HtmScriptingOn(); }
  CHtmBlockStore* TableStore() override { return &m_store; }
  void Deferred(const char* handler, const char* attributes, const char* text) override;
  bool RunScript(const char* text) override;
  // The root frame's title is the control's Title from the moment the parser reads it.
  void SetTitle(char* title) override;
  void QueueNode(CHtmNode* node, LONG position);
  void FlushToLastBreak();
  // Hands out and clears the flush range; the final flag.
  bool TakeFlushRange(CHtmNode*& first, CHtmNode*& last);
  // The first top-level node of the page (the chain the window thread lays out).
  CHtmNode* FirstNode();

  // ---- links
  CHtmLink* AddLink(const char* url, const char* target, const char* name, bool reg);
  CHtmLink* CreateLink(const char* url, const char* target);
  // ---- client-side image maps by NAME: a MAP of a name already there fills that map. The
  // parser thread fills them while the window thread looks up clicks, under m_mapLock.
  void StartMap(const std::string& name);
  void EndMap();
  // The AREA tag into the current map (none outside MAP); 1 when it took effect.
  int AddArea(CHtmParser* parser, const char* attributes);
  // The link of the named map at the image point (none when no map or area gives one); it
  // stays valid until the page is cleaned up.
  CHtmLink* MapLinkAt(const std::string& name, POINT p);
  // The A tag: named anchor, the current link of the parser.
  void AnchorTag(CHtmParser* parser, const char* attributes);
  // The IMG tag: an image element (an image-map element with USEMAP) started and appended.
  void ImageTag(CHtmParser* parser, const char* attributes);
  // An image reference of the element for the address, linked with the cache's image; null
  // when the cache failed.
  CHtmImageReference* GetImageReference(DWORD key, CHtmElement* element, const char* url, bool noReuse, bool reload,
                                        bool* created);
  // BODY's background picture: an element of the document's own, outside the page's nodes, so
  // that the frame and the view can tile its image when they erase. Dropped with the page.
  void BackgroundTag(const char* url);
  void DropBackground();
  // The picture once it is ready to be drawn; null before, and without one.
  CHtmImageData* ReadyBackground();
  CHtmImageElement* m_pBackground = nullptr;  // under m_linkLock
  // Elements whose image may already be there, measured again on WM_USER+153.
  std::mutex m_pendingLock;
  std::vector<CHtmImageElement*> m_pendingImages;

  // ---- window-thread requests: the object goes into the handle table, its handle is posted.
  DWORD PostHandle(UINT code, void* object);
  void PostCode(UINT code, LPARAM value);
  void ShowStatusText(const char* text);
  // The requests elements post, by what they ask of the window thread.
  DWORD PostCreateWindow(CHtmNode* element) { return PostHandle(2, element); }
  DWORD PostFocusControl(CHtmNode* control) { return PostHandle(7, control); }
  DWORD PostPlaceEmbed(CHtmNode* element) { return PostHandle(10, element); }
  DWORD PostLoadObject(CHtmNode* element) { return PostHandle(11, element); }
  DWORD PostRelayout(CHtmNode* element) { return PostHandle(13, element); }
  void PostAbortLoad(DWORD requestId) { PostCode(12, static_cast<LPARAM>(requestId)); }
  void PostAbortLoad2(DWORD requestId) { PostCode(22, static_cast<LPARAM>(requestId)); }
  void PostTimerRequest(UINT_PTR timerId, bool flag) { PostCode(flag ? 16 : 17, static_cast<LPARAM>(timerId)); }
  void PostResetContent() { PostCode(20, 0); }
  // The id table of forms, marquees and dynamic images: a later entry of an id replaces it.
  void SetIdEntry(const std::string& id, void* object);
  void* FindIdEntry(const std::string& id);

  // The page's refresh target (its seconds in *seconds, -1 none): mode 0 looks, mode 1 takes it
  // (the caller then holds the link).
  CHtmLink* GetRefresh(int* seconds, int mode);
  int Cleanup(const char* address);
  void ReleaseContent();
  std::string EvalScriptText(const char* text);

  // ---- forms (the list is the document's; its controls are nodes of the tree)
  void AddForm(CHtmForm* form);
  // The innermost open form; null when none.
  CHtmForm* GetCurrentForm();
  CHtmForm* CloseForm();
  CHtmForm* FindForm(int number);
  CHtmFormControl* GetFormElement(int form, int index);
  int GetFormCount();
  // The pairs of all forms in one "&"-joined string; false when it is empty.
  bool SaveFormState(std::string& out);
  // Each control of each form in order gets one offer of the next pair.
  void RestoreFormValues(const char* state);
  void FreeForms();
  CHtmForm* m_pFirstForm = nullptr;
  CHtmForm* m_pLastForm = nullptr;
  std::recursive_mutex m_formLock;

  CHtmFrameWnd* m_pFrame;
  CHtmBlockStore m_store;
  std::unique_ptr<CHtmLayout> m_pLayout;
  std::unique_ptr<CHtmPainter> m_pPainter;  // made with the frame window
  CHtmHandleTable m_handles;
  std::string m_strAddress;
  std::string m_strStatusText;
  std::string m_strPendingURL;
  DWORD m_dwRequestFlags = 0;
  int m_bReloaded = 0;
  int m_bUnreloadable = 0;  // the page answered a POST: the host reloads it, nobody asks again
  int m_nListingMode = 0;
  LONG m_nFirstDate = -1;
  int m_bImmediate = 0;   // every node is laid out at once
  int m_bUndisplayed = 0;  // nothing is shown (nodes are kept, nothing posted)
  CHtmParser* m_pParser = nullptr;  // the parser of the running page, for the tag handlers
  std::atomic<LONG> m_nConsumed{0};
  std::vector<CHtmLink*> m_anchorLinks;
  std::vector<CHtmLink*> m_imageLinks;
  std::atomic<LONG> m_nAnchors{0};
  std::atomic<int> m_nBatches{0};  // layout steps that placed nodes (tests read it)
  CEvent m_evLayout;
  std::mutex m_mapLock;
  std::map<std::string, std::unique_ptr<CHtmImageMap>> m_maps;
  CHtmImageMap* m_pCurrentMap = nullptr;
  // The code the page came in (0 Shift-JIS, 1 JIS, 2 EUC): its forms send their texts in it.
  int m_nCharsetCode = 0;
  // A click of an embedded control reaches the element entered under its id (the left button
  // only): the element's answer, else 0.
  int OnControlMouseDown(const std::string& controlId, short button, short shift, LONG x, LONG y);
  // The date the page loader recorded from the access object; -1 before.
  LONG GetDocumentDate() const { return m_nFirstDate; }
  std::string m_strFirstAddress;
  // The page's image elements: the background's, the page's and the image buttons' pictures.
  std::vector<CHtmImageElement*> ImageElements();
  // Every element lets go of its picture; 1.
  int ReleaseImages();
  // Every element starts its picture again (held back ones too) and is measured anew.
  void StartAllImages(int reloadMode);
  // The place of an image's source among the page's images, as scripts number them; -1.
  LONG ImageIndexOf(const CHtmLink* source);

  // ---- scripting
  // Once, before the first script: the other documents of the frame tree are asked to do the
  // same, and the MIME types, the frame, the forms, links and images are made known.
  void PrepareScripting();
  bool ScriptingPrepared() const { return m_bScriptingPrepared.load(); }
  // The page's timers, written documents and engine objects go with it; the preparation stays,
  // so that the next page's objects are made known as they come.
  void ReleaseScripts();
  // A child frame made known to the engine (again after a new page dropped it).
  void EnterScriptFrame();
  // The host and the ids the engine knows this frame by; false without scripting or a control.
  bool ScriptFrame(CHtmScriptHost** host, LONG* windowId, LONG* frameId);
  void RegisterScriptForm(int number, const char* name);
  void RegisterScriptElement(int number, int element, int radio, const char* type, const char* name);
  void RegisterScriptOption(int number, int element, int option, const char* text);
  // An image of the page by its index: remembered, and made known once scripting is prepared.
  void RegisterScriptImage(LONG index, const char* name);

 protected:
  void OnEndOfData(int reason) override;

 private:
  void FlushQueue(CHtmNode* first, CHtmNode* last, bool final);
  void ResetQueue();
  void FreeNodes();

  std::mutex m_queueLock;
  CHtmNode* m_pFirstNode = nullptr;
  CHtmNode* m_pLastNode = nullptr;
  CHtmNode* m_pQueueFirst = nullptr;
  CHtmNode* m_pQueueLast = nullptr;
  CHtmNode* m_pRangeFirst = nullptr;
  CHtmNode* m_pRangeLast = nullptr;
  bool m_bFinal = false;
  LONG m_nFlushPos = 0;
  LONG m_nCurrentPos = 0;
  std::mutex m_linkLock;
  std::map<std::string, void*> m_ids;
  // A SCRIPT's SRC: the window thread fetches the address into the file and closes it.
  bool RequestToFile(const char* url, std::shared_ptr<CGenSyncTmpFile> file) override;
  // The handle pairs of WM_USER+103 messages not yet handled; a reset drops them and closes
  // their files, so that the parser waiting for one goes on.
  std::mutex m_fileRequestLock;
  std::vector<std::pair<DWORD, DWORD>> m_fileRequests;
  std::atomic<bool> m_bRefuseFileRequests{false};  // while the page is being replaced
  void DropFileRequests();
  void ForgetFileRequest(DWORD fileHandle);
  friend class CHtmFrameWnd;
  std::atomic<bool> m_bScriptingPrepared{false};
  std::vector<std::string> m_imageNames;  // under m_linkLock: each image's NAME by its index
};

class CHtmView;
class CHtmPainter;
class CHtmFrameWnd;

// One cell of a frameset: nineteen 32-bit words. Cell 0 covers the whole frame.
struct HtmFrameCell {
  int32_t x, y, width, height;
  int32_t slot;         // child frame slot; -1 for a cell split further
  int32_t firstChild;   // split cells only
  int32_t nextSibling;  // 0 or less: none
  int32_t parent;
  int32_t direction;    // of a split cell: 1 columns side by side, 0 rows
  int32_t border;       // the gap between this split's sub-cells
  int32_t frameBorder;  // the border colour the frameset gives (-1 none)
  int32_t sizeValue;
  int32_t sizeKind;  // 1 pixels, 2 percent, 3 relative share
  int32_t resizable;
  int32_t scrolling;
  int32_t marginWidth, marginHeight;
  int32_t noBorder;
  int32_t parserWord;
};
static_assert(sizeof(HtmFrameCell) == 76);

struct HtmFrameSlot {
  int32_t x, y, width, height;
  CHtmFrameWnd* frame;
};

// What one FRAME (or nested FRAMESET) of a split asks for.
struct PAGEPANE_API HtmFrameDesc {
  int32_t sizeValue = 1, sizeKind = 3;
  int32_t marginWidth = -1, marginHeight = -1;
  int32_t scrolling = 0;
  int32_t resizable = 1, noBorder = 0;
  std::string name;
  int32_t slot = -1;  // written back by the split
};

// The bar shown over a frame border while it is dragged: black, created hidden.
class PAGEPANE_API CHtmFrameKnob {
 public:
  CHtmFrameKnob() = default;
  ~CHtmFrameKnob();
  CHtmFrameKnob(const CHtmFrameKnob&) = delete;
  CHtmFrameKnob& operator=(const CHtmFrameKnob&) = delete;
  bool Create(HWND parent);
  void Move(int x, int y, int width, int height);
  HWND m_hWnd = nullptr;
  int32_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;  // the last move
};

// The cells and child frames of a frame that shows a frameset, and its draggable borders.
class PAGEPANE_API CHtmFrameSet {
 public:
  static constexpr int kMaxCells = 100;
  static constexpr int kMaxSlots = 100;
  CHtmFrameSet() = default;
  ~CHtmFrameSet();
  CHtmFrameSet(const CHtmFrameSet&) = delete;
  CHtmFrameSet& operator=(const CHtmFrameSet&) = delete;

  int Init(CHtmFrameWnd* owner);
  int Resize(int width, int height);
  void Reset();
  CHtmFrameWnd* GetFirstChildFrame();
  CHtmFrameWnd* GetNextChildFrame();
  // Splits the cell that shows `slot` into one sub-cell per description, each with a child frame
  // window. 0 when the cells or slots would pass their limits or a window cannot be made.
  int Split(int slot, int direction, int border, int borderColour, std::vector<HtmFrameDesc>& descs,
            CRURUrizareCtrl* control);
  // The child frame of a slot (null when none).
  CHtmFrameWnd* SlotFrame(int slot) const;
  HtmFrameCell* Cell(int index) { return index >= 0 && index < m_nCells ? &m_pCells[index] : nullptr; }
  // A new cell under `parent` after its last sub-cell (tests and the split lay cells out with it);
  // -1 when the block is full.
  int AddCell(int parent, const HtmFrameCell& cell);

  // Border dragging, in the owner's client coordinates.
  int HitTestBorder(POINT pt);
  void OnMouseMove(UINT flags, POINT pt);
  void OnLButtonDown(UINT flags, POINT pt);
  void OnLButtonUp(UINT flags, POINT pt);
  void PropagateCellSize(int cell);
  void MoveChildFrames();
  void PaintBorders(HDC dc);

  int32_t m_nOuterWidth = 0, m_nOuterHeight = 0;
  int32_t m_nSlots = 0;
  HtmFrameSlot* m_slots[kMaxSlots] = {};
  CHtmFrameWnd* m_pOwner = nullptr;
  int32_t m_bActive = 0;
  int32_t m_nIter = 0;
  HtmFrameCell* m_pCells = nullptr;  // zero-filled room for kMaxCells
  int32_t m_nCells = 0;
  CHtmFrameKnob m_knob;
  int32_t m_nSplitCell = 0, m_nFirstCell = 0, m_nSecondCell = 0;
  int32_t m_bHit = 0;
  int32_t m_bKnobShown = 0, m_bDragging = 0;
  int32_t m_nMaximum = 0, m_nMinimum = 0;
  int32_t m_nGripX = 0, m_nGripY = 0;
  int32_t m_nCursor = 0;  // what the last move showed: a cursor resource, 0 the arrow

 private:
  void EdgeCells(int cell, int direction, bool farEdge, std::vector<int>& out);
  bool EdgeResizable(int cell, int direction, bool farEdge);
  void PaintCell(HDC dc, int cell);
  void DestroySlots();
};

// Cursor resources of the border drag: between columns and between rows.
constexpr int kHtmColumnCursor = 237;
constexpr int kHtmRowCursor = 235;
// Frame timers: the page refresh and the script timers' range.
constexpr UINT_PTR kHtmRefreshTimer = 101;
constexpr UINT_PTR kHtmFirstScriptTimer = 4000;
constexpr UINT_PTR kHtmLastScriptTimer = 8000;
constexpr UINT kHtmShowScrollBarMessage = WM_USER + 210;
constexpr UINT kHtmScrollToMessage = WM_USER + 203;
constexpr UINT kHtmCloseRequestMessage = WM_USER + 201;
constexpr UINT kHtmWindowCommandMessage = WM_USER + 202;

// The module-wide refresh word: 1 the user's stop toggle, 2 a refresh or stop under way,
// 4 refreshes blocked.
PAGEPANE_API DWORD& HtmRefreshWord();

// The frame window: a top-level (or child) window with the view inside, its frame node and
// document; a frame that shows a frameset hides its view and holds child frames instead.
class PAGEPANE_API CHtmFrameWnd {
 public:
  CHtmFrameWnd(CRURUrizareCtrl* control, CHtmFrameWnd* parent);
  ~CHtmFrameWnd();
  CHtmFrameWnd(const CHtmFrameWnd&) = delete;
  CHtmFrameWnd& operator=(const CHtmFrameWnd&) = delete;

  bool Create(HWND parent, const RECT& rect);
  // The document's cleanup before the window goes (the destructor calls it when not done).
  void DestroyWindow();
  HWND GetSafeHwnd() const { return m_hWnd; }
  HWND GetViewHwnd() const;
  CHtmView& View() { return *m_pView; }
  bool HasView() const { return m_pView != nullptr; }
  CHtmPainter* Painter() { return m_document.m_pPainter.get(); }
  bool IsTop() const { return m_pParentFrame == nullptr; }

  LRESULT OnPrivateMessage(WPARAM code, LPARAM argument);
  void OnLayoutNodes();
  void OnEmptyPage();
  int Navigate(const HtmNavigation& nav);
  void SetTargetName(const char* name);
  void ResetContent(const char* address);
  // The target of the page's first jump: an anchor name, or a document position (units) that
  // the history gave; setting one drops the other.
  void SetAnchor(const char* anchor);
  void SetPendingPoint(LONG x, LONG y);
  // The control's base size and faces on this frame's block store (it forgets them when opened).
  void ApplyFontSettings();
  // Tiles the page's ready background picture over `area` of `wnd` (the frame or its view) from
  // the painter's scroll origin; false when there is none to draw (the colour fills instead).
  bool TileBackground(HDC dc, HWND wnd, const RECT& area);
  // WM_USER+201 and +202: another browser window closes this one or runs a command in it.
  LRESULT OnCloseRequest();
  LRESULT OnWindowCommand(DWORD code, LONG commandId);
  // A command of another window: the reply for a get command (bit 31), nothing for a set.
  std::string RunWindowCommand(DWORD code, const std::string& text);
  // Starts a page of the control's own in this frame (aborts the loads, resets the content).
  CHtmPageStream* LoadFrameSet(const char* contentType);
  // The page loader's reference is the frame's own.
  void SetPageLoader(CHtmPageLoader* loader);
  CHtmPageLoader* TakePageLoader();
  CHtmPageLoader* GetPageLoader();
  void ClearPageLoader(CHtmPageLoader* loader);
  LONG GetPageWidth();

  // ---- sizing and scroll bars (bars work in thousandths of the content)
  void OnSize(UINT type, int width, int height);
  void Resize(int width, int height);
  // Decides the bars; 1 when it moved the view.
  int RecalcLayout(BOOL move);
  // bar 0 horizontal, 1 vertical, 3 both; enable mode 0 none, 1 enable, 2 disable.
  void SetScrollBarNeed(int bar, BOOL needed, int enableMode);
  LRESULT OnShowScrollBar(WPARAM vertical, LPARAM enableMode);
  // Sets the shown bars' positions and pages: from the painter's origin with the flag, else
  // from the bars' current positions.
  void UpdateScrollBars(BOOL fromPainter);
  // The position in thousandths of the painter's origin on one axis (pulled back inside the
  // content first); the page in thousandths of the visible length.
  int ScrollPermille(bool vertical, int* page);
  void OnScroll(bool vertical, int code, int thumb);
  // The layout width: the client width less a vertical bar's room while none is shown.
  int LayoutWidth();

  // ---- painting, palette, focus, timers
  BOOL OnEraseBkgnd(HDC dc);
  void OnPaint();
  BOOL OnQueryNewPalette();
  void OnPaletteChanged(HWND changer);
  void OnSetFocus();
  void OnTimer(UINT_PTR id);
  void OnRefreshTimer();
  // Timer 101 for a refresh `seconds` ahead (below 2: one second).
  void SetRefreshTimer(int seconds);
  // WM_USER+153: places the queued images whose sizes arrived.
  void OnImagesSized();
  void InvalidateAll();
  // The layout driver's handlers of the image messages (WM_USER+150 to 152) and page end.
  LRESULT OnImageNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnImageProgress(WPARAM wParam, LPARAM lParam);
  LRESULT OnImageFrame(WPARAM wParam, LPARAM lParam);
  void FinishPage();
  // Once every load has ended: the images of this frame and those below it that were laid out
  // before their size was known take it, one layout per frame.
  void PlaceArrivedImages();

  // ---- what scripts and other browser windows ask of a frame
  // The host loads the address (DrawRequest); 1.
  int RequestNavigation(const char* url, const char* post, LONG postLength, DWORD flags);
  // Flag 0: the host asks for the page again; otherwise the host reloads it (command 303).
  void Reload(int flag);
  void GoHistory(int steps);
  LONG GetHistoryLength();
  // A page the control writes itself: 1 (also when one is open and not forced), 0 on failure.
  int OpenPageStream(const char* address, BOOL force);
  int LoadPageFromFile(const char* path);
  int EndPageStream();
  // Loads this frame and those below again from the host's frame records; 1 when any loaded.
  int RestoreHistory(CMarkRecordList* history);
  // A move to a name inside the page shown: the address taken over, the view at the name (at
  // the top when the page has none), the view change completed.
  void GoToName(const char* address, const char* name);
  // WM_USER+203: the view's origin at a document position (units), kept inside the content.
  void ScrollToPoint(LONG x, LONG y);

  // ---- framesets
  // WM_USER+100 code 4: the parser read the page's outermost frameset.
  void OnFramesetReady();
  void DissolveFrameset();

  // Script timers run their code through this (the engine is a stand-in until it exists).
  static std::function<void(CHtmFrameWnd*, UINT_PTR)>& ScriptTimerHook();

  CRURUrizareCtrl* m_pControl;
  CHtmFrameWnd* m_pParentFrame;
  CHtmFrameNode m_node;
  CHtmDocument m_document;
  std::unique_ptr<CHtmPageStream> m_pPageStream;
  std::string m_strName;  // the target name
  std::string m_strURL, m_strLocation, m_strAnchor;
  pel::gdi::UniqueBitmap m_hBackTile;  // the converted tile, kept for a large ready picture
  const void* m_pBackTileOf = nullptr;
  bool m_bPendingPoint = false;
  POINT m_ptPending{0, 0};
  DWORD m_dwFlags = 0;
  DWORD m_dwState = 0;  // the scrolling mode: 0 automatic, 1 always, other never
  int32_t m_bFrameSet = 0;
  int32_t m_nMarginWidth = -1, m_nMarginHeight = -1;
  int32_t m_nMarginWidthSet = -1, m_nMarginHeightSet = -1;
  char* m_pszFormState = nullptr;  // GEN heap
  void* m_pPendingObject = nullptr;
  CHtmFrameSet m_frameSet;
  int32_t m_bHorzNeeded = 0, m_bVertNeeded = 0;
  int32_t m_bFullWindowPlugin = 0;
  WORD m_wVertBar = 0, m_wHorzBar = 3;  // bit 0 wanted, bit 1 shown
  LONG m_nContentWidth = 0;
  LONG m_nPercent = 0;
  bool m_bLayoutDone = false;
  int32_t m_nOpenBlock = -1;
  DWORD m_dwLastStatus = 0;
  int m_nEmptyPages = 0;  // pages that ended without any data
  int m_nShowBarMessages = 0;  // WM_USER+210 handled (tests read it)

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT RunPrivate(WPARAM code, LPARAM argument);
  bool NeedScrollBars(int width, int height, int* horz, int* vert);
  void ResetScrollOrigin();
  void RealizeTree(HWND changer, bool query);
  HWND m_hWnd = nullptr;
  std::unique_ptr<CHtmView> m_pView;
  bool m_bCleaned = false;
  std::mutex m_loaderLock;
  CHtmPageLoader* m_pPageLoader = nullptr;
  // The element's data through a resource loader of this frame (request 11).
  void LoadObject(CHtmNode* element);
  // Images and objects re-placed from the element on, and from every container that comes back.
  void RelayoutFrom(CHtmNode* element);
  // WM_USER+103: the handles of a file and of its address.
  LRESULT OnFileRequest(DWORD fileHandle, DWORD urlHandle);
  // A loader started for the sink, counted in this frame's loads; false when it could not start.
  bool StartResourceLoad(IHtmResourceSink* sink, const char* url);
};

// Builds the frameset of the frame's document (history records under the control's root).
PAGEPANE_API void BuildFrameSetOfWindow(CHtmFrameWnd* wnd, HtmFramesetRecord* frameset);
PAGEPANE_API int BuildFrameSet(CHtmFrameWnd* wnd, LONG frameId, HtmFramesetRecord* frameset, CMarkRecord* parent,
                               CHtmFrameWnd* owner, DWORD loadFlags);
// Depth first, last record first, children before the next sibling.
PAGEPANE_API CMarkRecord* FindFrameHistoryRecord(CMarkRecordList* list, LONG frameId);

// The HTML control: the frame tree, navigation state and the host's events.
struct HtmLinkRequest;

class PAGEPANE_API CRURUrizareCtrl {
 public:
  explicit CRURUrizareCtrl(IHtmControlEvents* host);
  ~CRURUrizareCtrl();
  CRURUrizareCtrl(const CRURUrizareCtrl&) = delete;
  CRURUrizareCtrl& operator=(const CRURUrizareCtrl&) = delete;

  bool Create(HWND parent, const RECT& rect);
  BOOL DrawData(const HtmNavigation& nav);
  int FinishLoading(LONG code);
  void FinishViewChange(CHtmFrameWnd* wnd);
  void FireProcessStatus();
  LONG FireExecContainerCmd(LONG command, LONG arg1, LONG arg2);
  void FireDrawRefuse(CAccessObject* access);
  void RefreshVisited(const char* url);
  // ---- the host interface's own operations
  // The host's answer to CanExecContainerCmd: a host that does not answer allows the command
  // (1007, the mail server, excepted).
  LONG QueryContainerCmd(LONG command);
  void FireDrawRequest(const char* url, LONG method, const std::string& post, const std::vector<std::string>& headers,
                       const char* target, LONG targetId);
  BOOL ExistTargetWindow(const char* name);
  // Ends the current load: every frame stops, and ViewChanged then DrawFinish come once each.
  void StopDrawData();
  // The same, once for the control's life.
  void AbortDrawData();
  // Held-back images are being fetched: a new DrawFinish follows when they are in.
  void ReopenDrawFinish();
  // A script dialog opens (FALSE) or closes (TRUE): the host hears command 1100; 1.
  int SetModalState(BOOL notModal);
  // A frame starts a load of its own: the control's events follow that frame's page.
  void ResetLoadState(LONG frameId);
  // Requests a frame could not start now wait here, and while some wait the frames' link
  // requests join them (collecting): they are served one at a time as loads end.
  void QueueDrawRequest(LONG frameId, std::shared_ptr<const HtmLinkRequest> request);
  // Hands the first waiting request to its frame (with `check`, only while no frame loads);
  // stops collecting when none waits.
  void ResumeDrawRequest(bool check);
  void ClearDrawRequests();
  bool IsCollectingRequests() const { return m_bCollecting; }
  bool IsResumingRequest() const { return m_bResumingRequest; }
  bool IsWaiting(LONG frameId) const;
  size_t WaitingRequests() const { return m_drawQueue.size(); }
  std::string m_strModifiedParam;
  LONG m_nModifiedFrameID = 0;
  bool m_bAborted = false;
  BOOL m_bNotModal = TRUE;
  bool m_bShortCutMenu = true;  // the host's EnableShortCutMenu: the view's context menu
  CHtmFrameWnd* GetTopFrame() { return m_pTop.get(); }
  IHtmControlEvents* Host() { return m_pHost; }
  // The frame records of the current page; the control owns them.
  void SetFrameRecords(CMarkRecordList* records);
  CMarkRecordList* GetFrameRecords() { return m_pFrameRecords; }

  // Navigation state.
  LONG m_nTargetFrameId = 0;
  bool m_bViewChanged = false;
  bool m_bLoadingFinished = false;
  bool m_bDrawInProgress = false;
  bool m_bDrawFinishFired = false;
  bool m_bPageStarted = false;
  bool m_bDrawStarted = false;  // a page of this navigation was asked for
  bool m_bFirstCall = true;
  // Page information of the top frame.
  std::mutex m_pageLock;
  std::string m_strPageURL, m_strPageType, m_strPageCacheFile, m_strPageTitle, m_strHeader;
  LONG m_nPageReceived = 0;
  std::string m_strFirstURL;

  // ---- settings (read at construction; the property pages and hot keys change them)
  void GetColorSettings(HtmColorSettings* out) const { *out = m_settings.color; }
  void SetColorSettings(const HtmColorSettings& record);
  // The outputs stay as they are while the control has no document.
  void GetFontSettings(LONG* size, std::string* wabun, std::string* oubun, std::string* fixed);
  // Ignored (false) while the root document or its layout is missing.
  bool SetFontSettings(LONG size, const char* wabun, const char* oubun, const char* fixed);
  LONG GetImageSettings(LONG* aync) const;
  void SetImageSettings(LONG delay, LONG aync);
  void SetSwitchSettings(LONG plugin, LONG java, LONG javaScript, LONG interFrameExchange);
  void StepFontSize(bool larger);
  // The host draws the control itself (design mode): the configured background while "B_Back"
  // is on, else white.
  void OnDraw(HDC dc, const RECT& invalid) const;
  const HtmControlSettings& Settings() const { return m_settings; }

  CHtmWindowList m_windowList;
  CHtmScriptHost m_scriptHost{&m_windowList};

  // ---- the control's own window: the root frame lives inside it
  HWND GetSafeHwnd() const { return m_window.hwnd; }
  // The root frame window over the client area, and the hot keys; -1 when the frame cannot be
  // made.
  int OnCreate();
  void OnSize(int cx, int cy);
  void OnSetFocus();
  // Key messages go through the hot keys (not consumed while none are loaded); others are not
  // the control's.
  BOOL PreTranslateMessage(MSG* msg);
  // The commands of the hot keys this control carries out itself; FALSE for the others.
  BOOL OnCommand(UINT id);
  HMENU GetInPlaceMenu() const { return m_inPlaceMenu.menu.get(); }
  HACCEL GetAccelerators() const { return m_hAccel; }
  // The module's window class (every frame and view window) and the control's own; once.
  static bool RegisterWindowClasses();
  // The module holding pagepane's resources.
  static HMODULE ResourceModule();

  // ---- stopping, closing and the commands of the control's window
  // Stops the page (abort: the loads are cut off; else what arrived is shown) and settles the
  // page's ViewChanged and DrawFinish.
  void StopPage(BOOL abort);
  // Empties the control before the host releases it: 1 when the module may let its image
  // machinery go, 0 while images are kept or decoder threads still hold some.
  int CloseControl();
  // The commands of menu 208 and hot-key table 210 that OnCommand leaves; FALSE for others.
  BOOL RunCommand(UINT id);
  // Whether a command of that kind can run now (its menu item's state).
  BOOL CanRunCommand(UINT id);
  // A menu about to open: each command's item enabled as CanRunCommand says.
  void UpdateCommandStates(HMENU menu);
  // The display's mode changed.
  void OnDisplayChange();
  CHtmFindDialog& FindDialog();
  // The view whose window has the focus, else the root frame's; null without one.
  CHtmView* ActiveView();
  bool m_bClosing = false;
  // The host is going: no event reaches it from now on.
  void DetachHost() { m_pHost = nullptr; }

 private:
  struct PAGEPANE_API InPlaceMenu {
    InPlaceMenu();  // menu 208
    pel::user::UniqueMenu menu;
  };
  struct PAGEPANE_API OwnWindow {
    OwnWindow() = default;
    ~OwnWindow();  // the window goes with the control, told nothing more of it
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    HWND hwnd = nullptr;
  };
  bool CreateControlWindow(HWND parent, const RECT& rect);
  static LRESULT CALLBACK ControlWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  InPlaceMenu m_inPlaceMenu;
  OwnWindow m_window;
  HACCEL m_hAccel = nullptr;

  // Registers the control and reads its settings when the control is built; unregisters it
  // first thing at destruction.
  struct PAGEPANE_API Registration {
    explicit Registration(CRURUrizareCtrl* control);
    ~Registration();
    CRURUrizareCtrl* control;
  };
  void Relayout();

  IHtmControlEvents* m_pHost;
  std::unique_ptr<CHtmFrameWnd> m_pTop;
  CMarkRecordList* m_pFrameRecords = nullptr;
  std::vector<std::pair<LONG, std::shared_ptr<const HtmLinkRequest>>> m_drawQueue;
  bool m_bCollecting = false;
  bool m_bResumingRequest = false;  // a waiting request is being carried out
  std::recursive_mutex m_eventLock;
  HtmControlSettings m_settings;
  Registration m_registration{this};
  struct PAGEPANE_API FindDialogHolder {
    FindDialogHolder() = default;
    ~FindDialogHolder();
    FindDialogHolder(const FindDialogHolder&) = delete;
    FindDialogHolder& operator=(const FindDialogHolder&) = delete;
    CHtmFindDialog* dialog = nullptr;
  };
  FindDialogHolder m_findDialog;
};

// Frame records: which record holds a frame id, and whether two record lists have the same
// frame structure.
PAGEPANE_API CMarkRecord* HtmFindFrameRecord(CMarkRecordList* list, LONG frameId);
PAGEPANE_API bool HtmSameFrameStructure(CMarkRecordList* a, CMarkRecordList* b);

// ---- links
// 1 and a new GEN heap string when the two combine.
PAGEPANE_API int HtmGetEntireURL(const char* relative, const char* base, char** out);
// Rewrites a "mailto:" text in place; 0 when it is none or names no address.
PAGEPANE_API int HtmNormalizeMailto(char* text);

// ---- scripting across frames
// Every document of the frame tree that holds the document, except that one, is prepared for
// scripting (the frame window's private request 21).
PAGEPANE_API void HtmPrepareFrameScripting(CHtmFrameWnd* frame, const CHtmDocument* except);
