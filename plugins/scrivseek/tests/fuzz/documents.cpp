// Arbitrary documents through Open, NextBlock, Close and SearchOnce. The input is a kind byte,
// two u16 lengths, then the "DocumentText", "Header" and "MarkTag" bytes; the rest becomes the
// "Footnote" stream and an object sheet's "DocumentText".
#include <unistd.h>

#include <string>

#include "docfixture/docfixture.h"
#include "docfixture/reading.h"
#include "pel/testing.h"
#include "scrivseek.h"
#include "wordsplit/wordsplit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  std::string rest(reinterpret_cast<const char*>(data) + 7, size - 7);
  auto take = [&](size_t n) {
    std::string part = rest.substr(0, n);
    rest.erase(0, part.size());
    return part;
  };
  size_t a = size_t(data[1] | data[2] << 8), b = size_t(data[3] | data[4] << 8), c = size_t(data[5] | data[6] << 8);
  docfixture::Document doc;
  if (data[0] & 1) doc.kind = docfixture::kLedgerwick, doc.major = 2, doc.minor = 0;
  docfixture::Sheet root{{u"DocumentText", take(a)}, {u"Header", take(b)}, {u"MarkTag", take(c)},
                         {u"Footnote", rest}, {u"TextLayoutStyle", rest}};
  doc.sheets = {root, {{u"DocumentText", rest}}};
  static std::string path =
      pel::testing::RunScratchFolder() + "/scrivseek-fuzz-" + std::to_string(getpid()) + ".sc";
  if (!docfixture::WriteDocument(path, doc)) return 0;
  docfixture::ReadAll(scrivseek::Call, path, 7, 20000);

  WsMatcher* m = WsCreateMatcher();
  int32_t rule = WsAddRule(m);
  WsAddCondition(m, rule, u"zz", nullptr, 0);
  WsAddCondition(m, rule, u"", u"脚注ﾃｷｽﾄ", 0);
  WsAddCondition(m, rule, u"q", u"ふりがな", 0);
  {
    docfixture::Opened opened(path, scrivseek::Call);
    VareParams p{};
    VareStatus st{};
    p.once.streamCount = 1;
    p.once.stream = &opened.stream;
    p.once.format = opened.chosen;
    p.once.matcher = &m;
    p.once.rule = &rule;
    scrivseek::Call(VARE_SEARCH_ONCE, &p, &st);
  }
  WsDestroyMatcher(m);
  return 0;
}
