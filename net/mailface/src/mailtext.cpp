// The mail text family: parsing a message and reading what it holds.
#include "common.h"

using mailface::ApiLock;
using mailface::Counted;
using mailface::Guard;

namespace {
CIMMailText* Text(void* handle) { return mailface::Live<CIMMailText>(handle, kObjMailText); }

// The common body of the single-field exports. The getter runs only after the handle and both
// outputs have passed, and under the API lock, so a getter needs no checks of its own.
template <class Getter>
int Field(void* handle, char** out, int* outLength, Getter get) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  if (!text || !out || !outLength) return 0;
  // The value is held in a local because KRW_CopyString takes its address.
  CString value = get(*text);
  return KRW_CopyString(out, outLength, &value);
}

int Parse(void* handle, const char* message, int length, bool headerOnly) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  // A length of 0 is allowed, so an empty message reaches the parser as long as its pointer is not
  // null; a negative length is refused.
  if (!text || !message || length < 0) return 0;
  CString whole = Counted(message, length);
  return headerOnly ? text->ParseMailTextHeader(whole) : text->ParseMailText(whole);
}

int Find(void* handle, const char* name, int nameLength, char** out, int* outLength, bool decoded) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  if (!text || !name || nameLength <= 0 || !out || !outLength) return 0;
  CString value;
  BOOL found = decoded ? text->FindD(Counted(name, nameLength), value) : text->FindE(Counted(name, nameLength), value);
  // A name that is not found clears the outputs, but refused arguments leave them untouched. A
  // caller that reads the outputs after a 0 should set them to null and 0 beforehand.
  if (!found) {
    *out = nullptr;
    *outLength = 0;
    return 0;
  }
  return KRW_CopyString(out, outLength, &value);
}

int FindArray(void* handle, const char* name, int nameLength, char*** out, int32_t*** outLengths, bool decoded) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  if (!text || !name || nameLength <= 0 || !out || !outLengths) return 0;
  CStringArray values;
  if (decoded)
    text->FindDArray(Counted(name, nameLength), values);
  else
    text->FindEArray(Counted(name, nameLength), values);
  // The result is the number of values copied. When it is 0, both outputs are set to null, so the
  // caller is never left with an old pointer to free.
  int n = KRW_CopyStringArray(out, outLengths, &values);
  if (!n) {
    *out = nullptr;
    *outLengths = nullptr;
  }
  return n;
}

// Delivers names and values together or not at all: every way out after the argument check leaves
// either both pairs of outputs filled or all four pointers null, except that a mail with names but
// no values counts as success.
int NameValue(void* handle, char*** names, int32_t*** nameLengths, char*** values, int32_t*** valueLengths,
              bool decoded) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  if (!text || !names || !nameLengths || !values || !valueLengths) return 0;
  CStringArray n, v;
  if (decoded)
    text->GetNameValueD(n, v);
  else
    text->GetNameValueE(n, v);
  // Captures the output pointers by reference and only overwrites them; it releases nothing, so
  // whatever they hold must be freed first.
  auto clear = [&] {
    *names = nullptr;
    *nameLengths = nullptr;
    *values = nullptr;
    *valueLengths = nullptr;
  };
  int count = KRW_CopyStringArray(names, nameLengths, &n);
  // Without names there is nothing to pair, so the values are not copied at all.
  if (!count) {
    clear();
    return 0;
  }
  // A copy result of 0 is a failure only when there were values to copy; an empty list gives 0 as
  // well, and GetSize tells the two apart.
  if (!KRW_CopyStringArray(values, valueLengths, &v) && v.GetSize()) {
    // The names were already handed out by this point. They are freed before clear() overwrites
    // the pointers; the other way round, the memory would be lost.
    KRW_Free(*names);
    KRW_Free(*nameLengths);
    clear();
    return 0;
  }
  return count;
}
}  // namespace

extern "C" {
int MT_ParseMailText(void* handle, const char* text, int length) { return Parse(handle, text, length, false); }
int MT_ParseMailTextHeader(void* handle, const char* text, int length) { return Parse(handle, text, length, true); }

// Defines two exports for each stem. A stem of Subject would give MT_GetSubjectE and
// MT_GetSubjectD, calling GetSubjectE and GetSubjectD, so a new stem needs both getters in the
// class.
#define MAILFACE_FIELD(Stem)                                                                          \
  int MT_Get##Stem##E(void* h, char** out, int* n) {                                                  \
    return Field(h, out, n, [](CIMMailText& t) { return t.Get##Stem##E(); });                         \
  }                                                                                                   \
  int MT_Get##Stem##D(void* h, char** out, int* n) {                                                  \
    return Field(h, out, n, [](CIMMailText& t) { return t.Get##Stem##D(); });                         \
  }
// The list of stems is kept in MAILFACE_FIELDS, which applies the macro to each; adding a stem
// there changes the exported functions.
MAILFACE_FIELDS(MAILFACE_FIELD)
#undef MAILFACE_FIELD

int MT_FindE(void* h, const char* name, int length, char** out, int* n) { return Find(h, name, length, out, n, false); }
int MT_FindD(void* h, const char* name, int length, char** out, int* n) { return Find(h, name, length, out, n, true); }
int MT_FindEArray(void* h, const char* name, int length, char*** out, int32_t*** n) {
  return FindArray(h, name, length, out, n, false);
}
int MT_FindDArray(void* h, const char* name, int length, char*** out, int32_t*** n) {
  return FindArray(h, name, length, out, n, true);
}
int MT_GetNameValueE(void* h, char*** names, int32_t*** nameLengths, char*** values, int32_t*** valueLengths) {
  return NameValue(h, names, nameLengths, values, valueLengths, false);
}
int MT_GetNameValueD(void* h, char*** names, int32_t*** nameLengths, char*** values, int32_t*** valueLengths) {
  return NameValue(h, names, nameLengths, values, valueLengths, true);
}

int MT_GetSendTimeE_Part2(void* handle, int* out) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  if (!text || !out) return 0;
  // -1 marks a missing time and is passed on unconverted, because a conversion to local time could
  // turn it into an ordinary-looking value.
  int gmt = text->GetSendTimeE();
  *out = gmt == -1 ? -1 : CMailText::GMTToLocalTime(gmt);
  // The output is written in every case that gets this far, while the result is 1 only for a value
  // other than 0 and -1. The test looks at the converted time, not at the one in the mail.
  return *out != 0 && *out != -1 ? 1 : 0;
}

int MT_GetSendTimeD_Part2(void* handle, int* out) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  if (!text || !out) return 0;
  // Same rule as in MT_GetSendTimeE_Part2: -1 must not go through the conversion.
  int gmt = text->GetSendTimeD();
  *out = gmt == -1 ? -1 : CMailText::GMTToLocalTime(gmt);
  return *out != 0 && *out != -1 ? 1 : 0;
}

int MT_GetPartCount(void* handle, const char* type) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  // A null type gives 0, which a caller can't tell from a mail without such parts.
  return text && type ? text->GetPartCount(type) : 0;
}

int MT_GetAttachCount(void* handle) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  return text ? text->GetAttachCount() : 0;
}

int MT_GetAttach(void* handle, char*** types, int32_t*** typeLengths, char*** names, int32_t*** nameLengths,
                 char*** fileNames, int32_t*** fileNameLengths, char*** contentIds, int32_t*** contentIdLengths,
                 char*** contents, int32_t*** contentLengths) {
  Guard api(ApiLock());
  CIMMailText* text = Text(handle);
  if (!text) return 0;
  mailface::ListResult<CStringArray> t{types, typeLengths}, n{names, nameLengths}, f{fileNames, fileNameLengths};
  mailface::ListResult<CStringArray> c{contentIds, contentIdLengths};
  mailface::ListResult<CStringPtrArray> b{contents, contentLengths};
  // With no output wanted there is nothing to read, so the call ends with 0. Ask is called again
  // just below, so it has to give the same answer on repeated calls.
  if (!t.Ask() && !n.Ask() && !f.Ask() && !c.Ask() && !b.Ask()) return 0;
  text->GetAttach(t.Ask(), n.Ask(), f.Ask(), c.Ask(), b.Ask());
  return mailface::CopyLists(t, n, f, c, b);
}
}  // extern "C"
