// The mail text family: the root record, the body groups, the file forms of the parts and the
// parts of one content type.
#include "common.h"

using mailface::ApiLock;
using mailface::CopyList;
using mailface::Guard;
using mailface::Live;
using mailface::Wanted;

namespace {
CIMMailText* Text(void* handle) { return Live<CIMMailText>(handle, kObjMailText); }

template <class T>
T* If(bool wanted, T& value) {
  return wanted ? &value : nullptr;
}

void CopyText(char** out, int* length, const CString& value) {
  if (Wanted(out, length)) KRW_CopyString(out, length, &value);
}

// A position comes from the caller: it is followed only when it is one of the object's own
// body groups.
POSITION KnownGroup(CIMMailText& text, intptr_t value) {
  if (!value) return nullptr;
  for (POSITION pos = text.GetMainHeadPosition(); pos;) {
    POSITION here = pos;
    text.listMain.GetNext(pos);
    if (reinterpret_cast<intptr_t>(here) == value) return here;
  }
  return nullptr;
}

// One of the four file readers, asked only for the outputs the caller wants.
template <class Read>
int Files(void* handle, char*** types, int32_t*** typeLengths, char*** names, int32_t*** nameLengths,
          char*** contentIds, int32_t*** contentIdLengths, char*** headers, int32_t*** headerLengths,
          char*** contents, int32_t*** contentLengths, char*** wholes, int32_t*** wholeLengths, Read read) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  if (!text) return 0;
  bool wantT = Wanted(types, typeLengths), wantN = Wanted(names, nameLengths);
  bool wantC = Wanted(contentIds, contentIdLengths), wantH = Wanted(headers, headerLengths);
  bool wantB = Wanted(contents, contentLengths), wantW = Wanted(wholes, wholeLengths);
  CStringArray t, n, c;
  CStringPtrArray h, b, w;
  read(*text, If(wantT, t), If(wantN, n), If(wantC, c), If(wantH, h), If(wantB, b), If(wantW, w));
  int last = 0;
  if (wantT) CopyList(types, typeLengths, t, last);
  if (wantN) CopyList(names, nameLengths, n, last);
  if (wantC) CopyList(contentIds, contentIdLengths, c, last);
  if (wantH) CopyList(headers, headerLengths, h, last);
  if (wantB) CopyList(contents, contentLengths, b, last);
  if (wantW) CopyList(wholes, wholeLengths, w, last);
  return last;
}

int Parts(void* handle, const char* type, int* count, char*** names, char*** contentIds, char*** headers,
          int32_t*** headerLengths, char*** bodies, int32_t*** bodyLengths, bool decoded) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  if (!text || !count || !names || !contentIds || !headers || !headerLengths || !bodies || !bodyLengths) return 0;
  CStringArray n, c;
  CStringPtrArray h, b;
  CString wanted = mailface::Text(type);
  BOOL result = decoded ? text->GetPartD(wanted, &n, &c, &h, &b) : text->GetPartE(wanted, &n, &c, &h, &b);
  KRW_CopyStringArrayAZ(names, &n);
  KRW_CopyStringArrayAZ(contentIds, &c);
  KRW_CopyStringArrayEx(headers, headerLengths, &h);
  *count = KRW_CopyStringArrayEx(bodies, bodyLengths, &b);
  return result;
}
}  // namespace

extern "C" {
int MT_GetRoot(void* handle, int* headerMode, char** subject, int* subjectLength, char** from, int* fromLength,
               char** to, int* toLength, char** cc, int* ccLength, char** bcc, int* bccLength, int* fieldCount,
               char*** names, int32_t*** nameLengths, char*** values, int32_t*** valueLengths) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  if (!text) return 0;
  int mode = 0;
  CString s, f, t, c, b;
  CStringArray n, v;
  bool wantN = Wanted(names, nameLengths), wantV = Wanted(values, valueLengths);
  text->GetRoot(&mode, If(Wanted(subject, subjectLength), s), If(Wanted(from, fromLength), f),
                If(Wanted(to, toLength), t), If(Wanted(cc, ccLength), c), If(Wanted(bcc, bccLength), b),
                If(wantN, n), If(wantV, v));
  if (headerMode) *headerMode = mode ? 1 : 0;
  CopyText(subject, subjectLength, s);
  CopyText(from, fromLength, f);
  CopyText(to, toLength, t);
  CopyText(cc, ccLength, c);
  CopyText(bcc, bccLength, b);
  int copiedNames = wantN ? KRW_CopyStringArray(names, nameLengths, &n) : 0;
  int copiedValues = wantV ? KRW_CopyStringArray(values, valueLengths, &v) : 0;
  if (fieldCount) {
    *fieldCount = copiedNames;
    *fieldCount = copiedValues;
  }
  return 1;
}

intptr_t MT_GetMainHeadPosition(void* handle) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  return text ? reinterpret_cast<intptr_t>(text->GetMainHeadPosition()) : 0;
}

int MT_GetMainNext(void* handle, intptr_t* position, char** type, int* typeLength, char** name, int* nameLength,
                   char** fileName, int* fileNameLength, char** contentId, int* contentIdLength, char** content,
                   int* contentLength, char*** types, int32_t*** typeLengths, char*** names, int32_t*** nameLengths,
                   char*** fileNames, int32_t*** fileNameLengths, char*** contentIds, int32_t*** contentIdLengths,
                   char*** contents, int32_t*** contentLengths, char** header, int* headerLength, char*** headers,
                   int32_t*** headerLengths) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  POSITION pos = text && position ? KnownGroup(*text, *position) : nullptr;
  if (!pos) return 0;
  CString t, n, f, c, b, h;
  CStringArray ts, ns, fs, cs;
  CStringPtrArray bs, hs;
  bool wantTs = Wanted(types, typeLengths), wantNs = Wanted(names, nameLengths);
  bool wantFs = Wanted(fileNames, fileNameLengths), wantCs = Wanted(contentIds, contentIdLengths);
  bool wantBs = Wanted(contents, contentLengths), wantHs = Wanted(headers, headerLengths);
  text->GetMainNext(pos, If(Wanted(type, typeLength), t), If(Wanted(name, nameLength), n),
                    If(Wanted(fileName, fileNameLength), f), If(Wanted(contentId, contentIdLength), c),
                    If(Wanted(content, contentLength), b), If(wantTs, ts), If(wantNs, ns), If(wantFs, fs),
                    If(wantCs, cs), If(wantBs, bs), If(Wanted(header, headerLength), h), If(wantHs, hs));
  *position = reinterpret_cast<intptr_t>(pos);
  CopyText(type, typeLength, t);
  CopyText(name, nameLength, n);
  CopyText(fileName, fileNameLength, f);
  CopyText(contentId, contentIdLength, c);
  CopyText(content, contentLength, b);
  CopyText(header, headerLength, h);
  int last = 0;
  if (wantTs) CopyList(types, typeLengths, ts, last);
  if (wantNs) CopyList(names, nameLengths, ns, last);
  if (wantFs) CopyList(fileNames, fileNameLengths, fs, last);
  if (wantCs) CopyList(contentIds, contentIdLengths, cs, last);
  if (wantBs) CopyList(contents, contentLengths, bs, last);
  if (wantHs) CopyList(headers, headerLengths, hs, last);
  return last;
}

#define MAILFACE_FILES(Export, Method)                                                                              \
  int Export(void* h, char*** t, int32_t*** tl, char*** n, int32_t*** nl, char*** c, int32_t*** cl, char*** hd,  \
             int32_t*** hl, char*** b, int32_t*** bl, char*** w, int32_t*** wl) {                                \
    return Files(h, t, tl, n, nl, c, cl, hd, hl, b, bl, w, wl,                                                   \
                 [](CIMMailText& text, CStringArray* a1, CStringArray* a2, CStringArray* a3, CStringPtrArray* a4, \
                    CStringPtrArray* a5, CStringPtrArray* a6) { text.Method(a1, a2, a3, a4, a5, a6); });           \
  }
MAILFACE_FILES(MT_GetMainFileE, GetMainFileE)
MAILFACE_FILES(MT_GetMainFileD, GetMainFileD)
MAILFACE_FILES(MT_GetAttachFileE, GetAttachFileE)
MAILFACE_FILES(MT_GetAttachFileD, GetAttachFileD)
#undef MAILFACE_FILES

int MT_GetPartD(void* handle, const char* type, int* count, char*** names, char*** contentIds, char*** headers,
                int32_t*** headerLengths, char*** bodies, int32_t*** bodyLengths) {
  return Parts(handle, type, count, names, contentIds, headers, headerLengths, bodies, bodyLengths, true);
}
int MT_GetPartE(void* handle, const char* type, int* count, char*** names, char*** contentIds, char*** headers,
                int32_t*** headerLengths, char*** bodies, int32_t*** bodyLengths) {
  return Parts(handle, type, count, names, contentIds, headers, headerLengths, bodies, bodyLengths, false);
}
}  // extern "C"
