// What every family export shares: the library's start and end, the handle families' _Init,
// _Term and _Free, the sessions' error texts and the progress-callback adapter.
#include <dlfcn.h>

#include <cstring>
#include <string_view>

#include "locks.h"
#include "user/user.h"
#include "win32/thread.h"
#include "user/resources.h"
#include "common.h"

using mailface::ApiLock;
using mailface::Guard;

const PelResourceTable* MailfaceResources();
int MailfaceKindUnderTableLock(void* handle);

PEL_IMPLEMENT_DYNCREATE_RECORD(CIMMailText, CWnd)
PEL_IMPLEMENT_DYNCREATE_RECORD(CIMDialUpTerminal, CWnd)
PEL_IMPLEMENT_DYNCREATE_RECORD(CIMPop3, CAsyncSocket)
PEL_IMPLEMENT_DYNCREATE_RECORD(CIMSmtp, CAsyncSocket)
PEL_IMPLEMENT_DYNCREATE_RECORD(CIMMailBox, CWnd)
PEL_IMPLEMENT_DYNCREATE_RECORD(CIMMailUniqueID, CWnd)
PEL_IMPLEMENT_DYNCREATE_RECORD(CIMPop3Info, CObject)
PEL_IMPLEMENT_DYNCREATE_RECORD(CIMSmtpInfo, CObject)

namespace {
// Registered in one order, from one place.
::pel::mfc::ClassRegistration g_classes[] = {
    ::pel::mfc::ClassRegistration(&CIMMailText::classCIMMailText),
    ::pel::mfc::ClassRegistration(&CIMDialUpTerminal::classCIMDialUpTerminal),
    ::pel::mfc::ClassRegistration(&CIMPop3::classCIMPop3),
    ::pel::mfc::ClassRegistration(&CIMSmtp::classCIMSmtp),
    ::pel::mfc::ClassRegistration(&CIMMailBox::classCIMMailBox),
    ::pel::mfc::ClassRegistration(&CIMMailUniqueID::classCIMMailUniqueID),
    ::pel::mfc::ClassRegistration(&CIMPop3Info::classCIMPop3Info),
    ::pel::mfc::ClassRegistration(&CIMSmtpInfo::classCIMSmtpInfo),
};

bool g_started = false;

HINSTANCE ResourceModule() {
  static HINSTANCE module = [] {
    Dl_info info;
    const PelResourceTable* table = MailfaceResources();
    if (!table || dladdr(table, &info) == 0) return static_cast<HINSTANCE>(nullptr);
    return reinterpret_cast<HINSTANCE>(info.dli_fbase);
  }();
  return module;
}

CString LoadText(UINT id) {
  CString text;
  HINSTANCE module = ResourceModule();
  if (!module) return text;
  char buffer[1024];
  int n = LoadStringA(module, id, buffer, sizeof buffer);
  if (n > 0) text = CString(buffer, n);
  return text;
}

template <class T>
T* Live(void* handle, int kind) {
  return handle && KRW_IsKindObject(handle) == kind ? static_cast<T*>(handle) : nullptr;
}

template <class Wrapper, class Info>
void* InitFamily(int kind) {
  Guard api(ApiLock());
  if (!g_started) return nullptr;
  Wrapper* object = nullptr;
  CObjectInfo* info = nullptr;
  try {
    object = new Wrapper;
    info = new CObjectInfo;
    info->m_kind = kind;
    if constexpr (!std::is_same_v<Info, void>) info->m_attached = new Info;
  } catch (...) {
    delete info;
    delete object;
    return nullptr;
  }
  if (!KRW_EntryObject(object, info)) {
    delete info;
    delete object;
    return nullptr;
  }
  return object;
}

int TermFamily(void* handle, int kind) {
  Guard api(ApiLock());
  return handle && KRW_IsKindObject(handle) == kind ? KRW_RemoveObject(handle) : 0;
}

int FreeAny(void* block) {
  Guard api(ApiLock());
  return KRW_Free(block);
}

CIMSessionInfo* SessionInfo(void* handle) {
  CObjectInfo* info = KRW_GetObjectInfo(handle);
  return info ? dynamic_cast<CIMSessionInfo*>(info->m_attached) : nullptr;
}

// What the mail library reports, in the caller's codes. A stop answer from the caller stops
// the running operation.
int Adapter(INT_PTR user, CArgumentMap* arguments, CArgumentMap*, bool pop3) {
  Guard api(ApiLock());
  void* handle = reinterpret_cast<void*>(user);
  CIMSessionInfo* info = SessionInfo(handle);
  if (!info || !info->m_callback || !arguments) return 1;
  MailfaceCallBack call = info->m_callback;
  void* data = info->m_user;
  void* message = nullptr;
  if (arguments->Find("MSG") && arguments->GetInt("MSG", message))
    return call(data, 6, reinterpret_cast<intptr_t>(message)) ? 1 : 0;
  CString status;
  if (arguments->GetString("strStatus", status)) {
    if (status.CompareNoCase("Cancel") == 0) call(data, 5, 0);
    return 1;
  }
  auto first = [&](std::initializer_list<const char*> keys, int code) -> int {
    for (const char* key : keys) {
      int value = 0;
      if (arguments->Find(key) && arguments->GetInt(key, value)) return call(data, code, value) ? 1 : 0;
    }
    return 1;
  };
  if (pop3) {
    if (!first({"Recv_iCount", "Del_iCount", "Uidl_iCount"}, 1)) return 0;
    if (!first({"Recv_iTotalCount", "Del_iTotalCount", "Uidl_iTotalCount"}, 2)) return 0;
    if (!first({"Recv_iByte"}, 3)) return 0;
    if (!first({"Recv_iTotalByte"}, 4)) return 0;
  } else {
    if (!first({"Send_iCount"}, 1)) return 0;
    if (!first({"Send_iTotalCount"}, 2)) return 0;
    if (!first({"Send_iByte"}, 3)) return 0;
    if (!first({"Send_iTotalByte"}, 4)) return 0;
  }
  return 1;
}
int Pop3Adapter(INT_PTR user, CArgumentMap* arguments, CArgumentMap* result) {
  return Adapter(user, arguments, result, true);
}
int SmtpAdapter(INT_PTR user, CArgumentMap* arguments, CArgumentMap* result) {
  return Adapter(user, arguments, result, false);
}

template <class Session>
int EntryCallBack(void* handle, int kind, void* user, MailfaceCallBack callback, ProgressCallBack adapter) {
  Guard api(ApiLock());
  Session* session = Live<Session>(handle, kind);
  CIMSessionInfo* info = session ? SessionInfo(handle) : nullptr;
  if (!info) return 0;
  info->m_user = user;
  info->m_callback = callback;
  return callback ? session->EntryCallBack(reinterpret_cast<INT_PTR>(handle), adapter)
                  : session->EntryCallBack(0, nullptr);
}

template <class Session>
int LastError(void* handle, int kind) {
  Guard api(ApiLock());
  Session* session = Live<Session>(handle, kind);
  return session ? session->GetLastError() : kMailfaceErrorHandle;
}

template <class Session>
int ErrorMessage(void* handle, int kind, int code, char** outText, int* outLength) {
  Guard api(ApiLock());
  Session* session = Live<Session>(handle, kind);
  if (!session) return 0;
  session->SetErrorCode(kMailfaceErrorArgument);
  if (!outText || !outLength) return 0;
  session->SetErrorCode(0);
  CString text;
  session->GetErrorMessage(code, text);
  return KRW_CopyString(outText, outLength, &text);
}

// A cancel from the thread that runs the operation (its callback) or between operations goes
// the library's way, reporting to the callback. From another thread, while an operation holds
// the API lock, only the flag is set and the waiting thread woken: waiting for the lock would
// wait for the very operation that should stop.
template <class Session>
int Cancel(void* handle, int kind) {
  std::unique_lock<std::recursive_mutex> api(ApiLock(), std::try_to_lock);
  if (api.owns_lock()) {
    Session* session = Live<Session>(handle, kind);
    return session ? session->ExecCancel() : 0;
  }
  Guard table(mailface::ObjectTableLock());
  if (MailfaceKindUnderTableLock(handle) != kind) return 0;
  auto* session = static_cast<Session*>(handle);
  session->SetCancel();
  if (DWORD thread = session->m_runningThread.load()) PostThreadMessageA(thread, WM_NULL, 0, 0);
  return 1;
}

template <class Session>
int ClearCancel(void* handle, int kind) {
  Guard api(ApiLock());
  Session* session = Live<Session>(handle, kind);
  return session ? session->ExecClearCancel() : 0;
}

bool OwnCode(int code) { return code >= 20000 && code <= 24999; }

// The messages mailface gives itself: none for 0 (TRUE), its own codes' texts (FALSE); false for
// a code that is the client's to explain.
bool OwnErrorMessage(int code, CString& text, BOOL* result) {
  if (code == 0) {
    text.Empty();
    *result = TRUE;
    return true;
  }
  if (!OwnCode(code)) return false;
  text = MailfaceErrorText(code);
  *result = FALSE;
  return true;
}
}  // namespace

CString MailfaceErrorText(int code) {
  UINT id = 1000;
  switch (code) {
    case 20000: case 20001: case 20500: case 21000: case 21500: case 22000: case 22500: case 23000:
      id = static_cast<UINT>(code);
      break;
    default:
      break;
  }
  CString format = LoadText(id);
  if (format.IsEmpty()) format = id == 20001 ? "オブジェクトが不正です。 %d" : "エラーが発生しました。%d";
  CString text;
  text.Format(static_cast<LPCSTR>(format), code);
  return text;
}

BOOL CIMPop3::GetErrorMessage(int code, CString& text) {
  BOOL result = FALSE;
  return OwnErrorMessage(code, text, &result) ? result : CPop3::GetErrorMessage(code, text);
}

BOOL CIMSmtp::GetErrorMessage(int code, CString& text) {
  BOOL result = FALSE;
  return OwnErrorMessage(code, text, &result) ? result : CSmtp::GetErrorMessage(code, text);
}

SessionRun::SessionRun(std::atomic<DWORD>& slot) : slot_(slot) {
  slot_.store(GetCurrentThreadId());
  InetCallbackModeOn();
}
SessionRun::~SessionRun() {
  InetCallbackModeOff();
  slot_.store(0);
}

BOOL MailfaceStart() {
  Guard api(ApiLock());
  if (g_started) return TRUE;
  // A shared library cannot refuse to load: a failed start keeps the tables from ever being
  // made, and every export then answers its failure value.
  if (!AfxSocketInit()) {
    MailfaceMarkStartFailed();
    return FALSE;
  }
  ResourceModule();
  KRW_InitObjectManager();
  KRW_InitMemManager();
  g_started = KRW_TraceObjectManager() && KRW_TraceMemManager();
  return g_started;
}

void MailfaceEnd() {
  Guard api(ApiLock());
  KRW_TermObjectManager();
  KRW_TermMemManager();
  g_started = false;
}

BOOL MailfaceStarted() {
  Guard api(ApiLock());
  return g_started;
}

extern "C" {
// A family's three exports: Init gives a new object's handle, Term ends it, Free gives back a
// block the family handed out.
#define MAILFACE_FAMILY(prefix, Object, Info, kind)                   \
  void* prefix##_Init() { return InitFamily<Object, Info>(kind); }    \
  int prefix##_Term(void* handle) { return TermFamily(handle, kind); } \
  int prefix##_Free(void* block) { return FreeAny(block); }

MAILFACE_FAMILY(MT, CIMMailText, void, kObjMailText)
MAILFACE_FAMILY(DT, CIMDialUpTerminal, void, kObjDialUpTerminal)
MAILFACE_FAMILY(P3, CIMPop3, CIMPop3Info, kObjPop3)
MAILFACE_FAMILY(SP, CIMSmtp, CIMSmtpInfo, kObjSmtp)
MAILFACE_FAMILY(MB, CIMMailBox, void, kObjMailBox)
MAILFACE_FAMILY(MU, CIMMailUniqueID, void, kObjMailUniqueID)
#undef MAILFACE_FAMILY

int P3_EntryCallBack(void* handle, void* user, MailfaceCallBack callback) {
  return EntryCallBack<CIMPop3>(handle, kObjPop3, user, callback, &Pop3Adapter);
}
int SP_EntryCallBack(void* handle, void* user, MailfaceCallBack callback) {
  return EntryCallBack<CIMSmtp>(handle, kObjSmtp, user, callback, &SmtpAdapter);
}
int P3_ExecCancel(void* handle) { return Cancel<CIMPop3>(handle, kObjPop3); }
int SP_ExecCancel(void* handle) { return Cancel<CIMSmtp>(handle, kObjSmtp); }
int P3_ExecClearCancel(void* handle) { return ClearCancel<CIMPop3>(handle, kObjPop3); }
int SP_ExecClearCancel(void* handle) { return ClearCancel<CIMSmtp>(handle, kObjSmtp); }
int P3_GetLastError(void* handle) { return LastError<CIMPop3>(handle, kObjPop3); }
int SP_GetLastError(void* handle) { return LastError<CIMSmtp>(handle, kObjSmtp); }
int P3_GetErrorMessage(void* handle, int code, char** outText, int* outLength) {
  return ErrorMessage<CIMPop3>(handle, kObjPop3, code, outText, outLength);
}
int SP_GetErrorMessage(void* handle, int code, char** outText, int* outLength) {
  return ErrorMessage<CIMSmtp>(handle, kObjSmtp, code, outText, outLength);
}
}  // extern "C"

namespace mailface {
bool CopyInto(char* buffer, size_t size, const CString& text) {
  size_t n = static_cast<size_t>(text.GetLength());
  if (!buffer || n + 1 > size || std::memchr(static_cast<LPCSTR>(text), 0, n)) return false;
  std::memcpy(buffer, static_cast<LPCSTR>(text), n + 1);
  return true;
}

bool ReadBounded(const char* buffer, size_t size, CString& out) {
  if (!buffer) return false;
  size_t n = strnlen(buffer, size);
  if (n == size) return false;
  out = CString(std::string_view(buffer, n));
  return true;
}
}  // namespace mailface
