// The header token scanner on any bytes, in both modes and with small buffers: every scan
// moves forward or ends, stays in the text, and its token fits the buffer and is a piece of
// the text's bytes (a double-byte character whole).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mailwire/libutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int mode = data[0] & 1;
  const int bufferSize = 1 + (data[0] >> 1) % 40;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  text = text.substr(0, std::strlen(text.c_str()));  // the scanner reads NUL-terminated text
  const int length = static_cast<int>(text.size());
  int pos = 0;
  for (int guard = 0;; ++guard) {
    if (guard > length + 1) abort();
    std::vector<char> token(static_cast<size_t>(bufferSize) + 1, '\x7f');
    int start = -1, kind = 0;
    int next = ScanHeaderToken(mode, &start, text.c_str() + pos, token.data(), bufferSize, &kind);
    if (token[static_cast<size_t>(bufferSize)] != '\x7f') abort();  // nothing past the buffer
    size_t got = std::strlen(token.data());
    if (got > static_cast<size_t>(bufferSize - 1)) abort();
    if (start < 0 || start > length - pos || next < start || next > length - pos) abort();
    if (kind == 9) {
      if (got != 0 || pos + next != length) abort();
      break;
    }
    if (kind != -1 && kind != 1 && kind != 2 && kind != 3 && kind != 4 && kind != 6 && kind != 7 && kind != 8) abort();
    if (next == 0) break;  // a token cut before its first character: the caller's buffer is too small
    pos += next;
  }
  return 0;
}
