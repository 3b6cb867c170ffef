// The dial-up binding: the dial-up library's ten entry points, bound by name at run time.
#include "mailwire/dialup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mfc/afxapp.h"
#include "user/dialogs.h"
#include "win32/library.h"
#include "win32/owned.h"

namespace {

constexpr size_t kBuffer = 1024;

// A text buffer of the dial-up library's size; what it held is wiped when it goes, since it may
// have carried a password.
struct Buffer {
  // Zeroed and filled with at most 1023 characters, so a terminator follows the text that goes in;
  // longer input is cut there.
  char bytes[kBuffer] = {};
  explicit Buffer(const CString& from = CString()) {
    size_t n = std::min(static_cast<size_t>(from.GetLength()), kBuffer - 1);
    std::memcpy(bytes, static_cast<LPCSTR>(from), n);
  }
  // explicit_bzero is not optimised away, as a plain memset just before the end of the object's
  // life could be.
  ~Buffer() { explicit_bzero(bytes, sizeof bytes); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  CString Text() const { return CString(std::string_view(bytes, strnlen(bytes, kBuffer))); }
};

// One item of the library's entry list: its state and name.
#pragma pack(push, 4)
struct EntryRecord {
  // 4 + 256 gives the 260-byte stride at which GetEntryAll steps through the library's array.
  int32_t state;
  char name[256];
};
#pragma pack(pop)
static_assert(sizeof(EntryRecord) == 260, "entry record");
struct EntryBlock {
  int32_t count;
  EntryRecord* records;
};

// Writes out even when the lookup fails, so a missing entry point leaves a null pointer.
template <typename F>
bool Bind(HMODULE module, const char* name, F*& out) {
  out = reinterpret_cast<F*>(GetProcAddress(module, name));
  return out != nullptr;
}

}  // namespace

const AFX_MSGMAP* CDialUpTerminal::GetMessageMap() const { return GetThisMessageMap(); }
const AFX_MSGMAP* CDialUpTerminal::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {&CWnd::GetThisMessageMap, &entries[0]};
  return &map;
}

CDialUpTerminal::CDialUpTerminal(CWnd* owner) : CDialUpTerminal(owner, "phoneline.dll") {}

// The load result is not reported from here; a failed load shows later as kNotLoaded from the
// calls.
CDialUpTerminal::CDialUpTerminal(CWnd* owner, LPCSTR libraryName) : m_pOwner(owner), m_strLibrary(libraryName) {
  LoadDialUp();
}

CDialUpTerminal::~CDialUpTerminal() { FreeDialUp(); }

// All or nothing: && stops at the first name not found, the library is released and m_bLoaded
// stays 0. That flag guards the calls through the pointers, since those already bound keep their
// values. A second call while loaded changes nothing.
BOOL CDialUpTerminal::LoadDialUp() {
  if (m_bLoaded) return 1;
  m_hLibrary.reset(LoadLibraryA(m_strLibrary));
  if (!m_hLibrary) return 0;
  HMODULE lib = m_hLibrary.get();
  if (Bind(lib, "DLoginMng", m_pLoginMng) && Bind(lib, "DLoginMng2", m_pLoginMng2) &&
      Bind(lib, "DGetConnectStatus", m_pGetConnectStatus) && Bind(lib, "DConnectEntry", m_pConnectEntry) &&
      Bind(lib, "DMustDisConnect", m_pMustDisConnect) && Bind(lib, "DDisConnect", m_pDisConnect) &&
      Bind(lib, "DGetEntryAll", m_pGetEntryAll) && Bind(lib, "DGetRASError", m_pGetRASError) &&
      Bind(lib, "DGetDefaultUser", m_pGetDefaultUser) && Bind(lib, "DSetDefaultUser", m_pSetDefaultUser)) {
    m_bLoaded = 1;
    return 1;
  }
  m_hLibrary.reset();
  m_bLoaded = 0;
  return 0;
}

BOOL CDialUpTerminal::FreeDialUp() {
  if (!m_hLibrary) return 0;
  m_hLibrary.reset();
  m_bLoaded = 0;
  return 1;
}

// The three strings go in and come back through fixed buffers. They are rewritten whatever r is,
// so a caller must not count on the old values after a failure.
int CDialUpTerminal::Login(CString& user, CString& password, CString& entry, int mode) {
  if (!m_bLoaded) return kNotLoaded;
  Buffer u(user), p(password), e(entry);
  int r = m_pLoginMng(u.bytes, p.bytes, e.bytes, mode);
  user = u.Text();
  password = p.Text();
  entry = e.Text();
  return r;
}

int CDialUpTerminal::Login2(CString& user, CString& password, CString& entry, int mode, int window) {
  if (!m_bLoaded) return kNotLoaded;
  Buffer u(user), p(password), e(entry);
  int r = m_pLoginMng2(u.bytes, p.bytes, e.bytes, mode, reinterpret_cast<HWND>(static_cast<intptr_t>(window)));
  user = u.Text();
  password = p.Text();
  entry = e.Text();
  return r;
}

int CDialUpTerminal::Logout() { return m_bLoaded ? m_pDisConnect() : kNotLoaded; }

int CDialUpTerminal::GetEntryName(CString& entry) {
  if (!m_bLoaded) return kNotLoaded;
  Buffer e;
  int r = m_pConnectEntry(e.bytes);
  entry = e.Text();
  return r;
}

int CDialUpTerminal::IsActiveEntryName(const CString& entry) {
  return m_bLoaded ? m_pGetConnectStatus(entry) : kNotLoaded;
}

int CDialUpTerminal::LogoutEntryName(const CString& entry) {
  return m_bLoaded ? m_pMustDisConnect(entry) : kNotLoaded;
}

// Once loaded, both arrays are emptied first, so a non-zero result leaves them empty; on success
// states[i] and names[i] belong together.
int CDialUpTerminal::GetEntryAll(CUIntArray& states, CStringArray& names) {
  if (!m_bLoaded) return kNotLoaded;
  states.RemoveAll();
  names.RemoveAll();
  EntryBlock block{0, nullptr};
  int r = m_pGetEntryAll(&block);
  if (r != 0) return r;
  // A negative count or a null array counts as no entries.
  int count = block.count > 0 && block.records ? block.count : 0;
  states.SetSize(count);
  names.SetSize(count);
  for (int i = 0; i < count; ++i) {
    states[i] = static_cast<UINT>(block.records[i].state);
    // A name that fills all 256 bytes has no terminator, so the length is capped.
    names[i] = CString(std::string_view(block.records[i].name, strnlen(block.records[i].name, 256)));
  }
  // The array is left to the caller to release, and it is freed only after the names have been
  // copied out.
  std::free(block.records);
  return 0;
}

int CDialUpTerminal::GetRASError(int code, CString& text, int& lineBusy) {
  if (!m_bLoaded) return kNotLoaded;
  Buffer t;
  int r = m_pGetRASError(code, t.bytes, static_cast<int>(kBuffer), &lineBusy);
  text = t.Text();
  return r;
}

int CDialUpTerminal::GetDefaultUser(const CString& entry, CString& user, CString& password, int& keep) {
  if (!m_bLoaded) return kNotLoaded;
  Buffer u, p;
  int r = m_pGetDefaultUser(entry, u.bytes, p.bytes, &keep);
  user = u.Text();
  password = p.Text();
  return r;
}

int CDialUpTerminal::SetDefaultUser(const CString& entry, const CString& user, const CString& password, int mode) {
  return m_bLoaded ? m_pSetDefaultUser(entry, user, password, mode) : kNotLoaded;
}

// GetEntryName steers this: 0 counts as already connected and nothing is dialled, -1 leads to
// dialling, and other codes give 0.
int CDialUpTerminal::AutoConnect(const CString& user, const CString& password) {
  if (!m_bLoaded) return 0;
  CString entry;
  int r = GetEntryName(entry);
  if (r == 0) return 1;
  if (r != -1) return 0;
  // Copies, because the login writes back into its arguments and the caller's strings are const.
  CString u = user, p = password;
  int dialled = m_pOwner ? Login2(u, p, entry, 1, static_cast<int>(reinterpret_cast<intptr_t>(m_pOwner->GetSafeHwnd())))
                         : Login(u, p, entry, 1);
  return dialled == 0 ? 1 : 0;
}

// Returns 0 only when not loaded or cancelled. No connection, Yes and No all return 1, and the
// result of LogoutEntryName does not change that.
int CDialUpTerminal::ConfirmDisconnect() {
  if (!m_bLoaded) return 0;
  CString entry;
  if (GetEntryName(entry) != 0) return 1;
  CString question;
  question.Format("%sを切断してもよいですか", static_cast<LPCSTR>(entry));
  HWND owner = m_pOwner ? m_pOwner->GetSafeHwnd() : GetSafeHwnd();
  int answer = ::MessageBoxA(owner, question, AfxGetAppName(), MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return 0;
  if (answer == IDYES) LogoutEntryName(entry);
  return 1;
}

BOOL CDialUpTerminal::DisplayAccessPoint() {
  // Loaded for this one call and released on return, so the routine runs while the library is
  // still held.
  pel::win32::UniqueLibrary library(LoadLibraryA("entrykit.dll"));
  if (!library) return 0;
  auto entry = reinterpret_cast<void (*)()>(GetProcAddress(library.get(), "PlAPEntry"));
  if (entry) entry();
  return entry ? 1 : 0;
}
