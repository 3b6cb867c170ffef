// The mailbox family: a local index file and data file of messages.
#include <cstring>
#include <string_view>

#include "common.h"

using mailface::ApiLock;
using mailface::Guard;

namespace {
// The kind is checked before the cast, so a null handle or one of another kind gives nullptr,
// which the exports below answer with 0.
CIMMailBox* Box(void* handle) {
  return handle && KRW_IsKindObject(handle) == kObjMailBox ? static_cast<CIMMailBox*>(handle) : nullptr;
}

// A position comes from the caller: it is used only when it is one of this mailbox's own, so
// a stale or made-up value gives 0 instead of a walk through freed memory.
POSITION Known(const CIMMailBox& box, intptr_t value) {
  // 0 is the value for no position, as handed out when a walk has reached its end, so it never
  // needs a search.
  if (!value) return nullptr;
  for (POSITION pos = box.GetHeadPosition(); pos;) {
    POSITION here = pos;
    // This call moves pos on, so the place before the step has to be kept in here; comparing pos
    // afterwards would match the wrong message.
    box.GetNextIndex(pos);
    // The caller's number is only compared, never turned into a POSITION; what goes back is the
    // list's own value. The search is linear, so a caller's walk over n messages costs about n * n
    // / 2 steps.
    if (reinterpret_cast<intptr_t>(here) == value) return here;
  }
  return nullptr;
}

// The callers' buffers hold a path of the mail library's limit; a longer one is refused
// rather than written past the buffer.
int CopyPath(const CString& path, char* buffer) {
  // The buffer carries no size in the call, so every caller must supply kMailfacePathBuffer bytes.
  // A null buffer gives 0.
  return buffer && mailface::CopyInto(buffer, kMailfacePathBuffer, path) ? 1 : 0;
}

// An output is optional: with either pointer null, the field is skipped and nothing is written for
// it.
void CopyField(const CString& value, char** out, int* outLength) {
  if (out && outLength) KRW_CopyString(out, outLength, &value);
}

void CopyIndex(const CMailIndex& entry, char** from, int* fromLength, char** to, int* toLength, char** subject,
               int* subjectLength, char** id, int* idLength) {
  CopyField(entry.strSender, from, fromLength);
  CopyField(entry.strRecipients, to, toLength);
  CopyField(entry.strSubject, subject, subjectLength);
  CopyField(entry.strMessageID, id, idLength);
}
}  // namespace

extern "C" {
int MB_InitMailBox(void* handle, const char* indexFile, const char* dataFile) {
  Guard api(ApiLock());
  CIMMailBox* box = Box(handle);
  // Both paths are required. The 1 below says that the call was made, not that the files could be
  // read.
  if (!box || !indexFile || !dataFile) return 0;
  box->InitMailBox(indexFile, dataFile);
  return 1;
}

int MB_TermMailBox(void* handle) {
  Guard api(ApiLock());
  CIMMailBox* box = Box(handle);
  if (!box) return 0;
  box->TermMailBox();
  return 1;
}

int MB_ReadMailBox(void* handle) {
  Guard api(ApiLock());
  CIMMailBox* box = Box(handle);
  return box ? box->ReadMailBox() : 0;
}

int MB_WriteMailBox(void* handle) {
  Guard api(ApiLock());
  CIMMailBox* box = Box(handle);
  return box ? box->WriteMailBox() : 0;
}

int MB_GetIndexFileName(void* handle, char* buffer) {
  Guard api(ApiLock());
  CIMMailBox* box = Box(handle);
  return box ? CopyPath(box->GetIndexFileName(), buffer) : 0;
}

int MB_GetDataFileName(void* handle, char* buffer) {
  Guard api(ApiLock());
  CIMMailBox* box = Box(handle);
  return box ? CopyPath(box->GetDataFileName(), buffer) : 0;
}

int MB_GetCount(void* handle) {
  Guard api(ApiLock());
  CIMMailBox* box = Box(handle);
  return box ? box->GetCount() : 0;
}

intptr_t MB_Add(void* handle, const char* text, int length) {
  Guard api(ApiLock());
  CIMMailBox* box = Box(handle);
  // A length of 0 or less is refused before the cast to size_t, where -1 would become a huge
  // count. The text is taken by its length, so a NUL byte inside it does not end it.
  if (!box || !text || length <= 0) return 0;
  return reinterpret_cast<intptr_t>(box->Add(CString(std::string_view(text, static_cast<size_t>(length))), 0, 0));
}

int MB_RemoveAt(void* handle, intptr_t position) {
  Guard api(ApiLock());
  CIMMailBox* box = Box(handle);
  // A position is found only when there is a mailbox, so testing pos alone also covers box in the
  // call below.
  POSITION pos = box ? Known(*box, position) : nullptr;
  return pos ? box->RemoveAt(pos) : 0;
}

int MB_GetAtIndex(void* handle, intptr_t position, char** from, int* fromLength, char** to, int* toLength,
                  char** subject, int* subjectLength, char** id, int* idLength) {
  Guard api(ApiLock());
  CIMMailBox* box = Box(handle);
  POSITION pos = box ? Known(*box, position) : nullptr;
  CMailIndex* entry = pos ? box->GetAtIndex(pos) : nullptr;
  if (!entry) return 0;
  CopyIndex(*entry, from, fromLength, to, toLength, subject, subjectLength, id, idLength);
  return 1;
}

int MB_GetAtData(void* handle, intptr_t position, char** out, int* outLength) {
  Guard api(ApiLock());
  CIMMailBox* box = Box(handle);
  POSITION pos = box ? Known(*box, position) : nullptr;
  // The outputs are tested before the message is read, so a call that could not deliver its text
  // does no reading.
  if (!pos || !out || !outLength) return 0;
  CString text;
  if (!box->GetAtData(pos, text)) return 0;
  return KRW_CopyString(out, outLength, &text);
}

intptr_t MB_GetHeadPosition(void* handle) {
  Guard api(ApiLock());
  CIMMailBox* box = Box(handle);
  return box ? reinterpret_cast<intptr_t>(box->GetHeadPosition()) : 0;
}

int MB_GetNextIndex(void* handle, intptr_t* position, char** from, int* fromLength, char** to, int* toLength,
                    char** subject, int* subjectLength, char** id, int* idLength) {
  Guard api(ApiLock());
  CIMMailBox* box = Box(handle);
  POSITION pos = box && position ? Known(*box, *position) : nullptr;
  if (!pos) return 0;
  // The entry belongs to the position passed in, while pos moves on to the next message. The
  // caller's position is stored only after the entry is known to exist; on a 0 result it stays as
  // it was. After the last message it becomes 0, and the next call then returns 0.
  CMailIndex* entry = box->GetNextIndex(pos);
  if (!entry) return 0;
  CopyIndex(*entry, from, fromLength, to, toLength, subject, subjectLength, id, idLength);
  *position = reinterpret_cast<intptr_t>(pos);
  return 1;
}

int MB_GetNextData(void* handle, intptr_t* position, char** out, int* outLength) {
  Guard api(ApiLock());
  CIMMailBox* box = Box(handle);
  POSITION pos = box && position ? Known(*box, *position) : nullptr;
  if (!pos || !out || !outLength) return 0;
  CString text;
  // The new position is stored whether or not the text was read, unlike in MB_GetNextIndex. A
  // caller therefore can't take a 0 result alone as the end of the list; it has to look at the
  // position as well.
  BOOL read = box->GetNextData(pos, text);
  *position = reinterpret_cast<intptr_t>(pos);
  return read ? KRW_CopyString(out, outLength, &text) : 0;
}
}  // extern "C"
