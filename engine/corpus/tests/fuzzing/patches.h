// Damaged copies of a sound file: the fuzz input is a list of patches, each an anchor (one of
// the places the file's reader cares about), a 16-bit offset from it, a length and the bytes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "pel/testing.h"

namespace fuzzpatch {

// A sound file's bytes and the places of it that its reader cares about.
struct Base {
  std::string bytes;
  std::vector<int64_t> anchors;
};

inline std::string TempName(const char* stem) {
  return pel::testing::RunScratchFolder() + "/" + stem + "-" + std::to_string(getpid());
}

inline std::string ReadAll(const std::string& path) {
  std::string bytes;
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) std::abort();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
  std::fclose(in);
  return bytes;
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::abort();
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) std::abort();
  std::fclose(out);
}

// Applies the patches of data[from..size) to a copy of base; patches may reach past the end.
inline std::string Patched(const std::string& base, const std::vector<int64_t>& anchors, const uint8_t* data,
                           size_t size, size_t from) {
  std::string bytes = base;
  size_t at = from;
  while (at + 4 <= size) {
    int64_t anchor = anchors[data[at] % anchors.size()];
    int64_t offset = anchor + (data[at + 1] | (data[at + 2] << 8));
    size_t length = data[at + 3];
    at += 4;
    if (length > size - at) length = size - at;
    if (offset >= 0 && offset < (1 << 22)) {
      size_t end = static_cast<size_t>(offset) + length;
      if (end > bytes.size()) bytes.resize(end, '\0');
      bytes.replace(static_cast<size_t>(offset), length, reinterpret_cast<const char*>(data + at), length);
    }
    at += length;
  }
  return bytes;
}

}  // namespace fuzzpatch
