#include "pagefile/pagefile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ovkit/osdir.h"
#include "ovkit/osfile.h"
#include "ovkit/strutil.h"

namespace orvane {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EndsWith(const char* text, size_t length, const char* tail, size_t tailLength) {
  return length >= tailLength && std::memcmp(text + length - tailLength, tail, tailLength) == 0;
}

}  // namespace

int32_t PageFile::ParseNumberedName(const char* name, int32_t* start, int32_t* width) {
  const int64_t length = static_cast<int64_t>(std::strlen(name));
  const char* slash = std::strrchr(name, '/');
  const int64_t filePart = slash ? (slash - name) + 1 : 0;
  const char* dot = std::strrchr(name + filePart, '.');
  // The number ends just before the extension's dot, or at the end of a name without one; a
  // file part that starts with its only dot has the dot as its extension.
  int64_t last = dot ? (dot - name) - 1 : length - 1;
  int64_t first = last + 1;
  if (!(dot && dot - name == filePart))
    while (first > 0 && IsDigit(name[first - 1])) --first;
  int64_t value = 0;
  for (int64_t i = first; i <= last && first <= last; ++i) {
    value = value * 10 + (name[i] - '0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  if (start) *start = static_cast<int32_t>(first);
  if (width) *width = static_cast<int32_t>(first <= last ? last + 1 - first : 0);
  return static_cast<int32_t>(value);
}

PageFile::PageFile(const char* fileName, const char* subdirectory, const char* root)
    : directory_(nullptr), baseName_(nullptr), page_(0), pageCount_(0), width_(0), zeroPadded_(0),
      extension_(nullptr) {
  if (fileName == nullptr) InvalidArgumentError("(fileName != NULL)", "PageFile::PageFile");
  nameBuffer_[0] = '\0';
  if (std::strlen(fileName) + 1 > sizeof nameBuffer_) RaiseNameTooLong(fileName);
  int32_t start, digits;
  page_ = ParseNumberedName(fileName, &start, &digits);
  if (digits > 0 && fileName[start] == '0') {
    zeroPadded_ = 1;
    width_ = digits;
  }
  // The name's own directory runs up to the last "/" before the number.
  size_t dirEnd = 0;
  for (int32_t i = 0; i < start; ++i)
    if (fileName[i] == '/') dirEnd = static_cast<size_t>(i) + 1;
  std::string dir;
  if (root) dir += root;
  if (subdirectory) dir += std::string(subdirectory) + "/";
  dir.append(fileName, dirEnd);
  try {
    directory_ = StrUtil::Duplicate(dir.c_str());
    baseName_ = StrUtil::Duplicate(std::string(fileName + dirEnd, static_cast<size_t>(start) - dirEnd).c_str());
    extension_ = StrUtil::Duplicate(fileName + start + digits);
    CountPages();
  } catch (...) {
    std::free(directory_);
    std::free(baseName_);
    std::free(extension_);
    throw;
  }
}

PageFile::~PageFile() {
  std::free(directory_);
  std::free(baseName_);
  std::free(extension_);
}

void PageFile::CountPages() {
  pageCount_ = 0;
  std::string listed = directory_;
  // The folder itself, without the separator that ends the directory text.
  while (listed.size() > 1 && (listed.back() == '/' || listed.back() == '\\')) listed.pop_back();
  if (listed.empty()) listed.assign(1, '.');
  OSDirectory dir(listed.c_str(), FileEntry);
  size_t baseLength = std::strlen(baseName_), extLength = std::strlen(extension_);
  const char* entry;
  while (dir.Next(nullptr, &entry, nullptr)) {
    size_t length = std::strlen(entry);
    if (length > baseLength + extLength && std::memcmp(entry, baseName_, baseLength) == 0 &&
        EndsWith(entry, length, extension_, extLength))
      ++pageCount_;
  }
}

int PageFile::SetPage(int32_t n) {
  if (n < 1 || n > pageCount_) return 0;
  page_ = n;
  return 1;
}

const char* PageFile::MakeName() {
  int written = zeroPadded_
                    ? std::snprintf(nameBuffer_, sizeof nameBuffer_, "%s%s%0*ld%s", directory_, baseName_, width_,
                                    static_cast<long>(page_), extension_)
                    : std::snprintf(nameBuffer_, sizeof nameBuffer_, "%s%s%ld%s", directory_, baseName_,
                                    static_cast<long>(page_), extension_);
  if (written < 0 || static_cast<size_t>(written) >= sizeof nameBuffer_) {
    std::string whole = std::string(directory_) + baseName_ + std::to_string(page_) + extension_;
    nameBuffer_[0] = '\0';
    RaiseNameTooLong(whole.c_str());
  }
  return nameBuffer_;
}

}  // namespace orvane
