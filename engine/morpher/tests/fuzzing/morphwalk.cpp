// Text from outside through the morpheme scanner and the adapter with the system dictionary
// (beside the program): the first byte chooses the options, the rest is the text. Tokens lie
// on the first line at their offsets, terms inside the text, joined texts inside their
// buffers; the only failure is an analysis the analyser refuses.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "lexicon/langspec.h"
#include "morpher/jmorphscan.h"
#include "morpher/nuvautil.h"
#include "nlp/fieldscan.h"
#include "nlp/nlpenv.h"
#include "nlp/nlpmsgs.h"
#include "ovkit/osfile.h"

namespace {

using namespace orvane;

void Check(bool ok) {
  if (!ok) std::abort();
}

JMorphDic* Dictionary() {
  static JMorphDic* dic = [] () -> JMorphDic* {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return nullptr;
    std::string path(self, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/') + 1) + "korimo.dic";
    if (access(path.c_str(), R_OK) != 0) return nullptr;
    OSFile file(path.c_str(), 0, 0);
    return new JMorphDic(&file);
  }();
  return dic;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JMorphDic* dic = Dictionary();
  if (!dic || size == 0) return 0;
  const uint8_t flags = data[0];
  nlpenv::AvoidKatakanaSubterm = flags & 1;
  nlpenv::AvoidNumberSubterm = (flags >> 1) & 1;
  nlpenv::SpellVarInsensitive = (flags >> 2) & 1;
  nlpenv::EngMBInsensitive = (flags >> 3) & 1;
  const int keepNumbers = (flags >> 4) & 1;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  text.resize(std::strlen(text.c_str()));
  const size_t firstLine = std::min(text.find('\n'), text.size());

  try {
    JMorphStringFieldScan scan(text.c_str(), dic, 0, 4, 0, 0);
    for (int steps = 0;; ++steps) {
      Check(steps < 100000);
      const ScanToken t = scan.ScanWord(nullptr);
      if (t == ScanToken::EndOfInput) break;
      if (t != ScanToken::Word) continue;
      const int32_t at = scan.TokenOffset();
      Check(at >= 0 && scan.TextLength() > 0 && static_cast<size_t>(at + scan.TextLength()) <= firstLine);
      Check(scan.TextStart() == text.c_str() + at);
      const char* term;
      int32_t length;
      scan.GetText(&term, &length);
      Check(length > 0 && length < JMorphStringFieldScan::kJoinRoom);
    }
  } catch (const JMorphException& e) {
    Check(e.kind == 4);
  }

  NuvaUtil util(static_cast<const CategorySet*>(nullptr), dic, keepNumbers);
  const TextSpan extent{500, static_cast<int32_t>(text.size())};
  try {
    util.KorimoMorphAnalyze(text.c_str(), extent);
  } catch (const JMorphException& e) {
    Check(e.kind == 4);
    return 0;
  }
  Check(util.TextLength() <= NuvaUtil::kTextRoom);
  MorphTerm term;
  for (int steps = 0; util.NextTerm(&term); ++steps) {
    Check(steps < 100000);
    Check(term.offset >= extent.start && term.span >= 0 && term.offset + term.span <= extent.start + extent.length);
    Check(term.length > 0 && term.length < NuvaUtil::kBufferRoom);
  }
  return 0;
}
