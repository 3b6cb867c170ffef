// CArchive: the class library's binary serialisation over a CFile.
//
// Numbers are little-endian at their own width (int and LONG as 32 bits, CTime as 32 bits),
// strings a length (one byte, or 0xFF and a 16-bit, or 0xFF 0xFFFF and a 32-bit length) and
// their CP932 bytes; a UTF-16 string written by a wide build (marker 0xFFFE) reads back as
// CP932. Objects carry their class by name and schema on first use and are referred to by
// index afterwards, so an object stored twice loads as one object.
//
// Loading checks everything it reads: a short file, a bad index, an unknown or wrong class and
// a schema the class does not accept throw CArchiveException; no length read from the file is
// trusted for an allocation.
#pragma once

#include <unordered_map>
#include <vector>

#include "mfc/file.h"
#include "mfc/object.h"
#include "mfc/time.h"

class CDocument;

class PEL_EXPORT CArchive {
 public:
  enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };
  CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
  // Flushes a storing archive (errors are swallowed: call Close to see them).
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return loading_; }
  BOOL IsStoring() const { return !loading_; }
  BOOL IsBufferEmpty() const { return cur_ == end_; }
  CFile* GetFile() const { return file_; }

  // Up to `count` bytes; fewer only at the end of the file.
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  void Flush();
  void Close();
  void Abort();

  // Lines of text ending in CR LF.
  void WriteString(LPCSTR text);
  BOOL ReadString(CString& line);
  LPSTR ReadString(LPSTR buffer, UINT max);

  CArchive& operator<<(BYTE v) { return Put(&v, 1); }
  CArchive& operator<<(char v) { return Put(&v, 1); }
  CArchive& operator<<(bool v) { return *this << static_cast<BYTE>(v); }
  CArchive& operator<<(WORD v) { return Put(&v, 2); }
  CArchive& operator<<(short v) { return Put(&v, 2); }
  CArchive& operator<<(int v) { return Put(&v, 4); }
  CArchive& operator<<(UINT v) { return Put(&v, 4); }
  CArchive& operator<<(float v) { return Put(&v, 4); }
  CArchive& operator<<(double v) { return Put(&v, 8); }
  CArchive& operator<<(LONGLONG v) { return Put(&v, 8); }
  CArchive& operator<<(ULONGLONG v) { return Put(&v, 8); }
  CArchive& operator<<(const CString& s);
  CArchive& operator<<(LPCSTR s) { return *this << CString(s); }
  CArchive& operator<<(const CTime& t);
  CArchive& operator<<(const CTimeSpan& t);
  CArchive& operator<<(const CObject* object) {
    WriteObject(object);
    return *this;
  }

  CArchive& operator>>(BYTE& v) { return Get(&v, 1); }
  CArchive& operator>>(char& v) { return Get(&v, 1); }
  CArchive& operator>>(bool& v);
  CArchive& operator>>(WORD& v) { return Get(&v, 2); }
  CArchive& operator>>(short& v) { return Get(&v, 2); }
  CArchive& operator>>(int& v) { return Get(&v, 4); }
  CArchive& operator>>(UINT& v) { return Get(&v, 4); }
  CArchive& operator>>(float& v) { return Get(&v, 4); }
  CArchive& operator>>(double& v) { return Get(&v, 8); }
  CArchive& operator>>(LONGLONG& v) { return Get(&v, 8); }
  CArchive& operator>>(ULONGLONG& v) { return Get(&v, 8); }
  CArchive& operator>>(CString& s);
  CArchive& operator>>(CTime& t);
  CArchive& operator>>(CTimeSpan& t);
  CArchive& operator>>(CObject*& object) {
    object = ReadObject(nullptr);
    return *this;
  }

  // LONG and DWORD are int and UINT here (32 bits), so the operators above carry them.

  // Null is stored as a null reference.
  void WriteObject(const CObject* object);
  // An object of `expected` (or a class derived from it; null: any class); the caller owns it.
  CObject* ReadObject(const CRuntimeClass* expected);
  void WriteClass(const CRuntimeClass* cls);
  CRuntimeClass* ReadClass(const CRuntimeClass* expected = nullptr, UINT* schema = nullptr);
  // Registers an object as already stored or loaded (so references to it are written as such).
  void MapObject(const CObject* object);

  // Element counts: 16 bits, or 0xFFFF and 32 bits.
  void WriteCount(DWORD_PTR count);
  // Refuses counts larger than the rest of the file could hold `minElementBytes` each.
  DWORD_PTR ReadCount(UINT minElementBytes = 1);

  // The schema of the object being loaded (for VERSIONABLE_SCHEMA classes); -1 once read.
  UINT GetObjectSchema();
  void SetObjectSchema(UINT schema) { schema_ = schema; }

  CDocument* m_pDocument = nullptr;
  int m_nObjectSchema = -1;

 private:
  CArchive& Put(const void* data, UINT n) {
    Write(data, n);
    return *this;
  }
  CArchive& Get(void* data, UINT n);
  void Fill();
  void FlushBuffer();
  [[noreturn]] void Fail(int cause) const;
  ULONGLONG Remaining() const;  // bytes left to load, buffered and in the file
  void WriteTag(DWORD tag);     // an object or class index with the class bit
  CRuntimeClass* ReadClassAfterTag(DWORD tag, UINT* schema);

  CFile* file_;
  bool loading_;
  std::vector<BYTE> buffer_;
  size_t cur_ = 0, end_ = 0;
  UINT schema_ = static_cast<UINT>(-1);
  int depth_ = 0;
  // Store: index of each object and class written. Load: what each index stands for.
  std::unordered_map<const void*, DWORD> storeMap_;
  struct Loaded {
    bool isClass;
    CRuntimeClass* cls;
    CObject* object;
    UINT schema;
  };
  std::vector<Loaded> loadMap_;
  DWORD nextIndex_ = 1;
};
