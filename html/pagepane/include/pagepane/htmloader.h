// The loaders the access manager feeds: the base every request of a frame shares, the page
// loader that streams a page to the parser, the loaders of embedded resources and images, and
// the notification procedure of pages.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "mfc/sync.h"
#include "pagekit/genbuffer.h"
#include "pagepane/api.h"
#include "user/types.h"

class CAccessObject;
class CHtmDocument;
class CHtmFrameNode;
class CHtmImageData;
class CHtmLoadList;
class CHtmParser;
struct CHtmImageReference;

// The six progress counters of a frame (the arguments of ProcessStatus).
struct PAGEPANE_API CHtmLoadCounter {
  LONG requests = 0, requestsAtData = 0, expected = 0, received = 0, elapsed = 0, percent = 0;
  void AddReceived(LONG expectedSize, LONG bytes, LONG elapsedMs);
  void AddProgress(LONG lastBlock, LONG elapsedMs);
};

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

// The access manager's notification procedure of pages. Always 1.
PAGEPANE_API BOOL CALLBACK HtmPageNotifyProc(CAccessObject* access, const char* data, int count, LPARAM list,
                                            LPARAM serial);
