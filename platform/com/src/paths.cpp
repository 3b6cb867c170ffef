#include "paths.h"

#include "com/oleauto.h"

#include "win32/codepage.h"
#include "win32/path.h"

namespace pel::com::internal {
std::string Utf8FromWide(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      return std::string();  // a lone surrogate names no file
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string WideFromLinuxPath(const std::string& path) {
  std::u16string out;
  for (size_t i = 0; i < path.size();) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    char32_t cp;
    size_t n;
    if (c < 0x80) cp = c, n = 1;
    else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
    else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
    else if ((c >> 3) == 30) cp = c & 0x07, n = 4;
    else cp = 0xFFFD, n = 1;
    if (i + n > path.size()) cp = 0xFFFD, n = 1;
    for (size_t k = 1; k < n && cp != 0xFFFD; ++k) {
      unsigned char cc = static_cast<unsigned char>(path[i + k]);
      if ((cc >> 6) != 2) {
        cp = 0xFFFD, n = 1;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return out;
}

std::string LinuxPath(const char16_t* name) {
  if (!name || !*name) return std::string();
  std::u16string_view wide(name);
  // A plain Linux path whose names CP932 cannot hold is used as it stands.
  auto cp932 = pel::cp932::FromUtf16(wide);
  if (!cp932) return wide[0] == u'/' ? Utf8FromWide(wide) : std::string();
  auto mapped = pel::win32::ToLinuxPath(*cp932);
  return mapped ? *mapped : std::string();
}

std::u16string WideFromSystemPath(const std::string& linuxPath) {
  return pel::com::WideFromCp932(pel::win32::FromLinuxPath(linuxPath));
}

}  // namespace pel::com::internal
