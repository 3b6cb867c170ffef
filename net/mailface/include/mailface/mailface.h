// mailface: the mail library offered to plain callers through flat functions. Objects are
// handed out as registered handles and every result as registered memory, so that a caller
// holding neither the library's classes nor its strings can check, use and free them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mfc/afxwin.h"
#include "mfc/coll.h"

class CStringPtrArray;

// Object kinds of the object table.
enum {
  kObjStart = 0, kObjNone = 1, kObjEtc = 2, kObjMailText = 3, kObjDialUpTerminal = 4, kObjPop3 = 5,
  kObjSmtp = 6, kObjMailBox = 7, kObjMailUniqueID = 8, kObjEnd = 9
};
// Memory kinds of the memory table.
enum {
  kMemStart = 0, kMemNone = 1, kMemEtc = 2, kMemString = 3, kMemStringArrayAZ = 4, kMemStringArray = 5,
  kMemStringArrayEx = 6, kMemInt = 7, kMemIntArray = 8, kMemPtr = 9, kMemPtrArray = 10, kMemEnd = 11
};

// The record the memory table keeps for each block; KRW_GetMemInfo hands out its address.
struct KrwMemInfo {
  int32_t kind;
  int32_t count;  // elements (list blocks count their null last slot)
  int32_t size;   // bytes per element: list slots and pointer cells are pointer-sized
};

// What the object table keeps for each registered object.
class CObjectInfo : public CObject {
  DECLARE_DYNCREATE(CObjectInfo)
 public:
  CObjectInfo() = default;
  ~CObjectInfo() override;
  int32_t m_kind = kObjNone;
  CObject* m_attached = nullptr;  // owned
};

// The caller's progress procedure of the session families: user data, code, value; 0 stops.
typedef int32_t (*MailfaceCallBack)(void* user, int32_t code, intptr_t value);

// The size of the callers' buffers for mailbox paths.
constexpr size_t kMailfacePathBuffer = 260;

// Error codes mailface owns.
enum { kMailfaceErrorArgument = 20000, kMailfaceErrorHandle = 20001 };

// The header fields read in raw (E) and decoded (D) form.
#define MAILFACE_FIELDS(X) X(Buffer) X(Header) X(InReplyTo) X(References) X(Re) X(Subject) X(From) X(To) X(Cc) X(Bcc) X(Sender) X(ReplyTo) X(MailReplyTo) X(MailFollowupTo) X(ContentType) X(TargetName) X(FileName) X(ContentTransferEncoding) X(ContentDescription) X(ContentDisposition) X(ContentID) X(ReturnPath) X(Received) X(Comment) X(SendDate) X(MimeVersion) X(MessageID) X(XSpecialAction) X(XMailer) X(XPriority) X(XUIDL)

extern "C" {
// ---- object registry
PEL_EXPORT int KRW_InitObjectManager();
PEL_EXPORT int KRW_TermObjectManager();
PEL_EXPORT int KRW_GarbageObjectManager();
PEL_EXPORT int KRW_TraceObjectManager();
PEL_EXPORT CObjectInfo* KRW_GetObjectInfo(void* handle);
PEL_EXPORT int KRW_IsKindObject(void* handle);
PEL_EXPORT const char* KRW_ConvertObjectString(int kind);
PEL_EXPORT int KRW_EntryObject(CObject* object, CObject* info);
PEL_EXPORT int KRW_RemoveObject(void* handle);
// ---- memory manager
PEL_EXPORT int KRW_InitMemManager();
PEL_EXPORT int KRW_TermMemManager();
PEL_EXPORT int KRW_GarbageMemManager();
PEL_EXPORT int KRW_TraceMemManager();
PEL_EXPORT KrwMemInfo* KRW_GetMemInfo(void* block);
PEL_EXPORT int KRW_IsKindMem(void* block);
PEL_EXPORT const char* KRW_ConvertMemString(int kind);
PEL_EXPORT void* KRW_Malloc(int kind, int count, int size);
PEL_EXPORT int KRW_Free(void* block);
PEL_EXPORT int KRW_GarbageCollection();
PEL_EXPORT const char* KRW_GetPlkIMailVersion();
PEL_EXPORT char* KRW_Strcpy(char* destination, const char* source);
// ---- library objects to caller memory
PEL_EXPORT int KRW_CopyStringAZ(char** out, const CString* source);
PEL_EXPORT int KRW_CopyString(char** out, int* outLength, const CString* source);
PEL_EXPORT int KRW_CopyInt(int32_t** out, int value);
PEL_EXPORT int KRW_CopyPtr(void*** out, void* value);
PEL_EXPORT int KRW_CopyStringArrayAZ(char*** out, const CObject* source);
PEL_EXPORT int KRW_CopyStringArray(char*** out, int32_t*** outLengths, const CObject* source);
PEL_EXPORT int KRW_CopyStringArrayEx(char*** out, int32_t*** outLengths, const CStringPtrArray* source);
PEL_EXPORT int KRW_CopyIntArray(int32_t*** out, const CObject* source);
PEL_EXPORT int KRW_CopyPtrArray(void**** out, const CObject* source);
// ---- caller memory to library objects
PEL_EXPORT int KRW_ZCopyStringAZ(CString* destination, const char* text);
PEL_EXPORT int KRW_ZCopyString(CString* destination, const char* text, int length);
PEL_EXPORT int KRW_ZCopyStringArrayAZ(CObject* destination, char* const* texts);
PEL_EXPORT int KRW_ZCopyStringArray(CObject* destination, char* const* texts, int32_t* const* lengths);
PEL_EXPORT int KRW_ZCopyStringArrayEx(CStringPtrArray* destination, char* const* texts, int32_t* const* lengths);
PEL_EXPORT int KRW_ZCopyIntArray(CObject* destination, int32_t* const* values);
PEL_EXPORT int KRW_ZCopyInt(intptr_t* destination, intptr_t value);
PEL_EXPORT int KRW_ZCopyPtr(intptr_t* destination, intptr_t value);
PEL_EXPORT int KRW_ZCopyPtrArray(CObject* destination, void* const* values);

// ---- the families' frame
PEL_EXPORT void* MT_Init();
PEL_EXPORT int MT_Term(void* handle);
PEL_EXPORT int MT_Free(void* block);
PEL_EXPORT void* DT_Init();
PEL_EXPORT int DT_Term(void* handle);
PEL_EXPORT int DT_Free(void* block);
PEL_EXPORT void* P3_Init();
PEL_EXPORT int P3_Term(void* handle);
PEL_EXPORT int P3_Free(void* block);
PEL_EXPORT void* SP_Init();
PEL_EXPORT int SP_Term(void* handle);
PEL_EXPORT int SP_Free(void* block);
PEL_EXPORT void* MB_Init();
PEL_EXPORT int MB_Term(void* handle);
PEL_EXPORT int MB_Free(void* block);
PEL_EXPORT void* MU_Init();
PEL_EXPORT int MU_Term(void* handle);
PEL_EXPORT int MU_Free(void* block);
PEL_EXPORT int P3_EntryCallBack(void* handle, void* user, MailfaceCallBack callback);
PEL_EXPORT int SP_EntryCallBack(void* handle, void* user, MailfaceCallBack callback);
// Work from any thread, also while another thread runs an operation of the session.
PEL_EXPORT int P3_ExecCancel(void* handle);
PEL_EXPORT int SP_ExecCancel(void* handle);
PEL_EXPORT int P3_ExecClearCancel(void* handle);
PEL_EXPORT int SP_ExecClearCancel(void* handle);
PEL_EXPORT int P3_GetLastError(void* handle);
PEL_EXPORT int SP_GetLastError(void* handle);
PEL_EXPORT int P3_GetErrorMessage(void* handle, int code, char** outText, int* outLength);
PEL_EXPORT int SP_GetErrorMessage(void* handle, int code, char** outText, int* outLength);
// ---- mailbox (positions are the library's own, pointer-sized; 0 is none)
PEL_EXPORT int MB_InitMailBox(void* handle, const char* indexFile, const char* dataFile);
PEL_EXPORT int MB_TermMailBox(void* handle);
PEL_EXPORT int MB_ReadMailBox(void* handle);
PEL_EXPORT int MB_WriteMailBox(void* handle);
// The buffer holds kMailfacePathBuffer bytes; a longer path answers 0 and writes nothing.
PEL_EXPORT int MB_GetIndexFileName(void* handle, char* buffer);
PEL_EXPORT int MB_GetDataFileName(void* handle, char* buffer);
PEL_EXPORT int MB_GetCount(void* handle);
PEL_EXPORT intptr_t MB_Add(void* handle, const char* text, int length);
PEL_EXPORT int MB_RemoveAt(void* handle, intptr_t position);
PEL_EXPORT int MB_GetAtIndex(void* handle, intptr_t position, char** from, int* fromLength, char** to, int* toLength,
                             char** subject, int* subjectLength, char** id, int* idLength);
PEL_EXPORT int MB_GetAtData(void* handle, intptr_t position, char** out, int* outLength);
PEL_EXPORT intptr_t MB_GetHeadPosition(void* handle);
PEL_EXPORT int MB_GetNextIndex(void* handle, intptr_t* position, char** from, int* fromLength, char** to,
                               int* toLength, char** subject, int* subjectLength, char** id, int* idLength);
PEL_EXPORT int MB_GetNextData(void* handle, intptr_t* position, char** out, int* outLength);
// ---- unique-id map (entries and positions pointer-sized; 0 is none)
PEL_EXPORT int MU_Open(void* handle, const char* path, const char* server, const char* user);
PEL_EXPORT int MU_Read(void* handle);
PEL_EXPORT int MU_Write(void* handle);
PEL_EXPORT intptr_t MU_Lookup(void* handle, const char* id);
PEL_EXPORT intptr_t MU_Add(void* handle, const char* id, int time);
PEL_EXPORT int MU_RemoveAt(void* handle, const char* id);
PEL_EXPORT int MU_GetAt(void* handle, intptr_t entry, char** outId, int* outLength, int* outTime);
PEL_EXPORT intptr_t MU_MapGetStartPosition(void* handle);
PEL_EXPORT int MU_MapGetNextAssoc(void* handle, intptr_t* position, char** outId, int* outLength, int* outTime);
// ---- mail text: parsing and reading
PEL_EXPORT int MT_GetBufferE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetBufferD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetHeaderE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetHeaderD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetInReplyToE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetInReplyToD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetReferencesE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetReferencesD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetReE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetReD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetSubjectE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetSubjectD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetFromE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetFromD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetToE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetToD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetCcE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetCcD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetBccE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetBccD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetSenderE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetSenderD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetReplyToE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetReplyToD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetMailReplyToE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetMailReplyToD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetMailFollowupToE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetMailFollowupToD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetContentTypeE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetContentTypeD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetTargetNameE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetTargetNameD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetFileNameE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetFileNameD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetContentTransferEncodingE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetContentTransferEncodingD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetContentDescriptionE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetContentDescriptionD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetContentDispositionE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetContentDispositionD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetContentIDE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetContentIDD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetReturnPathE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetReturnPathD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetReceivedE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetReceivedD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetCommentE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetCommentD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetSendDateE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetSendDateD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetMimeVersionE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetMimeVersionD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetMessageIDE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetMessageIDD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetXSpecialActionE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetXSpecialActionD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetXMailerE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetXMailerD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetXPriorityE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetXPriorityD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetXUIDLE(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_GetXUIDLD(void* handle, char** out, int* outLength);
PEL_EXPORT int MT_ParseMailText(void* handle, const char* text, int length);
PEL_EXPORT int MT_ParseMailTextHeader(void* handle, const char* text, int length);
PEL_EXPORT int MT_FindE(void* handle, const char* name, int nameLength, char** out, int* outLength);
PEL_EXPORT int MT_FindD(void* handle, const char* name, int nameLength, char** out, int* outLength);
PEL_EXPORT int MT_FindEArray(void* handle, const char* name, int nameLength, char*** out, int32_t*** outLengths);
PEL_EXPORT int MT_FindDArray(void* handle, const char* name, int nameLength, char*** out, int32_t*** outLengths);
PEL_EXPORT int MT_GetNameValueE(void* handle, char*** names, int32_t*** nameLengths, char*** values,
                                int32_t*** valueLengths);
PEL_EXPORT int MT_GetNameValueD(void* handle, char*** names, int32_t*** nameLengths, char*** values,
                                int32_t*** valueLengths);
PEL_EXPORT int MT_GetAttachCount(void* handle);
// The send time in local time, seconds since 1970; 1 when the message gives one.
PEL_EXPORT int MT_GetSendTimeE_Part2(void* handle, int* out);
PEL_EXPORT int MT_GetSendTimeD_Part2(void* handle, int* out);
PEL_EXPORT int MT_GetPartCount(void* handle, const char* type);
PEL_EXPORT int MT_GetAttach(void* handle, char*** types, int32_t*** typeLengths, char*** names, int32_t*** nameLengths,
                            char*** fileNames, int32_t*** fileNameLengths, char*** contentIds,
                            int32_t*** contentIdLengths, char*** contents, int32_t*** contentLengths);
// ---- mail text: entering and building (list arguments are count-indexed)
PEL_EXPORT int MT_EntryRoot(void* handle, int headerMode, const char* subject, const char* from, const char* to,
                            const char* cc, const char* bcc, int count, const char* const* names,
                            const char* const* values);
PEL_EXPORT int MT_AddMain(void* handle, const char* type, const char* name, const char* fileName,
                          const char* contentId, const char* content, int contentLength, int count,
                          const char* const* types, const char* const* names, const char* const* fileNames,
                          const char* const* contentIds, const char* const* contents,
                          const int32_t* const* contentLengths);
PEL_EXPORT int MT_AddAttachOne(void* handle, const char* type, const char* name, const char* fileName,
                               const char* contentId, const char* content, int contentLength);
PEL_EXPORT int MT_AddAttach(void* handle, int count, const char* const* types, const char* const* names,
                            const char* const* fileNames, const char* const* contentIds, const char* const* contents,
                            const int32_t* const* contentLengths);
PEL_EXPORT int MT_BuildMailText(void* handle);
// ---- mail text: the root, the body groups (positions pointer-sized; 0 is none) and the parts
PEL_EXPORT int MT_GetRoot(void* handle, int* headerMode, char** subject, int* subjectLength, char** from,
                          int* fromLength, char** to, int* toLength, char** cc, int* ccLength, char** bcc,
                          int* bccLength, int* fieldCount, char*** names, int32_t*** nameLengths, char*** values,
                          int32_t*** valueLengths);
PEL_EXPORT intptr_t MT_GetMainHeadPosition(void* handle);
PEL_EXPORT int MT_GetMainNext(void* handle, intptr_t* position, char** type, int* typeLength, char** name,
                              int* nameLength, char** fileName, int* fileNameLength, char** contentId,
                              int* contentIdLength, char** content, int* contentLength, char*** types,
                              int32_t*** typeLengths, char*** names, int32_t*** nameLengths, char*** fileNames,
                              int32_t*** fileNameLengths, char*** contentIds, int32_t*** contentIdLengths,
                              char*** contents, int32_t*** contentLengths, char** header, int* headerLength,
                              char*** headers, int32_t*** headerLengths);
#define MAILFACE_FILES_DECL(Export)                                                                              \
  PEL_EXPORT int Export(void* handle, char*** types, int32_t*** typeLengths, char*** names, int32_t*** nameLengths, \
                        char*** contentIds, int32_t*** contentIdLengths, char*** headers, int32_t*** headerLengths, \
                        char*** contents, int32_t*** contentLengths, char*** wholes, int32_t*** wholeLengths);
MAILFACE_FILES_DECL(MT_GetMainFileE)
MAILFACE_FILES_DECL(MT_GetMainFileD)
MAILFACE_FILES_DECL(MT_GetAttachFileE)
MAILFACE_FILES_DECL(MT_GetAttachFileD)
#undef MAILFACE_FILES_DECL
PEL_EXPORT int MT_GetPartD(void* handle, const char* type, int* count, char*** names, char*** contentIds,
                           char*** headers, int32_t*** headerLengths, char*** bodies, int32_t*** bodyLengths);
PEL_EXPORT int MT_GetPartE(void* handle, const char* type, int* count, char*** names, char*** contentIds,
                           char*** headers, int32_t*** headerLengths, char*** bodies, int32_t*** bodyLengths);

// ---- POP3 (mode 0 USER/PASS, 1 APOP; session values pointer-sized, 0 is none)
PEL_EXPORT int P3_ExecAuth(void* handle, int mode, const char* server, int port, const char* user,
                           const char* password);
// The password buffer holds 1024 bytes; a longer password from the dialog is not written.
PEL_EXPORT int P3_ExecAuthDialog(void* handle, int mode, const char* server, int port, const char* user,
                                 char* password, int* save);
PEL_EXPORT int P3_ExecGetUIDL(void* handle, int mode, const char* server, int port, const char* user,
                              const char* password, const char* statePath, int* out);
PEL_EXPORT intptr_t P3_ExecOpenServer(void* handle, int mode, const char* server, int port, const char* user,
                                      const char* password, const char* statePath, int sizeLimit, int* count,
                                      int32_t*** numbers);
PEL_EXPORT int P3_ExecRecvMail(void* handle, intptr_t session, int number, char** out, int* outLength);
PEL_EXPORT int P3_ExecDeleteMail(void* handle, intptr_t session, int number);
PEL_EXPORT int P3_ExecCloseServer(void* handle, intptr_t session);
PEL_EXPORT int P3_ExecRecvMailSV(void* handle, int mode, const char* server, int port, const char* user,
                                 const char* password, int deleteFlag, const char* text, char* const* ids, int* count,
                                 char*** messages, int32_t*** lengths);
PEL_EXPORT int P3_ExecDeleteMailSV(void* handle, int mode, const char* server, int port, const char* user,
                                   const char* password, const char* text, char* const* ids, int* out);
PEL_EXPORT int P3_ExecDeleteMailOfRecieve(void* handle, int mode, const char* server, int port, const char* user,
                                          const char* password, const char* statePath, int* out);
PEL_EXPORT int P3_ExecGetServerMailInfoSV(void* handle, int mode, int fetchMode, const char* server, int port,
                                          const char* user, const char* password, int* count, char*** ids,
                                          char*** subjects, char*** senders, int32_t*** times, int32_t*** sizes,
                                          char*** types, int32_t*** documents);
// ---- SMTP
PEL_EXPORT intptr_t SP_ExecOpenServer(void* handle, const char* server, int port, int count);
PEL_EXPORT int SP_ExecSendMail(void* handle, intptr_t session, void* mailText, int sequence, int total);
PEL_EXPORT int SP_ExecCloseServer(void* handle, intptr_t session);
PEL_EXPORT int SP_SendMail(void* handle, const char* server, int port, const char* subject, const char* from,
                           const char* to, const char* cc, const char* bcc, const char* contentType, const char* name,
                           const char* body, int bodyLength, int attachCount, const char* const* attachTypes,
                           const char* const* attachNames, const char* const* attachContents,
                           const int32_t* const* attachLengths);
// ---- dial-up (-1 a bad handle or argument, -999 no dial-up library or entry; text buffers
// hold 1024 bytes, and an answer that would not fit is not written)
PEL_EXPORT int DT_IsLoading(void* handle);
PEL_EXPORT int DT_Config(void* handle, HWND window);
PEL_EXPORT int DT_Config2(void* handle, HWND window, char* entry);
PEL_EXPORT int DT_Login(void* handle, char* user, char* password, char* entry, int mode);
PEL_EXPORT int DT_Login2(void* handle, char* user, char* password, char* entry, int mode, HWND window);
PEL_EXPORT int DT_Login3(void* handle, char* user, char* password, char* entry, int mode, HWND window);
PEL_EXPORT int DT_Logout(void* handle);
PEL_EXPORT int DT_GetEntryName(void* handle, char* buffer);
PEL_EXPORT int DT_IsActiveEntryName(void* handle, const char* entry);
PEL_EXPORT int DT_LogoutEntryName(void* handle, const char* entry);
PEL_EXPORT int DT_GetEntryAll(void* handle, int* count, int32_t*** states, char*** names);
PEL_EXPORT int DT_GetDefaultUser(void* handle, const char* entry, char* user, char* password, int* keep);
PEL_EXPORT int DT_SetDefaultUser(void* handle, const char* entry, const char* user, const char* password, int keep);
PEL_EXPORT int DT_DisplayAccessPoint(void* handle);
}

// The library's start and end (run when the shared library is loaded and unloaded; the tests
// that link the code directly run them themselves). A failed start leaves both tables
// uncreated and refuses to make them later, so every export answers its failure value.
BOOL MailfaceStart();
void MailfaceEnd();
BOOL MailfaceStarted();
// The library's start and end as one static object of the shared library that carries them.
struct MailfaceLifetime {
  MailfaceLifetime() { MailfaceStart(); }
  ~MailfaceLifetime() { MailfaceEnd(); }
  MailfaceLifetime(const MailfaceLifetime&) = delete;
  MailfaceLifetime& operator=(const MailfaceLifetime&) = delete;
};
// mailface's own error texts (codes 20000 to 24999).
CString MailfaceErrorText(int code);
