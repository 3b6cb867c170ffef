#include "mfc/object.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "mfc/archive.h"
#include "mfc/ui_hooks.h"
#include "win32/errors.h"
#include "win32/lasterror.h"

namespace {

std::mutex& ClassListLock() {
  static std::mutex m;
  return m;
}
CRuntimeClass* g_classes = nullptr;

thread_local pel::mfc::ExceptionLink* t_innermostLink = nullptr;

pel::mfc::MessageBoxHandler g_messageBox = nullptr;

void CopyMessage(LPCSTR text, LPSTR out, UINT max) {
  if (!out || max == 0) return;
  size_t n = strlen(text);
  if (n >= max) {
    n = max - 1;
    // Never leave half of a double-byte character at the end.
    size_t i = 0;
    while (i < n) {
      size_t step = (static_cast<unsigned char>(text[i]) >= 0x81 && static_cast<unsigned char>(text[i]) <= 0x9F) ||
                            (static_cast<unsigned char>(text[i]) >= 0xE0 && static_cast<unsigned char>(text[i]) <= 0xFC)
                        ? 2
                        : 1;
      if (i + step > n) break;
      i += step;
    }
    n = i;
  }
  memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

namespace pel::mfc {

ClassRegistration::ClassRegistration(CRuntimeClass* cls) : cls_(cls) {
  std::lock_guard<std::mutex> lock(ClassListLock());
  cls->m_pNextClass = g_classes;
  g_classes = cls;
}

ClassRegistration::~ClassRegistration() {
  std::lock_guard<std::mutex> lock(ClassListLock());
  for (CRuntimeClass** link = &g_classes; *link; link = &(*link)->m_pNextClass) {
    if (*link == cls_) {
      *link = cls_->m_pNextClass;
      break;
    }
  }
}

std::vector<const CRuntimeClass*> RegisteredClasses() {
  std::vector<const CRuntimeClass*> out;
  std::lock_guard<std::mutex> lock(ClassListLock());
  for (const CRuntimeClass* c = g_classes; c; c = c->m_pNextClass) out.push_back(c);
  return {out.rbegin(), out.rend()};
}

ExceptionLink::ExceptionLink() : outer_(t_innermostLink) { t_innermostLink = this; }

ExceptionLink::~ExceptionLink() {
  t_innermostLink = outer_;
  if (caught_) caught_->Delete();
}

void ExceptionLink::Forget(CException* e) {
  for (ExceptionLink* l = t_innermostLink; l; l = l->outer_)
    if (l->caught_ == e) l->caught_ = nullptr;
}

void SetMessageBoxHandler(MessageBoxHandler handler) { g_messageBox = handler; }

int ShowMessageBox(LPCSTR text, UINT type) {
  if (g_messageBox) return g_messageBox(text, type);
  fprintf(stderr, "%s\n", text);
  return 1;  // IDOK
}

}  // namespace pel::mfc

// ---- run-time classes

CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr, nullptr};
static pel::mfc::ClassRegistration g_registerCObject(&CObject::classCObject);

CRuntimeClass* CObject::GetThisClass() { return &classCObject; }
CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
CObject::~CObject() = default;

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

void CObject::Serialize(CArchive&) {}

CObject* CRuntimeClass::CreateObject() {
  if (!m_pfnCreateObject) return nullptr;
  try {
    return m_pfnCreateObject();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return TRUE;
  return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR className) {
  if (!className) return nullptr;
  std::lock_guard<std::mutex> lock(ClassListLock());
  for (CRuntimeClass* c = g_classes; c; c = c->m_pNextClass)
    if (strcmp(c->m_lpszClassName, className) == 0) return c;
  return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR className) {
  CRuntimeClass* c = FromName(className);
  return c ? c->CreateObject() : nullptr;
}

// ---- exceptions

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

void CException::Delete() {
  pel::mfc::ExceptionLink::Forget(this);
  if (m_bAutoDelete) delete this;
}

BOOL CException::GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext) {
  if (helpContext) *helpContext = 0;
  CopyMessage("", error, maxError);
  return FALSE;
}

int CException::ReportError(UINT type, UINT messageId) {
  char text[512];
  if (!GetErrorMessage(text, sizeof text)) {
    CString fallback;
    if (!messageId || !fallback.LoadString(messageId)) fallback = "予期しないエラーが発生しました。";
    return pel::mfc::ShowMessageBox(fallback, type ? type : 0x30 /* MB_ICONEXCLAMATION */);
  }
  return pel::mfc::ShowMessageBox(text, type ? type : 0x30);
}

BOOL CMemoryException::GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext) {
  if (helpContext) *helpContext = 0;
  CopyMessage("メモリが不足しています。", error, maxError);
  return TRUE;
}

BOOL CNotSupportedException::GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext) {
  if (helpContext) *helpContext = 0;
  CopyMessage("サポートされていない操作が試みられました。", error, maxError);
  return TRUE;
}

BOOL CResourceException::GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext) {
  if (helpContext) *helpContext = 0;
  CopyMessage("リソースが不足しています。", error, maxError);
  return TRUE;
}

CFileException::CFileException(int cause, LONG osError, LPCSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

int CFileException::OsErrorToException(LONG osError) {
  switch (osError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK:
      return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return generic;
  }
}

void CFileException::ThrowOsError(LONG osError, LPCSTR fileName) {
  if (osError == 0) osError = ERROR_GEN_FAILURE;
  throw new CFileException(OsErrorToException(osError), osError, fileName);
}

BOOL CFileException::GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext) {
  if (helpContext) *helpContext = 0;
  static const char* const kTexts[] = {
      "エラーは発生していません。",
      "%1 のアクセス中にエラーが発生しました。",
      "%1 が見つかりません。",
      "%1 のパスが正しくありません。",
      "%1 を開けません。開いているファイルが多すぎます。",
      "%1 へのアクセスが拒否されました。",
      "%1 のファイル ハンドルが正しくありません。",
      "%1 は現在のフォルダーなので削除できません。",
      "%1 を作成できません。フォルダーがいっぱいです。",
      "%1 のシークに失敗しました。",
      "%1 のアクセス中にハードウェアの入出力エラーが発生しました。",
      "%1 のアクセス中に共有違反が発生しました。",
      "%1 のロックされた領域にアクセスしようとしました。",
      "%1 へ書き込めません。ディスクがいっぱいです。",
      "%1 の終わりを越えてアクセスしようとしました。",
  };
  int cause = m_cause >= 0 && m_cause <= endOfFile ? m_cause : generic;
  CString text(kTexts[cause]);
  text.Replace("%1", m_strFileName.IsEmpty() ? "ファイル" : static_cast<LPCSTR>(m_strFileName));
  CopyMessage(text, error, maxError);
  return TRUE;
}

CArchiveException::CArchiveException(int cause, LPCSTR fileName) : m_cause(cause), m_strFileName(fileName) {}

BOOL CArchiveException::GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext) {
  if (helpContext) *helpContext = 0;
  static const char* const kTexts[] = {
      "エラーは発生していません。",
      "%1 の読み書き中にエラーが発生しました。",
      "%1 は読み込み用に開かれているので書き込めません。",
      "%1 の終わりを越えて読み込もうとしました。",
      "%1 は書き込み用に開かれているので読み込めません。",
      "%1 の形式が正しくありません。",
      "%1 に予期しないオブジェクトがあります。",
      "%1 に正しくないスキーマのオブジェクトがあります。",
  };
  int cause = m_cause >= 0 && m_cause <= badSchema ? m_cause : generic;
  CString text(kTexts[cause]);
  text.Replace("%1", m_strFileName.IsEmpty() ? "アーカイブ" : static_cast<LPCSTR>(m_strFileName));
  CopyMessage(text, error, maxError);
  return TRUE;
}

void AfxThrowMemoryException() {
  // Preallocated: there may be no memory left for a new one.
  static CMemoryException shared(FALSE);
  throw &shared;
}
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowFileException(int cause, LONG osError, LPCSTR fileName) {
  throw new CFileException(cause, osError, fileName);
}
void AfxThrowArchiveException(int cause, LPCSTR fileName) { throw new CArchiveException(cause, fileName); }
