// The ML_ layer that is the same in every analyzer, and the AD_ exports over the analyzer's
// address book. Handles and contexts are checked against those alive, so a stale or foreign
// one answers -3 instead of being followed; an exception never leaves an export.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "mailprobe/analyzer.h"
#include "win32/codepage.h"

using mlp::Analyzer;

namespace {

struct Handle {
  std::unique_ptr<Analyzer> analyzer;
  char* userHandle = nullptr;
  void* root = nullptr;
};

struct AddressContext {
  std::unique_ptr<Analyzer> analyzer;
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::set<const void*>& Live() {
  static std::set<const void*> s;
  return s;
}

void Enter(const void* p) {
  std::lock_guard<std::mutex> g(Lock());
  Live().insert(p);
}
void Leave(const void* p) {
  std::lock_guard<std::mutex> g(Lock());
  Live().erase(p);
}
bool IsLive(const void* p) {
  if (!p) return false;
  std::lock_guard<std::mutex> g(Lock());
  return Live().count(p) != 0;
}

// The user-handle texts alive: a node argument that is one of them reads as the user handle.
std::set<const void*>& UserTexts() {
  static std::set<const void*> s;
  return s;
}
bool IsUserHandle(const void* node) {
  if (!node) return false;
  std::lock_guard<std::mutex> g(Lock());
  return UserTexts().count(node) != 0;
}

Handle* Ml(MLHANDLE h) { return IsLive(h) ? static_cast<Handle*>(h) : nullptr; }
Analyzer* Ad(ADCONTEXT c) { return IsLive(c) ? static_cast<AddressContext*>(c)->analyzer.get() : nullptr; }

template <typename F>
int Guarded(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (...) {
    return -2;
  }
}

// Calls f(analyzer) for a live handle; -3 otherwise or when an out pointer is null.
template <typename F>
int WithHandle(MLHANDLE h, const void* out, F&& f) {
  Handle* handle = Ml(h);
  if (!handle || !out) return -3;
  return Guarded([&] { return f(*handle); });
}

template <typename F>
int WithContext(ADCONTEXT c, const void* out, F&& f) {
  Analyzer* a = Ad(c);
  if (!a || !out) return -3;
  return Guarded([&] { return f(*a); });
}

// A text made by f, delivered by the ML_ rule on success.
template <typename F>
int MailText(MLHANDLE h, MLText* out, F&& f) {
  return WithHandle(h, out, [&](Handle& handle) {
    std::string text;
    int r = f(handle, text);
    return r != 0 ? r : mlp::DeliverMailText(text, out);
  });
}

template <typename F>
int AddressText(ADCONTEXT c, MLText* out, F&& f) {
  return WithContext(c, out, [&](Analyzer& a) {
    std::string text;
    int r = f(a, text);
    return r != 0 ? r : mlp::DeliverAddressText(text, a.AddressTextRule(), out);
  });
}

void* FolderNode(Handle& h, void* node) { return IsUserHandle(node) ? h.root : node; }

}  // namespace

extern "C" {

int MLP_Unsupported() { return -3; }
int MA_GetVersion() { return 4; }

int ML_CheckAccessPrivilege(void*, void*, void*, int* out) {
  if (out) *out = 1;
  return 0;
}

int ML_IsExistMailer(int* out) {
  if (!out) return -3;
  return Guarded([&] {
    std::unique_ptr<Analyzer> analyzer = mlp::NewAnalyzer();
    if (int r = analyzer->Create(); r != 0) return r;
    *out = analyzer->IsInstalled() ? 1 : 0;
    return analyzer->Finish();
  });
}

int ML_Initialize(MLHANDLE* out) {
  if (!out) return -3;
  *out = nullptr;
  return Guarded([&] {
    std::unique_ptr<Analyzer> analyzer = mlp::NewAnalyzer();
    if (int r = analyzer->Create(); r != 0) return r;
    void* root = nullptr;
    if (int r = analyzer->Initialize(&root); r != 0) return r;
    const size_t length = std::strlen(mlp::kUserHandleText);
    char* text = static_cast<char*>(std::calloc(length + 5, 1));
    if (!text) return -1;
    std::memcpy(text, mlp::kUserHandleText, length);
    Handle* handle = new (std::nothrow) Handle;
    if (!handle) {
      std::free(text);
      return -3;
    }
    handle->analyzer = std::move(analyzer);
    handle->userHandle = text;
    handle->root = root;
    {
      std::lock_guard<std::mutex> g(Lock());
      Live().insert(handle);
      UserTexts().insert(text);
    }
    *out = handle;
    return 0;
  });
}

int ML_Terminate(MLHANDLE h) {
  Handle* handle = Ml(h);
  if (!handle) return -3;
  {
    std::lock_guard<std::mutex> g(Lock());
    Live().erase(handle);
    UserTexts().erase(handle->userHandle);
  }
  std::free(handle->userHandle);
  int result = Guarded([&] { return handle->analyzer->Finish(); });
  delete handle;  // the analyzer deletes every file it delivered
  return result;
}

int ML_GetUserCount(MLHANDLE h, int* out) {
  if (!out) return -3;
  if (mlp::SingleUserLibrary()) {
    *out = 1;
    return 0;
  }
  return WithHandle(h, out, [&](Handle& handle) { return handle.analyzer->UserCount(out); });
}

int ML_GetUser(MLHANDLE h, int index, void** out) {
  return WithHandle(h, out, [&](Handle& handle) { return handle.analyzer->User(index, handle.userHandle, out); });
}

int ML_GetAccountCount(MLHANDLE h, MLNODE user, int* out) {
  return WithHandle(h, out, [&](Handle& handle) { return handle.analyzer->AccountCount(handle.root, user, out); });
}

int ML_GetAccount(MLHANDLE h, MLNODE user, int index, void** out) {
  return WithHandle(h, out, [&](Handle& handle) { return handle.analyzer->Account(handle.root, user, index, out); });
}

int ML_GetName(MLHANDLE h, MLNODE node, MLText* out) {
  return MailText(h, out, [&](Handle& handle, std::string& text) {
    std::string name;
    int r = IsUserHandle(node) && mlp::SingleUserLibrary() ? handle.analyzer->UserName(&name)
                                                           : handle.analyzer->NodeName(node, &name);
    if (r == 0) text = mlp::EscapeName(name);
    return r;
  });
}

int ML_GetChildFolderCount(MLHANDLE h, MLNODE node, int* out) {
  return WithHandle(h, out, [&](Handle& handle) {
    return handle.analyzer->ChildFolderCount(FolderNode(handle, node), out);
  });
}

int ML_GetChildFolder(MLHANDLE h, MLNODE node, int index, void** out) {
  return WithHandle(h, out, [&](Handle& handle) {
    return handle.analyzer->ChildFolder(FolderNode(handle, node), index, out);
  });
}

int ML_OpenMailDataFile(MLHANDLE h, MLNODE node) {
  return WithHandle(h, h, [&](Handle& handle) { return handle.analyzer->OpenFolder(node); });
}

int ML_CloseMailDataFile(MLHANDLE h, MLNODE node) {
  return WithHandle(h, h, [&](Handle& handle) { return handle.analyzer->CloseFolder(node); });
}

int ML_GetMailCount(MLHANDLE h, MLNODE node, int* out) {
  return WithHandle(h, out, [&](Handle& handle) { return handle.analyzer->MailCount(node, out); });
}

#define MLP_HEADER_EXPORT(name, which)                                                            \
  int name(MLHANDLE h, MLNODE node, int mail, MLText* out) {                                      \
    return MailText(h, out, [&](Handle& handle, std::string& text) {                              \
      return handle.analyzer->Header(node, mail, mlp::MailHeader::which, &text);                  \
    });                                                                                           \
  }
MLP_HEADER_EXPORT(ML_GetMailSubject, Subject)
MLP_HEADER_EXPORT(ML_GetMailFrom, From)
MLP_HEADER_EXPORT(ML_GetMailTo, To)
MLP_HEADER_EXPORT(ML_GetMailMessageID, MessageId)
#undef MLP_HEADER_EXPORT

int ML_GetMailContentType(MLHANDLE h, MLNODE node, int mail, int body, MLText* out) {
  return MailText(h, out, [&](Handle& handle, std::string& text) {
    return handle.analyzer->ContentType(node, mail, body, &text);
  });
}

int ML_GetMailDate(MLHANDLE h, MLNODE node, int mail, int* out) {
  return WithHandle(h, out, [&](Handle& handle) { return handle.analyzer->Date(node, mail, out); });
}

int ML_GetMailTimeStamp(MLHANDLE h, MLNODE node, int mail, int* out) { return ML_GetMailDate(h, node, mail, out); }

int ML_GetMailSource(MLHANDLE h, MLNODE node, int mail, MLText* out) {
  return MailText(h, out, [&](Handle& handle, std::string& text) { return handle.analyzer->Source(node, mail, &text); });
}

int ML_GetMailBodyCount(MLHANDLE h, MLNODE node, int mail, int* out) {
  return WithHandle(h, out, [&](Handle& handle) { return handle.analyzer->BodyCount(node, mail, out); });
}

int ML_GetMailBodyPath(MLHANDLE h, MLNODE node, int mail, int body, MLText* out) {
  return MailText(h, out, [&](Handle& handle, std::string& text) {
    return handle.analyzer->BodyPath(node, mail, body, &text);
  });
}

int ML_GetAttachedMailCount(MLHANDLE h, MLNODE node, int mail, int* out) {
  return WithHandle(h, out, [&](Handle& handle) { return handle.analyzer->AttachmentCount(node, mail, out); });
}

int ML_GetAttachedMailPath(MLHANDLE h, MLNODE node, int mail, int index, MLText* out) {
  return MailText(h, out, [&](Handle& handle, std::string& text) {
    return handle.analyzer->AttachmentPath(node, mail, index, &text);
  });
}

int ML_GetMailerName(MLHANDLE h, MLText* out) {
  return MailText(h, out, [&](Handle& handle, std::string& text) {
    text = handle.analyzer->MailerName();
    return 0;
  });
}

int ML_SetTempFileName(MLHANDLE h, const WCHAR* path) {
  return WithHandle(h, path, [&](Handle& handle) {
    auto narrow = pel::cp932::FromUtf16(std::u16string_view(path));
    if (!narrow) return -3;
    return handle.analyzer->SetTempFileName(*narrow);
  });
}

// ---- AD_

int AD_Initialize(ADCONTEXT* out) {
  if (!out) return -3;
  *out = nullptr;
  return Guarded([&] {
    auto context = std::make_unique<AddressContext>(AddressContext{mlp::NewAnalyzer()});
    if (int r = context->analyzer->Create(); r != 0) return r;
    if (int r = context->analyzer->AdInitialize(); r != 0) return r;
    Enter(context.get());
    *out = context.release();
    return 0;
  });
}

int AD_Terminate(ADCONTEXT ctx) {
  if (!IsLive(ctx)) return -3;
  Leave(ctx);
  auto* context = static_cast<AddressContext*>(ctx);
  int result = Guarded([&] { return context->analyzer->AdFinish(); });
  delete context;
  return result;
}

int AD_CheckAccessPrivilege(void*, void*, void*, int* out) {
  if (out) *out = 1;
  return -3;
}

int AD_GetMailerOption(void*, void*, int* out) {
  if (!out) return -3;
  *out = 0;
  return 0;
}
int AD_IsExistPassword(void* a, void* b, int* out) { return AD_GetMailerOption(a, b, out); }

int AD_IsExistMailer(ADCONTEXT ctx, int* out) {
  return WithContext(ctx, out, [&](Analyzer& a) {
    *out = a.IsInstalled() ? 1 : 0;
    return 0;
  });
}

int AD_GetMailerName(ADCONTEXT ctx, MLText* out) {
  return WithContext(ctx, out, [&](Analyzer& a) { return mlp::DeliverMailText(a.MailerName(), out); });
}

int AD_GetUserCount(ADCONTEXT ctx, int* out) {
  return WithContext(ctx, out, [&](Analyzer& a) { return a.AdUserCount(out); });
}
int AD_GetUser(ADCONTEXT ctx, int index, void** out) {
  return WithContext(ctx, out, [&](Analyzer& a) { return a.AdUser(index, out); });
}
int AD_GetAccountCount(ADCONTEXT ctx, MLNODE user, int* out) {
  return WithContext(ctx, out, [&](Analyzer& a) { return a.AdAccountCount(user, out); });
}
int AD_GetAccount(ADCONTEXT ctx, MLNODE user, int index, void** out) {
  return WithContext(ctx, out, [&](Analyzer& a) { return a.AdAccount(user, index, out); });
}
int AD_OpenAddressBook(ADCONTEXT ctx, MLNODE user, void*, void** out) {
  return WithContext(ctx, out, [&](Analyzer& a) { return a.AdOpenBook(user, out); });
}
int AD_CloseAddressBook(ADCONTEXT ctx, void*, void*, MLNODE book) {
  return WithContext(ctx, ctx, [&](Analyzer& a) { return a.AdCloseBook(book); });
}
int AD_GetName(ADCONTEXT ctx, MLNODE node, MLText* out) {
  return AddressText(ctx, out, [&](Analyzer& a, std::string& text) { return a.AdName(node, &text); });
}
int AD_GetChildGroupCount(ADCONTEXT ctx, MLNODE node, int* out) {
  return WithContext(ctx, out, [&](Analyzer& a) { return a.AdGroupCount(node, out); });
}
int AD_GetChildGroup(ADCONTEXT ctx, MLNODE node, int index, void** out) {
  return WithContext(ctx, out, [&](Analyzer& a) { return a.AdGroup(node, index, out); });
}
int AD_GetAddressCount(ADCONTEXT ctx, MLNODE node, int* out) {
  return WithContext(ctx, out, [&](Analyzer& a) { return a.AdAddressCount(node, out); });
}
int AD_GetAddress(ADCONTEXT ctx, MLNODE node, int index, void** out) {
  return WithContext(ctx, out, [&](Analyzer& a) { return a.AdAddress(node, index, out); });
}
int AD_GetId(ADCONTEXT ctx, MLNODE entry, int* out) {
  return WithContext(ctx, out, [&](Analyzer& a) { return a.AdId(entry, out); });
}
int AD_GetFieldCount(ADCONTEXT ctx, MLNODE node, int* out) {
  return WithContext(ctx, out, [&](Analyzer& a) { return a.AdFieldCount(node, out); });
}
int AD_GetFieldName(ADCONTEXT ctx, MLNODE node, int field, MLText* out) {
  return AddressText(ctx, out, [&](Analyzer& a, std::string& text) { return a.AdFieldName(node, field, &text); });
}
int AD_GetFieldLabel(ADCONTEXT ctx, MLNODE node, int field, MLText* out) {
  return AddressText(ctx, out, [&](Analyzer& a, std::string& text) { return a.AdFieldLabel(node, field, &text); });
}
int AD_GetFieldIndex(ADCONTEXT ctx, MLNODE node, const WCHAR* name, int* out) {
  if (!name) return -3;
  return WithContext(ctx, out, [&](Analyzer& a) { return a.AdFieldIndex(node, std::u16string(name), out); });
}
int AD_GetSubValueCount(ADCONTEXT ctx, MLNODE entry, int field, int* out) {
  return WithContext(ctx, out, [&](Analyzer& a) { return a.AdSubValueCount(entry, field, out); });
}
int AD_GetSubValue(ADCONTEXT ctx, MLNODE entry, int field, int sub, MLText* out) {
  return AddressText(ctx, out, [&](Analyzer& a, std::string& text) { return a.AdSubValue(entry, field, sub, &text); });
}
int AD_GetValue(ADCONTEXT ctx, MLNODE entry, int field, MLText* out) { return AD_GetSubValue(ctx, entry, field, -1, out); }

}  // extern "C"
