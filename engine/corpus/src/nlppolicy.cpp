/*
 * Builds text analysis chains: a field scan reads the stream, a preprocessor reads the scan, and
 * an NLP manager reads the preprocessor with a morpher and field map. Ownership moves up as each
 * layer is completed: CompilerPP deletes its scan, and SimpleNLP and IndexNLP delete their
 * preprocessor, so deleting a manager built from a stream releases the chain below it. When a
 * manager's constructor throws, the preprocessor still belongs to whoever called it. The two
 * policy capability classes are set up during static initialisation.
 */
#include "corpus/nlppolicy.h"

#include "corpus/dbinfo.h"
#include "morpher/termlex.h"
#include "nlp/fieldmap.h"
#include "nlp/fieldscan.h"
#include "nlp/nlpenv.h"
#include "nlp/scansel.h"
#include "ovkit/goal.h"

namespace orvane {

namespace {

// Each record holds the address of another class's classVariable, not its value, so it can be
// filled in before that variable is set.
CapabilityClass gNLPPolicyClass{{"NLPPolicy::Capability", 7, 0, 0}, &OrvaneCapability::classVariable};
CapabilityClass gDocSetNLPPolicyClass{{"DocSetNLPPolicy::Capability", 7, 0, 0}, &corpus::NLPPolicy::classVariable};

constexpr const char* kDefaultStream = "source";

// Limits given as -1 take their defaults; limits out of order are refused before anything
// is split.
void ApplySplit(NLPManager* manager, int split, int32_t min, int32_t max, int32_t target) {
  // With no split the manager's limits stay untouched and min, max and target are ignored.
  if (!split) return;
  // The limits arrive here as min, max, target but both calls below take min, target, max. All
  // three are int32_t, so the compiler would not notice a swap.
  NLPManager::ResolveSubdocLimits(&min, &target, &max);
  manager->SetSubdocLimits(min, target, max);
}

void SetTags(Preprocessor* preprocessor, int32_t tag) {
  preprocessor->document.extra = tag;
  preprocessor->field.extra = tag;
}

}  // namespace

CapabilityClass* corpus::NLPPolicy::classVariable = nullptr;
CapabilityClass* DocSetNLPPolicy::classVariable = nullptr;

namespace {
// Dynamic initialisers in one source file run in order of definition, so NLPPolicy is set up
// before DocSetNLPPolicy, whose record refers to it.
const int kNLPPolicyClassReady = OrvaneCapability::InitializeClass(&gNLPPolicyClass, &corpus::NLPPolicy::classVariable);
const int kDocSetNLPPolicyClassReady =
    OrvaneCapability::InitializeClass(&gDocSetNLPPolicyClass, &DocSetNLPPolicy::classVariable);
}  // namespace

// A derived class passes its own record; null selects this class's record as it stands at the time
// of construction.
corpus::NLPPolicy::NLPPolicy(AVObj* source, const CapabilityClass* classRecord)
    : OrvaneCapability(source, classRecord ? classRecord : classVariable) {}

DocSetNLPPolicy::DocSetNLPPolicy(AVObj* source, const CapabilityClass* classRecord)
    : corpus::NLPPolicy(source, classRecord ? classRecord : classVariable) {}

// Evaluated on each call, so a change to DefaultFieldPlan affects the managers built afterwards.
int AcceptAllFieldsByOption() { return nlpenv::DefaultFieldPlan == kIndexFields ? 1 : 0; }

// CompilerPP

BlockPool& CompilerPP::Pool() {
  static BlockPool& pool = NewPool("CompilerPP");
  return pool;
}

CompilerPP::CompilerPP(FieldScan* scanner) : Preprocessor(scanner) { ORV_GOAL("NLPPOL", "CompilerPP", "CompilerPP"); }

// The body runs before the Preprocessor base is destroyed, so Input() can still be asked. The scan
// must come from new and have no other owner.
CompilerPP::~CompilerPP() { delete Input(); }

// SimpleNLP

BlockPool& SimpleNLP::Pool() {
  static BlockPool& pool = NewPool("SimpleNLP");
  return pool;
}

// The preprocessor must not be null, because its Input() is read while the base is being built. A
// null field plan selects the default map.
SimpleNLP::SimpleNLP(Preprocessor* preprocessor, int acceptAllFields, Morpher* morpher, FieldMap* fieldPlan,
                     int split, int32_t min, int32_t max, int32_t target)
    : NLPManager(preprocessor->Input(), preprocessor, morpher, fieldPlan ? fieldPlan : GetDefaultFieldMap(),
                 acceptAllFields),
      owned_(nullptr) {
  ORV_GOAL("NLPPOL", "SimpleNLP", "SimpleNLP");
  // Taken over only once the manager stands: a refused split leaves it with the caller.
  ApplySplit(this, split, min, max, target);
  owned_ = preprocessor;
}

SimpleNLP::~SimpleNLP() { delete owned_; }

// IndexNLP

BlockPool& IndexNLP::Pool() {
  static BlockPool& pool = NewPool("IndexNLP");
  return pool;
}

// Follows the same handover as SimpleNLP: until the last statement has run, the preprocessor is
// still the caller's to delete.
IndexNLP::IndexNLP(Preprocessor* preprocessor, Morpher* morpher, DBInfo* dbInfo, int split, int32_t min,
                   int32_t max, int32_t target)
    : FieldNLP(preprocessor->Input(), preprocessor, morpher, dbInfo, 0), owned_(nullptr) {
  ORV_GOAL("NLPPOL", "IndexNLP", "IndexNLP");
  ApplySplit(this, split, min, max, target);
  owned_ = preprocessor;
}

IndexNLP::~IndexNLP() { delete owned_; }

// PrivateNLPPolicy

PrivateNLPPolicy::PrivateNLPPolicy(AVObj* source, void* owner, const CapabilityClass* classRecord)
    : corpus::NLPPolicy(source, classRecord), resources_(owner ? owner : source), builder_(resources_) {}

PrivateNLPPolicy::~PrivateNLPPolicy() = default;

Morpher* PrivateNLPPolicy::BuildMorpher(OSFile* termMorpherFile, OSFile* termLexiconFile, int normalise,
                                        const char* lexiconList, const char* languageName) {
  // The null last argument makes the policy keep any term lexicon itself, so this overload's
  // caller has nothing further to release.
  return BuildMorpher(termMorpherFile, termLexiconFile, normalise, lexiconList, languageName, nullptr);
}

Morpher* PrivateNLPPolicy::BuildMorpher(OSFile* termMorpherFile, OSFile* termLexiconFile, int normalise,
                                        const char* lexiconList, const char* languageName,
                                        TermLexicon** termLexiconOut) {
  ORV_GOAL("NLPPOL", "PrivateNLPPolicy", "BuildMorpher");
  TermLexicon* words = nullptr;
  Morpher* morpher = builder_.BuildMorpher(termMorpherFile, termLexiconFile, normalise, nullptr, lexiconList,
                                           languageName, nullptr, &words);
  // The lexicon gets exactly one holder: the caller when an out pointer is given, which may then
  // receive null, otherwise termLexicons_ if one was built.
  if (termLexiconOut)
    *termLexiconOut = words;
  else if (words)
    termLexicons_.emplace_back(words);
  return morpher;
}

FieldMap* PrivateNLPPolicy::CreateStdFieldPlan() {
  ORV_GOAL("NLPPOL", "PrivateNLPPolicy", "CreateStdFieldPlan");
  return new FieldMap(1, kIndexFields, 1, 2, 8);
}

FieldScan* PrivateNLPPolicy::CreateFieldScan(std::istream* input, int skipNumbers, FieldMap* fieldPlan,
                                             const char* streamName) {
  ORV_GOAL("NLPPOL", "PrivateNLPPolicy", "CreateFieldScan");
  // A null stream name becomes kDefaultStream and a null plan becomes the default map, so callers
  // can pass either through unchecked.
  return NLPUtil::CreateFieldScan(input, streamName ? streamName : kDefaultStream, skipNumbers,
                                  fieldPlan ? fieldPlan : GetDefaultFieldMap(), 1);
}

CompilerPP* PrivateNLPPolicy::BuildPreprocessor(std::istream* input, int skipNumbers, FieldMap* fieldPlan,
                                                const char* streamName) {
  ORV_GOAL("NLPPOL", "PrivateNLPPolicy", "BuildPreprocessor");
  FieldScan* scanner = CreateFieldScan(input, skipNumbers, fieldPlan, streamName);
  // Null is passed up rather than raised; the stream overloads of the manager builders test for it
  // and return null in turn.
  if (!scanner) return nullptr;
  try {
    return new CompilerPP(scanner);
  } catch (...) {
    // If the constructor throws, ~CompilerPP does not run, so the scan has to be deleted here.
    // Once construction succeeds the CompilerPP owns it.
    delete scanner;
    throw;
  }
}

SimpleNLP* PrivateNLPPolicy::BuildSimpleManager(Preprocessor* preprocessor, Morpher* morpher, FieldMap* fieldPlan,
                                                int split) {
  ORV_GOAL("NLPPOL", "PrivateNLPPolicy", "BuildSimpleManager");
  // If this throws, the caller still owns the preprocessor; on return the manager owns it.
  return new SimpleNLP(preprocessor, AcceptAllFieldsByOption(), morpher, fieldPlan, split);
}

SimpleNLP* PrivateNLPPolicy::BuildSimpleManager(std::istream* input, int skipNumbers, int acceptAllFields,
                                                Morpher* morpher, const char* streamName, FieldMap* fieldPlan,
                                                int split) {
  ORV_GOAL("NLPPOL", "PrivateNLPPolicy", "BuildSimpleManager");
  std::unique_ptr<CompilerPP> preprocessor(BuildPreprocessor(input, skipNumbers, fieldPlan, streamName));
  if (!preprocessor) return nullptr;
  SimpleNLP* manager = new SimpleNLP(preprocessor.get(), acceptAllFields, morpher, fieldPlan, split);
  // Must follow the constructor. Released earlier, the preprocessor and its scan would leak on a
  // throw; not released at all, it would be deleted both here and by the manager.
  preprocessor.release();
  return manager;
}

IndexNLP* PrivateNLPPolicy::BuildFieldManager(Preprocessor* preprocessor, Morpher* morpher, DBInfo* dbInfo,
                                              int split) {
  ORV_GOAL("NLPPOL", "PrivateNLPPolicy", "BuildFieldManager");
  return new IndexNLP(preprocessor, morpher, dbInfo, split);
}

IndexNLP* PrivateNLPPolicy::BuildFieldManager(std::istream* input, int skipNumbers, Morpher* morpher,
                                              DBInfo* dbInfo, const char* streamName, int split) {
  ORV_GOAL("NLPPOL", "PrivateNLPPolicy", "BuildFieldManager");
  // The database info also serves as the field plan for the scan, and a null one leads
  // CreateFieldScan to the default map.
  std::unique_ptr<CompilerPP> preprocessor(BuildPreprocessor(input, skipNumbers, dbInfo, streamName));
  if (!preprocessor) return nullptr;
  IndexNLP* manager = new IndexNLP(preprocessor.get(), morpher, dbInfo, split);
  preprocessor.release();
  return manager;
}

NLPManager* PrivateNLPPolicy::Parse(FieldScan* scanner, Morpher* morpher, FieldMap* fieldPlan, int32_t tag,
                                    int split) {
  ORV_GOAL("NLPPOL", "PrivateNLPPolicy", "Parse");
  // A plain Preprocessor is used, not a CompilerPP, so the scan deletion in ~CompilerPP does not
  // take place for a scanner passed in here.
  std::unique_ptr<Preprocessor> preprocessor(new Preprocessor(scanner));
  SimpleNLP* manager = BuildSimpleManager(preprocessor.get(), morpher, fieldPlan, split);
  // By now the manager owns the preprocessor; release() gives up the local claim and yields the
  // pointer for tagging.
  SetTags(preprocessor.release(), tag);
  return manager;
}

NLPManager* PrivateNLPPolicy::Parse(std::istream* input, Morpher* morpher, int skipNumbers, int32_t tag,
                                    const char* streamName, int split) {
  ORV_GOAL("NLPPOL", "PrivateNLPPolicy", "Parse");
  // The null field plan makes the scan and the manager both use the default map.
  SimpleNLP* manager = BuildSimpleManager(input, skipNumbers, AcceptAllFieldsByOption(), morpher,
                                          streamName ? streamName : kDefaultStream, nullptr, split);
  // The stream overload keeps its preprocessor to itself, so the tags are set through the manager,
  // which is null when no scan could be made.
  if (manager) SetTags(manager->GetPreprocessor(), tag);
  return manager;
}

}  // namespace orvane
