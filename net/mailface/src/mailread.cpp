// The mail text family: the root record, the body groups, the file forms of the parts and the
// parts of one content type.
#include "common.h"

using mailface::ApiLock;
using mailface::Guard;
using mailface::ListResult;
using mailface::Live;
using mailface::TextResult;
using mailface::Wanted;

namespace {
CIMMailText* Text(void* handle) { return Live<CIMMailText>(handle, kObjMailText); }

// Turns a wanted flag into an optional argument: the address of the caller's list, or nullptr when
// the list is not asked for. The pointer refers to the caller's own variable, which must outlive
// the call that uses it.
template <class T>
T* If(bool wanted, T& value) {
  return wanted ? &value : nullptr;
}

// A position comes from the caller: it is followed only when it is one of the object's own
// body groups.
POSITION KnownGroup(CIMMailText& text, intptr_t value) {
  if (!value) return nullptr;
  for (POSITION pos = text.GetMainHeadPosition(); pos;) {
    POSITION here = pos;
    // Steps through the list itself rather than through GetMainNext, because only the positions
    // matter here and no part needs to be read. GetNext moves pos on, hence the copy in here.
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
  // Each result ties a list to the caller's pair of output pointers. Ask gives the reader the list
  // to fill, or null for an output that is not wanted.
  ListResult<CStringArray> t{types, typeLengths}, n{names, nameLengths}, c{contentIds, contentIdLengths};
  ListResult<CStringPtrArray> h{headers, headerLengths}, b{contents, contentLengths}, w{wholes, wholeLengths};
  // The argument order is the contract with the lambdas of MAILFACE_FILES: types, names, content
  // ids, headers, contents, wholes. The first three share one type and so do the last three, so
  // the compiler would not notice two of them swapped.
  read(*text, t.Ask(), n.Ask(), c.Ask(), h.Ask(), b.Ask(), w.Ask());
  // Copying comes last, once the reader has filled the lists; the return value is that of the
  // copying, not of the reader.
  return mailface::CopyLists(t, n, c, h, b, w);
}

int Parts(void* handle, const char* type, int* count, char*** names, char*** contentIds, char*** headers,
          int32_t*** headerLengths, char*** bodies, int32_t*** bodyLengths, bool decoded) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  // Unlike in Files, no output is optional: one null pointer refuses the call before anything is
  // read or written.
  if (!text || !count || !names || !contentIds || !headers || !headerLengths || !bodies || !bodyLengths) return 0;
  CStringArray n, c;
  CStringPtrArray h, b;
  // The type goes through mailface::Text and is not part of the check above, so a null type does
  // not refuse the call.
  CString wanted = mailface::Text(type);
  // The result is kept rather than acted on: the lists are copied out and the count is set even
  // when it is 0, so the outputs are written in both cases.
  BOOL result = decoded ? text->GetPartD(wanted, &n, &c, &h, &b) : text->GetPartE(wanted, &n, &c, &h, &b);
  // Names and content ids are handed out without lengths, headers and bodies with a length for
  // each entry. The count reported to the caller is the one from copying the bodies.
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
  TextResult s{subject, subjectLength}, f{from, fromLength}, t{to, toLength}, c{cc, ccLength}, b{bcc, bccLength};
  CStringArray n, v;
  // The answers are kept because they are needed twice: to ask GetRoot for the lists, and
  // afterwards to decide whether to copy them. Both uses must agree, or an unfilled list would be
  // copied.
  bool wantN = Wanted(names, nameLengths), wantV = Wanted(values, valueLengths);
  text->GetRoot(&mode, s.Ask(), f.Ask(), t.Ask(), c.Ask(), b.Ask(), If(wantN, n), If(wantV, v));
  // The caller sees just 0 or 1, whatever non-zero value the mode has.
  if (headerMode) *headerMode = mode ? 1 : 0;
  for (TextResult* out : {&s, &f, &t, &c, &b}) out->Copy();
  int copiedNames = wantN ? KRW_CopyStringArray(names, nameLengths, &n) : 0;
  int copiedValues = wantV ? KRW_CopyStringArray(values, valueLengths, &v) : 0;
  if (fieldCount) {
    *fieldCount = copiedNames;
    *fieldCount = copiedValues;
  }
  // 1 means that the handle was good; it is returned even when no output was asked for.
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
  // The handle and the pointer are tested before *position is read. A position of 0, left by the
  // end of a walk, finds no group and ends the caller's loop with 0.
  POSITION pos = text && position ? KnownGroup(*text, *position) : nullptr;
  if (!pos) return 0;
  TextResult t{type, typeLength}, n{name, nameLength}, f{fileName, fileNameLength}, c{contentId, contentIdLength};
  TextResult b{content, contentLength}, h{header, headerLength};
  ListResult<CStringArray> ts{types, typeLengths}, ns{names, nameLengths}, fs{fileNames, fileNameLengths};
  ListResult<CStringArray> cs{contentIds, contentIdLengths};
  ListResult<CStringPtrArray> bs{contents, contentLengths}, hs{headers, headerLengths};
  // Reads the group at pos and moves pos to the next one, so the position is stored only after
  // this call. Entry i of each list describes the same part of the group.
  text->GetMainNext(pos, t.Ask(), n.Ask(), f.Ask(), c.Ask(), b.Ask(), ts.Ask(), ns.Ask(), fs.Ask(), cs.Ask(), bs.Ask(),
                    h.Ask(), hs.Ask());
  *position = reinterpret_cast<intptr_t>(pos);
  for (TextResult* out : {&t, &n, &f, &c, &b, &h}) out->Copy();
  // Only the six lists decide the result; the single texts copied above do not count. The position
  // has moved on by now, so a caller that gets 0 here must not expect the same group on the next
  // call.
  return mailface::CopyLists(ts, ns, fs, cs, bs, hs);
}

// Defines an export that differs from its siblings only in the reader it calls. A macro is used
// since the method name has to appear inside the lambda; the lambda captures nothing and passes
// the six lists on in the order Files gives them.
#define MAILFACE_FILES(Export, Method)                                                                              \
  int Export(void* h, char*** t, int32_t*** tl, char*** n, int32_t*** nl, char*** c, int32_t*** cl, char*** hd,  \
             int32_t*** hl, char*** b, int32_t*** bl, char*** w, int32_t*** wl) {                                \
    return Files(h, t, tl, n, nl, c, cl, hd, hl, b, bl, w, wl,                                                   \
                 [](CIMMailText& text, CStringArray* a1, CStringArray* a2, CStringArray* a3, CStringPtrArray* a4, \
                    CStringPtrArray* a5, CStringPtrArray* a6) { text.Method(a1, a2, a3, a4, a5, a6); });           \
  }
// For example, this line defines MT_GetMainFileE, which runs Files with a lambda calling
// text.GetMainFileE.
MAILFACE_FILES(MT_GetMainFileE, GetMainFileE)
MAILFACE_FILES(MT_GetMainFileD, GetMainFileD)
MAILFACE_FILES(MT_GetAttachFileE, GetAttachFileE)
MAILFACE_FILES(MT_GetAttachFileD, GetAttachFileD)
#undef MAILFACE_FILES

int MT_GetPartD(void* handle, const char* type, int* count, char*** names, char*** contentIds, char*** headers,
                int32_t*** headerLengths, char*** bodies, int32_t*** bodyLengths) {
  // The last argument picks the reader: true calls GetPartD, false GetPartE. All else is shared.
  return Parts(handle, type, count, names, contentIds, headers, headerLengths, bodies, bodyLengths, true);
}
int MT_GetPartE(void* handle, const char* type, int* count, char*** names, char*** contentIds, char*** headers,
                int32_t*** headerLengths, char*** bodies, int32_t*** bodyLengths) {
  return Parts(handle, type, count, names, contentIds, headers, headerLengths, bodies, bodyLengths, false);
}
}  // extern "C"
