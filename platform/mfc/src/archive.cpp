/*
 * Moves values, strings and graphs of objects between a CFile and memory through one buffer, in a
 * binary layout that loading and storing must follow step for step. Storing appends at end_ and
 * writes when the buffer is full or flushed; loading takes bytes from cur_ up to end_ and refills.
 * Classes and objects draw their indexes from one shared sequence, so the first meeting carries
 * the full data and later ones only a short tag. Both directions must therefore number the same
 * things in the same order. Failures leave as thrown archive exceptions, and Close ends the use of
 * the file.
 */
#include "mfc/archive.h"

#include <algorithm>
#include <cstring>

#include "mfc/coll.h"
#include "win32/codepage.h"

namespace {
constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
// Escape word: the real tag follows as 32 bits. Short indexes stay below it, because index 0x7FFF
// joined with kClassTag would give 0xFFFF, the new-class tag.
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000u;
// Each level is a recursive Serialize call, so this bounds the use of the stack.
constexpr int kMaxDepth = 256;          // nesting of objects inside objects
constexpr size_t kMaxClassName = 256;
constexpr size_t kChunk = 1 << 16;      // strings are read in pieces, never sized from the file
}  // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*)
    : file_(file), loading_((mode & load) != 0) {
  // The floor of 512 also covers zero and negative sizes; with an empty buffer the loops of Read
  // and Write would make no progress.
  buffer_.resize(static_cast<size_t>(std::max(bufferSize, 512)));
  if (!loading_) end_ = 0;
}

// Writes what is still pending, but swallows a CException, since one leaving a destructor would
// end the program. A caller that must learn of a failed write calls Close first. After Close or
// Abort file_ is null and nothing happens here.
CArchive::~CArchive() {
  if (file_ && !loading_) {
    try {
      FlushBuffer();
    } catch (CException* e) {
      e->Delete();
    }
  }
}

[[noreturn]] void CArchive::Fail(int cause) const {
  AfxThrowArchiveException(cause, file_ ? static_cast<LPCSTR>(file_->GetFilePath()) : nullptr);
}

void CArchive::Fill() {
  cur_ = 0;
  end_ = file_->Read(buffer_.data(), static_cast<UINT>(buffer_.size()));
}

void CArchive::FlushBuffer() {
  if (end_ > 0) {
    size_t n = end_;
    // Cleared before the write, so that if Write throws, the destructor does not send the same
    // bytes again.
    end_ = 0;
    file_->Write(buffer_.data(), static_cast<UINT>(n));
  }
}

// Returns fewer bytes than asked only when the file gives no more; Get turns such a short count
// into an exception.
UINT CArchive::Read(void* data, UINT count) {
  if (!loading_) Fail(CArchiveException::writeOnly);
  BYTE* out = static_cast<BYTE*>(data);
  UINT done = 0;
  while (done < count) {
    // The file is touched only once the buffer is used up, which keeps the bytes in order when a
    // large read bypasses it.
    if (cur_ == end_) {
      // Large reads go straight to the file.
      if (count - done >= buffer_.size()) {
        UINT got = file_->Read(out + done, count - done);
        done += got;
        if (got == 0) break;
        continue;
      }
      Fill();
      if (end_ == 0) break;
    }
    size_t n = std::min(static_cast<size_t>(count - done), end_ - cur_);
    memcpy(out + done, buffer_.data() + cur_, n);
    cur_ += n;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CArchive::Write(const void* data, UINT count) {
  if (loading_) Fail(CArchiveException::readOnly);
  const BYTE* in = static_cast<const BYTE*>(data);
  while (count > 0) {
    // A buffer that has just become full stays in memory until more data, Flush, Close or the
    // destructor comes.
    if (end_ == buffer_.size()) FlushBuffer();
    size_t n = std::min(static_cast<size_t>(count), buffer_.size() - end_);
    memcpy(buffer_.data() + end_, in, n);
    end_ += n;
    in += n;
    count -= static_cast<UINT>(n);
  }
}

CArchive& CArchive::Get(void* data, UINT n) {
  if (Read(data, n) != n) Fail(CArchiveException::endOfFile);
  return *this;
}

void CArchive::Flush() {
  if (loading_) {
    // Gives unread bytes back to the file, so it stands after what was loaded.
    if (cur_ < end_) file_->Seek(-static_cast<LONGLONG>(end_ - cur_), CFile::current);
    cur_ = end_ = 0;
  } else {
    FlushBuffer();
    file_->Flush();
  }
}

void CArchive::Close() {
  if (file_) Flush();
  file_ = nullptr;
}

// Drops buffered bytes unwritten and lets go of the file, so the destructor has nothing left to
// flush.
void CArchive::Abort() {
  cur_ = end_ = 0;
  file_ = nullptr;
}

// Upper bound for lengths and counts read from the data, checked before anything is allocated for
// them. Bytes already buffered count too, as the file position is past them.
ULONGLONG CArchive::Remaining() const {
  ULONGLONG inFile = 0;
  try {
    ULONGLONG length = file_->GetLength(), position = file_->GetPosition();
    inFile = length > position ? length - position : 0;
  } catch (CException* e) {
    e->Delete();
    inFile = ~0ULL / 2;  // a stream without a length: only reading tells
  }
  return inFile + (end_ - cur_);
}

// Writes neither a length nor a terminator; a reader using ReadString depends on the line ends
// contained in the text.
void CArchive::WriteString(LPCSTR text) {
  if (!text) return;
  Write(text, static_cast<UINT>(strlen(text)));
}

// The newline is consumed but not stored, and one carriage return at the end is removed. An empty
// line gives TRUE with empty text; FALSE means that no byte was left.
BOOL CArchive::ReadString(CString& line) {
  std::string out;
  bool any = false;
  BYTE c;
  while (Read(&c, 1) == 1) {
    any = true;
    if (c == '\n') break;
    out += static_cast<char>(c);
  }
  if (!out.empty() && out.back() == '\r') out.pop_back();
  line = CString(std::string_view(out));
  return any;
}

// Unlike the CString form, this keeps the newline and skips every carriage return. At most max - 1
// characters are stored, and the rest of a longer line is left for the next call.
LPSTR CArchive::ReadString(LPSTR buffer, UINT max) {
  if (!buffer || max == 0) return nullptr;
  UINT n = 0;
  bool any = false;
  BYTE c;
  while (n + 1 < max && Read(&c, 1) == 1) {
    any = true;
    if (c == '\r') continue;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return any ? buffer : nullptr;
}

CArchive& CArchive::operator<<(const CString& s) {
  size_t n = static_cast<size_t>(s.GetLength());
  // The length takes 1, 3 or 7 bytes: 254 is the byte 0xFE, 300 is 0xFF and the word 0x012C.
  // Lengths from 0xFFFE up use the 32-bit form, because the word 0xFFFE marks UTF-16 text when
  // loading.
  if (n < 0xFF) {
    *this << static_cast<BYTE>(n);
  } else if (n < 0xFFFE) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(n);
  }
  Write(static_cast<LPCSTR>(s), static_cast<UINT>(n));
  return *this;
}

CArchive& CArchive::operator>>(CString& s) {
  auto readLength = [this](bool* wide) -> DWORD {
    *wide = false;
    for (int markers = 0;; ++markers) {
      BYTE b;
      *this >> b;
      if (b < 0xFF) return b;
      WORD w;
      *this >> w;
      // The marker is accepted once; the loop then reads the length proper, counted in UTF-16
      // units, and a second marker is an error.
      if (w == 0xFFFE && markers == 0) {
        *wide = true;  // UTF-16 follows, with its own length
        continue;
      }
      if (w == 0xFFFE) Fail(CArchiveException::badIndex);
      if (w < 0xFFFF) return w;
      DWORD d;
      *this >> d;
      return d;
    }
  };
  bool wide;
  DWORD n = readLength(&wide);
  size_t bytes = wide ? size_t{n} * 2 : n;
  if (bytes > Remaining()) Fail(CArchiveException::endOfFile);
  std::string data;
  // When Remaining cannot know the length, its bound is huge; growing by pieces keeps the memory
  // used close to what really arrives.
  while (data.size() < bytes) {
    size_t piece = std::min(kChunk, bytes - data.size());
    size_t at = data.size();
    data.resize(at + piece);
    if (Read(data.data() + at, static_cast<UINT>(piece)) != piece) Fail(CArchiveException::endOfFile);
  }
  if (wide) {
    std::u16string w(n, u'\0');
    memcpy(w.data(), data.data(), bytes);
    // Passed as a bare pointer, so the text ends at its first NUL unit; the single-byte branch
    // keeps embedded NULs.
    s = CString(w.c_str());
  } else {
    s = CString(std::string_view(data));
  }
  return *this;
}

CArchive& CArchive::operator>>(bool& v) {
  BYTE b;
  *this >> b;
  v = b != 0;
  return *this;
}

CArchive& CArchive::operator<<(const CTime& t) { return *this << static_cast<DWORD>(t.GetTime()); }

// The 32 bits are read as unsigned, which carries times past 2038, up to early 2106.
CArchive& CArchive::operator>>(CTime& t) {
  DWORD v;
  *this >> v;
  t = CTime(static_cast<time_t>(v));
  return *this;
}

CArchive& CArchive::operator<<(const CTimeSpan& t) { return *this << static_cast<LONG>(t.GetTimeSpan()); }

// Read back as signed, so a negative span such as -60 survives.
CArchive& CArchive::operator>>(CTimeSpan& t) {
  LONG v;
  *this >> v;
  t = CTimeSpan(static_cast<time_t>(v));
  return *this;
}

void CArchive::WriteCount(DWORD_PTR count) {
  if (count < 0xFFFF) {
    *this << static_cast<WORD>(count);
  } else {
    *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(count);
  }
}

// The word 0xFFFF announces a 32-bit count. A nonzero minElementBytes bounds the result: with 100
// bytes left and 4 per element, 26 is refused. Dividing avoids the overflow a multiplication could
// have.
DWORD_PTR CArchive::ReadCount(UINT minElementBytes) {
  WORD w;
  *this >> w;
  DWORD_PTR count = w;
  if (w == 0xFFFF) {
    DWORD d;
    *this >> d;
    count = d;
  }
  if (minElementBytes && count > Remaining() / minElementBytes) Fail(CArchiveException::endOfFile);
  return count;
}

// Gives the schema once per object: a second call within the same Serialize returns -1.
UINT CArchive::GetObjectSchema() {
  UINT s = schema_;
  schema_ = static_cast<UINT>(-1);
  return s;
}

// Class index 5 becomes the word 0x8005 and object index 5 the word 0x0005. From 0x7FFF on, the
// escape word is followed by the whole tag, whose top bit still tells a class.
void CArchive::WriteTag(DWORD tag) {
  bool isClass = (tag & kBigClassTag) != 0;
  DWORD index = tag & ~kBigClassTag;
  if (index < kBigObjectTag) {
    *this << static_cast<WORD>(isClass ? (kClassTag | index) : index);
  } else {
    *this << kBigObjectTag << static_cast<DWORD>(tag);
  }
}

// Numbers an object that did not pass through WriteObject or ReadObject, so that later references
// find it. Storing and loading must call it at the same point, or all following indexes shift.
void CArchive::MapObject(const CObject* object) {
  if (loading_) {
    loadMap_.push_back({false, nullptr, const_cast<CObject*>(object), 0});
    ++nextIndex_;
  } else if (object && !storeMap_.count(object)) {
    storeMap_[object] = nextIndex_++;
  }
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
  if (!cls || cls->m_wSchema == 0xFFFF) Fail(CArchiveException::badClass);
  auto it = storeMap_.find(cls);
  if (it != storeMap_.end()) {
    WriteTag(it->second | kBigClassTag);
    return;
  }
  *this << kNewClassTag;
  cls->Store(*this);
  // The index is taken after the class data, just as ReadClassAfterTag appends its entry after
  // loading them.
  storeMap_[cls] = nextIndex_++;
}

void CRuntimeClass::Store(CArchive& ar) const {
  WORD length = static_cast<WORD>(strlen(m_lpszClassName));
  ar << static_cast<WORD>(m_wSchema & 0xFFFF) << length;
  ar.Write(m_lpszClassName, length);
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* schema) {
  WORD stored, length;
  ar >> stored >> length;
  // A length of 256 is refused as well, leaving room for the terminator in name.
  if (length == 0 || length >= kMaxClassName) AfxThrowArchiveException(CArchiveException::badClass);
  char name[kMaxClassName];
  if (ar.Read(name, length) != length) AfxThrowArchiveException(CArchiveException::endOfFile);
  name[length] = '\0';
  if (schema) *schema = stored;
  return FromName(name);
}

CRuntimeClass* CArchive::ReadClassAfterTag(DWORD tag, UINT* schema) {
  if (tag == kNewClassTag) {
    UINT stored = 0;
    CRuntimeClass* cls = CRuntimeClass::Load(*this, &stored);
    if (!cls) Fail(CArchiveException::badClass);
    UINT own = cls->m_wSchema;
    if (own == 0xFFFF) Fail(CArchiveException::badClass);
    // A versionable class accepts any stored schema and adapts in its Serialize; otherwise the
    // numbers must agree, so stored 1 against own 2 fails.
    if (!(own & VERSIONABLE_SCHEMA) && (own & 0xFFFF) != stored) Fail(CArchiveException::badSchema);
    loadMap_.push_back({true, cls, nullptr, stored});
    ++nextIndex_;
    if (schema) *schema = stored;
    return cls;
  }
  DWORD index = tag & ~kBigClassTag;
  // Indexes count from 1, and the entry must be a class: tag 0x80000003 looks at loadMap_[2].
  if (index == 0 || index > loadMap_.size() || !loadMap_[index - 1].isClass) Fail(CArchiveException::badIndex);
  const Loaded& l = loadMap_[index - 1];
  if (schema) *schema = l.schema;
  return l.cls;
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* expected, UINT* schema) {
  WORD w;
  *this >> w;
  DWORD tag = w;
  if (w == kBigObjectTag) {
    *this >> tag;
    // Requiring the top bit also keeps a 32-bit tag from equalling kNewClassTag by value.
    if (!(tag & kBigClassTag)) Fail(CArchiveException::badClass);
  } else if (w != kNewClassTag) {
    if (!(w & kClassTag)) Fail(CArchiveException::badClass);
    tag = (w & ~kClassTag) | kBigClassTag;
  }
  CRuntimeClass* cls = ReadClassAfterTag(tag, schema);
  if (expected && !cls->IsDerivedFrom(expected)) Fail(CArchiveException::badClass);
  return cls;
}

void CArchive::WriteObject(const CObject* object) {
  if (!object) {
    *this << kNullTag;
    return;
  }
  auto it = storeMap_.find(object);
  if (it != storeMap_.end()) {
    WriteTag(it->second);
    return;
  }
  CRuntimeClass* cls = object->GetRuntimeClass();
  if (cls->m_wSchema == 0xFFFF) Fail(CArchiveException::badClass);
  WriteClass(cls);
  // Numbered before Serialize runs, so an object that refers back to itself, directly or through
  // others, is written as a reference instead of recursing.
  storeMap_[object] = nextIndex_++;
  if (++depth_ > kMaxDepth) {
    depth_ = 0;
    Fail(CArchiveException::generic);
  }
  const_cast<CObject*>(object)->Serialize(*this);
  --depth_;
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected) {
  WORD w;
  *this >> w;
  if (w == kNullTag) return nullptr;
  DWORD tag = w;
  if (w == kBigObjectTag) *this >> tag;
  // For example, 0x8003 names a known class and a new object follows, while 0x0004 refers to the
  // object at loadMap_[3]. After the escape word, the top bit of the 32-bit tag decides.
  bool isClass = w == kNewClassTag || (w != kBigObjectTag && (w & kClassTag)) || (w == kBigObjectTag && (tag & kBigClassTag));
  if (!isClass) {
    // A reference to an object loaded before.
    if (tag == 0 || tag > loadMap_.size() || loadMap_[tag - 1].isClass) Fail(CArchiveException::badIndex);
    CObject* object = loadMap_[tag - 1].object;
    if (expected && object && !object->IsKindOf(expected)) Fail(CArchiveException::badClass);
    return object;
  }
  if (w != kNewClassTag && w != kBigObjectTag) tag = (w & ~kClassTag) | kBigClassTag;
  UINT schema = 0;
  CRuntimeClass* cls = ReadClassAfterTag(tag, &schema);
  if (expected && !cls->IsDerivedFrom(expected)) Fail(CArchiveException::badClass);
  CObject* object = cls->CreateObject();
  if (!object) Fail(CArchiveException::badClass);
  // Entered before Serialize, matching WriteObject, so references from inside the object to itself
  // resolve to this pointer.
  loadMap_.push_back({false, cls, object, schema});
  ++nextIndex_;
  if (++depth_ > kMaxDepth) {
    delete object;
    loadMap_.back().object = nullptr;
    depth_ = 0;
    Fail(CArchiveException::generic);
  }
  // Serialize may load further objects, each setting its own schema. Restoring the value
  // afterwards lets the outer object still ask for its own.
  UINT savedSchema = schema_;
  schema_ = schema;
  try {
    object->Serialize(*this);
  } catch (...) {
    // The half-loaded object is the loader's to free; references to it are gone with the load.
    for (Loaded& l : loadMap_)
      if (l.object == object) l.object = nullptr;
    delete object;
    schema_ = savedSchema;
    --depth_;
    throw;
  }
  schema_ = savedSchema;
  --depth_;
  return object;
}

// ---- the collections' serialisation

void SerializeElements(CArchive& ar, CString* elements, INT_PTR count) {
  for (INT_PTR i = 0; i < count; ++i) {
    if (ar.IsStoring())
      ar << elements[i];
    else
      ar >> elements[i];
  }
}

template <>
UINT HashKey<LPCSTR>(LPCSTR key) {
  // Multiplies by 33 and adds each byte: "AB" gives 65 * 33 + 66 = 2211. Null and empty text both
  // give 0.
  UINT hash = 0;
  while (key && *key) hash = (hash << 5) + hash + static_cast<unsigned char>(*key++);
  return hash;
}

template <>
UINT HashKey<const CString&>(const CString& key) {
  // Same hash as for the plain text, so both forms of a key lead to the same value.
  return HashKey<LPCSTR>(static_cast<LPCSTR>(key));
}

// Classes under IMPLEMENT_SERIAL, here with schema 0, can be created by name while loading. Those
// under IMPLEMENT_DYNAMIC have run-time type information only, among them the collections of raw
// pointers, whose values mean nothing in another run.
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_SERIAL(CMapWordToOb, CObject, 0)
