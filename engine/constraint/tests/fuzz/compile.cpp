// Texts from outside through the boolean translator and the constraint compiler, against the
// sample corpus: each ends with a result or a parse error, and a compiled constraint answers
// the same per document as its set does.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "constraint/bldcnstr.h"
#include "constraint/boolpars.h"
#include "constraint/memcorpus.h"
#include "ovkit/exception.h"

using namespace orvane;

namespace {

// Whether both answers are defined alike: a text comparison without a category value answers
// its set as a constant, and "not equal" counts a document without the field only in sets.
bool Comparable(Constraint* c) {
  if (auto* composite = dynamic_cast<CompositeConstraint*>(c)) {
    for (Constraint* m : composite->Members())
      if (!Comparable(m)) return false;
    return true;
  }
  if (auto* field = dynamic_cast<FieldConstraint*>(c)) {
    FieldMatcher* m = field->Matcher();
    if (m->FirstCode() == cmpcode::kNotEqual) return false;
    if (auto* text = dynamic_cast<TextMatcher*>(m)) return text->CategoryCode() != -1;
  }
  return true;
}

void Check(const std::string& text, MemoryCorpus* corpus) {
  std::unique_ptr<Constraint> c;
  try {
    c.reset(CompileConstraintString(text, corpus, corpus, nullptr, nullptr));
  } catch (const ConstraintParseError&) {
    return;
  }
  if (!c || !Comparable(c.get())) return;
  try {
    SetContext sets = corpus->MakeSetContext();
    std::unique_ptr<ElementSet> set(c->ComputeSet(sets, 0));
    for (int32_t d = 0; d < corpus->DocumentCount(); ++d)
      if (c->Evaluate(corpus->MakeDocumentContext(d)) != (SetContains(set.get(), d) ? 1 : 0)) std::abort();
  } catch (const Exception&) {
    // Comparisons a field cannot answer as a set (contains on an integer...) raise.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryCorpus* corpus = [] {
    auto* c = new MemoryCorpus;
    BuildSampleCorpus(c);
    return c;
  }();
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    std::string query(text.c_str());
    std::string translated;
    try {
      if (!EvaluateBooleanQuery(query.c_str(), &translated)) return 0;
    } catch (const BoolParseError&) {
      return 0;
    }
    Check(translated, corpus);
  } else {
    Check(text, corpus);
  }
  return 0;
}
