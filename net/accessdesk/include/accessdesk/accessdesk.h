// The access manager's exported functions: URLs, headers and dates, MIME types, Japanese code
// conversion and Base64, and the settings store. Texts are CP932; a "string buffer" argument is
// a CAccString that the function empties first and fills.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "accessdesk/accstring.h"
#include "win32/owned.h"
#include "win32/windows.h"

// ---- URLs
ACCESSDESK_API BOOL SplitURL(const char* url, CAccString& scheme, CAccString& host, CAccString& drive,
                             CAccString& directory, CAccString& file, CAccString& extra);
ACCESSDESK_API BOOL GetCorrectURL(const char* url, CAccString& out);
ACCESSDESK_API BOOL GetEntireURL(const char* base, const char* url, CAccString& out);
ACCESSDESK_API BOOL GetFileNameFromURL(const char* url, CAccString& out);
ACCESSDESK_API BOOL GetExtFromURL(const char* url, CAccString& out);
ACCESSDESK_API BOOL GetPathFromURL(const char* url, CAccString& out);
ACCESSDESK_API BOOL IsNewsGroup(const char* url);
ACCESSDESK_API BOOL GetTempFileFromURL(const char* url, CAccString& out);
ACCESSDESK_API BOOL CreatePluralDirectorys(const char* path, LPSECURITY_ATTRIBUTES attributes);
// Memory is never probed: a pointer is valid when it is not null (nor in the first 64 KB,
// where no object lives).
ACCESSDESK_API BOOL IsValidPointer(const void* pointer);
ACCESSDESK_API BOOL IsEmptyString(const char* text);
ACCESSDESK_API BOOL IsSpace(int c);
ACCESSDESK_API char GetLastChar(const char* text);
ACCESSDESK_API BOOL SplitURLPtr(const char* url, char* scheme, DWORD schemeSize, DWORD* schemeLength, char* host,
                                DWORD hostSize, DWORD* hostLength, char* drive, DWORD driveSize, DWORD* driveLength,
                                char* directory, DWORD directorySize, DWORD* directoryLength, char* file,
                                DWORD fileSize, DWORD* fileLength, char* extra, DWORD extraSize,
                                DWORD* extraLength);
ACCESSDESK_API BOOL GetCorrectURLPtr(const char* url, char* buffer, DWORD size, DWORD* length);
ACCESSDESK_API BOOL GetEntireURLPtr(const char* base, const char* url, char* buffer, DWORD size, DWORD* length);
ACCESSDESK_API DWORD GetFileNameFromURLPtr(const char* url, char* buffer, DWORD size);
ACCESSDESK_API DWORD GetExtFromURLPtr(const char* url, char* buffer, DWORD size);

// Internal to the access manager (and its tools).
BOOL SplitServerURL(const char* url, CAccString& host, int* port, CAccString& rest, CAccString& user,
                    CAccString& password);
BOOL GetHostFromURL(const char* url, CAccString& out);
BOOL UnescapeURL(const char* text, CAccString& out);
int DefaultPortOfScheme(const char* scheme);

// ---- headers, dates and MIME types
ACCESSDESK_API int CheckHttpHeader(const char* text, int length);
ACCESSDESK_API const char* GetNextHeader(const char* buffer, int length, CAccString& name, CAccString& value);
ACCESSDESK_API const char* GetHeaderField(const char* buffer, int length, const char* name, CAccString& value);
ACCESSDESK_API BOOL GetHeaderField2(const char* value, const char* attribute, CAccString& out);
ACCESSDESK_API int GetNumber(const char* buffer, int length, int index);
ACCESSDESK_API BOOL ConvertTime(const char* text, int32_t* time);
ACCESSDESK_API int32_t GMTToLocalTime(int32_t value);
ACCESSDESK_API int32_t LocalTimeToGMT(int32_t value);
ACCESSDESK_API LONG latoi(const char* text);
ACCESSDESK_API BOOL GetTypeFromExt(const char* ext, CAccString& out);
ACCESSDESK_API BOOL GetTypeFromURL(const char* url, CAccString& out);
ACCESSDESK_API BOOL GetExtFromType(const char* type, CAccString& out);
ACCESSDESK_API int GetActionFromType(const char* type, CAccString& out);
ACCESSDESK_API void UpdateMimeTypeData();
ACCESSDESK_API DWORD GetTypeFromURLPtr(const char* url, char* buffer, DWORD size);
ACCESSDESK_API DWORD GetTypeFromExtPtr(const char* ext, char* buffer, DWORD size);
ACCESSDESK_API DWORD GetExtFromTypePtr(const char* type, char* buffer, DWORD size);

const char* FindHeaderEnd(const char* buffer, int length);
void CompleteLineEnds(const char* buffer, int length, CAccString& out);
// buffer: at least 34 bytes.
BOOL FormatHttpDate(int32_t gmtValue, char* buffer);

// ---- Japanese code detection, conversion and Base64
// Beside the five Japanese codes: UTF-8 (detected, or named by the server or the page), and a
// code the server or the page names that only the system's converter knows (an access's own
// converter does it; the functions below copy such bytes unchanged).
enum KanjiCode {
  kKanjiUndecided = 0,
  kKanjiBinary = 1,
  kKanjiSjis = 2,
  kKanjiEuc = 3,
  kKanjiJis = 4,
  kKanjiUtf16 = 5,
  kKanjiUtf8 = 6,
  kKanjiDeclared = 7
};

ACCESSDESK_API int GetKanjiCodeType(const unsigned char* bytes, int length);
ACCESSDESK_API BOOL ConvertKanjiCode(const unsigned char* source, uint32_t sourceLength, uint32_t* used,
                                     unsigned char* dest, uint32_t destSize, uint32_t* written, int type,
                                     uint32_t* jisState);
ACCESSDESK_API BOOL ConvertKanjiCodeEx(const unsigned char* source, uint32_t sourceLength, uint32_t* used,
                                       unsigned char* dest, uint32_t destSize, uint32_t* written, int type,
                                       uint32_t* jisState, uint32_t* byteOrder);
ACCESSDESK_API void SjisToJis(const unsigned char* text, int length, CAccString& out);
ACCESSDESK_API int EncodeByBase64(const unsigned char* bytes, int length, char* out);
ACCESSDESK_API int CalcSizeForBase64(int length);

int UnicodeToSjis(BOOL swap, const char16_t* text, int count, char* out, int size, BOOL* usedDefault);
void SjisPairToJis(unsigned char lead, unsigned char trail, unsigned char* row, unsigned char* cell);

// ---- settings
ACCESSDESK_API LONG RegQuerySZ(HKEY key, const char* name, CAccString& out);
ACCESSDESK_API LONG RegLoadSZ(HKEY root, const char* subkey, const char* name, CAccString& out);
ACCESSDESK_API LONG RegSaveSZ(HKEY root, const char* subkey, const char* name, const char* text);
ACCESSDESK_API LONG RegQueryDWord(HKEY key, const char* name, DWORD* value);
ACCESSDESK_API LONG RegLoadDWord(HKEY root, const char* subkey, const char* name, DWORD* value);
ACCESSDESK_API LONG RegSaveDWord(HKEY root, const char* subkey, const char* name, DWORD value);
ACCESSDESK_API LONG RegDeleteAllKeys(HKEY root, const char* subkey);

#define ACCESSDESK_NUMBER_OPTION(Name)   \
  ACCESSDESK_API DWORD RegLoad##Name(); \
  ACCESSDESK_API LONG RegSave##Name(DWORD value);
ACCESSDESK_NUMBER_OPTION(CacheMode)
ACCESSDESK_NUMBER_OPTION(CacheDays)
ACCESSDESK_NUMBER_OPTION(MaxCacheSize)
ACCESSDESK_NUMBER_OPTION(MinCacheFreeSpace)
ACCESSDESK_NUMBER_OPTION(VisitDays)
ACCESSDESK_NUMBER_OPTION(KanjiConvMode)
ACCESSDESK_NUMBER_OPTION(WinsockTimeout)
ACCESSDESK_NUMBER_OPTION(AuthSave)
ACCESSDESK_NUMBER_OPTION(SendMailWarning)
ACCESSDESK_NUMBER_OPTION(PostWarning)
ACCESSDESK_NUMBER_OPTION(UseMyAdrsInFTP)
#undef ACCESSDESK_NUMBER_OPTION
// The largest response header taken (bytes; "MaxHeaderSize", 1 MB when unset or 0).
DWORD RegLoadMaxHeaderSize();
LONG RegSaveMaxHeaderSize(DWORD value);
ACCESSDESK_API DWORD RegLoadDialupConnect();
ACCESSDESK_API BOOL RegSaveDialupConnect(DWORD value);
ACCESSDESK_API DWORD RegLoadNewsPort();
ACCESSDESK_API BOOL RegSaveNewsPort(DWORD value);
ACCESSDESK_API DWORD RegLoadSmtpPort();
ACCESSDESK_API BOOL RegSaveSmtpPort(DWORD value);
ACCESSDESK_API DWORD RegLoadCookieAccept();
ACCESSDESK_API BOOL RegSaveCookieAccept(DWORD value);
DWORD RegLoadVisitDataMaxSize();

// Without a stored value: "accessdesk\Cache" under the state root, written back at once.
ACCESSDESK_API void RegLoadCacheDir(CAccString& out);
ACCESSDESK_API void RegSaveCacheDir(const char* folder);
ACCESSDESK_API BOOL RegLoadNewsServer(CAccString& out);
ACCESSDESK_API BOOL RegSaveNewsServer(const char* text);
ACCESSDESK_API BOOL RegLoadSmtpServer(CAccString& out);
ACCESSDESK_API BOOL RegSaveSmtpServer(const char* text);
ACCESSDESK_API BOOL RegLoadMailAddress(CAccString& out);
ACCESSDESK_API BOOL RegSaveMailAddress(const char* text);
ACCESSDESK_API BOOL RegLoadMailName(CAccString& out);
ACCESSDESK_API BOOL RegSaveMailName(const char* text);
ACCESSDESK_API BOOL RegLoadTelnetApp(CAccString& out);
ACCESSDESK_API BOOL RegSaveTelnetApp(const char* text);

ACCESSDESK_API DWORD RegLoadUseProxyEx(BOOL fromNavigator);
ACCESSDESK_API DWORD RegLoadUseProxy(BOOL fromNavigator);
ACCESSDESK_API LONG RegSaveUseProxyEx(DWORD mode);
ACCESSDESK_API LONG RegSaveUseProxy(DWORD mode);
ACCESSDESK_API void RegLoadProtocolData(const char* protocol, CAccString& proxy, DWORD* port, BOOL fromNavigator);
ACCESSDESK_API LONG RegSaveProtocolData(const char* protocol, const char* proxy, DWORD port);
ACCESSDESK_API void RegLoadNoProxy(CAccString& out, BOOL fromNavigator);
ACCESSDESK_API LONG RegSaveNoProxy(const char* text);
ACCESSDESK_API void RegLoadAutoProxyURL(CAccString& out, BOOL fromNavigator);
ACCESSDESK_API LONG RegSaveAutoProxyURL(const char* text);

// Selector bits of the type records.
#define ACC_TYPE_EXTENSIONS 1
#define ACC_TYPE_ACTION 2
#define ACC_TYPE_PROGID 4
#define ACC_TYPE_APPLICATION 8
ACCESSDESK_API BOOL RegStartTypeData(HKEY* key, DWORD* index);
ACCESSDESK_API BOOL RegNextTypeData(HKEY key, DWORD* index, CAccString& out);
ACCESSDESK_API void RegEndTypeData(HKEY key);
ACCESSDESK_API void RegLoadTypeData(const char* type, DWORD selector, CAccString& extensions, DWORD* action,
                                    CAccString& progId, CAccString& application);
ACCESSDESK_API LONG RegSaveTypeData(const char* type, DWORD selector, const char* extensions, DWORD action,
                                    const char* progId, const char* application);
ACCESSDESK_API LONG RegDeleteTypeData(const char* type);

ACCESSDESK_API DWORD RegLoadCacheDirPtr(char* buffer, DWORD size);
ACCESSDESK_API DWORD RegLoadProtocolDataPtr(const char* protocol, char* buffer, DWORD size, DWORD* port,
                                            BOOL fromNavigator);
ACCESSDESK_API DWORD RegLoadNoProxyPtr(char* buffer, DWORD size, BOOL fromNavigator);
ACCESSDESK_API DWORD RegLoadAutoProxyURLPtr(char* buffer, DWORD size, BOOL fromNavigator);
ACCESSDESK_API BOOL RegLoadNewsServerPtr(char* buffer, DWORD size, DWORD* length);
ACCESSDESK_API BOOL RegLoadSmtpServerPtr(char* buffer, DWORD size, DWORD* length);
ACCESSDESK_API BOOL RegLoadMailAddressPtr(char* buffer, DWORD size, DWORD* length);
ACCESSDESK_API BOOL RegLoadMailNamePtr(char* buffer, DWORD size, DWORD* length);
ACCESSDESK_API BOOL RegLoadTelnetAppPtr(char* buffer, DWORD size, DWORD* length);
ACCESSDESK_API BOOL RegNextTypeDataPtr(HKEY key, DWORD* index, char* buffer, DWORD size, DWORD* length);
ACCESSDESK_API BOOL RegLoadTypeDataPtr(const char* type, DWORD selector, char* extensions, DWORD extensionsSize,
                                       DWORD* extensionsLength, DWORD* action, char* progId, DWORD progIdSize,
                                       DWORD* progIdLength, char* application, DWORD applicationSize,
                                       DWORD* applicationLength);

// The Navigator 4 preference named `name` in the text of a prefs.js; false when missing.
bool FindNavigatorPref(const char* text, size_t length, const char* name, CAccString& value);

// ---- process-wide switches and message boxes
typedef void(CALLBACK* PanelNotifyProc)(BOOL opening, LPARAM value);
typedef DWORD(CALLBACK* DialupProc)(char* user, char* password, char* entry, DWORD mode, LPARAM value);
ACCESSDESK_API void SetAppNameToVidOze(const char* name);
ACCESSDESK_API void SetAuthNameToVidOze(const char* name);
ACCESSDESK_API void SetMainFrameWnd(HWND window);
ACCESSDESK_API void SetAutoDialup(BOOL on);
ACCESSDESK_API BOOL GetAutoDialup();
// A null procedure restores the dial-up library's own call.
ACCESSDESK_API DialupProc SetDialupProc(DialupProc proc, LPARAM value);
ACCESSDESK_API void SetNotAccessCanceledAuth(BOOL on);
ACCESSDESK_API BOOL GetNotAccessCanceledAuth();
ACCESSDESK_API void ClearCanceledAuth();
// -1: the option is read.
ACCESSDESK_API void SetCookieAccept(LONG value);
ACCESSDESK_API LONG GetCookieAccept();
ACCESSDESK_API void SetPostWarning(LONG value);
ACCESSDESK_API LONG GetPostWarning();
ACCESSDESK_API void SetAccsPanelNotification(PanelNotifyProc proc, LPARAM value);
ACCESSDESK_API void SetSmtpServerAndPort(const char* server, int port);
ACCESSDESK_API BOOL SetSilentMode(BOOL on);
// The help context is accepted and ignored. Silent mode answers IDOK at once, for every style.
ACCESSDESK_API int AccsMessageBox(const char* text, UINT style, UINT helpContext);
ACCESSDESK_API int AccsMessageBoxEx(const char* text, UINT style, UINT helpContext, HWND owner);

BOOL IsSilentMode();
void GetAppNameToVidOze(CAccString& out);
void GetAuthNameToVidOze(CAccString& out);
HWND GetMainFrameWnd();
// The panel hook around a window the access manager shows itself.
void NotifyPanel(BOOL opening);
void GetSmtpServerAndPort(CAccString& server, int* port);
DialupProc GetDialupProc(LPARAM* value);
// The (host, realm) pairs whose login the user cancelled, compared ignoring case.
void AddCanceledAuth(const char* host, const char* realm);
BOOL IsCanceledAuth(const char* host, const char* realm);

// ---- stored logins (type 0 web, 1 FTP). Output strings are emptied first; a NULL or empty
// host fails. The shared store keeps texts as given; the registry keeps the sealed form.
ACCESSDESK_API BOOL GetAuthData(const char* host, const char* realm, CAccString& user, CAccString& password, int type);
ACCESSDESK_API BOOL SetAuthData(const char* host, const char* realm, const char* user, const char* password,
                                BOOL save, int type);
// The sealed form: user names up to 31 bytes, passwords up to 16.
ACCESSDESK_API BOOL EncodeAuthData(const char* user, const char* password, CAccString& out);
ACCESSDESK_API BOOL MakeBasicAuthString(const char* user, const char* password, CAccString& out);
// "Basic" or "VornAuth", a blank, the credentials.
ACCESSDESK_API BOOL DecodeAuthorization(const char* value, CAccString& user, CAccString& password);
ACCESSDESK_API BOOL RegLoadAuthData(const char* host, const char* realm, CAccString& user, CAccString& password,
                                    int type);
ACCESSDESK_API BOOL RegSaveAuthData(const char* host, const char* realm, const char* user, const char* password,
                                    int type);
ACCESSDESK_API BOOL RegDeleteAuthData(const char* host, const char* realm, int type);

// ---- sockets (every failure: a WinSock code and its Japanese text in the outputs)
typedef UINT_PTR ACC_SOCKET;
// The text of a Windows Sockets error code; empty for a code without one.
const char* GetSocketErrorText(int code);
int SetSocketErrorText(const char* operation, CAccString& text);
BOOL ConnectSocket(const char* host, int port, ACC_SOCKET* socket, int* error, CAccString& text);
// Stops early, with the count sent so far, when the peer speaks first.
int SendSocket(ACC_SOCKET socket, const char* data, int length, int* error, CAccString& text);
// One receive, bounded by the WinsockTimeout setting (then -1 and 10060).
int RecvSocket(ACC_SOCKET socket, char* buffer, int length, int* error, CAccString& text);
int CloseSocket(ACC_SOCKET socket, int* error, CAccString& text);
// Names the host cache holds (for tests).
int CachedHostCount();

// ---- proxy selection
// Routes in the order they are tried; an empty host is the URL's own server.
struct RouteList {
  CAccStringArray hosts;
  std::vector<UINT> ports;
  // Only when no route of the same host (ignoring case) and port is listed.
  void Add(const char* host, UINT port);
  void Clear();
  int GetSize() const { return hosts.GetSize(); }
};
// The automatic configuration's answer for (url, host) into answer; FALSE: none.
typedef BOOL (*AutoProxyQuery)(const char* url, const char* host, BOOL warnOnce, char* answer, int size);
void SetAutoProxyQuery(AutoProxyQuery query);
// Loads the proxy script (NULL or empty: the AutoProxyURL option) and gives it to the engine:
// 0 failure, 1 success, 2 success with the saved copy after a failed download.
ACCESSDESK_API int EntryAutoProxy(const char* url, BOOL force, BOOL savedCopy);
void AddAutoProxyRoutes(const char* answer, UINT directPort, RouteList& routes);
BOOL BuildRouteList(const char* url, BOOL directFirst, BOOL warnOnce, CAccString& host, int* port,
                    RouteList& routes);
// TRUE for a direct connection: the URL is cut to its path. "@EMPTY@" stands for a user or
// password the URL does not carry.
ACCESSDESK_API BOOL IsNoProxy(CAccString& url, CAccString& user, CAccString& password, CAccString& host, int* port,
                              BOOL fromNavigator);
ACCESSDESK_API BOOL IsNoProxyPtr(char* url, char* user, DWORD userSize, DWORD* userLength, char* password,
                                 DWORD passwordSize, DWORD* passwordLength, char* host, DWORD hostSize,
                                 DWORD* hostLength, int* port, BOOL fromNavigator);

// ---- folder listings
struct ListingEntry {
  CAccString name;  // folders end with '/'; the parent is "../"
  CAccString link;  // the link's target when it is not the name (a server's own bytes, escaped)
  int32_t size = 0;
  int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;  // year modulo 100
};
// Names are put in as text: '<', '>', '&' and '"' are escaped.
void BuildListingPage(const char* message, const char* url, std::vector<ListingEntry> folders,
                      std::vector<ListingEntry> files, CAccString& page);
void GetFileTypeIcon(const char* name, CAccString& type, CAccString& icon);

// ---- access requests
// Bytes on a growable block; the push-back and receive buffers.
// Both ends cost the bytes they move once: the front is dropped by moving a start offset (the
// block is compacted when the dropped part outgrows the rest) and the block grows geometrically.
class CAccHeapBuffer {
 public:
  BOOL Append(const char* data, int count);
  void RemoveFront(int count);
  const char* GetData() const { return bytes_.data() + start_; }
  int GetLength() const { return static_cast<int>(bytes_.size() - start_); }

 private:
  std::vector<char> bytes_;
  size_t start_ = 0;
};

class CAccessObject;
typedef BOOL(CALLBACK* AccessNotifyProc)(CAccessObject* access, const char* data, int count, LPARAM user1,
                                         LPARAM user2);

// Request flags.
#define ACC_POST 0x1
#define ACC_RELOAD 0x10
#define ACC_PREFER_CACHE 0x20
#define ACC_CACHE_ONLY 0x40
#define ACC_NO_CACHE_WRITE 0x80
#define ACC_SEALED_FORM 0x200
#define ACC_OFFER_CACHE 0x400
#define ACC_NO_REDIAL 0x800
#define ACC_UTF16 0x10000
#define ACC_CACHE_MODE3 0x20000
#define ACC_START_SUSPENDED 0x40000
#define ACC_NO_DELAY 0x80000
#define ACC_NO_QUEUE 0x100000

struct AccessLife;

// One access; its address is the handle. Callers in other deliverables read the leading slots
// directly, so they keep their order, each one pointer wide.
class CAccessObject {
 public:
  CAccessObject();
  ~CAccessObject();
  CAccessObject(const CAccessObject&) = delete;
  CAccessObject& operator=(const CAccessObject&) = delete;

  char* requestTarget = nullptr;
  pel::win32::UniqueHandle localFile;
  UINT_PTR socket;
  INT_PTR cacheMode = 2;
  INT_PTR cacheDays = 3;
  char* cacheFolder = nullptr;
  char* cacheFile = nullptr;
  INT_PTR codeType = 0;
  INT_PTR conversionMode = 6;
  INT_PTR converterState = 0;
  std::atomic<INT_PTR> suspendCount{0};
  CAccHeapBuffer* pushBack = nullptr;
  std::atomic<UINT_PTR> state{0};
  INT_PTR errorCode = 0;
  char* errorText = nullptr;
  char* loginSite = nullptr;
  char* loginUser = nullptr;
  char* loginPassword = nullptr;
  UINT_PTR requestFlags = 0;
  char* body = nullptr;
  INT_PTR bodyLength = 0;
  char** headerPairs = nullptr;
  INT_PTR pairCount = 0;
  AccessNotifyProc proc = nullptr;
  LPARAM user1 = 0;
  LPARAM user2 = 0;
  char* url = nullptr;
  char* responseHeader = nullptr;
  char* contentType = nullptr;
  INT_PTR statusCode = 200;
  INT_PTR consumed = 0;
  INT_PTR expires = -1;
  INT_PTR loadDate = -1;
  INT_PTR lastModified = -1;
  INT_PTR dataSize = 0;
  pel::win32::UniqueHandle cacheWriteFile;
  UINT_PTR startTick = 0;
  INT_PTR received = 0;
  HANDLE newsArticle = nullptr;
  char* partUrl = nullptr;
  CAccHeapBuffer* receiveBuffer = nullptr;
  char* outputBuffer = nullptr;
  INT_PTR outputSize = 0;
  UINT_PTR cacheEntryFlags = 0;
  INT_PTR redirectCount = 0;
  AccessLife* thread = nullptr;  // the loader's hand-shake with cancellers and resumers
  void* charset = nullptr;       // the converter of a declared code (kKanjiDeclared)

  void SetError(int code, const char* text);
  bool Has(UINT_PTR bits) const { return (state.load() & bits) == bits; }
  void Set(UINT_PTR bits) { state.fetch_or(bits); }
  void Clear(UINT_PTR bits) { state.fetch_and(~bits); }
};

ACCESSDESK_API CAccessObject* RequestURL(const char* url, DWORD flags, const char* body, int bodyLength,
                                         const char** headerPairs, int pairCount, AccessNotifyProc proc,
                                         LPARAM user1, LPARAM user2);
ACCESSDESK_API BOOL CancelLoading(CAccessObject* access);
ACCESSDESK_API void AvailCacheFile(CAccessObject* access, BOOL on);
ACCESSDESK_API void CancelCaching(CAccessObject* access, BOOL on);
ACCESSDESK_API void SuspendLoading(CAccessObject* access);
ACCESSDESK_API void ResumeLoading(CAccessObject* access, AccessNotifyProc proc, LPARAM user1, LPARAM user2);
ACCESSDESK_API BOOL BackLoading(CAccessObject* access, const char* data, int count);
ACCESSDESK_API CAccessObject* GetAccessObject(CAccessObject* access);
ACCESSDESK_API void CancelAllLoading();
ACCESSDESK_API int SetMaxAccess(int n);
ACCESSDESK_API int GetMaxAccess();
ACCESSDESK_API int GetAccessCount();
ACCESSDESK_API BOOL WaitCleanupAccess();
ACCESSDESK_API int GetAccessDataSize(CAccessObject* access);
ACCESSDESK_API INT_PTR GetAccessLoadDate(CAccessObject* access);
ACCESSDESK_API INT_PTR GetAccessModifiedDate(CAccessObject* access);
ACCESSDESK_API int GetAccessTypeAction(CAccessObject* access, CAccString& out);
ACCESSDESK_API int GetAccessCacheState(CAccessObject* access);
ACCESSDESK_API const char* GetAccessErrorText(CAccessObject* access);
ACCESSDESK_API int GetAccessCacheFallback(CAccessObject* access);
ACCESSDESK_API int GetAccessReserved(CAccessObject* access);

// The library's unload: no procedure is called any more; every access is ended and freed.
void UnloadAccesses();
BOOL StartAccess(CAccessObject* access, const char* url, DWORD flags, const char* body, int bodyLength,
                 const char* const* headerPairs, int pairCount, AccessNotifyProc proc, LPARAM user1, LPARAM user2);
void AccessNotify(CAccessObject* access, const char* data, int count);
void CleanupAccess(CAccessObject* access);
void ReleaseAccessResources(CAccessObject* access);
void CloseAccessHandles(CAccessObject* access);
void WaitWhileSuspended(CAccessObject* access);
// Whether the cache copy the lookup found may be served.
BOOL UseCacheCopy(CAccessObject* access);
// Hands one block (0: the end, -1: a failure) on to the caller; FALSE stops the read loop.
BOOL ProcessAccessData(CAccessObject* access, const char* data, int count);
BOOL IsAccessUnloading();
// Whether the access is still listed (running, waiting or joined): its notifications may still come.
BOOL IsAccessLive(CAccessObject* access);

// The web cache: a table that every process of the user shares, kept in CchMgr20.dat.
ACCESSDESK_API BOOL InitCacheData();
ACCESSDESK_API BOOL TerminateCacheData();
ACCESSDESK_API BOOL DeleteAllCacheData();
ACCESSDESK_API BOOL ChangeCacheDir(const char* folder);
ACCESSDESK_API BOOL RestoreCacheData();
ACCESSDESK_API BOOL GetCacheData(const char* url, CAccString& fileName, DWORD* loaded, DWORD* expires, DWORD* flags,
                                 DWORD* lastModified);
ACCESSDESK_API BOOL SaveCacheData();
ACCESSDESK_API BOOL GetCacheManagementData(DWORD* count, DWORD* capacity, DWORD* used, DWORD* cached);
ACCESSDESK_API BOOL GetCacheList(CAccStringArray& urls, CAccStringArray& fileNames);
ACCESSDESK_API BOOL GetCacheDataEx(const char* url, int postLength, const void* post, CAccString& fileName,
                                   DWORD* loaded, DWORD* expires, DWORD* flags, DWORD* lastModified);

// The cookie store, shared by every process of the user. A cursor of GetCookieStart is valid
// until GetCookieEnd, which releases the store GetCookieStart holds.
ACCESSDESK_API BOOL SetCookie(const char* domain, const char* path, DWORD expires, DWORD flags, const char* name,
                              const char* value);
ACCESSDESK_API BOOL GetCookie(DWORD_PTR* cursor, CAccString& domain, CAccString& path, DWORD* expires, DWORD* flags,
                              DWORD* setTime, CAccString& name, CAccString& value);
ACCESSDESK_API BOOL GetCookieStart(DWORD_PTR* cursor);
ACCESSDESK_API BOOL GetCookieEnd();
ACCESSDESK_API BOOL GetCookiePtr(DWORD_PTR* cursor, char* domain, DWORD domainSize, DWORD* domainLength, char* path,
                                 DWORD pathSize, DWORD* pathLength, DWORD* expires, DWORD* flags, DWORD* setTime,
                                 char* name, DWORD nameSize, DWORD* nameLength, char* value, DWORD valueSize,
                                 DWORD* valueLength);

// The visit history, shared by every process of the user. The pointers GetNextVisitData gives
// point into the shared table and hold until GetNextVisitDataEnd.
ACCESSDESK_API BOOL InitVisitData();
ACCESSDESK_API BOOL TerminateVisitData();
ACCESSDESK_API BOOL LoadVisitData();
ACCESSDESK_API BOOL SaveVisitData();
ACCESSDESK_API BOOL GetVisitData(const char* url, CAccString& text, DWORD* time, DWORD* flags, CAccString& extra);
ACCESSDESK_API BOOL SetVisitData(const char* url, const char* text, DWORD time, DWORD flags, const char* extra);
ACCESSDESK_API BOOL ModifyVisitFlags(const char* url, DWORD flags);
ACCESSDESK_API BOOL GetFirstVisitData(DWORD_PTR* cursor);
ACCESSDESK_API BOOL GetNextVisitData(DWORD_PTR* cursor, char** url, char** text, DWORD* time, DWORD* flags,
                                     char** extra);
ACCESSDESK_API BOOL GetNextVisitDataEnd();
ACCESSDESK_API BOOL IsVisited(const char* url);
ACCESSDESK_API BOOL DeleteAllVisitData();
ACCESSDESK_API BOOL GetVisitManagementData(DWORD* count, DWORD* size, DWORD* used);
ACCESSDESK_API BOOL ClearAllVisitMarks();

// ---- mail sending (synchronous, one SMTP transaction per call). Results: 0 sent (or the
// warning cancelled), 1 connection, send or receive failure, 2 bad arguments, 3 the MailAddress
// setting unusable, 4 every recipient refused (nothing sent), 5 no SMTP server, 6 dial-up
// failed, 10 an unexpected reply, 11 sent but QUIT not answered with 221. Refused recipients
// leave the array.
#define SENDMAIL_ALL_REFUSED 4
ACCESSDESK_API int SendMail(CAccStringArray* recipients, const char* subject, const char* contentType, const char* body,
                            int length);
ACCESSDESK_API int SendMailEx(CAccStringArray* recipients, const char* subject, const char* contentType,
                              CAccStringArray* pairs, const char* body, int length);
ACCESSDESK_API int SendMailByFormTag(CAccStringArray* recipients, const char* subject, const char* contentType,
                                     const char* body, int length);
ACCESSDESK_API int SendMailByFormTagEx(CAccStringArray* recipients, const char* subject, const char* contentType,
                                       CAccStringArray* pairs, const char* body, int length);
void EncodeHeaderText(const char* text, CAccString& out);
void EncodeMimeWord(const unsigned char* bytes, int count, CAccString& out);
BOOL QuoteIfSpecial(const char* text, CAccString& out);
void StuffDots(const char* body, int length, CAccString& out);
BOOL FindHeaderName(const CAccStringArray& pairs, const char* name);
int ReadSmtpReply(ACC_SOCKET socket, CAccString& reply, int* error, CAccString& errorText);
// The code of a reply text (0 when its first three characters are no digits), and whether the
// bytes hold a whole reply (its last line ends and is no "NNN-" line).
int SmtpReplyCode(const char* text, int length);
bool SmtpReplyComplete(const char* text, int length);
// Answers the send warning in place of the dialog when set (IDOK, IDCANCEL or another end).
void SetMailWarningRunner(int (*runner)());
HWND CreateMailWarningDialog(HWND owner);

// ---- synchronous reader: an access read like a file on the caller's thread, whose messages
// keep flowing while it waits.
struct SyncReaderShared;
class ACCESSDESK_API CAccSyncReader {
 public:
  CAccSyncReader();
  ~CAccSyncReader();
  CAccSyncReader(const CAccSyncReader&) = delete;
  CAccSyncReader& operator=(const CAccSyncReader&) = delete;
  BOOL Open(const char* url, DWORD flags, const char* body, int bodyLength, const char** headerPairs, int pairCount);
  // Bytes copied; 0 at the end; -1 on a failure, a cancel or WM_QUIT (posted again).
  int Read(char* buffer, int size);
  void Close();
  void Cancel();
  // The access's error text; after a failure a copy taken when it was reported.
  const char* GetErrorText();
  CAccessObject* GetAccessObject();
  static BOOL CALLBACK NotifyProc(CAccessObject* access, const char* data, int count, LPARAM user1, LPARAM user2);

 private:
  CAccessObject* access_ = nullptr;
  SyncReaderShared* shared_ = nullptr;  // lives until both the reader and the access are done with it
};

// ---- news session: one NNTP connection whose traffic runs on a worker thread of its own.
struct NewsSessionImpl;
class ACCESSDESK_API CAccNewsSession {
 public:
  CAccNewsSession();
  ~CAccNewsSession();
  CAccNewsSession(const CAccNewsSession&) = delete;
  CAccNewsSession& operator=(const CAccNewsSession&) = delete;
  void Disconnect();
  void SetMode(int mode);
  BOOL Connect(const char* server, int port);
  // index: 0 ARTICLE ... 15 XOVER. The argument is one line: a CR, LF or NUL in it is refused.
  BOOL SendCommand(int index, const char* argument);
  BOOL Post(const char* article);
  int ReadResponse(char* buffer, int size);
  void Cancel();

  int errorCode = 0;
  CAccString errorText;
  int mode = 0;

 private:
  NewsSessionImpl* impl_;
};
// Where a multi-line NNTP reply ends in bytes: the length with the terminating line, or -1.
int FindNewsTerminator(const char* data, int length);

// ---- news rendering binding (the library is bound by name on first use)
ACCESSDESK_API BOOL NwrGetOriginalFileName(const char* url, CAccString& out);
ACCESSDESK_API int NwrConvKanjiCodeFromBuff(const unsigned char* source, int sourceLength, char* dest, int destSize,
                                            int* length);
BOOL LoadNewsRender();
void UnloadNewsRender();
// The bound functions; valid while LoadNewsRender holds.
struct NewsRenderFunctions {
  int (*open)(const char* url);  // 0 and -1: no handle
  int (*close)(int handle);
  int (*setHeader)(int handle, const char* text);
  int (*setData)(int handle, const unsigned char* data, int length);
  int (*getFileName)(int handle, const char* part, char* buffer, int size, int* length, int flag);
  int (*getOriginalFileName)(int handle, const char* part, char* buffer, int size);
  int (*convKanjiCodeFromBuff)(const unsigned char* source, int sourceLength, char* dest, int destSize, int* length);
};
const NewsRenderFunctions* NewsRender();
