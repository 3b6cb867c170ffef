// The file input (a button that opens the file picker; the picked file travels with a
// multipart mail form) and the shortcut files that a drop on the view resolves.
#include <strings.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "com/shelllink.h"
#include "com/storage.h"
#include "mfc/file.h"
#include "newsrender/newsrender.h"
#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmview.h"
#include "user/commdlg.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/profile.h"

namespace {

constexpr char kCaption[] = "Lookwell";

void Tell(HWND owner, const char* text) {
  if (auto& message = HtmFormStandIns::Message()) return message(text, kCaption, MB_ICONINFORMATION);
  MessageBoxA(owner, text, kCaption, MB_ICONINFORMATION);
}

// The suffix after the path's last "." (none when the last name has no point).
std::string SuffixOf(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return path.substr(dot + 1);
}

}  // namespace

std::function<void(const char*, const char*, UINT)>& HtmFormStandIns::Message() {
  static std::function<void(const char*, const char*, UINT)> f;
  return f;
}

// ---- the file input

void CHtmFileElement::Click() {
  FireClick();
  char file[MAX_PATH + 1] = {0};
  OPENFILENAMEA o{};
  o.lStructSize = sizeof o;
  o.hwndOwner = m_hWnd ? GetParent(m_hWnd) : nullptr;
  o.lpstrFilter = "すべてのﾌｧｲﾙ(*.*)\0*.*\0";
  o.lpstrTitle = "ファイルの選択";
  o.nFilterIndex = 1;
  o.lpstrFile = file;
  o.nMaxFile = sizeof file - 1;
  o.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameA(&o) || !file[0]) return;
  SetPicked(file);
}

void CHtmFileElement::SetPicked(const std::string& path) {
  m_strPicked = path;
  m_bContent = false;
  // The button names the chosen file; it grows with the name and the line is laid out again.
  const int width = m_nWidth;
  SetScriptValue(FileName().c_str());
  CHtmDocument* doc = m_pForm ? m_pForm->m_pDocument : nullptr;
  CHtmFrameWnd* frame = doc ? doc->m_pFrame : nullptr;
  if (width == m_nWidth || !frame || !frame->HasView()) return;
  CHtmNode* from = this;
  for (int i = 0; from && i < 64; ++i) {
    CHtmNode* next = nullptr;
    frame->View().RelayoutImages(from, TRUE, &next, i == 0);
    from = next;
  }
  InvalidateRect(frame->View().GetSafeHwnd(), nullptr, TRUE);
}

std::string CHtmFileElement::FileName() const {
  const std::string& path = Path();
  const size_t slash = path.find_last_of("/\\");
  std::string name;
  for (char c : slash == std::string::npos ? path : path.substr(slash + 1)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F && c != '"') name += c;
  }
  return name;
}

// Only the picked file is read, and only for a multipart mail form; otherwise the value is the
// path text.
void CHtmFileElement::UpdateValue() {
  const bool mail = m_pForm && m_pForm->IsMailForm() && m_pForm->m_nEncoding == HTM_ENC_MULTIPART;
  if (!mail || m_strPicked.empty()) {
    m_strValue = Path();
    m_bContent = false;
    return;
  }
  // A file that cannot be read, or is too big, sends an empty part: never the content read
  // for an earlier choice.
  m_strValue.clear();
  m_bContent = false;
  CFile file;
  ULONGLONG length = 0;
  try {
    if (!file.Open(m_strPicked.c_str(), CFile::modeRead | CFile::shareDenyNone)) return;
    length = file.GetLength();
  } catch (...) {
    return;
  }
  if (length > kHtmFileInputLimit) {
    file.Abort();
    if (m_hWnd) Tell(m_hWnd, "選択したファイルサイズが大きすぎます");
    return;
  }
  std::vector<unsigned char> bytes(static_cast<size_t>(length));
  size_t got = 0;
  try {
    while (got < bytes.size()) {
      const UINT n = file.Read(bytes.data() + got, static_cast<UINT>(bytes.size() - got));
      if (n == 0) break;
      got += n;
    }
    file.Close();
  } catch (...) {
    file.Abort();
    return;
  }
  // A file that shrank while it was read is not sent cut short.
  if (got != bytes.size()) return;
  const std::string suffix = SuffixOf(m_strPicked);
  CString type;
  m_strContentType.clear();
  if (!suffix.empty() && NWRGetContentTypeFromSuffix(suffix.c_str(), type)) m_strContentType = static_cast<const char*>(type);
  const int count = static_cast<int>(bytes.size());
  int size = count;
  size = NWREncodingBase64(nullptr, count, nullptr, &size) ? count * 5 : size * 2;
  if (size < 8) size = 8;
  std::vector<char> text(static_cast<size_t>(size) + 1);
  if (!NWREncodingBase64(bytes.data(), count, text.data(), &size) || size < 0 || static_cast<size_t>(size) > text.size())
    return;
  m_strValue.assign(text.data(), static_cast<size_t>(size));
  m_bContent = true;
}

bool CHtmFileElement::AppendFormPart(std::string& body, int charset) {
  UpdateValue();
  if (m_strName.empty() && m_strValue.empty()) return true;
  return WriteFormPart(body, charset, m_strName, m_strValue);
}

// ---- shortcut files

namespace {

bool ReadUrlShortcut(const char* path, std::string& url) {
  char buffer[513] = {0};
  GetPrivateProfileStringA("InternetShortcut", "URL", "", buffer, 512, path);
  url = buffer;
  return !url.empty();
}

bool ReadShellLink(HWND window, const char* path, std::string& url) {
  IShellLinkA* link = nullptr;
  if (FAILED(pel::com::CreateShellLink(IID_IShellLinkA, reinterpret_cast<void**>(&link))) || !link) return false;
  IPersistFile* persist = nullptr;
  bool ok = false;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) && persist) {
    std::u16string wide;
    if (auto w = pel::cp932::ToUtf16(path)) wide = *w;
    if (!wide.empty() && SUCCEEDED(persist->Load(reinterpret_cast<LPCOLESTR>(wide.c_str()), STGM_READ)) &&
        SUCCEEDED(link->Resolve(window, 0x2 /* SLR_ANY_MATCH */))) {
      char target[MAX_PATH + 1] = {0};
      if (SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, 0)) && target[0]) {
        url = target;
        ok = true;
      }
    }
    persist->Release();
  }
  link->Release();
  return ok;
}

// A desktop entry of Type=Link names its address in URL (UTF-8 on the disk).
bool ReadDesktopLink(const char* path, std::string& url) {
  char type[64] = {0}, buffer[2049] = {0};
  GetPrivateProfileStringA("Desktop Entry", "Type", "", type, sizeof type - 1, path);
  if (std::strcmp(type, "Link") != 0) return false;
  GetPrivateProfileStringA("Desktop Entry", "URL", "", buffer, sizeof buffer - 1, path);
  if (!buffer[0]) return false;
  auto text = pel::cp932::FromUtf8(buffer);
  if (!text || text->empty()) return false;
  url = *text;
  return true;
}

}  // namespace

int HtmResolveShortcut(HWND window, const char* path, std::string& url) {
  url.clear();
  if (!path || !*path) return 0;
  const std::string suffix = SuffixOf(path);
  bool ok = false;
  if (!strcasecmp(suffix.c_str(), "url")) ok = ReadUrlShortcut(path, url);
  else if (!strcasecmp(suffix.c_str(), "lnk")) ok = ReadShellLink(window, path, url);
  else if (!strcasecmp(suffix.c_str(), "desktop")) ok = ReadDesktopLink(path, url);
  else if (pel::win32::fs::KindOf(path) == pel::win32::fs::Kind::Link) {
    // The Linux shortcut: a symbolic link opens what it points to.
    if (auto target = pel::win32::fs::RealPath(path)) url = *target, ok = !url.empty();
  }
  if (!ok) url.clear();
  return ok ? 1 : 0;
}
