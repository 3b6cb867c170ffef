// The NLP policy: the part of a program's or database's policy that builds the language
// objects (morphers, field plans, field scanners, preprocessors and NLP managers) and parses
// a text into a manager ready to be walked.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "corpus/fieldnlp.h"
#include "morpher/nlpmanager.h"
#include "morpher/nlpres.h"
#include "nlp/preproc.h"
#include "ovkit/api.h"
#include "ovkit/pool.h"
#include "ovpol/policy.h"

namespace orvane {

class DBInfo;
class FieldMap;
class FieldScan;
class Morpher;
class OSFile;
class TermLexicon;

// Nested, as the index side keeps an interface of its own under the plain name.
namespace corpus {

class ORV_API NLPPolicy : public OrvaneCapability {
 public:
  // A null class record is the NLP policy's own.
  explicit NLPPolicy(AVObj* source, const CapabilityClass* classRecord = nullptr);

  virtual Morpher* BuildMorpher(OSFile* termMorpherFile, OSFile* termLexiconFile, int normalise,
                                const char* lexiconList, const char* languageName) = 0;
  virtual FieldMap* CreateStdFieldPlan() = 0;
  virtual FieldScan* CreateFieldScan(std::istream* input, int skipNumbers, FieldMap* fieldPlan,
                                     const char* streamName) = 0;
  virtual NLPManager* Parse(FieldScan* scanner, Morpher* morpher, FieldMap* fieldPlan, int32_t tag, int split) = 0;
  virtual NLPManager* Parse(std::istream* input, Morpher* morpher, int skipNumbers, int32_t tag,
                            const char* streamName, int split) = 0;

  static CapabilityClass* classVariable;
};

}  // namespace corpus

// The policy of the document-set compiler; every operation is its subclass's.
class ORV_API DocSetNLPPolicy : public corpus::NLPPolicy {
 public:
  explicit DocSetNLPPolicy(AVObj* source, const CapabilityClass* classRecord = nullptr);
  static CapabilityClass* classVariable;
};

// A preprocessor that owns its field scanner.
class CompilerPP : public Preprocessor {
 public:
  explicit CompilerPP(FieldScan* scanner);
  ~CompilerPP() override;
  ORV_POOLED(Pool())
  static BlockPool& Pool();
};

// A manager that owns its preprocessor. Without a field plan it takes the environment's
// default field map, so its fields always follow a plan.
class ORV_API SimpleNLP : public NLPManager {
 public:
  // -1 for a limit: its default when splitting.
  SimpleNLP(Preprocessor* preprocessor, int acceptAllFields, Morpher* morpher, FieldMap* fieldPlan, int split,
            int32_t min = -1, int32_t max = -1, int32_t target = -1);
  ~SimpleNLP() override;
  FieldMap* FieldPlan() const { return fieldPlan_; }
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  Preprocessor* owned_;
};

// The field-wise manager that owns its preprocessor; the database information is its plan.
class ORV_API IndexNLP : public FieldNLP {
 public:
  IndexNLP(Preprocessor* preprocessor, Morpher* morpher, DBInfo* dbInfo, int split, int32_t min = -1,
           int32_t max = -1, int32_t target = -1);
  ~IndexNLP() override;
  FieldMap* FieldPlan() const { return fieldPlan_; }
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  Preprocessor* owned_;
};

class ORV_API PrivateNLPPolicy : public corpus::NLPPolicy {
 public:
  // The resources' owner is the policy's environment component.
  explicit PrivateNLPPolicy(AVObj* source, void* owner = nullptr, const CapabilityClass* classRecord = nullptr);
  ~PrivateNLPPolicy() override;

  // The word list the morpher was built with is kept by the policy unless termLexiconOut
  // takes it (then the caller deletes it after the morpher).
  Morpher* BuildMorpher(OSFile* termMorpherFile, OSFile* termLexiconFile, int normalise, const char* lexiconList,
                        const char* languageName) override;
  Morpher* BuildMorpher(OSFile* termMorpherFile, OSFile* termLexiconFile, int normalise, const char* lexiconList,
                        const char* languageName, TermLexicon** termLexiconOut);
  // Writable; default plan 0x100 (index), unknown fields recorded, parse options 2.
  FieldMap* CreateStdFieldPlan() override;
  // No plan: the default field map; no stream name: "source".
  FieldScan* CreateFieldScan(std::istream* input, int skipNumbers, FieldMap* fieldPlan,
                             const char* streamName) override;
  // Neither manager owns the scanner given here; both tags become tag.
  NLPManager* Parse(FieldScan* scanner, Morpher* morpher, FieldMap* fieldPlan, int32_t tag, int split) override;
  NLPManager* Parse(std::istream* input, Morpher* morpher, int skipNumbers, int32_t tag, const char* streamName,
                    int split) override;

  CompilerPP* BuildPreprocessor(std::istream* input, int skipNumbers, FieldMap* fieldPlan, const char* streamName);
  // acceptAllFields: 1 when the option DefaultFieldPlan is 0x100 (index fields).
  SimpleNLP* BuildSimpleManager(Preprocessor* preprocessor, Morpher* morpher, FieldMap* fieldPlan, int split);
  SimpleNLP* BuildSimpleManager(std::istream* input, int skipNumbers, int acceptAllFields, Morpher* morpher,
                                const char* streamName, FieldMap* fieldPlan, int split);
  IndexNLP* BuildFieldManager(Preprocessor* preprocessor, Morpher* morpher, DBInfo* dbInfo, int split);
  IndexNLP* BuildFieldManager(std::istream* input, int skipNumbers, Morpher* morpher, DBInfo* dbInfo,
                              const char* streamName, int split);

  NLPResources& Resources() { return resources_; }

 private:
  NLPResources resources_;
  MorpherBuilder builder_;
  std::vector<std::unique_ptr<TermLexicon>> termLexicons_;
};

// acceptAllFields as the builders take it from the option DefaultFieldPlan.
int AcceptAllFieldsByOption();

}  // namespace orvane
