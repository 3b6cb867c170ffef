// A page's first bytes through the search for the charset it names, and its bytes through the
// converter of a declared code (one of several, stateful ones among them) in the block sizes
// the input chooses: no crash, no read or write past a block, every count in bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "charset.h"
#include "streaming.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const char* const kNames[] = {"ISO-8859-1", "EUC-KR", "BIG5", "UTF-7", "ISO-2022-KR", "GB18030", "KOI8-R"};
  const char* name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  const size_t block = 1 + data[1] % 32;
  data += 2;
  size -= 2;
  {
    char* copy = static_cast<char*>(std::malloc(size ? size : 1));  // exact size: overruns show
    std::memcpy(copy, data, size);
    const std::string named = accessdesk::charset::NamedInPage(copy, static_cast<int>(size));
    std::free(copy);
    void* ignored = nullptr;
    accessdesk::charset::CodeOfName(named, &ignored);
    accessdesk::charset::FreeConverter(&ignored);
  }
  void* converter = nullptr;
  if (accessdesk::charset::CodeOfName(name, &converter) != kKanjiDeclared) return 0;
  adfuzz::FeedInBlocks(data, size, block, [&](const unsigned char* source, uint32_t length, uint32_t* used,
                                              unsigned char* out, uint32_t room, uint32_t* written) {
    accessdesk::charset::Convert(converter, source, length, used, out, room, written);
  });
  accessdesk::charset::FreeConverter(&converter);
  return 0;
}
