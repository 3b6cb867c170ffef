#include "lwdbbld/text.h"

#include <vector>

#include "win32/codepage.h"
#include "win32/windows.h"

namespace lwdbbld {

namespace {
constexpr size_t kReadChunk = 64 * 1024;
constexpr int kEnd = -1;
}  // namespace

bool TextReader::Open(const std::string& path) {
  file_.reset(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr));
  return static_cast<bool>(file_);
}

void TextReader::OpenText(std::string text) {
  buffer_ = std::move(text);
  pos_ = 0;
}

bool TextReader::Fill() {
  if (!file_) return false;
  buffer_.resize(kReadChunk);
  DWORD got = 0;
  if (!ReadFile(file_.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &got, nullptr)) got = 0;
  buffer_.resize(got);
  pos_ = 0;
  return got != 0;
}

int TextReader::Get() {
  if (pos_ >= buffer_.size() && !Fill()) return kEnd;
  int c = static_cast<unsigned char>(buffer_[pos_++]);
  if (c == '\r') {
    if (pos_ >= buffer_.size() && !Fill()) return c;
    if (buffer_[pos_] == '\n') {
      ++pos_;
      return '\n';
    }
  }
  return c;
}

bool TextReader::ReadLine(std::string* line) {
  line->clear();
  int c = Get();
  if (c == kEnd) return false;
  while (c != '\n' && c != kEnd) {
    line->push_back(static_cast<char>(c));
    c = Get();
  }
  return true;
}

std::u16string SystemToWide(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::string WideToSystem(const WCHAR* text, int count) {
  if (!text || count == 0) return {};
  if (count < 0) {
    count = 0;
    while (text[count]) ++count;
    if (count == 0) return {};
  }
  // The code page keeps the ASCII range as it is: URLs and field names, asked of every document
  // of a walk, go without two passes through the converter.
  bool ascii = true;
  for (int i = 0; i < count && ascii; ++i) ascii = text[i] < 0x80 && text[i] != 0;
  if (ascii) {
    std::string narrow(static_cast<size_t>(count), '\0');
    for (int i = 0; i < count; ++i) narrow[static_cast<size_t>(i)] = static_cast<char>(text[i]);
    return narrow;
  }
  // No unit gives more than two bytes: one pass into that room (the measuring pass only if it
  // is refused).
  std::string narrow(2 * static_cast<size_t>(count), '\0');
  int size = WideCharToMultiByte(CP_ACP, 0, text, count, narrow.data(), static_cast<int>(narrow.size()), nullptr, nullptr);
  if (size <= 0) {
    size = WideCharToMultiByte(CP_ACP, 0, text, count, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    narrow.assign(static_cast<size_t>(size), '\0');
    size = WideCharToMultiByte(CP_ACP, 0, text, count, narrow.data(), size, nullptr, nullptr);
  }
  narrow.resize(size > 0 ? static_cast<size_t>(size) : 0);
  return narrow;
}

namespace {

bool WriteHandle(DWORD which, const std::string& text) {
  HANDLE h = GetStdHandle(which);
  if (h == INVALID_HANDLE_VALUE || !h) return false;
  DWORD written = 0;
  return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

}  // namespace

bool StripTrailingSeparator(std::string* path) {
  size_t last = LastSeparator(*path);
  if (last == std::string::npos || last + 1 != path->size()) return false;
  path->pop_back();
  return true;
}

std::string NormaliseSlashes(const std::string& path) {
  std::string out = path;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (pel::cp932::IsLeadByte(c) && i + 1 < out.size()) {
      ++i;
      continue;
    }
    if (c == '\\') out[i] = '/';
  }
  // "/" is never a trail byte, so a final one is a separator.
  if (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

size_t LastSeparator(const std::string& path, bool slashOnly) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (pel::cp932::IsLeadByte(c) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (c == '/' || (!slashOnly && c == '\\')) last = i;
  }
  return last;
}

// Messages go to a Linux terminal, which reads UTF-8: the system's Shift-JIS words are converted.
void WriteStdErr(const std::string& text) { WriteHandle(STD_ERROR_HANDLE, pel::cp932::ToUtf8Lossy(text)); }
bool WriteStdOut(const std::string& text) { return WriteHandle(STD_OUTPUT_HANDLE, text); }

}  // namespace lwdbbld
