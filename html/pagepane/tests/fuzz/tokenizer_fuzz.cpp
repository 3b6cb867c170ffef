// Random pages through the byte stream, the tokenizer and the open-element stack: once with
// the whole page in the stream, once fed by a producer thread in blocks whose size comes from
// the input. Both must end once, give no empty text node and give the same nodes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pagekit/genbuffer.h"
#include "pagepane/htmparser.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

class Sink : public CHtmDocContext {
 public:
  void AppendNode(CHtmNode* node) override {
    std::string line = std::to_string(node->m_nKind) + ":" + std::to_string(node->GetCharWord()) + ":" +
                       std::to_string(node->GetPackedWord());
    if (node->m_nKind == HTM_KIND_TEXT) {
      Check(node->GetText() && *node->GetText());
      line += node->GetText();
    }
    nodes.push_back(line);
    delete node;
  }
  bool EvalScript(const char* expression, std::string& out) override {
    size_t n = std::strlen(expression);
    if (n % 3 == 0) return false;
    out.assign(n * (n % 4), 'v');
    return true;
  }
  std::vector<std::string> nodes;
  int ends = 0;

 protected:
  void OnEndOfData(int) override { ++ends; }
};

void PlainBase(CHtmParser* p) {
  p->m_bPlainText = 1;
  HtmInlineEntry* base = p->m_stack.Base();
  base->chars |= HTM_CHAR_FIXED;
  base->block |= HTM_BLOCK_KEEPWS | HTM_BLOCK_NOBREAK | (static_cast<DWORD>(HTM_RAW_DOCUMENT) << 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool plain = data[0] & 1;
  const bool threaded = data[0] & 2;
  const size_t block = 1 + data[1];
  std::string page(reinterpret_cast<const char*>(data + 2), size - 2);

  Sink whole;
  {
    CGenByteStream stream;
    std::string copy = page;
    if (!copy.empty()) Check(stream.SetData(reinterpret_cast<BYTE*>(copy.data()), static_cast<int>(copy.size())) == 1);
    stream.SetEOF();
    auto* parser = new CHtmParser(&whole, &stream);
    if (plain) PlainBase(parser);
    parser->Run();
    parser->Release();
  }
  Check(whole.ends == 1);
  if (!threaded) return 0;

  Sink fed;
  CGenByteStream stream;
  auto* parser = new CHtmParser(&fed, &stream);
  parser->m_bPlainText = plain ? 1 : 0;
  Check(parser->Start() == 1);
  std::string copy = page;
  for (size_t at = 0; at < copy.size(); at += block) {
    size_t n = copy.size() - at < block ? copy.size() - at : block;
    Check(stream.SetData(reinterpret_cast<BYTE*>(copy.data() + at), static_cast<int>(n)) == 1);
  }
  stream.SetEOF();
  Check(parser->Stop(1) == 1);
  parser->Release();
  Check(fed.ends == 1);
  Check(fed.nodes == whole.nodes);
  return 0;
}
