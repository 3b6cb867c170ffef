// cnstrtool bool <query>: the constraint text of the query, then whether it compiles against
// the sample corpus. cnstrtool eval <constraint>: per document of the sample corpus, the
// answer of Evaluate and the membership in ComputeSet.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "constraint/bldcnstr.h"
#include "constraint/boolpars.h"
#include "constraint/memcorpus.h"
#include "ovkit/msglog.h"

using namespace orvane;

namespace {

int Usage() {
  std::cerr << "usage: cnstrtool bool <query> | cnstrtool eval <constraint>\n";
  return 2;
}

std::unique_ptr<Constraint> CompileOrReport(const std::string& text, MemoryCorpus* corpus, bool* ok) {
  *ok = true;
  try {
    return std::unique_ptr<Constraint>(CompileConstraintString(text, corpus, corpus, nullptr, nullptr));
  } catch (const ConstraintParseError& e) {
    std::cout << "error: " << e.Message() << " at offset " << e.Offset() << "\n";
    *ok = false;
    return nullptr;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  MemoryCorpus corpus;
  BuildSampleCorpus(&corpus);
  const std::string command = argv[1];
  try {
    if (command == "bool") {
      std::string text;
      if (!EvaluateBooleanQuery(argv[2], &text)) {
        std::cout << "no predicate\n";
        return 1;
      }
      std::cout << text << "\n";
      bool ok;
      CompileOrReport(text, &corpus, &ok);
      return ok ? 0 : 1;
    }
    if (command == "eval") {
      bool ok;
      std::unique_ptr<Constraint> constraint = CompileOrReport(argv[2], &corpus, &ok);
      if (!ok) return 1;
      if (!constraint) {
        std::cout << "no constraint\n";
        return 1;
      }
      SetContext sets = corpus.MakeSetContext();
      std::unique_ptr<ElementSet> set(constraint->ComputeSet(sets, 0));
      for (int32_t d = 0; d < corpus.DocumentCount(); ++d) {
        int evaluated = constraint->Evaluate(corpus.MakeDocumentContext(d));
        std::cout << "doc " << d << " evaluate " << evaluated << " set " << (SetContains(set.get(), d) ? 1 : 0)
                  << "\n";
      }
      return 0;
    }
  } catch (const BoolParseError& e) {
    std::cout << "error: " << e.Reason() << "\n";
    return 1;
  } catch (const Exception& e) {
    std::cout << "error: ";
    e.Print(std::cout);
    std::cout << "\n";
    return 1;
  }
  return Usage();
}
