#include "lwdbbld/text.h"

#include <vector>

#include "win32/windows.h"

namespace lwdbbld {

std::string WideToSystem(const WCHAR* text, int count) {
  if (!text || count == 0) return {};
  if (count < 0) {
    count = 0;
    while (text[count]) ++count;
    if (count == 0) return {};
  }
  int size = WideCharToMultiByte(CP_ACP, 0, text, count, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::vector<char> out(static_cast<size_t>(size));
  size = WideCharToMultiByte(CP_ACP, 0, text, count, out.data(), size, nullptr, nullptr);
  return size > 0 ? std::string(out.data(), static_cast<size_t>(size)) : std::string();
}

namespace {

bool WriteHandle(DWORD which, const std::string& text) {
  HANDLE h = GetStdHandle(which);
  if (h == INVALID_HANDLE_VALUE || !h) return false;
  DWORD written = 0;
  return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

}  // namespace

void WriteStdErr(const std::string& text) { WriteHandle(STD_ERROR_HANDLE, text); }
bool WriteStdOut(const std::string& text) { return WriteHandle(STD_OUTPUT_HANDLE, text); }

}  // namespace lwdbbld
