// Documents from outside through the scanners and the preprocessor: the first byte chooses
// the scanner and the walk, the rest is the document. A walk either ends or stops with a
// format error; sentences stay within the finder's buffer and are the text at their offset.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "nlp/lexfscan.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"
#include "../fuzz/scanfuzz.h"

namespace {

using namespace orvane;

class TagScan : public LexorFieldScan {
 public:
  TagScan(std::istream* in, int skipNumbers) : LexorFieldScan(in, "fuzz", skipNumbers, 1, nullptr, 0) {
    struct {
      const char* text;
      int32_t code;
      intptr_t argument;
    } keywords[] = {
        {"<DOC>", lexcode::kDocumentStart, 0}, {"</DOC>", lexcode::kDocumentEnd, 0}, {"<SEP>", lexcode::kDocumentBoundary, 0},
        {"<B>", lexcode::kFieldStart, 4},      {"</B>", lexcode::kFieldEnd, 4},      {"<T>", lexcode::kFieldToggle, 1},
        {"<A>", lexcode::kFieldOrParagraph, 2}, {"</>", lexcode::kCloseOpen, 0},     {"<P>", lexcode::kParagraphBreak, 0},
        {"\n\n", lexcode::kBlankLine, 0},      {"<BR>", lexcode::kSentenceBreak, 0}, {"\n", lexcode::kDrop, 0},
        {"&AMP;", lexcode::kReplace, reinterpret_cast<intptr_t>("&")},
    };
    for (const auto& k : keywords) lexer().AddKeyword(k.text, k.code, k.argument);
    lexer().AddEOLComment("#", lexcode::kComment);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  scanfuzz::Quiet();
  const uint8_t mode = data[0];
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool sentences = mode & 2;
  try {
    if (mode & 1) {
      std::istringstream in(input);
      TagScan scan(&in, (mode & 4) != 0);
      scan.atLineStart = (mode & 8) ? 0 : 1;
      Preprocessor pp(&scan);
      scanfuzz::Walk(pp, input, sentences);
    } else {
      input.resize(std::strlen(input.c_str()));
      StringFieldScan scan(input.c_str(), 0, 4, (mode & 4) != 0, 0);
      scan.atLineStart = (mode & 8) ? 0 : 1;
      Preprocessor pp(&scan);
      scanfuzz::Walk(pp, input, sentences);
    }
  } catch (const Preproc_BadFormat&) {
    // A malformed document is reported, nothing more.
  }
  return 0;
}
