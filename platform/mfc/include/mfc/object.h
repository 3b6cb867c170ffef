// CObject, run-time class information and the exception classes of the class library.
//
// Run-time classes are registered when their library loads (IMPLEMENT_DYNAMIC and the other
// IMPLEMENT_ macros), so CRuntimeClass::FromName finds every class of the process by its name.
// Exceptions are thrown as pointers (THROW(new CFileException(...))); the TRY/CATCH macros
// delete a caught exception at the end of the handler unless it is thrown on (THROW_LAST), as
// the class library's own macros do; a handler written with plain try/catch calls Delete.
#pragma once

#include <cstddef>
#include <vector>

#include "mfc/string.h"
#include "win32/types.h"

class CObject;
class CArchive;

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF for classes that are not serializable
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* m_pBaseClass;
  CRuntimeClass* m_pNextClass;  // the process's list of registered classes

  // A new object of the class, or null when it is not dynamically creatable (or memory ran out).
  CObject* CreateObject();
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
  // A registered class by its name (case matters), or null.
  static CRuntimeClass* FromName(LPCSTR className);
  static CObject* CreateObject(LPCSTR className);

  void Store(CArchive& ar) const;
  // Reads a class name written by Store and finds the class; *schema gets the stored schema.
  static CRuntimeClass* Load(CArchive& ar, UINT* schema);
};

namespace pel::mfc {
// Adds a class to the process's list for as long as the object lives (a library unloaded
// takes its classes with it).
struct ClassRegistration {
  explicit ClassRegistration(CRuntimeClass* cls);
  ~ClassRegistration();
  ClassRegistration(const ClassRegistration&) = delete;
  ClassRegistration& operator=(const ClassRegistration&) = delete;
  CRuntimeClass* cls_;
};
// The process's registered classes, in the order they were registered.
std::vector<const CRuntimeClass*> RegisteredClasses();
}  // namespace pel::mfc

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)              \
 public:                                         \
  static CRuntimeClass class##class_name;        \
  static CRuntimeClass* GetThisClass();          \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) \
  DECLARE_DYNCREATE(class_name)    \
  friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define PEL_RUNTIMECLASS_RECORD(class_name, base_class_name, schema, create)                       \
  CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class class_name), schema, \
                                                 create, &base_class_name::class##base_class_name, nullptr};   \
  CRuntimeClass* class_name::GetThisClass() { return &class_name::class##class_name; }              \
  CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }

#define PEL_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, create) \
  PEL_RUNTIMECLASS_RECORD(class_name, base_class_name, schema, create)          \
  static ::pel::mfc::ClassRegistration _pel_init_##class_name(&class_name::class##class_name);

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  PEL_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                          \
  CObject* class_name::CreateObject() { return new class_name; }                  \
  PEL_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                 \
  CObject* class_name::CreateObject() { return new class_name; }                               \
  PEL_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)   \
  CArchive& operator>>(CArchive& ar, class_name*& pOb) {                                       \
    pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));                  \
    return ar;                                                                                 \
  }

// The record alone, for a library that registers its classes itself, in an order of its own,
// from one source (IMPLEMENT_DYNAMIC registers per source file, in the linker's order).
#define PEL_IMPLEMENT_DYNAMIC_RECORD(class_name, base_class_name) \
  PEL_RUNTIMECLASS_RECORD(class_name, base_class_name, 0xFFFF, nullptr)
#define PEL_IMPLEMENT_DYNCREATE_RECORD(class_name, base_class_name)              \
  CObject* class_name::CreateObject() { return new class_name; }                 \
  PEL_RUNTIMECLASS_RECORD(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

// Or-ed into a schema: the loader accepts every stored schema and tells it through
// CArchive::GetObjectSchema.
#define VERSIONABLE_SCHEMA 0x80000000u

class PEL_EXPORT CObject {
 public:
  static CRuntimeClass classCObject;
  static CRuntimeClass* GetThisClass();
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject();

  BOOL IsKindOf(const CRuntimeClass* cls) const;
  BOOL IsSerializable() const;
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const {}

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// Checked downcast of run-time classes: null when the object is not of that class.
#define DYNAMIC_DOWNCAST(class_name, object) \
  (::pel::mfc::DowncastTo<class_name>(object))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))

namespace pel::mfc {
template <class T>
T* DowncastTo(CObject* object) {
  return object && object->IsKindOf(RUNTIME_CLASS(T)) ? static_cast<T*>(object) : nullptr;
}
}  // namespace pel::mfc

#define ASSERT(x) ((void)0)
#define VERIFY(x) ((void)(x))
#define ASSERT_VALID(x) ((void)0)
#define TRACE(...) ((void)0)
#define TRACE0(s) ((void)0)

// ---- exceptions

class PEL_EXPORT CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}
  // Frees the exception unless it is a preallocated one.
  void Delete();
  // The message for the user (CP932); FALSE when the exception has none.
  virtual BOOL GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext = nullptr);
  // Shows the message in a message box (null type: MB_OK); gives the box's answer.
  virtual int ReportError(UINT type = 0, UINT messageId = 0);

  BOOL m_bAutoDelete;
};

class PEL_EXPORT CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  CMemoryException() : CException(TRUE) {}
  explicit CMemoryException(BOOL autoDelete) : CException(autoDelete) {}
  BOOL GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext = nullptr) override;
};

class PEL_EXPORT CNotSupportedException : public CException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  BOOL GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext = nullptr) override;
};

class PEL_EXPORT CResourceException : public CException {
  DECLARE_DYNAMIC(CResourceException)
 public:
  BOOL GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext = nullptr) override;
};

// Thrown where the user was already told (a failed data exchange).
class PEL_EXPORT CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
};

class PEL_EXPORT CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none,
    generic,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };
  explicit CFileException(int cause = none, LONG osError = -1, LPCSTR fileName = nullptr);

  // The cause for a Win32 error code.
  static int OsErrorToException(LONG osError);
  [[noreturn]] static void ThrowOsError(LONG osError, LPCSTR fileName = nullptr);
  BOOL GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext = nullptr) override;

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

class PEL_EXPORT CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum { none, generic, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
  explicit CArchiveException(int cause = none, LPCSTR fileName = nullptr);
  BOOL GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext = nullptr) override;

  int m_cause;
  CString m_strFileName;
};

[[noreturn]] PEL_EXPORT void AfxThrowMemoryException();
[[noreturn]] PEL_EXPORT void AfxThrowNotSupportedException();
[[noreturn]] PEL_EXPORT void AfxThrowResourceException();
[[noreturn]] PEL_EXPORT void AfxThrowUserException();
[[noreturn]] PEL_EXPORT void AfxThrowFileException(int cause, LONG osError = -1, LPCSTR fileName = nullptr);
[[noreturn]] PEL_EXPORT void AfxThrowArchiveException(int cause, LPCSTR fileName = nullptr);

namespace pel::mfc {
// The exception a TRY block caught: deleted when the block's scope ends, unless it was thrown
// on or deleted by the handler itself.
class PEL_EXPORT ExceptionLink {
 public:
  ExceptionLink();
  ~ExceptionLink();
  ExceptionLink(const ExceptionLink&) = delete;
  ExceptionLink& operator=(const ExceptionLink&) = delete;
  void Take(CException* e) { caught_ = e; }
  void Release() { caught_ = nullptr; }
  // Called by CException::Delete: forgets the exception in every link of the thread.
  static void Forget(CException* e);

 private:
  CException* caught_ = nullptr;
  ExceptionLink* outer_;
};
}  // namespace pel::mfc

#define TRY                           \
  {                                   \
    ::pel::mfc::ExceptionLink _afxLink; \
    try {
#define CATCH(class_name, e)    \
  }                             \
  catch (class_name * e) {      \
    _afxLink.Take(e);
#define AND_CATCH(class_name, e) \
  }                              \
  catch (class_name * e) {       \
    _afxLink.Take(e);
#define END_CATCH \
  }               \
  }
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) AND_CATCH(CException, e)
#define END_CATCH_ALL END_CATCH
#define THROW(e) throw e
#define THROW_LAST() \
  do {               \
    _afxLink.Release(); \
    throw;           \
  } while (0)
