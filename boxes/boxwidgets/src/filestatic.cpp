#include "boxwidgets/filestatic.h"

#include <algorithm>
#include <cstring>

#include "boxwidgets/text.h"

void CHFFileStatic::SetWindowTextA(LPCSTR path) {
  path_ = path ? path : "";
  if (m_hWnd) ShortenPath(m_hWnd, path_.c_str());
}

void CHFFileStatic::GetWindowTextA(CString& text) const { text = path_.c_str(); }

int CHFFileStatic::GetWindowTextA(LPSTR buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  size_t n = std::min(path_.size(), static_cast<size_t>(size - 1));
  memcpy(buffer, path_.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}
