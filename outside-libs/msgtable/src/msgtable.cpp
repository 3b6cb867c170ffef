#include "msgtable/msgtable.h"

#include <cstdio>
#include <cstring>

namespace msgtable {

void TextBuilder::AppendNumber(uint32_t value) { text_ += std::to_string(value); }

void TextBuilder::AppendText(const char* text) {
  if (text) text_ += text;
}

void TextBuilder::AppendChars(const char* chars, size_t length) {
  if (chars && length) text_.append(chars, length);
}

void TextBuilder::AppendSigned(int32_t value) { text_ += std::to_string(value); }

void TextBuilder::AppendReference(const void* reference) {
  char buf[2 + 2 * sizeof(void*) + 2];
  std::snprintf(buf, sizeof buf, "@%p", reference);
  text_ += buf;
}

std::string FormatMessage(const MessageFragment& message, const MessageArg* const* args,
                          int count) {
  std::string out;
  const char* p = message.text();
  if (!p) return out;
  while (*p) {
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      p += 2;
    } else if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
      int n = p[1] - '0';
      if (n <= count && args && args[n - 1]) {
        TextBuilder b;
        args[n - 1]->Append(b);
        out += b.text();
      } else {
        out.append(p, 2);
      }
      p += 2;
    } else {
      out += *p++;
    }
  }
  return out;
}

}  // namespace msgtable
