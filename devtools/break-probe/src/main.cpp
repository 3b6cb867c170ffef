// break-probe TEXT --width W [--em E] [--items]
// Stores TEXT (UTF-8) in the root block of a block store with font height E (default the base
// font height) and fills lines W layout units wide, printing each line's text in UTF-8; with
// --items every cell follows as "  U+XXXX width+extra".
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pagepane/htmbreak.h"

namespace {

std::u16string FromUtf8(const std::string& in) {
  std::u16string out(in.size() + 1, u'\0');
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  if (cd == iconv_t(-1)) return u"";
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = reinterpret_cast<char*>(out.data());
  size_t dstLeft = out.size() * 2;
  size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == size_t(-1)) return u"";
  out.resize((out.size() * 2 - dstLeft) / 2);
  return out;
}

std::string ToUtf8(const std::u16string& in) {
  std::string out(in.size() * 3 + 1, '\0');
  iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
  char* src = reinterpret_cast<char*>(const_cast<char16_t*>(in.data()));
  size_t srcLeft = in.size() * 2;
  char* dst = out.data();
  size_t dstLeft = out.size();
  iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

int Usage() {
  std::fprintf(stderr, "usage: break-probe TEXT --width W [--em E] [--items]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  std::string text = argv[1];
  long width = -1, em = 0;
  bool showItems = false;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--width") && i + 1 < argc) {
      width = std::strtol(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--em") && i + 1 < argc) {
      em = std::strtol(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--items")) {
      showItems = true;
    } else {
      return Usage();
    }
  }
  if (width <= 0 || em < 0) return Usage();
  std::u16string units = FromUtf8(text);
  if (units.empty() && !text.empty()) {
    std::fprintf(stderr, "break-probe: TEXT is not UTF-8\n");
    return 2;
  }
  CHtmBlockStore store;
  if (!store.Open() || !store.SelectBlock(store.Root())) {
    std::fprintf(stderr, "break-probe: the block store cannot be opened\n");
    return 2;
  }
  std::vector<HtmCharAttr> attrs(units.size());
  for (auto& a : attrs) {
    HtmRunAttrInit(&a);
    a.size = int32_t(em ? em : store.BaseFontHeight());
  }
  if (!units.empty() && !store.StoreRunText(1, DWORD(units.size()), reinterpret_cast<const HtmTextUnit*>(units.data()),
                                            attrs.data(), true)) {
    std::fprintf(stderr, "break-probe: the text cannot be stored\n");
    return 2;
  }
  std::vector<HtmLineItem> items(kHtmLineItems);
  DWORD pos = 1, end = DWORD(units.size() + 1);
  while (pos < end) {
    HtmFilledLine line = HtmFillLine(store, pos, 0, int32_t(width), items.data());
    if (line.abandoned || line.next <= pos) {
      std::fprintf(stderr, "break-probe: a line could not be filled at %lu\n", static_cast<unsigned long>(pos));
      return 1;
    }
    std::u16string shown;
    for (int i = 0; i < line.count; ++i)
      if (items[i].code > 31) shown += char16_t(items[i].code);
    std::printf("%s\n", ToUtf8(shown).c_str());
    if (showItems) {
      for (int i = 0; i < line.count; ++i)
        std::printf("  U+%04X %d+%d\n", items[i].code, items[i].width, items[i].extra);
    }
    pos = line.next;
  }
  return 0;
}
