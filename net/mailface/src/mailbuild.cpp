// The mail text family: entering a root, body groups and attachments, and building the text.
#include "common.h"

using mailface::AddContents;
using mailface::AddTexts;
using mailface::ApiLock;
using mailface::Counted;
using mailface::Guard;
using mailface::Live;

namespace {
// Gives nullptr when the handle does not pass as a mail text object, so each export tests the
// result before it reads its other arguments.
CIMMailText* Text(void* handle) { return Live<CIMMailText>(handle, kObjMailText); }

// The count-indexed part lists of a call; false when a content is refused.
struct PartLists {
  // The five lists run in parallel: entry i of each describes the same part, so they must all have
  // the same length.
  CStringArray types, names, fileNames, contentIds;
  CStringPtrArray contents;
  bool Fill(int count, const char* const* t, const char* const* n, const char* const* f, const char* const* c,
            const char* const* bodies, const int32_t* const* lengths) {
    AddTexts(types, t, count);
    AddTexts(names, n, count);
    AddTexts(fileNames, f, count);
    AddTexts(contentIds, c, count);
    // Only the contents can be refused, and by then the text lists are already filled. After false
    // the whole PartLists has to be dropped, as both callers do.
    return AddContents(contents, bodies, lengths, count);
  }
};
}  // namespace

void mailface::AddTexts(CStringArray& out, const char* const* list, int count) {
  // A null list or a null entry adds an empty string rather than being skipped, which keeps the
  // indexes aligned. With count 3 and "a", null, "c" the result is "a", "", "c"; a null list with
  // count 2 gives two empty strings.
  for (int i = 0; i < count; ++i) out.Add(list && list[i] ? CString(list[i]) : CString());
}

bool mailface::AddContents(CStringPtrArray& out, const char* const* contents, const int32_t* const* lengths, int count) {
  for (int i = 0; i < count; ++i) {
    // Each length is reached through its own pointer, which is tested before it is followed. A
    // null content is accepted only with length 0, giving an empty part; a negative length is
    // refused. Entries added before a refusal stay in out.
    if (!lengths[i] || *lengths[i] < 0 || (*lengths[i] > 0 && !contents[i])) return false;
    out.Add(Counted(contents[i], *lengths[i]));
  }
  return true;
}

extern "C" {
int MT_EntryRoot(void* handle, int headerMode, const char* subject, const char* from, const char* to, const char* cc,
                 const char* bcc, int count, const char* const* names, const char* const* values) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  // A subject may be empty but not null, and at least one of the three recipient fields must be
  // given. The others are passed on as null.
  if (!text || !subject || !from || (!to && !cc && !bcc)) return 0;
  if (count != 0 && (!names || !values)) return 0;
  CStringArray fieldNames, fieldValues;
  AddTexts(fieldNames, names, count);
  AddTexts(fieldValues, values, count);
  // Any non-zero header mode becomes 1, so 7 counts as 1. Without extra fields the lists are
  // passed as nullptr rather than as empty lists.
  return text->EntryRoot(headerMode ? 1 : 0, subject, from, to, cc, bcc, count ? &fieldNames : nullptr,
                         count ? &fieldValues : nullptr);
}

int MT_AddMain(void* handle, const char* type, const char* name, const char* fileName, const char* contentId,
               const char* content, int contentLength, int count, const char* const* types,
               const char* const* names, const char* const* fileNames, const char* const* contentIds,
               const char* const* contents, const int32_t* const* contentLengths) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  // The main content must hold at least one byte, whereas a part in the lists may be empty.
  if (!text || !type || !content || contentLength <= 0) return 0;
  // The names, file names and content ids may be null as whole lists, since AddTexts fills in
  // empty strings for them; types, contents and lengths may not.
  if (count != 0 && (!types || !contents || !contentLengths)) return 0;
  PartLists lists;
  if (!lists.Fill(count, types, names, fileNames, contentIds, contents, contentLengths)) return 0;
  bool given = count != 0;
  return text->AddMain(type, name, fileName, contentId, Counted(content, contentLength), given ? &lists.types : nullptr,
                       given ? &lists.names : nullptr, given ? &lists.fileNames : nullptr,
                       given ? &lists.contentIds : nullptr, given ? &lists.contents : nullptr);
}

int MT_AddAttachOne(void* handle, const char* type, const char* name, const char* fileName, const char* contentId,
                    const char* content, int contentLength) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  if (!text || !type || !content || contentLength <= 0) return 0;
  CStringArray t, n, f, c;
  // The single attachment is wrapped in lists of one entry, so it takes the same AddAttach path as
  // MT_AddAttach.
  t.Add(type);
  // The namespace is spelled out because plain Text here is the handle lookup above.
  n.Add(mailface::Text(name));
  f.Add(mailface::Text(fileName));
  c.Add(mailface::Text(contentId));
  CStringPtrArray body;
  body.Add(Counted(content, contentLength));
  // A null name, file name or content id is passed as no list, while an empty string is passed as
  // a list with one empty entry, so the two stay distinct.
  return text->AddAttach(&t, name ? &n : nullptr, fileName ? &f : nullptr, contentId ? &c : nullptr, &body);
}

int MT_AddAttach(void* handle, int count, const char* const* types, const char* const* names,
                 const char* const* fileNames, const char* const* contentIds, const char* const* contents,
                 const int32_t* const* contentLengths) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  // Stricter than MT_AddMain: every list must be given and a count of 0 is refused. Single entries
  // in the text lists may still be null.
  if (!text || count == 0 || !types || !names || !fileNames || !contentIds || !contents || !contentLengths) return 0;
  PartLists lists;
  if (!lists.Fill(count, types, names, fileNames, contentIds, contents, contentLengths)) return 0;
  return text->AddAttach(&lists.types, &lists.names, &lists.fileNames, &lists.contentIds, &lists.contents);
}

int MT_BuildMailText(void* handle) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  return text ? text->BuildMailText(0) : 0;
}
}  // extern "C"
