// The POP3 family: one-call operations, the open session and the server's mail list.
#include "common.h"

using mailface::ApiLock;
using mailface::Guard;
using mailface::Live;
using mailface::Text;

namespace {
// Given by P3_ExecAuthDialog itself, both for refused arguments and for a password that does not
// fit back into the buffer; its other results come from ExecAuthDialog.
constexpr int kAuthDialogFailed = 3000;
// The caller's password buffer of the dialog login.
constexpr size_t kPasswordBuffer = 1024;

CIMPop3* Pop(void* handle) { return Live<CIMPop3>(handle, kObjPop3); }

// A mode other than 0 and 1 is refused here, before any connection is tried.
bool GoodMode(int mode) { return mode == 0 || mode == 1; }

// The skeleton's argument check of a protocol export: 20000 while it is refused, 0 once the
// arguments pass.
bool Arguments(CIMPop3& pop, bool good) {
  // A passing check also clears the code left by an earlier call, so this has to run before the
  // operation and not after it.
  pop.SetErrorCode(good ? 0 : kMailfaceErrorArgument);
  return good;
}

// The caller's number is cast but not followed until m_sessions is seen to hold it. A made-up
// value, or one already closed, gives nullptr.
CPop3Session* Session(CIMPop3& pop, intptr_t value) {
  auto* session = reinterpret_cast<CPop3Session*>(value);
  return value && pop.m_sessions.count(session) ? session : nullptr;
}

// The lists of the mail library are CDWordArray while KRW_CopyIntArray is given a CUIntArray, so
// the cells are moved over one by one.
CUIntArray Cells(const CDWordArray& from) {
  CUIntArray out;
  // The size is set first, because the loop assigns to existing cells and does not add any.
  out.SetSize(from.GetSize());
  for (INT_PTR i = 0; i < from.GetSize(); ++i) out[i] = from[i];
  return out;
}

// The content type without its parameters.
CString BareType(const CString& value) {
  // Works on a copy since Trim changes the string in place. Trimming comes first: SpanExcluding
  // stops at the first listed character, so " text/html" would otherwise give an empty type.
  // "text/plain; charset=utf-8" gives "text/plain".
  CString type = value;
  type.Trim();
  return type.SpanExcluding("; \r\n");
}
}  // namespace

CIMPop3::~CIMPop3() {
  // Sessions the caller never closed: nothing is said to the server and no state is written.
  for (CPop3Session* session : m_sessions) delete session;
}

// Opens the server, keeps the header of one message after another, and closes again. The lists
// come back aligned by index; on an early stop they hold the messages fetched so far, so a caller
// may get entries together with a 0 result.
BOOL CIMPop3::ServerMailInfo(int apop, int fetchMode, const CString& server, int port, const CString& user,
                             const CString& password, CStringArray& ids, CDWordArray& sizes, CStringArray& headers) {
  ids.RemoveAll();
  sizes.RemoveAll();
  headers.RemoveAll();
  CDWordArray numbers;
  int statCount = 0;
  if (Opening(apop, server, port, user, password, numbers, sizes, ids, statCount, nullptr) == 1) {
    const int count = static_cast<int>(numbers.GetSize());
    // The first report gives the total with a count of 0, before anything is fetched. A refused
    // report cancels the run; without a callback nothing is reported.
    if (GetCallBackProc() && !Report({{"Recv_iTotalCount", count}, {"Recv_iCount", 0}})) {
      ExecForceCancel();
    } else {
      for (int i = 0; i < count; ++i) {
        // Reported before the message is fetched: with 3 messages the counts are 0, 1, 2, 3, and
        // the 3 arrives while the last one is still to come.
        if (GetCallBackProc() && !Report({{"Recv_iTotalCount", count}, {"Recv_iCount", i + 1}})) {
          ExecForceCancel();
          break;
        }
        CString text;
        const int number = static_cast<int>(numbers[i]);
        // sizes[i] belongs to numbers[i]; both were filled by Opening and share the index.
        const DWORD size = sizes[i];
        // Messages of 1 to 32767 bytes are fetched whole unless fetchMode is 1. A size of 0, or of
        // 32768 and more, takes TOP with 0 body lines, which keeps large bodies off the line.
        BOOL fetched = fetchMode != 1 && size >= 1 && size <= 32767 ? SendRetr(number, text, static_cast<int>(size))
                                                                    : SendTop(number, 0, text);
        // A failed fetch ends the loop instead of skipping the message: headers are matched to ids
        // and sizes by index, so a gap would shift all later entries.
        if (!fetched) break;
        int end = text.Find("\r\n\r\n");
        // Keeps the line end of the last header line and drops the blank line and the body. In "A:
        // b\r\n\r\nbody" the mark is found at 4, and Left(6) gives "A: b\r\n". Text without a
        // blank line is kept whole.
        headers.Add(end < 0 ? text : text.Left(end + 2));
      }
    }
  }
  // Reached on every path, including a failed opening and a cancelled run.
  Ending();
  // The lists stay aligned by message: only the messages whose header was kept.
  ids.SetSize(headers.GetSize());
  // With 5 messages and a failure on the fourth, 3 headers were kept, so both lists are cut to 3.
  // After a failed opening they are cut to 0.
  sizes.SetSize(headers.GetSize());
  return GetLastError() == 0;
}

extern "C" {
int P3_ExecAuth(void* handle, int mode, const char* server, int port, const char* user, const char* password) {
  Guard api(ApiLock());
  CIMPop3* pop = Pop(handle);
  if (!pop || !Arguments(*pop, GoodMode(mode) && server && user && password)) return 0;
  // Created only once the arguments have passed, and kept until the protocol call has returned.
  SessionRun run(pop->m_runningThread);
  return pop->ExecAuth(mode, server, port, user, password);
}

int P3_ExecAuthDialog(void* handle, int mode, const char* server, int port, const char* user, char* password,
                      int* save) {
  Guard api(ApiLock());
  CIMPop3* pop = Pop(handle);
  mailface::Secret secret;
  // Does not go through Arguments: a refusal here is told by the return value alone, and the error
  // code stays as it was.
  if (!pop || !GoodMode(mode) || !server || !user || !save ||
      !mailface::ReadBounded(password, kPasswordBuffer, secret.text))
    return kAuthDialogFailed;
  // The dialog works on a copy, and *save is written after the call has ended.
  int keep = *save;
  int result;
  {
    // The block ends the run before the caller's password buffer is written.
    SessionRun run(pop->m_runningThread);
    result = pop->ExecAuthDialog(mode, server, port, user, secret.text, keep);
  }
  // The buffer holds what its size allows; a longer password from the dialog is not written.
  if (!mailface::CopyInto(password, kPasswordBuffer, secret.text)) result = kAuthDialogFailed;
  *save = keep;
  return result;
}

int P3_ExecGetUIDL(void* handle, int mode, const char* server, int port, const char* user, const char* password,
                   const char* statePath, int* out) {
  Guard api(ApiLock());
  CIMPop3* pop = Pop(handle);
  if (!pop || !Arguments(*pop, GoodMode(mode) && server && user && password && statePath && out)) return 0;
  SessionRun run(pop->m_runningThread);
  // Starts at 0 and is handed out even when the call fails, so the caller's output is always set
  // once the arguments have passed.
  int value = 0;
  BOOL result = pop->ExecGetUIDL(mode, server, port, user, password, statePath, value);
  *out = value;
  return result;
}

intptr_t P3_ExecOpenServer(void* handle, int mode, const char* server, int port, const char* user,
                           const char* password, const char* statePath, int sizeLimit, int* count,
                           int32_t*** numbers) {
  Guard api(ApiLock());
  CIMPop3* pop = Pop(handle);
  if (!pop || !Arguments(*pop, GoodMode(mode) && server && user && password && statePath && count && numbers))
    return 0;
  CDWordArray fresh;
  CPop3Session* session;
  {
    SessionRun run(pop->m_runningThread);
    session = pop->ExecOpenServer(mode, server, port, user, password, statePath, static_cast<DWORD>(sizeLimit), fresh);
  }
  // On failure neither the count nor the numbers are written, and no session is recorded.
  if (!session) return 0;
  // The session must be in this set before its value goes out; the later calls accept only values
  // found here, and the destructor deletes what is left in it.
  pop->m_sessions.insert(session);
  CUIntArray cells = Cells(fresh);
  KRW_CopyIntArray(numbers, &cells);
  *count = static_cast<int>(fresh.GetSize());
  return reinterpret_cast<intptr_t>(session);
}

int P3_ExecRecvMail(void* handle, intptr_t sessionValue, int number, char** out, int* outLength) {
  Guard api(ApiLock());
  CIMPop3* pop = Pop(handle);
  // The handle is tested apart from the other arguments, because the session can only be looked up
  // in an existing object.
  if (!pop) return 0;
  CPop3Session* session = Session(*pop, sessionValue);
  if (!Arguments(*pop, session && out && outLength)) return 0;
  CString text;
  POSITION received;
  {
    SessionRun run(pop->m_runningThread);
    received = pop->ExecRecvMail(session, static_cast<DWORD>(number), text);
  }
  // The returned position serves only as a sign of success; the mail itself is in text.
  return received ? KRW_CopyString(out, outLength, &text) : 0;
}

int P3_ExecDeleteMail(void* handle, intptr_t sessionValue, int number) {
  Guard api(ApiLock());
  CIMPop3* pop = Pop(handle);
  if (!pop) return 0;
  CPop3Session* session = Session(*pop, sessionValue);
  if (!Arguments(*pop, session != nullptr)) return 0;
  SessionRun run(pop->m_runningThread);
  return pop->ExecDeleteMail(session, static_cast<DWORD>(number));
}

int P3_ExecCloseServer(void* handle, intptr_t sessionValue) {
  Guard api(ApiLock());
  CIMPop3* pop = Pop(handle);
  if (!pop) return 0;
  CPop3Session* session = Session(*pop, sessionValue);
  if (!Arguments(*pop, session != nullptr)) return 0;
  // Taken out of the set before closing, so the value is refused from here on whatever the close
  // returns, and the destructor can't delete a session already handed to ExecCloseServer.
  pop->m_sessions.erase(session);
  SessionRun run(pop->m_runningThread);
  return pop->ExecCloseServer(session);
}

int P3_ExecRecvMailSV(void* handle, int mode, const char* server, int port, const char* user, const char* password,
                      int deleteFlag, const char* text, char* const* ids, int* count, char*** messages,
                      int32_t*** lengths) {
  Guard api(ApiLock());
  CIMPop3* pop = Pop(handle);
  if (!pop ||
      !Arguments(*pop, GoodMode(mode) && server && user && password && text && ids && count && messages && lengths))
    return 0;
  CStringArray wanted;
  KRW_ZCopyStringArrayAZ(&wanted, ids);
  CStringPtrArray received;
  BOOL result;
  {
    SessionRun run(pop->m_runningThread);
    result = pop->ExecRecvMailSV(mode, server, port, user, password, deleteFlag, wanted, received);
  }
  // Copied out whatever the result is, so messages received before a failure still reach the
  // caller, and the count matches them.
  KRW_CopyStringArrayEx(messages, lengths, &received);
  *count = static_cast<int>(received.GetSize());
  return result;
}

int P3_ExecDeleteMailSV(void* handle, int mode, const char* server, int port, const char* user, const char* password,
                        const char* text, char* const* ids, int* out) {
  Guard api(ApiLock());
  CIMPop3* pop = Pop(handle);
  if (!pop || !Arguments(*pop, GoodMode(mode) && server && user && password && text && ids && out)) return 0;
  CStringArray wanted;
  KRW_ZCopyStringArrayAZ(&wanted, ids);
  SessionRun run(pop->m_runningThread);
  // Handed out on failure too, so the caller can see how many were reported deleted.
  int deleted = 0;
  BOOL result = pop->ExecDeleteMailSV(mode, server, port, user, password, wanted, deleted);
  *out = deleted;
  return result;
}

int P3_ExecDeleteMailOfRecieve(void* handle, int mode, const char* server, int port, const char* user,
                               const char* password, const char* statePath, int* out) {
  Guard api(ApiLock());
  CIMPop3* pop = Pop(handle);
  if (!pop || !Arguments(*pop, GoodMode(mode) && server && user && password && statePath && out)) return 0;
  SessionRun run(pop->m_runningThread);
  int deleted = 0;
  BOOL result = pop->ExecDeleteMailOfRecieve(mode, server, port, user, password, statePath, deleted);
  *out = deleted;
  return result;
}

int P3_ExecGetServerMailInfoSV(void* handle, int mode, int fetchMode, const char* server, int port, const char* user,
                               const char* password, int* count, char*** ids, char*** subjects, char*** senders,
                               int32_t*** times, int32_t*** sizes, char*** types, int32_t*** documents) {
  Guard api(ApiLock());
  CIMPop3* pop = Pop(handle);
  if (!pop || !Arguments(*pop, GoodMode(mode) && server && user && password && count && ids && subjects &&
                                   senders && times && sizes && types && documents))
    return 0;
  CStringArray idList, headers;
  CDWordArray sizeList;
  {
    SessionRun run(pop->m_runningThread);
    // The return value is not used here: the lists hold what could be fetched, and the last error
    // is read at the end.
    pop->ServerMailInfo(mode, fetchMode, server, port, user, password, idList, sizeList, headers);
  }
  CStringArray subjectList, senderList, typeList;
  CUIntArray timeList, documentList;
  // Each pass adds exactly one entry to every list, so all of them line up with the ids and sizes,
  // which ServerMailInfo has already cut to the number of headers.
  for (INT_PTR i = 0; i < headers.GetSize(); ++i) {
    CMailText mail;
    mail.ParseServerMailInfo(headers[i]);
    subjectList.Add(mail.GetSubjectD());
    senderList.Add(mail.GetFromD());
    int sent = mail.GetSendTimeD();
    // A missing time stays -1. It is stored in an unsigned cell as 4294967295 and reads as -1
    // again through the caller's 32-bit signed output.
    timeList.Add(static_cast<UINT>(sent == -1 ? -1 : CMailText::GMTToLocalTime(sent)));
    typeList.Add(BareType(mail.GetContentTypeD()));
    CString ignored;
    // Only the presence of the field counts; its value is dropped and the cell is 1 or 0.
    documentList.Add(mail.FindD("X-Pl-Document", ignored) ? 1 : 0);
  }
  CUIntArray sizeCells = Cells(sizeList);
  KRW_CopyStringArrayAZ(ids, &idList);
  KRW_CopyStringArrayAZ(subjects, &subjectList);
  KRW_CopyStringArrayAZ(senders, &senderList);
  KRW_CopyIntArray(times, &timeList);
  KRW_CopyIntArray(sizes, &sizeCells);
  KRW_CopyStringArrayAZ(types, &typeList);
  KRW_CopyIntArray(documents, &documentList);
  *count = static_cast<int>(headers.GetSize());
  // The lists and the count have been written by now, so a 0 here can come with a partial list.
  return pop->GetLastError() == 0 ? 1 : 0;
}
}  // extern "C"
