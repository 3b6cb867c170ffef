#include "user/dragfiles.h"

#include <cstring>
#include <string>

#include "user/messages.h"
#include "win32/codepage.h"

namespace {

// The names of a drop block, checked against its size; false for anything else.
bool NameList(HDROP drop, const char** first, const char** end, BOOL* nonClient, POINT* pt) {
  SIZE_T size = drop ? GlobalSize(drop) : 0;
  if (size < sizeof(DROPFILES)) return false;
  auto* base = static_cast<const char*>(GlobalLock(drop));
  if (!base) return false;
  DROPFILES head;
  std::memcpy(&head, base, sizeof head);
  GlobalUnlock(drop);  // blocks never move: the address stays good while the block lives
  if (head.fWide || head.pFiles < sizeof(DROPFILES) || head.pFiles > size) return false;
  *first = base + head.pFiles;
  *end = base + size;
  if (nonClient) *nonClient = head.fNC;
  if (pt) *pt = head.pt;
  return true;
}

}  // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  LONG_PTR ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
  SetWindowLongA(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES)));
}

UINT DragQueryFileA(HDROP drop, UINT iFile, LPSTR file, UINT cch) {
  const char *p = nullptr, *end = nullptr;
  if (!NameList(drop, &p, &end, nullptr, nullptr)) return 0;
  UINT index = 0;
  while (p < end && *p) {
    const char* nul = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
    if (!nul) break;  // a last name without its NUL is not a name
    size_t len = static_cast<size_t>(nul - p);
    if (index == iFile) {
      if (!file) return static_cast<UINT>(len);
      if (cch == 0) return 0;
      size_t n = len < cch - 1 ? len : cch - 1;
      std::memcpy(file, p, n);
      file[n] = '\0';
      return static_cast<UINT>(n);
    }
    ++index;
    p = nul + 1;
  }
  return iFile == 0xFFFFFFFFu ? index : 0;
}

UINT DragQueryFileW(HDROP drop, UINT iFile, LPWSTR file, UINT cch) {
  if (iFile == 0xFFFFFFFFu) return DragQueryFileA(drop, iFile, nullptr, 0);
  std::string name(DragQueryFileA(drop, iFile, nullptr, 0) + size_t(1), '\0');
  name.resize(DragQueryFileA(drop, iFile, name.data(), static_cast<UINT>(name.size())));
  if (name.empty()) {
    if (file && cch) file[0] = 0;
    return 0;
  }
  const int units = MultiByteToWideChar(932, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  if (units <= 0) return 0;
  if (!file) return static_cast<UINT>(units);
  if (cch == 0) return 0;
  std::u16string wide(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(932, 0, name.data(), static_cast<int>(name.size()), wide.data(), units);
  const size_t n = wide.size() < cch - 1 ? wide.size() : cch - 1;
  std::memcpy(file, wide.data(), n * sizeof(WCHAR));
  file[n] = 0;
  return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, LPPOINT pt) {
  const char *p = nullptr, *end = nullptr;
  BOOL nonClient = FALSE;
  POINT at{};
  if (!NameList(drop, &p, &end, &nonClient, &at)) return FALSE;
  if (pt) *pt = at;
  return !nonClient;
}

void DragFinish(HDROP drop) {
  if (drop) GlobalFree(drop);
}

HDROP PelMakeDrop(const char* const* names, UINT count, POINT pt, BOOL nonClient) {
  size_t bytes = sizeof(DROPFILES) + 1;
  for (UINT i = 0; i < count; ++i) bytes += std::strlen(names[i]) + 1;
  HGLOBAL h = GlobalAlloc(GHND, bytes);
  if (!h) return nullptr;
  auto* base = static_cast<char*>(GlobalLock(h));
  DROPFILES head{};
  head.pFiles = sizeof(DROPFILES);
  head.pt = pt;
  head.fNC = nonClient;
  std::memcpy(base, &head, sizeof head);
  char* p = base + sizeof(DROPFILES);
  for (UINT i = 0; i < count; ++i) {
    size_t n = std::strlen(names[i]);
    std::memcpy(p, names[i], n + 1);
    p += n + 1;
  }
  *p = '\0';
  GlobalUnlock(h);
  return h;
}

BOOL PelDropFiles(HWND hwnd, const char* const* names, UINT count, POINT pt) {
  HWND target = hwnd;
  while (target && !(GetWindowLongA(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
    target = (GetWindowLongA(target, GWL_STYLE) & WS_CHILD) ? GetParent(target) : nullptr;
  if (!target) return FALSE;
  if (target != hwnd) MapWindowPoints(hwnd, target, &pt, 1);
  HDROP drop = PelMakeDrop(names, count, pt, FALSE);
  if (!drop) return FALSE;
  if (!PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
    DragFinish(drop);
    return FALSE;
  }
  return TRUE;
}
