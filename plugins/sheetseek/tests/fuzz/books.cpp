// Arbitrary workbooks through Open, NextBlock, Close and SearchOnce. The input is a format row
// byte, three u16 lengths, then the "Book", "WorkSheet1", "EmbeddingInfo" and the embedded
// item's stream bytes (the rest); the item is written as a text frame's "Contents" and a form
// object's "Form" both, the sheet also as the version 1 stream (6, 2).
#include <unistd.h>

#include <string>

#include "docfixture/docfixture.h"
#include "docfixture/reading.h"
#include "pel/testing.h"
#include "sheetseek.h"
#include "wordsplit/wordsplit.h"

namespace {

struct Row {
  int kind, major, minor;
};
constexpr Row kRows[] = {{1, 9, 0}, {1, 8, 1}, {1, 8, 0}, {1, 2, 0}, {2, 3, 0}, {2, 2, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}, {1, 1, 0}};

std::string Take(std::string& rest, size_t n) {
  std::string part = rest.substr(0, n);
  rest.erase(0, part.size());
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  std::string rest(reinterpret_cast<const char*>(data) + 7, size - 7);
  const Row& row = kRows[data[0] % std::size(kRows)];
  size_t lengths[3];
  for (int i = 0; i < 3; ++i) lengths[i] = size_t(data[1 + 2 * i] | data[2 + 2 * i] << 8);
  std::string book = Take(rest, lengths[0]), sheet = Take(rest, lengths[1]), info = Take(rest, lengths[2]);
  docfixture::Node items{u"EmbedItems", true};
  items.children.push_back({u"EmbeddingInfo", false, info});
  for (const char16_t* name : {u"Embedding 1", u"Embedding 2"}) {
    docfixture::Node item{name, true};
    item.children = {{u"Contents", false, rest}, {u"Form", false, rest}};
    items.children.push_back(item);
  }
  static std::string path =
      pel::testing::RunScratchFolder() + "/sheetseek-fuzz-" + std::to_string(getpid()) + ".gd";
  if (!docfixture::WriteCompound(path, docfixture::Mark(row.kind, row.major, row.minor), data[0] >> 4,
                                 {{u"Book", false, book}, {u"WorkSheet1", false, sheet}, {u"\x0002" u"6.2", false, sheet}, items}))
    return 0;
  docfixture::ReadAll(sheetseek::Call, path, 7, 5000);

  WsMatcher* m = WsCreateMatcher();
  int32_t rule = WsAddRule(m);
  WsAddCondition(m, rule, u"zz", nullptr, 0);
  WsAddCondition(m, rule, u"q", u"本文テキスト", 0);
  {
    docfixture::Opened doc(path, sheetseek::Call);
    VareParams p{};
    VareStatus st{};
    p.once.stream = &doc.stream;
    p.once.format = doc.chosen;
    p.once.matcher = &m;
    p.once.rule = &rule;
    sheetseek::Call(VARE_SEARCH_ONCE, &p, &st);
  }
  WsDestroyMatcher(m);
  return 0;
}
