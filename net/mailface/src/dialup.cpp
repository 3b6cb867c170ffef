// The dial-up family over the mail library's dial-up binding and three further entries of the
// dial-up library. Texts pass through buffers of the dial-up library's 1024 bytes: a caller's
// text must end inside them, and an answer is copied back only when it fits.
#include <algorithm>
#include <cstring>

#include "common.h"
#include "win32/library.h"

using mailface::ApiLock;
using mailface::Guard;
using mailface::Live;

namespace {
constexpr int kBad = -1;
constexpr int kNotLoaded = CDialUpTerminal::kNotLoaded;
constexpr size_t kText = 1024;

CIMDialUpTerminal* Dial(void* handle) { return Live<CIMDialUpTerminal>(handle, kObjDialUpTerminal); }

// A buffer the dial-up library writes into, wiped when it goes.
struct Buffer {
  char bytes[kText] = {};
  explicit Buffer(const CString& from) {
    size_t n = std::min(static_cast<size_t>(from.GetLength()), kText - 1);
    std::memcpy(bytes, static_cast<LPCSTR>(from), n);
  }
  ~Buffer() { explicit_bzero(bytes, sizeof bytes); }
  CString Text() const { return CString(std::string_view(bytes, strnlen(bytes, kText))); }
};

// The three in-and-out texts of the login forms: read, handed to `login`, copied back in the
// order user, password, entry.
template <class Login>
int LoginForm(void* handle, char* user, char* password, char* entry, int mode, Login login) {
  Guard api(ApiLock());
  CIMDialUpTerminal* dial = Dial(handle);
  mailface::Secret u, p, e;
  if (!dial || !mailface::ReadBounded(user, kText, u.text) || !mailface::ReadBounded(password, kText, p.text) ||
      !mailface::ReadBounded(entry, kText, e.text))
    return kBad;
  if (mode < 0 || mode > 2) mode = 1;
  int result = login(*dial, u.text, p.text, e.text, mode);
  if (result == kNotLoaded) return result;
  bool copied = mailface::CopyInto(user, kText, u.text) && mailface::CopyInto(password, kText, p.text) &&
                mailface::CopyInto(entry, kText, e.text);
  return copied ? result : kBad;
}
// A call of the binding with one entry name.
template <class Call>
int EntryCall(void* handle, const char* entry, Call call) {
  Guard api(ApiLock());
  CIMDialUpTerminal* dial = Dial(handle);
  CString name;
  if (!dial || !mailface::ReadBounded(entry, kText, name)) return kBad;
  return call(*dial, name);
}
}  // namespace

CIMDialUpTerminal::CIMDialUpTerminal(LPCSTR libraryName)
    : CDialUpTerminal(nullptr, libraryName ? libraryName : "phoneline.dll") {
  if (IsLoading() != 1) return;
  m_pLoginMng3 = reinterpret_cast<Login3Fn*>(GetProcAddress(m_hLibrary.get(), "DLoginMng3"));
  m_pConfig = reinterpret_cast<ConfigFn*>(GetProcAddress(m_hLibrary.get(), "DConfig"));
  m_pConfig2 = reinterpret_cast<Config2Fn*>(GetProcAddress(m_hLibrary.get(), "DConfig2"));
}

extern "C" {
int DT_IsLoading(void* handle) {
  Guard api(ApiLock());
  CIMDialUpTerminal* dial = Dial(handle);
  return dial ? dial->IsLoading() : 0;
}

int DT_Config(void* handle, HWND window) {
  Guard api(ApiLock());
  CIMDialUpTerminal* dial = Dial(handle);
  if (!dial) return kBad;
  if (!dial->IsLoading() || !dial->m_pConfig) return kNotLoaded;
  return dial->m_pConfig(window);
}

int DT_Config2(void* handle, HWND window, char* entry) {
  Guard api(ApiLock());
  CIMDialUpTerminal* dial = Dial(handle);
  if (!dial) return kBad;
  if (!dial->IsLoading() || !dial->m_pConfig2) return kNotLoaded;
  CString name;
  if (!mailface::ReadBounded(entry, kText, name)) return kBad;
  Buffer buffer(name);
  int result = dial->m_pConfig2(window, buffer.bytes);
  return mailface::CopyInto(entry, kText, buffer.Text()) ? result : kBad;
}

int DT_Login(void* handle, char* user, char* password, char* entry, int mode) {
  return LoginForm(handle, user, password, entry, mode,
                   [](CIMDialUpTerminal& dial, CString& u, CString& p, CString& e, int m) {
                     return dial.Login(u, p, e, m);
                   });
}

int DT_Login2(void* handle, char* user, char* password, char* entry, int mode, HWND window) {
  return LoginForm(handle, user, password, entry, mode,
                   [window](CIMDialUpTerminal& dial, CString& u, CString& p, CString& e, int m) {
                     return dial.Login2(u, p, e, m, static_cast<int>(reinterpret_cast<intptr_t>(window)));
                   });
}

int DT_Login3(void* handle, char* user, char* password, char* entry, int mode, HWND window) {
  return LoginForm(handle, user, password, entry, mode,
                   [window](CIMDialUpTerminal& dial, CString& u, CString& p, CString& e, int m) {
                     if (!dial.IsLoading() || !dial.m_pLoginMng3) return kNotLoaded;
                     Buffer bu(u), bp(p), be(e);
                     int r = dial.m_pLoginMng3(bu.bytes, bp.bytes, be.bytes, m, window);
                     u = bu.Text();
                     p = bp.Text();
                     e = be.Text();
                     return r;
                   });
}

int DT_Logout(void* handle) {
  Guard api(ApiLock());
  CIMDialUpTerminal* dial = Dial(handle);
  return dial ? dial->Logout() : kBad;
}

int DT_GetEntryName(void* handle, char* buffer) {
  Guard api(ApiLock());
  CIMDialUpTerminal* dial = Dial(handle);
  if (!dial || !buffer) return kBad;
  CString entry;
  int result = dial->GetEntryName(entry);
  if (result == kNotLoaded) return result;
  return mailface::CopyInto(buffer, kText, entry) ? result : kBad;
}

int DT_IsActiveEntryName(void* handle, const char* entry) {
  return EntryCall(handle, entry, [](CIMDialUpTerminal& dial, const CString& name) { return dial.IsActiveEntryName(name); });
}

int DT_LogoutEntryName(void* handle, const char* entry) {
  return EntryCall(handle, entry, [](CIMDialUpTerminal& dial, const CString& name) { return dial.LogoutEntryName(name); });
}

int DT_GetEntryAll(void* handle, int* count, int32_t*** numbers, char*** names) {
  Guard api(ApiLock());
  CIMDialUpTerminal* dial = Dial(handle);
  if (!dial || !count || !numbers || !names) return kBad;
  CUIntArray states;
  CStringArray entries;
  int result = dial->GetEntryAll(states, entries);
  KRW_CopyIntArray(numbers, &states);
  KRW_CopyStringArrayAZ(names, &entries);
  if (entries.GetSize()) *count = static_cast<int>(entries.GetSize());
  return result;
}

int DT_GetDefaultUser(void* handle, const char* entry, char* user, char* password, int* keep) {
  Guard api(ApiLock());
  CIMDialUpTerminal* dial = Dial(handle);
  CString name;
  if (!dial || !user || !password || !keep || !mailface::ReadBounded(entry, kText, name)) return kBad;
  mailface::Secret u, p;
  int flag = 0;
  int result = dial->GetDefaultUser(name, u.text, p.text, flag);
  if (result == kNotLoaded) return result;
  if (!mailface::CopyInto(user, kText, u.text) || !mailface::CopyInto(password, kText, p.text)) return kBad;
  *keep = flag;
  return result;
}

int DT_SetDefaultUser(void* handle, const char* entry, const char* user, const char* password, int keep) {
  Guard api(ApiLock());
  CIMDialUpTerminal* dial = Dial(handle);
  CString name;
  mailface::Secret u, p;
  if (!dial || !mailface::ReadBounded(entry, kText, name) || !mailface::ReadBounded(user, kText, u.text) ||
      !mailface::ReadBounded(password, kText, p.text))
    return kBad;
  return dial->SetDefaultUser(name, u.text, p.text, keep);
}

int DT_DisplayAccessPoint(void* handle) {
  Guard api(ApiLock());
  return Dial(handle) ? CDialUpTerminal::DisplayAccessPoint() : 0;
}
}  // extern "C"
