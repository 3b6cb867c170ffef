// trail-tool bookmarks IN OUT
//   IN: bookmark HTML (.html/.htm; one that declares charset=UTF-8 is read as UTF-8), a binary
//   mark file (.pkm), a line list (.mrk) or a favourites folder of .url files.
//   OUT: bookmark HTML or a binary mark file, in the system's Shift-JIS.
#include <cstdio>
#include <cstring>
#include <string>

#include "trailbook/trailbook.h"
#include "win32/codepage.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: trail-tool bookmarks IN OUT\n");
  return 2;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && Lower(s.substr(s.size() - n)) == tail;
}

// A bookmark HTML file that says it is UTF-8 is turned into the system's text first.
bool LoadUtf8Html(const std::string& path, CMarkNode& node, bool& handled) {
  handled = false;
  CFile file;
  if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone)) return false;
  std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
  bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
  file.Close();
  if (Lower(bytes).find("charset=utf-8") == std::string::npos) return true;
  handled = true;
  const std::string text = pel::cp932::FromUtf8Lossy(bytes, '?');
  if (!node.ParseBookmarkHtml(text.c_str())) {
    std::fprintf(stderr, "trail-tool: %s holds no bookmarks it can read\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "bookmarks") != 0) return Usage();
  // Paths arrive in UTF-8; the system's own form is Shift-JIS.
  const std::string in = pel::cp932::FromUtf8Lossy(argv[2], '?');
  const std::string out = pel::cp932::FromUtf8Lossy(argv[3], '?');
  CMarkFile marks;
  bool handled = false;
  if (EndsWith(in, ".html") || EndsWith(in, ".htm")) {
    if (!LoadUtf8Html(in, marks, handled)) return 1;
  }
  if (!handled && !marks.Load(in.c_str())) {
    std::fprintf(stderr, "trail-tool: cannot read %s\n", argv[2]);
    return 1;
  }
  if (!marks.Save(out.c_str())) {
    std::fprintf(stderr, "trail-tool: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
