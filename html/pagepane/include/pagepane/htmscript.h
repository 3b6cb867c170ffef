// The control's script host: one engine for all frames of a browser window, every call into it
// serialised by one mutex. The window thread waits a bounded time for it; other threads hand
// their call to the window thread. The engine calls back into the dispatcher for every access of
// a page object.
#pragma once

#include <initializer_list>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "pagepane/api.h"
#include "scriptkit/pagescript.h"
#include "win32/owned.h"
#include "win32/windows.h"

class CHtmDocument;
class CHtmFrameWnd;
class CHtmParser;
class CHtmLink;
class CHtmWindowList;
class CGenByteStream;
class CHtmScriptHost;

typedef PageScriptCallback HtmScriptCallbackProc;

// Tests may supply the engine; without a stand-in the host makes scriptkit's.
PAGEPANE_API std::function<CJavaScript*(void* context, HtmScriptCallbackProc callback)>& HtmScriptEngineStandIn();

// The engine's callback: passes the call to the host's dispatcher only when the context is a
// live script host.
PAGEPANE_API LONG HtmScriptCallback(void* context, LONG windowId, LONG frameId, LONG kind, LONG id, CArgList* input,
                                    CArgList* output);

// What the host needs of the rest of the suite until those parts exist (tests set them): the
// dialogs, the script commands to other browser windows and the start of a new one.
struct PAGEPANE_API HtmScriptOutside {
  // MessageBoxA's answer.
  static std::function<int(HWND owner, const char* text, const char* title, UINT style)>& MessageDialog();
  // IDOK with the input, or IDCANCEL.
  static std::function<INT_PTR(HWND owner, const char* message, std::string* input)>& Prompt();
  // IDOK ("了解") or IDCANCEL ("中止").
  static std::function<INT_PTR(HWND owner, const char* url, const char* message, const char* line, const char* pt)>&
  ErrorReport();
  // A script command to another browser window: 1 when it answered.
  static std::function<int(LONG windowId, LONG frameId, DWORD code, const char* argument, std::string* reply)>&
  Command();
  // A new browser window; its window id, 0 on failure.
  struct NewWindow {
    LONG openerId;
    std::string url, name;
    LONG width, height;
    DWORD flags;
  };
  static std::function<LONG(const NewWindow& request)>& OpenWindow();
  // The window id of another browser window that has the name, 0 when none.
  static std::function<LONG(const char* name)>& FindNamedWindow();
  // Whether a browser window with the id exists (this control's or another).
  static std::function<bool(LONG windowId)>& WindowExists();
  // The window list closes another browser window: 1 when it confirmed.
  static std::function<int(LONG windowId)>& CloseWindow();
};

// The dialogs' default answer where no box can be shown (a process without a display): what
// the box would have said goes to the event log (source "pagepane", a warning), and the caller
// answers as the box's default button would. False where boxes are shown.
bool HtmAnswerWithoutScreen(const char* caption, std::initializer_list<const char*> texts);

// A pending setTimeout.
struct CHtmScriptTimer {
  char* pText = nullptr;  // pagekit's copy
  UINT_PTR id = 0;
  UINT interval = 0;
  HWND hwnd = nullptr;      // the frame window the timeout belongs to
  CHtmDocument* pDocument = nullptr;
  CHtmScriptTimer* pNext = nullptr;
};

// One image of a page as the engine is told of it.
struct HtmScriptImage {
  std::string name;
  LONG value = -1;
};

// A call handed from another thread to the owner thread.
struct CHtmScriptRequest {
  LONG code = 0;
  LONG result = 0;
  CHtmDocument* pDocument = nullptr;
  std::function<LONG()> call;  // the same operation again, on the owner thread
};

// The file a script writes a page into: a temporary file of kind "htm" (text/html) or "txt"
// (any other type) in the per-user temporary folder, made exclusively, deleted with the object.
// An HTML file begins with a base line, so that the page's relative addresses resolve against
// the address given.
class PAGEPANE_API HtmScriptPageFile {
 public:
  HtmScriptPageFile();
  ~HtmScriptPageFile();
  HtmScriptPageFile(const HtmScriptPageFile&) = delete;
  HtmScriptPageFile& operator=(const HtmScriptPageFile&) = delete;
  // A new file of the type's kind (the old one goes); false on a file error.
  bool Open(const char* mimeType, const char* baseURL);
  // Empty again (shortened, so no tail of a longer text stays), HTML with its base line anew.
  bool Rewind(const char* baseURL);
  bool IsSameKind(const char* mimeType) const;
  // A negative length writes up to the terminating zero; false on a file error.
  bool Write(const char* text, std::ptrdiff_t length);
  // Closes the file; it stays on disk until the object goes.
  void Close();
  // What was written (the file closed and read back); false on a file error.
  bool ReadAll(std::string* out);
  const char* Name() const;
  const char* Kind() const { return m_kind; }
  // "htm" for text/html, "txt" for any other type or none.
  static const char* KindOf(const char* mimeType);
  // "<base href=\"...\">" with the characters that would end the attribute or the tag written
  // as character references.
  static std::string BaseLine(const char* url);

 private:
  struct Impl;
  Impl* m_pImpl;
  const char* m_kind = "htm";
};

// A document a script opened with document.open (or wrote into after loading), until it is
// closed and shown.
struct HtmWrittenDocument {
  LONG windowId = 0, frameId = 0, openerId = 0, serial = 0;
  std::string file;
  bool html = true;
  std::string type;
  HtmScriptPageFile page;
  HtmWrittenDocument* pNext = nullptr;
};

// The written document of the pair (windowId, frameId), or null.
PAGEPANE_API HtmWrittenDocument* HtmFindWrittenDocument(CHtmScriptHost* host, LONG windowId, LONG frameId);
// Takes the document out of the host's list, shows it in its frame (this control's) or hands
// its text to the other browser window (commands 206 and 207), and deletes it. The status of
// document.close.
PAGEPANE_API LONG HtmCloseWrittenDocument(CHtmScriptHost* host, HtmWrittenDocument* document);

// One callback as its handler sees it: the running frame, the object's window and frame (a
// negative frame id already replaced by the window id), the argument lists.
struct HtmScriptContext {
  CHtmScriptHost* host;
  CHtmDocument* current;
  LONG windowId;
  LONG frameId;
  CArgList* input;
  CArgList* output;
};

// The dispatcher's handler groups; the kinds' fall-through chains run through them in order.
enum HtmScriptGroup {
  HTM_SG_GLOBAL,
  HTM_SG_NAVIGATOR,
  HTM_SG_WINDOW,
  HTM_SG_FRAMES,
  HTM_SG_HISTORY,
  HTM_SG_LOCATION,
  HTM_SG_LIST_LENGTH,  // id 298
  HTM_SG_DOCUMENT,
  HTM_SG_FORMS,
  HTM_SG_FORM,
  HTM_SG_ELEMENTS,
  HTM_SG_OPTIONS,
  HTM_SG_LINKS,
  HTM_SG_IMAGES,
  HTM_SG_COUNT
};
// A group's handler: true when it has one for the id, its status in *status.
typedef bool (*HtmScriptGroupProc)(LONG id, HtmScriptContext& context, LONG* status);
// The objects built later register their groups here; the window's, the frames' and the
// global functions' are built in.
PAGEPANE_API void HtmSetScriptGroup(int group, HtmScriptGroupProc proc);
PAGEPANE_API HtmScriptGroupProc HtmGetScriptGroup(int group);

// How a handler may reach the object of a call.
enum HtmScriptReach { HTM_REACH_NONE = 0, HTM_REACH_LOCAL = 1, HTM_REACH_REMOTE = 2 };

class PAGEPANE_API CHtmScriptHost {
 public:
  explicit CHtmScriptHost(CHtmWindowList* windows);
  ~CHtmScriptHost();
  CHtmScriptHost(const CHtmScriptHost&) = delete;
  CHtmScriptHost& operator=(const CHtmScriptHost&) = delete;

  int CreateEngine();
  static bool IsLive(const void* host);
  LONG OwnWindowId() const;

  // ---- operations 0-20; all return 1 on success, 0 on failure unless said
  int RunScript(LONG windowId, LONG frameId, CHtmDocument* document, CHtmParser* parser, const char* text);
  int RunWindowEvent(LONG event, LONG windowId, LONG frameId, const char* text, CHtmDocument* document);
  int RunFrameEvent(LONG event, LONG windowId, LONG frameId, const char* text, CHtmDocument* document);
  int RunElementEvent(LONG event, LONG windowId, LONG frameId, LONG form, LONG element, LONG option,
                      const char* text, CHtmDocument* document);
  // The handler's result (0 cancels).
  int RunFormEvent(LONG event, LONG windowId, LONG frameId, LONG form, const char* text, CHtmDocument* document);
  int RunLinkAreaEvent(LONG event, LONG windowId, LONG frameId, LONG link, const char* text, CHtmDocument* document);
  int RunImageEvent(LONG event, LONG windowId, LONG frameId, LONG image, const char* text, CHtmDocument* document);
  // result: the value's text when one came back.
  int RunWatch(LONG windowId, LONG frameId, std::string* result, const char* text, CHtmDocument* document);
  int EntryWindow(LONG windowId, LONG parentId, CHtmDocument* document);
  int EntryOpener(LONG windowId, LONG openerId, CHtmDocument* document);
  int EntryFrame(LONG windowId, LONG frameId, LONG index, const char* name, LONG parentId, CHtmDocument* document);
  int EntryForm(LONG windowId, LONG frameId, LONG index, const char* name, CHtmDocument* document);
  int EntryElement(LONG windowId, LONG frameId, LONG form, LONG element, LONG value, const char* text1,
                   const char* text2, CHtmDocument* document);
  int EntryOption(LONG windowId, LONG frameId, LONG form, LONG element, LONG option, const char* text,
                  CHtmDocument* document);
  int EntryLinkArea(LONG windowId, LONG frameId, LONG index, const char* name, CHtmDocument* document);
  int EntryImage(LONG windowId, LONG frameId, LONG index, LONG value, const char* name, CHtmDocument* document);
  int EntryEmbed(LONG windowId, LONG frameId, LONG index, const char* name, CHtmDocument* document);
  int EntryPlugin(LONG index, const char* a, const char* b, const char* c, const char* d);
  // EntryLinkArea with empty names for each of the count links.
  int EntryLinkAreas(LONG windowId, LONG frameId, LONG count, CHtmDocument* document);
  // EntryImage for each image of the list by its index: its NAME (or empty), its value (-1).
  int EntryImages(LONG windowId, LONG frameId, const std::vector<HtmScriptImage>& images, CHtmDocument* document);
  // The access manager's MIME types, once per host.
  int EntryMimeTypes(CHtmDocument* document);

  // ---- timers
  // The timer id, 0 when refused.
  UINT_PTR SetTimeout(CHtmDocument* document, const char* text, UINT ms);
  int ClearTimeout(CHtmDocument* document, UINT_PTR id);
  int OnTimer(UINT_PTR id, CHtmDocument* document);
  int KillTimer(UINT_PTR id);

  void AfterRun(LONG serial);
  // 0: clear all, 1: set bit 0, 2: toggle bit 0, 4: set bit 2.
  void SetSuspendFlags(int operation);
  DWORD SuspendFlags() const { return m_dwSuspend; }
  int ReleaseFrame(CHtmDocument* document);
  int SendCommand(LONG windowId, LONG frameId, DWORD code, const char* argument, std::string* reply);

  // ---- hand-over from other threads
  // The owner thread's part: takes the waiting request (if any) and runs it.
  void RunHandedOver();
  // The host goes: every waiting and later call fails with 0.
  void ShutDownHandOver();
  // The page was aborted: its waiting call and every later one fail with 0 until the page
  // starts again; the other frames' pages hand theirs over as before.
  void ShutDownHandOver(CHtmDocument* page);
  // Calls may be handed over again: of every page, or of a page that starts.
  void OpenHandOver();
  void OpenHandOver(CHtmDocument* page);
  // How long another thread waits for the owner thread (by the tick count).
  DWORD m_dwHandOverTimeout = 60000;

  // ---- the dispatcher
  LONG OnEngineCallback(LONG windowId, LONG frameId, LONG kind, LONG id, CArgList* input, CArgList* output);
  // The frame (window id, frame id) of this control, searched from the current frame's top
  // frame; null when the object is not this control's.
  CHtmDocument* FindScriptWindow(LONG windowId, LONG frameId);
  // The object's frame for a handler that acts on it: local (in *local) or another browser
  // window, only when it shows a page of the running frame's origin (scheme, host, port); form
  // data of another frame also only while "InterFrameExchange" is 0. HTM_REACH_NONE otherwise.
  int ReachWindow(const HtmScriptContext& context, bool formData, CHtmDocument** local);
  // The address the document shows.
  static std::string DocumentURL(CHtmDocument* document);

  CJavaScript* m_pEngine = nullptr;
  CHtmWindowList* m_pWindows;
  CHtmDocument* m_pCurrentDocument = nullptr;
  CHtmParser* m_pCurrentParser = nullptr;
  CGenByteStream* m_pPendingWrite = nullptr;
  LONG m_nRunSerial = 0;
  CHtmScriptTimer* m_pTimers = nullptr;
  HtmWrittenDocument* m_pWritten = nullptr;
  bool m_bMimeRegistered = false;
  std::atomic<DWORD> m_dwSuspend{0};  // read by other threads before they hand a run over
  DWORD m_ownerThread;
  pel::win32::UniqueHandle m_mutex;
  // Engine calls in progress on the owner thread (a dialog's message loop can come back in).
  int m_nEngineDepth = 0;
  // For a control without a window list (tests): the own window id.
  LONG m_nWindowId = 0;
  // The default status texts scripts gave the frames, kept until the frame is released.
  std::map<CHtmDocument*, std::string> m_defaultStatus;
  // document.cookie of each top frame; never sent with a request.
  std::map<CHtmDocument*, std::string> m_cookies;
  // Image names scripts gave, by image-source link; each entry holds a reference, so that no
  // other link takes over a name at the same address.
  struct PAGEPANE_API ImageName {
    ImageName() = default;
    explicit ImageName(CHtmLink* held);
    ~ImageName();
    ImageName(const ImageName&) = delete;
    ImageName& operator=(const ImageName&) = delete;
    CHtmLink* link = nullptr;
    std::string name;
  };
  std::map<const void*, ImageName> m_imageNames;
  // A written document for the pair: the open one (reset when the type is the same), or a new
  // one based on the running frame's address; null on a file error.
  HtmWrittenDocument* OpenWrittenDocument(LONG windowId, LONG frameId, const char* type);
  // Out of the list (its file closed); null when none.
  HtmWrittenDocument* TakeWrittenDocument(LONG windowId, LONG frameId);

 private:
  friend struct HtmScriptCall;
  // Runs `engine` on the owner thread under the lock with the context set (the common path).
  LONG Perform(LONG code, CHtmDocument* document, CHtmParser* parser, bool run,
               const std::function<LONG()>& engine);
  LONG HandOver(LONG code, CHtmDocument* document, std::function<LONG()> again);
  void FreeTimer(CHtmScriptTimer* timer);
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND m_hRelay = nullptr;  // the owner thread's window: hand-over messages

  std::mutex m_slotLock;
  std::mutex m_senderLock;
  std::shared_ptr<CHtmScriptRequest> m_pSlot;
  bool m_bClosed = false;
  std::set<CHtmDocument*> m_closedPages;  // aborted pages not started again (under the slot lock)
  pel::win32::UniqueHandle m_event;
};

// Arguments of a call by name (empty text, 0 when missing), and a text made absolute.
PAGEPANE_API std::string HtmScriptText(const HtmScriptContext& c, const char* name);
PAGEPANE_API LONG HtmScriptInt(const HtmScriptContext& c, const char* name);
PAGEPANE_API std::string HtmScriptAbsolute(const std::string& base, const std::string& text);
// The engine's value of the expression in the document's frame; false when none (or empty).
PAGEPANE_API bool HtmScriptEval(CHtmDocument* document, const char* text, std::string* out);

// Scheme, host and port (the scheme's default when none) agree.
PAGEPANE_API bool HtmSameOrigin(const char* a, const char* b);

// ---- images
// The document's image of the index made known to the engine by its NAME (nothing without
// scripting), so that scripts find it in document.images and as a property of the document.
PAGEPANE_API void HtmRegisterScriptImage(CHtmDocument* document, LONG index, const char* name);
