// Text delivery of the interface and the escaping of display names.
#include <cstdlib>
#include <cstring>

#include "mailprobe/analyzer.h"
#include "win32/codepage.h"

namespace mlp {

namespace {

void FreeText(void* p) { std::free(p); }

// A zero-filled buffer of n bytes handed to the record; false when it cannot be had.
bool Give(MLText* out, size_t n, const void* bytes, size_t count, int length) {
  void* p = std::calloc(n, 1);
  if (!p) return false;
  if (count) std::memcpy(p, bytes, count);
  out->pfnFree = &FreeText;
  out->pText = p;
  out->nLength = length;
  return true;
}

}  // namespace

std::string EscapeName(const std::string& cp932) {
  std::string out;
  out.reserve(cp932.size() * 3);
  for (size_t i = 0; i < cp932.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(cp932[i]);
    if (pel::cp932::IsLeadByte(c) && i + 1 < cp932.size()) {
      out += cp932[i];
      out += cp932[++i];
    } else if (c == '#') {
      out += "%23";
    } else if (c == '/') {
      out += "%2f";
    } else if (c == '\\') {
      out += "%5c";
    } else {
      out += cp932[i];
    }
  }
  return out;
}

int DeliverMailText(const std::string& cp932, MLText* out) {
  if (!out) return -3;
  const size_t bytes = cp932.size();
  if (bytes == 0) return Give(out, 2, nullptr, 0, 2) ? 0 : -1;
  if (out->nKind == 2) {
    auto wide = pel::cp932::ToUtf16(cp932);
    if (!wide) return -3;
    return Give(out, 2 * bytes + 2, wide->data(), wide->size() * 2, static_cast<int>(2 * bytes)) ? 0 : -1;
  }
  return Give(out, bytes + 2, cp932.data(), bytes, static_cast<int>(bytes)) ? 0 : -1;
}

int DeliverAddressText(const std::string& cp932, AddressTexts rule, MLText* out) {
  if (!out) return -3;
  const size_t bytes = cp932.size();
  if (rule == AddressTexts::CharacterCount) {
    if (out->nKind == 1) return Give(out, bytes + 5, cp932.data(), bytes, static_cast<int>(bytes)) ? 0 : -1;
    auto wide = pel::cp932::ToUtf16(cp932);
    if (!wide) return -3;
    return Give(out, 2 * bytes + 2, wide->data(), wide->size() * 2, static_cast<int>(wide->size())) ? 0 : -1;
  }
  if (out->nKind == 1) return Give(out, bytes + 1, cp932.data(), bytes, static_cast<int>(bytes + 1)) ? 0 : -1;
  if (out->nKind == 2) {
    auto wide = pel::cp932::ToUtf16(cp932);
    if (!wide) return -3;
    const size_t n = wide->size() * 2 + 2;
    return Give(out, n, wide->data(), wide->size() * 2, static_cast<int>(n)) ? 0 : -1;
  }
  out->pfnFree = &FreeText;
  out->nLength = 0;
  out->pText = nullptr;
  return -3;
}

}  // namespace mlp
