#include "boxwidgets/pluginwrap.h"

#include <cstring>
#include <string>

#include "browsenotes/brw.h"
#include "com/com.h"
#include "com/owned.h"
#include "storageapi/storage.h"
#include "win32/owned.h"

using pel::win32::UniqueKey;

IMPLEMENT_DYNAMIC(CLWExtDllWrap, CObject)
IMPLEMENT_DYNAMIC(CLWExtFileWrap, CLWExtDllWrap)
IMPLEMENT_DYNAMIC(CLWExtBrowserWrap, CLWExtDllWrap)
IMPLEMENT_DYNAMIC(CLWExtMailerWrap, CLWExtDllWrap)

// The tree never calls Terminate: the library is freed without the plug-in's terminate entry.
CLWExtDllWrap::~CLWExtDllWrap() = default;

int CLWExtDllWrap::GetIconIndex(void*, int) { return -1; }
void* CLWExtDllWrap::CreateObject(LPCSTR) { return nullptr; }
void* CLWExtDllWrap::EnumBookmark(void*, void*) { return nullptr; }
int CLWExtDllWrap::GetBookmarkCount(void*) { return -1; }
int CLWExtDllWrap::Initialize() { return 0; }
void CLWExtDllWrap::Terminate() { m_library.reset(); }
int CLWExtDllWrap::GetMailerName(char*) { return -1; }
int CLWExtDllWrap::GetShortName(char*) { return -1; }
int CLWExtDllWrap::GetName(void*, char*) { return -1; }
int CLWExtDllWrap::GetRootFolderPath(void*, char*) { return -1; }
void* CLWExtDllWrap::OpenRootFolder(LPCSTR) { return nullptr; }
void CLWExtDllWrap::CloseRootFolder(void*) {}
int CLWExtDllWrap::GetAccountCount(void*) { return -1; }
void* CLWExtDllWrap::GetAccount(void*, int) { return nullptr; }
int CLWExtDllWrap::GetChildFolderCount(void*) { return -1; }
void* CLWExtDllWrap::GetChildFolder(void*, int) { return nullptr; }
int CLWExtDllWrap::GetFullPath(void*, char*) { return -1; }
void* CLWExtDllWrap::GetIcon(void*, int) { return nullptr; }
void* CLWExtDllWrap::GetDefaultIcon() { return nullptr; }
int CLWExtDllWrap::GetURL(void*, char*) { return -1; }
int CLWExtDllWrap::GetLevel(void*) { return -1; }
int CLWExtDllWrap::GetSameSite(void*) { return -1; }
int CLWExtDllWrap::GetParentLevel(void*) { return -1; }
int CLWExtDllWrap::GetFolderType(void*) { return -1; }

int CLWExtDllWrap::InitializeThis(LPCSTR path) {
  m_library.reset(path ? LoadLibraryA(path) : nullptr);
  return m_library ? 1 : 0;
}

// An entry called when present, else the base's answer.
#define PEL_CALL(base, type, name, ...)         \
  do {                                          \
    if (auto entry_ = Entry<type>(name)) return entry_(__VA_ARGS__); \
    return base;                                \
  } while (0)

namespace {
using Text0 = int (*)(char*);
using Text1 = int (*)(void*, char*);
using Num1 = int (*)(void*);
using Child = void* (*)(void*, int);
using Open = void* (*)(LPCSTR);
using Close = void (*)(void*);
using Icon = void* (*)(void*, int);
using Icon0 = void* (*)();
using Init = int (*)();
using Term = void (*)();
}  // namespace

int CLWExtFileWrap::Initialize() { PEL_CALL(0, Init, "Initialize"); }
void CLWExtFileWrap::Terminate() {
  if (auto f = Entry<Term>("Terminate")) f();
  CLWExtDllWrap::Terminate();
}
int CLWExtFileWrap::GetMailerName(char* b) { PEL_CALL(-1, Text0, "GetMailerName", b); }
int CLWExtFileWrap::GetName(void* f, char* b) { PEL_CALL(-1, Text1, "GetName", f, b); }
int CLWExtFileWrap::GetRootFolderPath(void* f, char* b) { PEL_CALL(-1, Text1, "GetRootFolderPath", f, b); }
void* CLWExtFileWrap::OpenRootFolder(LPCSTR n) { PEL_CALL(nullptr, Open, "OpenRootFolder", n); }
void CLWExtFileWrap::CloseRootFolder(void* f) {
  if (auto c = Entry<Close>("CloseRootFolder")) c(f);
}
int CLWExtFileWrap::GetAccountCount(void* f) { PEL_CALL(-1, Num1, "GetAccountCount", f); }
void* CLWExtFileWrap::GetAccount(void* f, int i) { PEL_CALL(nullptr, Child, "GetAccount", f, i); }
int CLWExtFileWrap::GetChildFolderCount(void* f) { PEL_CALL(-1, Num1, "GetChildFolderCount", f); }
void* CLWExtFileWrap::GetChildFolder(void* f, int i) { PEL_CALL(nullptr, Child, "GetChildFolder", f, i); }
int CLWExtFileWrap::GetFullPath(void* f, char* b) { PEL_CALL(-1, Text1, "GetFullPath", f, b); }
void* CLWExtFileWrap::GetIcon(void* f, int s) { PEL_CALL(nullptr, Icon, "GetIcon", f, s); }
void* CLWExtFileWrap::GetDefaultIcon() { PEL_CALL(nullptr, Icon0, "GetDefaultIcon"); }
int CLWExtFileWrap::GetURL(void* f, char* b) { PEL_CALL(-1, Text1, "GetURL", f, b); }
int CLWExtFileWrap::GetFolderType(void* f) { PEL_CALL(-1, Num1, "GetFolderType", f); }

int CLWExtBrowserWrap::GetIconIndex(void* folder, int selected) {
  switch (GetFolderType(folder)) {
    case 1: return 10;
    case 2: return selected ? 2 : 1;
    case 3: return 3;
    case 4: return 4;
    case 5: return 5;
    default: return -1;
  }
}
void* CLWExtBrowserWrap::EnumBookmark(void* f, void* p) {
  PEL_CALL(nullptr, void* (*)(void*, void*), "BRW_EnumBookmark", f, p);
}
int CLWExtBrowserWrap::GetBookmarkCount(void* f) { PEL_CALL(-1, Num1, "BRW_GetBookmarkCount", f); }
int CLWExtBrowserWrap::Initialize() { PEL_CALL(0, Init, "BRW_Initialize"); }
void CLWExtBrowserWrap::Terminate() {
  if (auto f = Entry<Term>("BRW_Terminate")) f();
  CLWExtDllWrap::Terminate();
}
int CLWExtBrowserWrap::GetMailerName(char* b) { PEL_CALL(-1, Text0, "BRW_GetBrowserName", b); }
int CLWExtBrowserWrap::GetShortName(char* b) { PEL_CALL(-1, Text0, "BRW_GetShortBrowserName", b); }
int CLWExtBrowserWrap::GetName(void* f, char* b) { PEL_CALL(-1, Text1, "BRW_GetFolderName", f, b); }
int CLWExtBrowserWrap::GetRootFolderPath(void* f, char* b) { PEL_CALL(-1, Text1, "BRW_GetRootFolderPath", f, b); }
void* CLWExtBrowserWrap::OpenRootFolder(LPCSTR) { PEL_CALL(nullptr, BRW_OpenRootFolder_t, "BRW_OpenRootFolder", 0); }
void CLWExtBrowserWrap::CloseRootFolder(void* f) {
  if (auto c = Entry<Close>("BRW_CloseRootFolder")) c(f);
}
int CLWExtBrowserWrap::GetAccountCount(void* f) { PEL_CALL(-1, Num1, "BRW_GetAccountCount", f); }
void* CLWExtBrowserWrap::GetAccount(void* f, int i) { PEL_CALL(nullptr, Child, "BRW_GetAccount", f, i); }
int CLWExtBrowserWrap::GetChildFolderCount(void* f) { PEL_CALL(-1, Num1, "BRW_GetChildFolderCount", f); }
void* CLWExtBrowserWrap::GetChildFolder(void* f, int i) { PEL_CALL(nullptr, Child, "BRW_GetChildFolder", f, i); }
int CLWExtBrowserWrap::GetFullPath(void* f, char* b) { PEL_CALL(-1, Text1, "BRW_GetFullPath", f, b); }
// Icons come from the tree's picture strip by index; no separate handle is handed out.
void* CLWExtBrowserWrap::GetIcon(void*, int) { return nullptr; }
void* CLWExtBrowserWrap::GetDefaultIcon() { PEL_CALL(nullptr, Icon0, "BRW_GetDefaultIcon"); }
int CLWExtBrowserWrap::GetURL(void* f, char* b) { PEL_CALL(-1, Text1, "BRW_GetURL", f, b); }
int CLWExtBrowserWrap::GetLevel(void* f) { PEL_CALL(-1, Num1, "BRW_GetLevel", f); }
int CLWExtBrowserWrap::GetSameSite(void* f) { PEL_CALL(0, Num1, "BRW_GetSameSite", f); }
int CLWExtBrowserWrap::GetParentLevel(void* f) { PEL_CALL(0, Num1, "BRW_GetParentLevel", f); }
int CLWExtBrowserWrap::GetFolderType(void* f) { PEL_CALL(-1, Num1, "BRW_GetFolderType", f); }

// --- mail programs ---

namespace {
const char kStorageKey[] = "SOFTWARE\\Pellucrane\\Common\\DSX\\Storage";

std::u16string Wide(const std::string& s) {
  int n = MultiByteToWideChar(932, 0, s.c_str(), -1, nullptr, 0);
  std::u16string w(n > 0 ? n : 1, u'\0');
  if (n > 0) MultiByteToWideChar(932, 0, s.c_str(), -1, reinterpret_cast<LPWSTR>(w.data()), n);
  w.resize(std::char_traits<char16_t>::length(w.c_str()));
  return w;
}

std::string Narrow(const char16_t* w) {
  if (!w) return std::string();
  int n = WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(w), -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n : 1, '\0');
  if (n > 0) WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(w), -1, s.data(), n, nullptr, nullptr);
  s.resize(std::char_traits<char>::length(s.c_str()));
  return s;
}

// Copies the text with its terminator when a buffer is given; the length includes it.
int Hand(const std::string& s, char* buffer) {
  if (buffer) std::memcpy(buffer, s.c_str(), s.size() + 1);
  return static_cast<int>(s.size() + 1);
}

IStorageSystem* Storage(void* folder) { return static_cast<IStorageSystem*>(folder); }

// The index-th of the leading folder children; counts them when index is negative.
IStorageSystem* WalkFolders(IStorageSystem* parent, int index, int* count) {
  if (count) *count = 0;
  if (!parent) return nullptr;
  try {
    if (FAILED(parent->ResetChildren())) return nullptr;
    for (int i = 0;; ++i) {
      IStorageSystem* child = nullptr;
      if (parent->NextChild(&child) != S_OK || !child) return nullptr;
      if (!CLWExtMailerWrap::IsFolder(child)) {
        child->Release();
        return nullptr;
      }
      if (i == index) return child;
      child->Release();
      if (count) ++*count;
    }
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

bool CLWExtMailerWrap::IsFolder(IStorageSystem* child) {
  pel::com::UniqueTaskMem<OLECHAR> scheme, host, path;
  if (FAILED(child->GetUrlParts(scheme.put(), host.put(), path.put()))) return false;
  std::u16string p = path ? path.get() : u"";
  return !p.empty() && p.back() == u'/' && p != u"//";
}

CLWExtMailerWrap::~CLWExtMailerWrap() {
  m_providerKey.reset();
  if (m_oleStarted) OleUninitialize();
}

int CLWExtMailerWrap::GetIconIndex(void*, int selected) { return selected ? 8 : 7; }

int CLWExtMailerWrap::Initialize() {
  if (!m_oleStarted) m_oleStarted = SUCCEEDED(OleInitialize(nullptr));
  return 1;
}

void* CLWExtMailerWrap::CreateObject(LPCSTR subkey) {
  m_providerKey.reset();
  if (!subkey) return nullptr;
  const std::string path = std::string(kStorageKey) + "\\" + subkey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, m_providerKey.put()) != ERROR_SUCCESS)
    return nullptr;
  char text[260] = {};
  DWORD type = 0, size = sizeof text - 1;
  UniqueKey clsidKey;
  if (RegOpenKeyExA(m_providerKey.get(), "CLSID", 0, KEY_READ, clsidKey.put()) != ERROR_SUCCESS) return nullptr;
  LONG r = RegQueryValueExA(clsidKey.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  if (r != ERROR_SUCCESS || type != REG_SZ || !text[0]) return nullptr;
  CLSID clsid;
  std::u16string wide = Wide(text);
  if (FAILED(CLSIDFromString(reinterpret_cast<LPCOLESTR>(wide.c_str()), &clsid))) return nullptr;
  IStorageSystem* object = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IStorageSystem,
                              reinterpret_cast<void**>(&object))))
    return nullptr;
  return object;
}

void* CLWExtMailerWrap::OpenRootFolder(LPCSTR subkey) {
  if (!subkey) return nullptr;
  const std::u16string address = Wide(std::string(subkey) + ":///");
  auto openNew = [&]() -> IStorageSystem* {
    IStorageSystem* object = Storage(CreateObject(subkey));
    if (!object) return nullptr;
    if (FAILED(object->Open(reinterpret_cast<LPCOLESTR>(address.c_str())))) {
      object->Release();
      return nullptr;
    }
    return object;
  };
  IStorageSystem* object = openNew();
  if (!object) return nullptr;
  DWORD value = 0, type = 0, size = sizeof value;
  m_existOptionSet = RegQueryValueExA(m_providerKey.get(), "ExistOptionSet", nullptr, &type,
                                      reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
                             type == REG_DWORD
                         ? value
                         : 0;
  auto granted = [&](bool* refused) {
    LONG result = 0, kind = 1;
    HRESULT hr = object->CheckAccess(&result, &kind);
    *refused = hr == MK_E_MUSTBOTHERUSER;
    return SUCCEEDED(hr) && result != 0;
  };
  bool refused = false;
  if (!granted(&refused)) {
    if (refused) {
      object->Release();
      return nullptr;
    }
    if (m_existOptionSet) {
      IStorageNode* node = nullptr;
      if (SUCCEEDED(object->QueryInterface(IID_IStorageNode, reinterpret_cast<void**>(&node))) && node) {
        pel::com::UniqueTaskMem<OLECHAR> user, password, data;  // what the dialog answers is not kept
        LONG length = 0;
        HRESULT answer = node->EditOptions(nullptr, object, user.put(), password.put(), &length, data.put(), 1);
        node->Release();
        if (answer != S_OK) {
          // Cancelled: the program is no longer offered.
          object->Release();
          char name[260] = {};
          DWORD t = 0, n = sizeof name - 1;
          if (RegQueryValueExA(m_providerKey.get(), "MailerName", nullptr, &t, reinterpret_cast<BYTE*>(name), &n) ==
                  ERROR_SUCCESS &&
              t == REG_SZ) {
            UniqueKey mailer;
            if (RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Pellucrane\\boxkeeper\\Mailer", 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, mailer.put(), nullptr) == ERROR_SUCCESS) {
              DWORD off = 0;
              RegSetValueExA(mailer.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
            }
          }
          return nullptr;
        }
      }
    }
    if (!granted(&refused)) {
      object->Release();
      return nullptr;
    }
  }
  IStorageOptions* options = nullptr;
  if (FAILED(object->QueryInterface(IID_IStorageOptions, reinterpret_cast<void**>(&options))) || !options) {
    object->Release();
    return nullptr;
  }
  pel::com::UniqueTaskMem<OLECHAR> user, password, text;
  LONG number = 0;
  if (SUCCEEDED(options->GetOptions(user.put(), password.put(), &number, text.put()))) {
    m_userName = Narrow(user.get()).c_str();
    m_password = Narrow(password.get()).c_str();
  }
  options->Release();
  object->Release();
  object = openNew();
  if (!object) return nullptr;
  if (FAILED(object->QueryInterface(IID_IStorageOptions, reinterpret_cast<void**>(&options))) || !options) {
    object->Release();
    return nullptr;
  }
  options->SetListing(0);
  options->Release();
  return object;
}

void CLWExtMailerWrap::CloseRootFolder(void* folder) {
  if (folder) Storage(folder)->Release();
}

int CLWExtMailerWrap::GetName(void* folder, char* buffer) {
  if (!folder) return -1;
  pel::com::UniqueTaskMem<OLECHAR> name;
  if (FAILED(Storage(folder)->GetName(name.put()))) return -1;
  std::string s = Narrow(name.get());
  return Hand(s, buffer);
}

int CLWExtMailerWrap::GetURL(void* folder, char* buffer) {
  if (!folder) return -1;
  pel::com::UniqueTaskMem<OLECHAR> scheme, host, path;
  if (FAILED(Storage(folder)->GetUrlParts(scheme.put(), host.put(), path.put()))) return -1;
  std::string s = Narrow(scheme.get()) + ":///" + Narrow(host.get()) + Narrow(path.get());
  return Hand(s, buffer);
}

int CLWExtMailerWrap::GetChildFolderCount(void* folder) {
  int count = 0;
  if (IStorageSystem* extra = WalkFolders(Storage(folder), -1, &count)) extra->Release();
  return count;
}

void* CLWExtMailerWrap::GetChildFolder(void* folder, int index) {
  return index < 0 ? nullptr : WalkFolders(Storage(folder), index, nullptr);
}

// No picture strip without image lists: the tree shows the mail picture by its index.
void* CLWExtMailerWrap::GetDefaultIcon() { return nullptr; }
