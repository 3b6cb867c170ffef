// Generated source files as the nobody command rewrites them: any bytes keep their length,
// everything outside a body stays, and the pieces they are read in change nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lwdbbld/folders.h"

using namespace lwdbbld;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = data[0] % 16 + 1;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string whole, pieces;
  BodyBlanker a, b;
  a.Feed(text.data(), text.size(), &whole);
  a.Finish(&whole);
  for (size_t i = 0; i < text.size(); i += piece) b.Feed(text.data() + i, std::min(piece, text.size() - i), &pieces);
  b.Finish(&pieces);
  if (whole.size() != text.size() || whole != pieces) abort();
  // Tags and line ends are never touched.
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c == '<' || c == '>' || c <= 0x20) && whole[i] != text[i] && !(c == '>' && whole[i] == ' ')) {
      // '>' may be body text after "<body>"; a blank then, never anything else.
      abort();
    }
  }
  return 0;
}
