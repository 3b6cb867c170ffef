// The binding of mailface: one count, one module handle and one table per analyzer library.
#include "mailprobe/mailface_binding.h"

#include <cstring>
#include <mutex>
#include <string_view>

#include "win32/library.h"

namespace mlp::mailface {

namespace {

// Every name looked up: the registry and memory functions of the library, then the mail text,
// POP3, SMTP, mailbox, unique-id and dial-up families.
constexpr const char* kNames[] = {
    "KRW_GarbageCollection",
    "KRW_GarbageObjectManager",
    "KRW_TraceObjectManager",
    "KRW_GarbageMemManager",
    "KRW_TraceMemManager",
    "KRW_GetPlkIMailVersion",
    "MT_Init",
    "MT_Term",
    "MT_Free",
    "MT_GetBufferE",
    "MT_GetBufferD",
    "MT_GetHeaderE",
    "MT_GetHeaderD",
    "MT_GetInReplyToE",
    "MT_GetInReplyToD",
    "MT_GetReferencesE",
    "MT_GetReferencesD",
    "MT_GetReE",
    "MT_GetReD",
    "MT_GetSubjectE",
    "MT_GetSubjectD",
    "MT_GetFromE",
    "MT_GetFromD",
    "MT_GetToE",
    "MT_GetToD",
    "MT_GetCcE",
    "MT_GetCcD",
    "MT_GetBccE",
    "MT_GetBccD",
    "MT_GetSenderE",
    "MT_GetSenderD",
    "MT_GetReplyToE",
    "MT_GetReplyToD",
    "MT_GetMailReplyToE",
    "MT_GetMailReplyToD",
    "MT_GetMailFollowupToE",
    "MT_GetMailFollowupToD",
    "MT_GetContentTypeE",
    "MT_GetContentTypeD",
    "MT_GetTargetNameE",
    "MT_GetTargetNameD",
    "MT_GetFileNameE",
    "MT_GetFileNameD",
    "MT_GetContentTransferEncodingE",
    "MT_GetContentTransferEncodingD",
    "MT_GetContentDescriptionE",
    "MT_GetContentDescriptionD",
    "MT_GetContentDispositionE",
    "MT_GetContentDispositionD",
    "MT_GetContentIDE",
    "MT_GetContentIDD",
    "MT_GetReturnPathE",
    "MT_GetReturnPathD",
    "MT_GetReceivedE",
    "MT_GetReceivedD",
    "MT_GetCommentE",
    "MT_GetCommentD",
    "MT_GetSendDateE",
    "MT_GetSendDateD",
    "MT_GetMimeVersionE",
    "MT_GetMimeVersionD",
    "MT_GetMessageIDE",
    "MT_GetMessageIDD",
    "MT_GetXSpecialActionE",
    "MT_GetXSpecialActionD",
    "MT_GetXMailerE",
    "MT_GetXMailerD",
    "MT_GetXPriorityE",
    "MT_GetXPriorityD",
    "MT_GetXUIDLE",
    "MT_GetXUIDLD",
    "MT_ParseMailText",
    "MT_ParseMailTextHeader",
    "MT_FindE",
    "MT_FindD",
    "MT_FindEArray",
    "MT_FindDArray",
    "MT_GetNameValueE",
    "MT_GetNameValueD",
    "MT_GetAttachCount",
    "MT_GetSendTimeE_Part2",
    "MT_GetSendTimeD_Part2",
    "MT_GetPartCount",
    "MT_GetAttach",
    "MT_AddAttach",
    "MT_AddAttachOne",
    "MT_AddMain",
    "MT_BuildMailText",
    "MT_EntryRoot",
    "MT_GetAttachFileD",
    "MT_GetAttachFileE",
    "MT_GetMainFileD",
    "MT_GetMainFileE",
    "MT_GetMainHeadPosition",
    "MT_GetMainNext",
    "MT_GetPartD",
    "MT_GetPartE",
    "MT_GetRoot",
    "P3_Init",
    "P3_Term",
    "P3_Free",
    "P3_EntryCallBack",
    "P3_ExecCancel",
    "P3_ExecClearCancel",
    "P3_GetLastError",
    "P3_GetErrorMessage",
    "P3_ExecAuth",
    "P3_ExecAuthDialog",
    "P3_ExecCloseServer",
    "P3_ExecDeleteMail",
    "P3_ExecDeleteMailOfRecieve",
    "P3_ExecDeleteMailSV",
    "P3_ExecGetServerMailInfoSV",
    "P3_ExecGetUIDL",
    "P3_ExecOpenServer",
    "P3_ExecRecvMail",
    "P3_ExecRecvMailSV",
    "SP_Init",
    "SP_Term",
    "SP_Free",
    "SP_EntryCallBack",
    "SP_ExecCancel",
    "SP_ExecClearCancel",
    "SP_GetLastError",
    "SP_GetErrorMessage",
    "SP_ExecCloseServer",
    "SP_ExecOpenServer",
    "SP_ExecSendMail",
    "SP_SendMail",
    "MB_Init",
    "MB_Term",
    "MB_Free",
    "MB_InitMailBox",
    "MB_TermMailBox",
    "MB_ReadMailBox",
    "MB_WriteMailBox",
    "MB_GetIndexFileName",
    "MB_GetDataFileName",
    "MB_GetCount",
    "MB_Add",
    "MB_RemoveAt",
    "MB_GetAtIndex",
    "MB_GetAtData",
    "MB_GetHeadPosition",
    "MB_GetNextIndex",
    "MB_GetNextData",
    "MU_Init",
    "MU_Term",
    "MU_Free",
    "MU_Open",
    "MU_Read",
    "MU_Write",
    "MU_Lookup",
    "MU_Add",
    "MU_RemoveAt",
    "MU_GetAt",
    "MU_MapGetStartPosition",
    "MU_MapGetNextAssoc",
    "DT_Init",
    "DT_Term",
    "DT_Free",
    "DT_Config",
    "DT_Config2",
    "DT_GetDefaultUser",
    "DT_GetEntryAll",
    "DT_GetEntryName",
    "DT_IsActiveEntryName",
    "DT_IsLoading",
    "DT_Login",
    "DT_Login2",
    "DT_Logout",
    "DT_LogoutEntryName",
    "DT_SetDefaultUser",
};
constexpr size_t kCount = sizeof(kNames) / sizeof(kNames[0]);
static_assert(kCount == 173);

constexpr size_t At(std::string_view name) {
  for (size_t i = 0; i < kCount; ++i)
    if (name == kNames[i]) return i;
  throw "not a bound name";
}

int g_contexts = 0;
HMODULE g_library = nullptr;
FARPROC g_table[kCount] = {};
int g_missing = 0;

// The binding lock lives as long as the analyzer library; only the stub takes it.
std::mutex g_stubLock;

int StubEntry() { return MailInterfaceStub(); }

void Bind() {
  g_missing = 0;
  for (size_t i = 0; i < kCount; ++i) {
    FARPROC p = GetProcAddress(g_library, kNames[i]);
    if (!p) {
      p = reinterpret_cast<FARPROC>(&StubEntry);
      ++g_missing;
    }
    g_table[i] = p;
  }
}

// Calls the bound function, or the stub with an empty result when the library lacked it.
template <size_t I, typename R, typename... A>
R Call(A... args) {
  FARPROC p = g_table[I];
  if (!g_library || !p || p == reinterpret_cast<FARPROC>(&StubEntry)) {
    MailInterfaceStub();
    return R{};
  }
  return reinterpret_cast<R (*)(A...)>(p)(args...);
}

}  // namespace

int MailInterfaceStub() {
  std::lock_guard<std::mutex> g(g_stubLock);
  return 0;
}

int Acquire() {
  if (++g_contexts == 1) {
    g_library = LoadLibraryA("mailface.dll");
    if (!g_library) {
      --g_contexts;
      return -3;
    }
    Bind();
  }
  return 0;
}

int Release() {
  if (g_contexts <= 0) return -3;
  if (--g_contexts > 0) return 0;
  HMODULE library = g_library;
  g_library = nullptr;
  std::memset(g_table, 0, sizeof(g_table));
  return library && FreeLibrary(library) ? 0 : -3;
}

int ContextCount() { return g_contexts; }
int MissingNames() { return g_library ? g_missing : 0; }

#define MLP_AT(name) At(#name)

void* MT_Init() { return Call<MLP_AT(MT_Init), void*>(); }
int MT_Term(void* mail) { return Call<MLP_AT(MT_Term), int>(mail); }
int MT_Free(void* block) { return block ? Call<MLP_AT(MT_Free), int>(block) : 0; }
int MT_ParseMailText(void* mail, const char* text, int length) {
  return Call<MLP_AT(MT_ParseMailText), int>(mail, text, length);
}
intptr_t MT_GetMainHeadPosition(void* mail) { return Call<MLP_AT(MT_GetMainHeadPosition), intptr_t>(mail); }

int MT_GetMainNext(void* mail, intptr_t* position, char** t[5], int* n[5]) {
  return Call<MLP_AT(MT_GetMainNext), int, void*, intptr_t*, char**, int*, char**, int*, char**, int*, char**, int*,
              char**, int*, char***, int32_t***, char***, int32_t***, char***, int32_t***, char***, int32_t***,
              char***, int32_t***, char**, int*, char***, int32_t***>(
      mail, position, t[0], n[0], t[1], n[1], t[2], n[2], t[3], n[3], t[4], n[4], nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

int MT_GetRoot(void* mail, int* mode, char** t[5], int* n[5], int* count, char*** names, int32_t*** nameLengths,
               char*** values, int32_t*** valueLengths) {
  return Call<MLP_AT(MT_GetRoot), int, void*, int*, char**, int*, char**, int*, char**, int*, char**, int*, char**,
              int*, int*, char***, int32_t***, char***, int32_t***>(mail, mode, t[0], n[0], t[1], n[1], t[2], n[2],
                                                                    t[3], n[3], t[4], n[4], count, names, nameLengths,
                                                                    values, valueLengths);
}

int MT_EntryRoot(void* mail, int mode, const char* const t[5], int count, const char* const* names,
                 const char* const* values) {
  return Call<MLP_AT(MT_EntryRoot), int, void*, int, const char*, const char*, const char*, const char*, const char*,
              int, const char* const*, const char* const*>(mail, mode, t[0], t[1], t[2], t[3], t[4], count, names,
                                                            values);
}

int MT_AddMain(void* mail, const char* const t[4], const char* data, int length) {
  return Call<MLP_AT(MT_AddMain), int, void*, const char*, const char*, const char*, const char*, const char*, int,
              int, const char* const*, const char* const*, const char* const*, const char* const*,
              const char* const*, const int32_t* const*>(mail, t[0], t[1], t[2], t[3], data, length, 0, nullptr,
                                                         nullptr, nullptr, nullptr, nullptr, nullptr);
}

int MT_AddAttachOne(void* mail, const char* type, const char* fileName, const char* data, int length) {
  return Call<MLP_AT(MT_AddAttachOne), int, void*, const char*, const char*, const char*, const char*, const char*,
              int>(mail, type, nullptr, fileName, nullptr, data, length);
}

int MT_BuildMailText(void* mail) { return Call<MLP_AT(MT_BuildMailText), int>(mail); }
int MT_GetBufferE(void* mail, char** out, int* length) { return Call<MLP_AT(MT_GetBufferE), int>(mail, out, length); }
int MT_GetSubjectD(void* mail, char** out, int* length) { return Call<MLP_AT(MT_GetSubjectD), int>(mail, out, length); }
int MT_GetFromD(void* mail, char** out, int* length) { return Call<MLP_AT(MT_GetFromD), int>(mail, out, length); }
int MT_GetToD(void* mail, char** out, int* length) { return Call<MLP_AT(MT_GetToD), int>(mail, out, length); }
int MT_GetMessageIDD(void* mail, char** out, int* length) {
  return Call<MLP_AT(MT_GetMessageIDD), int>(mail, out, length);
}
int MT_GetSendTimeD_Part2(void* mail, int* out) { return Call<MLP_AT(MT_GetSendTimeD_Part2), int>(mail, out); }

int MT_GetAttach(void* mail, char*** t[5], int32_t*** n[5]) {
  return Call<MLP_AT(MT_GetAttach), int, void*, char***, int32_t***, char***, int32_t***, char***, int32_t***,
              char***, int32_t***, char***, int32_t***>(mail, t[0], n[0], t[1], n[1], t[2], n[2], t[3], n[3], t[4],
                                                         n[4]);
}

}  // namespace mlp::mailface
