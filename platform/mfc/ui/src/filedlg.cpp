// The file dialogs of the class library over the control kit's pickers.
#include <algorithm>
#include <cstring>

#include "mfc/afxwin.h"
#include "win32/codepage.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

namespace {
constexpr size_t kFileBuffer = 4096;
thread_local CFileDialog* t_opening = nullptr;
}  // namespace

UINT_PTR CALLBACK CFileDialog::HookProc(HWND hook, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(hook, DWLP_USER, reinterpret_cast<LONG_PTR>(t_opening));
    if (t_opening) t_opening->shown_ = ::GetParent(hook);
    return TRUE;
  }
  auto* self = reinterpret_cast<CFileDialog*>(GetWindowLongPtrA(hook, DWLP_USER));
  if (!self || msg != WM_NOTIFY || !lParam) return FALSE;
  switch (reinterpret_cast<const OFNOTIFYA*>(lParam)->hdr.code) {
    case CDN_INITDONE: self->OnInitDone(); break;
    case CDN_SELCHANGE: self->OnFileNameChange(); break;
    case CDN_FOLDERCHANGE: self->OnFolderChange(); break;
    case CDN_TYPECHANGE: self->OnTypeChange(); break;
    case CDN_FILEOK:
      SetWindowLongPtrA(hook, DWLP_MSGRESULT, self->OnFileNameOK() ? 1 : 0);
      return TRUE;
  }
  return FALSE;
}

CFileDialog::CFileDialog(BOOL openDialog, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter, CWnd* parent)
    : m_bOpenFileDialog(openDialog), file_(kFileBuffer, 0), title_(MAX_PATH, 0) {
  m_pParentWnd = parent;
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.Flags = flags | OFN_EXPLORER;
  if (fileName) strncpy(file_.data(), fileName, file_.size() - 1);
  if (defExt) {
    defExt_ = defExt;
    m_ofn.lpstrDefExt = defExt_;
  }
  if (filter) {
    // Bars become NULs; a bar that is the second byte of a double-byte character stays.
    size_t n = strlen(filter);
    filter_.assign(filter, filter + n);
    for (size_t i = 0; i < n; ++i) {
      if (IsDBCSLeadByte(static_cast<BYTE>(filter_[i])) && i + 1 < n) {
        ++i;
        continue;
      }
      if (filter_[i] == '|') filter_[i] = 0;
    }
    filter_.push_back(0);
    filter_.push_back(0);
    m_ofn.lpstrFilter = filter_.data();
    m_ofn.nFilterIndex = 1;
  }
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
  // A caller may hand in a larger buffer of its own for many names.
  if (!m_ofn.lpstrFile || !m_ofn.nMaxFile) {
    m_ofn.lpstrFile = file_.data();
    m_ofn.nMaxFile = static_cast<DWORD>(file_.size());
  }
  m_ofn.lpstrFileTitle = title_.data();
  m_ofn.nMaxFileTitle = static_cast<DWORD>(title_.size());
  if (!m_ofn.hwndOwner) {
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_ofn.hwndOwner = owner ? owner->m_hWnd : nullptr;
  }
  // Our own hook passes the dialog's steps to the virtual members.
  bool ours = !(m_ofn.Flags & OFN_ENABLEHOOK) || m_ofn.lpfnHook == &CFileDialog::HookProc;
  if (ours) {
    m_ofn.Flags |= OFN_ENABLEHOOK;
    m_ofn.lpfnHook = &CFileDialog::HookProc;
  }
  CFileDialog* outer = t_opening;
  t_opening = this;
  // A failure reads as a cancel; CommDlgExtendedError tells the two apart.
  BOOL ok = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  t_opening = outer;
  shown_ = nullptr;
  return ok ? IDOK : IDCANCEL;
}

const char* CFileDialog::Names() const {
  return m_ofn.lpstrFile && m_ofn.nMaxFile ? m_ofn.lpstrFile : file_.data();
}

size_t CFileDialog::NamesSize() const {
  return m_ofn.lpstrFile && m_ofn.nMaxFile ? m_ofn.nMaxFile : file_.size();
}

CString CFileDialog::GetPathName() const {
  // With several names chosen the buffer holds the folder first.
  const char* names = Names();
  return CString(names, static_cast<int>(strnlen(names, NamesSize())));
}

CString CFileDialog::GetFileName() const {
  CString path = GetPathName();
  size_t cut = m_ofn.nFileOffset;
  if (cut == 0 || cut > static_cast<size_t>(path.GetLength())) {
    int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return path.Mid(slash + 1);
  }
  return path.Mid(static_cast<int>(cut));
}

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
  if (shown_ && ::IsWindow(shown_)) {
    // While the dialog shows: the folder it shows.
    char folder[MAX_PATH] = {};
    ::SendMessageA(shown_, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
    return CString(folder);
  }
  CString path = GetPathName();
  int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
  return slash < 0 ? CString() : path.Left(slash);
}

POSITION CFileDialog::GetStartPosition() const {
  const char* names = Names();
  return NamesSize() && names[0] ? reinterpret_cast<POSITION>(const_cast<char*>(names)) : nullptr;
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
  const char* at = reinterpret_cast<const char*>(pos);
  const char* base = Names();
  const char* end = base + NamesSize();
  if (!at || at < base || at >= end) {
    pos = nullptr;
    return CString();
  }
  size_t first = strnlen(base, NamesSize());
  bool explorer = (m_ofn.Flags & OFN_EXPLORER) != 0;
  if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT)) {
    pos = nullptr;
    return CString(base, static_cast<int>(first));
  }
  CString folder(base, static_cast<int>(first));
  if (!explorer) {
    // The older form: the folder and the names separated by blanks.
    int blank = folder.Find(' ');
    if (blank < 0) {
      pos = nullptr;
      return folder;
    }
    const char* from = at == base ? base + blank + 1 : at;
    const char* stop = base + first;
    const char* next = std::find(from, stop, ' ');
    CString name(from, static_cast<int>(next - from));
    pos = next < stop ? reinterpret_cast<POSITION>(const_cast<char*>(next + 1)) : nullptr;
    folder = folder.Left(blank);
    char sep = folder.Find('\\') < 0 && folder.Find('/') >= 0 ? '/' : '\\';
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != sep) folder += sep;
    return folder + name;
  }
  bool several = base + first + 1 < end && base[first + 1] != 0;
  if (!several) {
    pos = nullptr;
    return folder;
  }
  // Folder, then the names after it, each NUL-ended, the list ended by an empty name.
  if (at == base) at = base + first + 1;
  size_t n = strnlen(at, static_cast<size_t>(end - at));
  CString name(at, static_cast<int>(n));
  const char* next = at + n + 1;
  pos = next < end && *next ? reinterpret_cast<POSITION>(const_cast<char*>(next)) : nullptr;
  char sep = folder.Find('\\') < 0 && folder.Find('/') >= 0 ? '/' : '\\';
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != sep) folder += sep;
  return folder + name;
}
