// The loading road of the HTML control: frame nodes with their load lists, the loaders that the
// access manager feeds, the handle table that carries objects across threads in posted
// messages, and the page stream through which the control feeds pages it makes itself.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "mfc/sync.h"
#include "pagekit/genbuffer.h"
#include "pagepane/api.h"
#include "user/types.h"

class CAccessObject;
class CHtmDocument;
class CHtmFrameWnd;
class CHtmLoadList;
class CHtmParser;
class CRURUrizareCtrl;

// Private messages of the frame window.
enum : UINT {
  HTM_WM_PRIVATE = WM_USER + 100,
  HTM_WM_LAYOUT = WM_USER + 101,
  HTM_WM_IMAGE = WM_USER + 102,
  HTM_WM_WINDOW_REQUEST = WM_USER + 103,
  HTM_WM_SCRIPT = WM_USER + 104,
  HTM_WM_EMPTY_PAGE = WM_USER + 213,
};

// Turns pointers into 32-bit handles that travel in posted messages and are redeemed once.
class PAGEPANE_API CHtmHandleTable {
 public:
  enum : DWORD { kSlots = 4196 };
  CHtmHandleTable() = default;
  ~CHtmHandleTable();
  CHtmHandleTable(const CHtmHandleTable&) = delete;
  CHtmHandleTable& operator=(const CHtmHandleTable&) = delete;

  // 0 when the slot of the next serial is still taken (the serial moves on all the same).
  DWORD Put(void* p);
  // The pointer, or null for a handle of another tag or an empty slot; the slot is cleared.
  void* Take(DWORD handle);
  void Reset();
  DWORD GetTag() const { return m_dwTag; }

 private:
  DWORD m_dwSerial = 0;
  DWORD m_dwTag = 0;
  void** m_pSlots = nullptr;
  std::mutex m_lock;
};

// The six progress counters of a frame (the arguments of ProcessStatus).
struct PAGEPANE_API CHtmLoadCounter {
  LONG requests = 0, requestsAtData = 0, expected = 0, received = 0, elapsed = 0, percent = 0;
  void AddReceived(LONG expectedSize, LONG bytes, LONG elapsedMs);
  void AddProgress(LONG lastBlock, LONG elapsedMs);
};

class CHtmFrameNode;

// Base of every request a frame has in flight. Loaders are counted: the list, the frame window
// and every notification running on an access thread hold a reference, so a loader aborted on
// the window thread stays valid until the last notification inside it has returned.
class PAGEPANE_API CHtmLoader {
 public:
  enum State { kLoading = 1, kFinished = 0, kFailed = -1, kCancelled = -2, kRefused = -3 };
  CHtmLoader(CHtmFrameNode* node, CHtmLoadList* list);
  CHtmLoader(const CHtmLoader&) = delete;
  CHtmLoader& operator=(const CHtmLoader&) = delete;

  virtual void Abort(int endCode) = 0;
  void AddRef() { ++m_nRefs; }
  void Release();
  // Whether the pointer is a loader that has not been destroyed.
  static bool IsLive(const CHtmLoader* loader);
  static DWORD NextSerial();

  CHtmFrameNode* m_pNode;
  std::atomic<int> m_nState{kLoading};
  CHtmLoadList* m_pList;
  std::string m_strContentType;
  LONG m_nReceived = 0;
  LONG m_nLastBlock = 0;
  LONG m_nExpected = 0;
  LONG m_nElapsed = 0;
  int m_bReload = 0;
  DWORD m_dwSerial;

 protected:
  virtual ~CHtmLoader();

 private:
  std::atomic<LONG> m_nRefs{1};
};

// The frame's page: requests it, examines the first block and streams the data to the parser.
class PAGEPANE_API CHtmPageLoader : public CHtmLoader {
 public:
  CHtmPageLoader(CHtmFrameNode* node, CHtmLoadList* list);

  void Abort(int endCode) override;
  int Start(CHtmDocument* document, CAccessObject* access);
  // 1 to go on, 0 when the content was refused.
  int OnData(CAccessObject* access, const char* data, int count);
  CAccessObject* OpenContent(CAccessObject* access);
  // Content whose type begins with "image" becomes a page of that image alone. 1 when taken.
  int TakeImagePage(CAccessObject* access, const char* data, int count);
  void Finish(int endCode);
  // The whole path of one notification (the procedure's steps after the loader was found).
  void Notify(CAccessObject* access, const char* data, int count);

  CHtmParser* m_pParser = nullptr;
  CGenByteStream* m_pStream = nullptr;
  CHtmDocument* m_pDocument = nullptr;
  std::atomic<CAccessObject*> m_pAccess{nullptr};
  int m_hArticle = 0;
  CAccessObject* m_pAccessObject = nullptr;
  DWORD m_dwStart = 0;
  CEvent m_evBusy;
  std::string m_strURL;
  DWORD m_dwFlags = 0;
  std::string m_strPost;
  LONG m_nPostLength = 0;
  std::string m_strTarget;
  std::string m_strLocation;
  LONG m_nPosX = 0, m_nPosY = 0;
  std::string m_strAnchor;
  std::atomic<int> m_bAborting{0};
  int m_bImagePage = 0;  // the content became a page of one image
  // Notifications running inside the loader: Abort lets them leave before the frame goes.
  std::atomic<int> m_nInNotify{0};
  std::atomic<CGenByteStream*> m_pEndSignal{nullptr};  // the stream, for ending a blocked write
  // Content a plug-in shows becomes a generated page with one full-window EMBED. 1 when taken.
  int TakePluginPage(CAccessObject* access);

 private:
  void RecordFirstBlock(CAccessObject* access, bool resumed);
  bool AppendToStream(const char* data, int count);
  void FinishNews();
  void CountPending();
  std::atomic<int> m_nPendingCount{0};  // 1 first block, 2 a later block, to be counted
  // Guards the stream, the article and the first-block state between notifications and Abort.
  std::recursive_mutex m_dataLock;
};

// A resource an embedded object asks for; the sink receives the data.
class PAGEPANE_API IHtmResourceSink {
 public:
  virtual ~IHtmResourceSink() = default;
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  virtual const char* GetURL() = 0;
  virtual void SetRequestSerial(DWORD serial) = 0;
  virtual BOOL OnData(CAccessObject* access, const char* data, int count) = 0;
};

class PAGEPANE_API IHtmResourceRequester {
 public:
  virtual ~IHtmResourceRequester() = default;
  virtual void OnFailure(DWORD serial) = 0;
};

class PAGEPANE_API CHtmResourceLoader : public CHtmLoader {
 public:
  CHtmResourceLoader(CHtmFrameNode* node, CHtmLoadList* list) : CHtmLoader(node, list) {}
  void Abort(int endCode) override;
  int Start(IHtmResourceRequester* requester, IHtmResourceSink* sink, const char* url);

  IHtmResourceSink* m_pSink = nullptr;
  IHtmResourceRequester* m_pRequester = nullptr;
  std::recursive_mutex m_lock;
  std::atomic<CAccessObject*> m_pAccess{nullptr};
  DWORD m_dwStart = 0;

 protected:
  ~CHtmResourceLoader() override;
};

struct CHtmImageReference;
class CHtmImageData;

// An image the frame counts as a load until the image reached its end (it posts the loader's
// abort, code 12, to the frame window) or the frame's loads are aborted.
class PAGEPANE_API CHtmImageLoader : public CHtmLoader {
 public:
  CHtmImageLoader(CHtmFrameNode* node, CHtmLoadList* list, CHtmImageData* image);
  void Abort(int endCode) override;

  CHtmImageData* m_pImage;  // counted

 protected:
  ~CHtmImageLoader() override;
};

// Arguments of a page request, as navigation passes them on.
struct PAGEPANE_API HtmPageRequest {
  std::string url;
  DWORD flags = 0;
  std::string post;
  LONG postLength = 0;
  std::string target;
  CAccessObject* access = nullptr;
  std::string location;
  LONG posX = 0, posY = 0;
  std::string anchor;
};

class PAGEPANE_API CHtmLoadList {
 public:
  explicit CHtmLoadList(CHtmFrameNode* owner);
  ~CHtmLoadList();
  CHtmLoadList(const CHtmLoadList&) = delete;
  CHtmLoadList& operator=(const CHtmLoadList&) = delete;

  // The list takes a reference of its own.
  void Add(CHtmLoader* loader);
  int Remove(CHtmLoader* loader);
  // With a reference for the caller (null when none has the serial).
  CHtmLoader* FindByRequest(DWORD serial);
  void AbortAll(int endCode);
  void SetPercent(LONG percent);
  void AddTotals(LONG* sums);
  int GetCount();
  CHtmLoadCounter GetCounters();
  void CountReceived(CHtmLoader* loader);
  void CountProgress(CHtmLoader* loader);
  CHtmPageLoader* StartPageLoad(const HtmPageRequest& request, CHtmDocument* document);
  // A loader for the reference's image unless the image has one or already reached its end.
  CHtmImageLoader* AddImageLoader(CHtmImageReference* reference);
  // The list a notification's user value names, with a reference on the loader of the serial,
  // or null when the list is gone or has no such loader.
  static CHtmLoader* FindLive(LPARAM list, DWORD serial);

  CHtmFrameNode* m_pOwner;

 private:
  std::vector<CHtmLoader*> m_loaders;
  std::recursive_mutex m_lock;
  CHtmLoadCounter m_counter;
};

// One frame of the control's frame tree; embedded in its frame window.
class PAGEPANE_API CHtmFrameNode {
 public:
  explicit CHtmFrameNode(CHtmFrameWnd* wnd);
  ~CHtmFrameNode();
  CHtmFrameNode(const CHtmFrameNode&) = delete;
  CHtmFrameNode& operator=(const CHtmFrameNode&) = delete;

  CRURUrizareCtrl* GetControl();
  CHtmDocument* GetDocument();
  void SumTotals(LONG* sums);
  int CountLoadsRecursive();
  void NotifyTree(int endCode);
  CHtmFrameNode* FindByName(const char* name);
  CHtmFrameNode* FindById(LONG id);
  CHtmFrameNode* FindByWindow(HWND hwnd);
  // The loader of the request id anywhere below this node, with a reference for the caller.
  CHtmLoader* FindLoader(DWORD serial);
  // Frames whose document has an address, looking through those without one.
  int CountAddressedFrames();
  CHtmFrameNode* FindAddressedAncestor();
  // Every frame below this one loads its page again (flags plus 0x10).
  void ReloadFrames();
  // Links the node under the parent frame's node; a frame id of 0 draws a new one.
  void Init(CHtmFrameWnd* frame, CHtmFrameWnd* parentFrame, LONG frameId);
  // Takes the node out of its parent's children.
  void Unlink();
  // The end of the pages of this frame and those below: parent first, children last first.
  void FinishPages();

  CHtmFrameWnd* m_pWnd;
  LONG m_nFrameId = 0;
  CHtmFrameNode* m_pParent = nullptr;
  std::vector<CHtmFrameNode*> m_children;
  CHtmLoadList m_loadList;
  char* m_pszFramesetLoad = nullptr;    // GEN heap; run as event 11 at the page's end
  char* m_pszFramesetUnload = nullptr;  // GEN heap; run as event 13 at the next reset
  LONG m_nSecurityLevel = 0;
};

// A page the control produces itself (a script's result, a written file) fed to the parser.
class PAGEPANE_API CHtmPageStream {
 public:
  explicit CHtmPageStream(CHtmDocument* document) : m_pDocument(document) {}
  ~CHtmPageStream();
  CHtmPageStream(const CHtmPageStream&) = delete;
  CHtmPageStream& operator=(const CHtmPageStream&) = delete;

  int Open(const char* contentType);
  int Write(const char* data, int length);
  int WriteFile(const char* path);
  int SetEOF();
  int Close(int mode);
  bool HasEnded() const { return m_bEnded != 0; }

  CHtmParser* m_pParser = nullptr;
  CGenByteStream* m_pStream = nullptr;
  CHtmDocument* m_pDocument;
  int m_bEnded = 0;
};

// The access manager's notification procedure of pages. Always 1.
PAGEPANE_API BOOL CALLBACK HtmPageNotifyProc(CAccessObject* access, const char* data, int count, LPARAM list,
                                            LPARAM serial);

class CFile;

// A resource written into a file as it arrives. The file is asked for at the first block (null
// refuses the data); the end, with its success and the request serial, goes to the end step
// once. Detach drops both steps: an owner that goes first is never called again.
class PAGEPANE_API CHtmFileSink : public IHtmResourceSink {
 public:
  CHtmFileSink(std::string url, std::function<CFile*()> file, std::function<void(bool, DWORD)> end);
  void AddRef() override { ++m_nRefs; }
  void Release() override;
  const char* GetURL() override { return m_strURL.c_str(); }
  void SetRequestSerial(DWORD serial) override { m_dwSerial = serial; }
  BOOL OnData(CAccessObject* access, const char* data, int count) override;
  void Detach();
  LONG Written() const { return m_nWritten; }

 private:
  ~CHtmFileSink() override = default;
  std::atomic<int> m_nRefs{1};
  std::string m_strURL;
  std::function<CFile*()> m_file;
  std::function<void(bool, DWORD)> m_end;
  std::recursive_mutex m_lock;
  std::atomic<DWORD> m_dwSerial{0};
  LONG m_nWritten = 0;
};
