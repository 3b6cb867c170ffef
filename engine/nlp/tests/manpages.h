// Test helpers for walks over the Japanese manual pages: the compressed page files, their text,
// and that text in the system's code page.
#pragma once

#include <ftw.h>
#include <iconv.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace manpages {

constexpr const char* kRoot = "/usr/share/man/ja";

namespace detail {
inline std::vector<std::string>* found = nullptr;

inline int Collect(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_F) found->push_back(path);
  return 0;
}
}  // namespace detail

// Regular files only, in name order: the links name pages that are there anyway.
inline std::vector<std::string> PageFiles() {
  std::vector<std::string> files;
  detail::found = &files;
  nftw(kRoot, detail::Collect, 16, FTW_PHYS);
  detail::found = nullptr;
  std::sort(files.begin(), files.end());
  return files;
}

inline bool ReadPage(const std::string& path, std::string* text) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return false;
  char chunk[65536];
  int got;
  while ((got = gzread(f, chunk, sizeof chunk)) > 0) text->append(chunk, static_cast<size_t>(got));
  gzclose(f);
  return got == 0;
}

// False where the page has characters CP932 lacks.
inline bool ToCp932(const std::string& utf8, std::string* out) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = utf8;
  out->assign(in.size() * 2 + 16, '\0');
  char* src = in.data();
  char* dst = out->data();
  size_t inLeft = in.size(), outLeft = out->size();
  const size_t r = iconv(cd, &src, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  out->resize(out->size() - outLeft);
  return r != static_cast<size_t>(-1);
}

// What the scanners write to std::cerr while the object lives, kept instead of shown.
struct CerrCapture {
  CerrCapture() : saved(std::cerr.rdbuf(text.rdbuf())) {}
  ~CerrCapture() { std::cerr.rdbuf(saved); }
  CerrCapture(const CerrCapture&) = delete;
  CerrCapture& operator=(const CerrCapture&) = delete;
  std::ostringstream text;
  std::streambuf* saved;
};

}  // namespace manpages
