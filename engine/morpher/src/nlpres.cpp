/*
 * Finds and shares languages, lexicons and morphology dictionaries, and builds morphers from them.
 * A name is resolved to a full file name, which is looked up in one static set of caches; what is
 * not there yet is loaded and stored. All NLPResources instances use that set, and the last one to
 * go deletes everything in it, so the pointers handed out are borrowed and must not be used after
 * that or after Reset. The role loaders, Lexicon_Iterator and MorpherBuilder get their objects
 * through the same lookups.
 */
#include "morpher/nlpres.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>

#include "lexicon/langspec.h"
#include "morpher/morpher.h"
#include "morpher/nuvautil.h"
#include "morpher/termlex.h"
#include "morpher/termorph.h"
#include "nlp/nlpenv.h"
#include "nlp/nlpmsgs.h"
#include "nlp/scansel.h"
#include "ovkit/atoms.h"
#include "ovkit/backingstore.h"
#include "ovkit/edition.h"
#include "ovkit/filename.h"
#include "ovkit/goal.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/path.h"
#include "ovkit/storecache.h"
#include "ovkit/strutil.h"
#include "ovpol/localovpol.h"
#include "ovpol/policy.h"
#include "ovpol/policyoptions.h"

namespace orvane {

namespace {

TraceModule& Module() {
  static TraceModule module("NLPRES");
  return module;
}

// Entries: the key reference, then the object's address.
constexpr int32_t kEntrySize = 4 + static_cast<int32_t>(sizeof(void*));

// The maps own the objects. The two default pointers only refer to objects that are also in a map,
// while the two default names are heap strings released with free.
struct Caches {
  int32_t instances = 0;
  AtomStack* languages = nullptr;
  AtomStack* lexicons = nullptr;
  AtomStack* dictionaries = nullptr;
  LanguageSpec* defaultLanguage = nullptr;
  char* defaultLanguageName = nullptr;
  JMorphDic* defaultDictionary = nullptr;
  char* defaultDictionaryName = nullptr;
};

Caches& State() {
  static Caches caches;
  return caches;
}

AtomStack* NewMap() { return new AtomStack(1024, 16, kEntrySize, nullptr, 1); }

void EnsureMaps() {
  Caches& s = State();
  if (!s.languages) s.languages = NewMap();
  if (!s.lexicons) s.lexicons = NewMap();
  if (!s.dictionaries) s.dictionaries = NewMap();
}

// Gives null for an unknown key. The address begins four bytes into the slot and may be misaligned
// for a pointer, so it is copied out bytewise.
void* Object(AtomStack* map, const char* key) {
  char* slot = map->Lookup(key, 0);
  void* object = nullptr;
  if (slot) std::memcpy(&object, slot + 4, sizeof object);
  return object;
}

// Slots move as entries come: the slot is found again after the object was built.
void Store(AtomStack* map, const char* key, void* object) {
  char* slot = map->Map(key, 0);
  std::memcpy(slot + 4, &object, sizeof object);
}

// The map holds bare addresses, so T must be the type under which they were stored; with another
// type the wrong destructor would run.
template <class T>
void DeleteAll(AtomStack* map) {
  if (!map) return;
  std::unique_ptr<MapCursor> cursor(map->CreateCursor());
  char* slot;
  while (cursor->Next(&slot)) {
    T* object = nullptr;
    std::memcpy(&object, slot + 4, sizeof object);
    delete object;
  }
  delete map;
}

// Entries with a null address are not counted.
int32_t Count(AtomStack* map) {
  if (!map) return 0;
  int32_t n = 0;
  std::unique_ptr<MapCursor> cursor(map->CreateCursor());
  char* slot;
  while (cursor->Next(&slot)) {
    void* object = nullptr;
    std::memcpy(&object, slot + 4, sizeof object);
    if (object) ++n;
  }
  return n;
}

void ReleaseAll() {
  Caches& s = State();
  std::free(s.defaultLanguageName);
  std::free(s.defaultDictionaryName);
  s.defaultLanguageName = s.defaultDictionaryName = nullptr;
  s.defaultLanguage = nullptr;
  s.defaultDictionary = nullptr;
  // Lexicons refer to their languages, languages to their dictionaries.
  DeleteAll<Lexicon>(s.lexicons);
  DeleteAll<LanguageSpec>(s.languages);
  DeleteAll<JMorphDic>(s.dictionaries);
  s.lexicons = s.languages = s.dictionaries = nullptr;
  NuvaUtil::ExitMorph();
  // Cleanup deletes the files that cached and pattern lexicons read from, so it has to come after
  // the lexicons themselves are gone.
  NLPUtil::Cleanup();
}

// The data path of the policies, or one of the option's while there is no policy.
class DataPath {
 public:
  DataPath() {
    // The policy's path is only borrowed; own_ is set just for the substitute and frees it with
    // this object.
    path_ = OrvanePolicy::DataPath();
    if (!path_) {
      own_ = std::make_unique<Path>(PolicyOptions::DataPath ? PolicyOptions::DataPath : ".", NoCheck);
      path_ = own_.get();
    }
  }
  const Path* get() const { return path_; }

 private:
  const Path* path_;
  std::unique_ptr<Path> own_;
};

void CopyOut(char* pathOut, const char* text) {
  // No length is passed, so the caller's buffer must have room for the whole text and its
  // terminator. A null buffer means that the path is not wanted.
  if (pathOut) std::strcpy(pathOut, text);
}

// The program's shared page cache; a program without a policy gets one of the resources' own.
LRUCache* SharedPages() {
  if (LRUCache* shared = LocalOVPOL::SharedCache()) return shared;
  static std::unique_ptr<LRUCache> own;
  // Made once, on the first call without a shared cache, and kept until the program ends, past
  // ReleaseAll. The page size in force at that moment stays in use for it.
  if (!own) own = std::make_unique<LRUCache>(64, PolicyOptions::CachingPageSize + static_cast<int32_t>(sizeof(CacheEntry)));
  return own.get();
}

// Built-in recognisers take the categories of the language they were made for, so their
// entries are kept apart per language; files are shared under their full name.
std::string LexiconKey(int32_t kind, const char* path, LanguageSpec* language) {
  // A compiled lexicon is therefore found again whatever language is passed, and keeps the one it
  // was built with. The recogniser "dates" gets a key such as "dates|4096" for a language at
  // address 4096.
  if (kind == NLPUtil::kCompiledLexicon) return path;
  return std::string(path) + "|" + std::to_string(reinterpret_cast<uintptr_t>(language));
}

}  // namespace

NLPResources::NLPResources(void* owner) : owner_(owner) {
  ORV_GOAL("NLPRES", "NLPResources", "NLPResources");
  Caches& s = State();
  if (s.instances++ == 0) EnsureMaps();
}

NLPResources::~NLPResources() {
  Caches& s = State();
  // The last instance takes all cached objects with it, whoever still points at them.
  if (--s.instances == 0) ReleaseAll();
}

int32_t NLPResources::InstanceCount() { return State().instances; }

// Pointers handed out earlier are invalid afterwards. The instance count stays as it was, and
// empty maps are made again only while instances exist.
void NLPResources::Reset() {
  ReleaseAll();
  if (State().instances > 0) EnsureMaps();
}

int32_t NLPResources::CachedCount() {
  Caches& s = State();
  return Count(s.languages) + Count(s.lexicons) + Count(s.dictionaries);
}

LanguageSpec* NLPResources::FindLanguage(const char* name, char* pathOut) {
  ORV_GOAL("NLPRES", "NLPResources", "FindLanguage");
  Caches& s = State();
  EnsureMaps();
  const bool byDefault = name == nullptr;
  if (byDefault) {
    name = nlpenv::Language;
    // Once a default is chosen, a later change of the option has no effect until ReleaseAll
    // forgets the default.
    if (s.defaultLanguage) {
      CopyOut(pathOut, s.defaultLanguageName);
      return s.defaultLanguage;
    }
  }
  DataPath path;
  FileNameBuffer found;
  found.Find(*path.get(), name ? name : "", ".lng");
  // The resolved name is the key, so two spellings that lead to the same file share one object.
  const std::string full = found.text;
  auto* language = static_cast<LanguageSpec*>(Object(s.languages, full.c_str()));
  if (!language) {
    // The file is needed only while the language is being built and is closed at the end of this
    // block.
    OSFile file(full.c_str(), 0, 0);
    language = new LanguageSpec(&file);
    // Stored only after the constructor has succeeded, so a file that raises leaves no entry
    // behind and can be tried again.
    Store(s.languages, full.c_str(), language);
  }
  // The first call without a name chooses the default, also when the file was cached by name.
  if (byDefault) {
    s.defaultLanguage = language;
    // Reached only while no default is set, and ReleaseAll clears the pointer and frees the name
    // together, so no earlier name is lost here.
    s.defaultLanguageName = StrUtil::Duplicate(full.c_str());
  }
  CopyOut(pathOut, full.c_str());
  return language;
}

Lexicon* NLPResources::FindLexicon(LanguageSpec* language, const char* name, char* pathOut) {
  ORV_GOAL("NLPRES", "NLPResources", "FindLexicon");
  if (!language) InvalidArgumentError("language != NULL", "NLPResources::FindLexicon");
  Caches& s = State();
  EnsureMaps();
  DataPath path;
  FileNameBuffer buffer;
  char full[FileNameBuffer::kCapacity];
  const int32_t kind = NLPUtil::DetermineLexiconNames(name, path.get(), &buffer, full);
  CopyOut(pathOut, full);
  // For a built-in recogniser full holds just its name, not a path; the language in the key tells
  // such entries apart.
  const std::string key = LexiconKey(kind, full, language);
  auto* lexicon = static_cast<Lexicon*>(Object(s.lexicons, key.c_str()));
  if (!lexicon) {
    lexicon = NLPUtil::InstantiateLexicon(kind, full, name, path.get(), nlpenv::UseFastLexicon, language,
                                          SharedPages(), PolicyOptions::CachingPageSize, 0);
    // A null result is not cached, so the next call tries again.
    if (lexicon) Store(s.lexicons, key.c_str(), lexicon);
  }
  return lexicon;
}

JMorphDic* NLPResources::FindJMorphDic(LanguageSpec* language, const char* name, char* pathOut) {
  ORV_GOAL("NLPRES", "NLPResources", "FindJMorphDic");
  Caches& s = State();
  EnsureMaps();
  const bool byDefault = name == nullptr;
  if (byDefault) {
    if (s.defaultDictionary) {
      CopyOut(pathOut, s.defaultDictionaryName);
      return s.defaultDictionary;
    }
    // The first option that is set and not blank gives the name. With neither of them there is
    // nothing to search for, and the call raises instead.
    name = nlpenv::JMorphDic;
    if (!name || !*name) name = nlpenv::KorimoDic;
    if (!name || !*name) ORV_RAISE(JMorphException, 1, 0);
  }
  DataPath path;
  FileNameBuffer found;
  try {
    found.Find(*path.get(), name, ".dic");
  } catch (const FileException&) {
    // A missing file is reported as a missing resource, with the dictionary's name and the
    // directory searched.
    throw CouldNotFindJnlpResourceException("形態素解析辞書", name, path.get());
  }
  const std::string full = found.text;
  auto* dictionary = static_cast<JMorphDic*>(Object(s.dictionaries, full.c_str()));
  if (!dictionary) {
    OSFile file(full.c_str(), 0, 0);
    dictionary = new JMorphDic(&file);
    Store(s.dictionaries, full.c_str(), dictionary);
  }
  if (byDefault) {
    s.defaultDictionary = dictionary;
    s.defaultDictionaryName = StrUtil::Duplicate(full.c_str());
  }
  CopyOut(pathOut, full.c_str());
  if (language) language->dictionary = dictionary;
  return dictionary;
}

// Object-role loaders

void* LanguageLoader::FindOpenObject(ObjectFileTable*, const char* fileName, const Path*, ObjectRecord*,
                                     ObjectSymbol*, int, const CreationStamp** stampOut) {
  // Objects from the shared cache are handed out without a creation stamp.
  if (stampOut) *stampOut = nullptr;
  return resources_.FindLanguage(fileName, nullptr);
}

// The table must not be null. Lexicons named in a database are built for that database's own
// language, and FindLexicon refuses a null one.
LanguageSpec* LexiconLoader::DatabaseLanguage(ObjectFileTable* table) {
  return static_cast<LanguageSpec*>(table->LookupObject(LanguageRole, &languages_, 0));
}

void* LexiconLoader::FindOpenObject(ObjectFileTable* table, const char* fileName, const Path*, ObjectRecord*,
                                    ObjectSymbol*, int, const CreationStamp** stampOut) {
  if (stampOut) *stampOut = nullptr;
  return resources_.FindLexicon(DatabaseLanguage(table), fileName, nullptr);
}

// The role yields no object: the call is made for its effect of loading the dictionary into the
// shared cache. LoadObject gives null as well, so a caller of LookupObject has no result to use.
void* DictionaryLoader::FindOpenObject(ObjectFileTable* table, const char* fileName, const Path*, ObjectRecord*,
                                       ObjectSymbol*, int, const CreationStamp** stampOut) {
  if (stampOut) *stampOut = nullptr;
  resources_.FindJMorphDic(DatabaseLanguage(table), fileName, nullptr);
  return nullptr;
}

void* DictionaryLoader::LoadObject(ObjectFileTable*, ObjectRecord*, ObjectSymbol*, const Path*, int,
                                   const CreationStamp** stampOut) {
  if (stampOut) *stampOut = nullptr;
  return nullptr;
}

// Lexicon_Iterator

Lexicon_Iterator::Lexicon_Iterator(NLPResources* resources, const char* list, Morpher* collector,
                                   TermLexicon* termLexicon, int normalise, LanguageSpec* language)
    : resources_(resources), collector_(collector), termLexicon_(termLexicon), normalise_(normalise) {
  ORV_GOAL("NLPRES", "Lexicon_Iterator", "Lexicon_Iterator");
  if (!list) list = nlpenv::Lexicons;
  list_ = list ? list : "";
  // With neither a list nor the option, the position starts at npos and the first NextLexicon
  // returns 0.
  current_ = list ? 0 : std::string::npos;
  language_ = language ? language : resources_->FindLanguage(nullptr, nullptr);
}

int Lexicon_Iterator::NextLexicon(Lexicon** lexiconOut, char* pathOut) {
  ORV_GOAL("NLPRES", "Lexicon_Iterator", "NextLexicon");
  if (current_ == std::string::npos) return 0;
  // For the list "core:dates" the first call takes "core", finds the colon at 4 and moves on to 5;
  // the second takes "dates", finds no colon and marks the end with npos.
  const size_t colon = list_.find(':', current_);
  const std::string name = list_.substr(current_, colon == std::string::npos ? std::string::npos : colon - current_);
  // A name without a lexicon file raises here; the list stays where it was.
  Lexicon* lexicon = resources_->FindLexicon(language_, name.c_str(), pathOut);
  if (lexiconOut) *lexiconOut = lexicon;
  // The return value says that a name was taken from the list, not that a lexicon was found, so
  // lexiconOut can be null although the result is 1.
  if (!lexicon) {
    if (std::ostream* out = Module()->Stream(WarningMode))
      *out << "Lexicon iterator cannot find lexicon: " << name << std::endl;
  } else if (collector_) {
    collector_->AddLexicon(lexicon);
  }
  if (colon == std::string::npos) {
    current_ = std::string::npos;
    // The term lexicon and the norm lexicon join after the last listed one. A caller that stops
    // early leaves the collector without them.
    if (collector_) {
      if (termLexicon_)
        if (auto* index = dynamic_cast<IndexMorpher*>(collector_)) index->SetTermLexicon(termLexicon_);
      if (normalise_) collector_->AddNormLexicon(SharedPages(), PolicyOptions::CachingPageSize);
    }
  } else {
    current_ = colon + 1;
  }
  return 1;
}

// MorpherBuilder

namespace {

// A term lexicon whose word pages are stored enciphered.
class EncipheredTermLexicon : public TermLexicon {
 public:
  EncipheredTermLexicon(CategorySet* language, LRUCache* lru, int32_t pageSize, OSFile* file)
      : TermLexicon(language, lru, pageSize, file) {
    // The base constructor has already run here, but no caller has had the chance to add words
    // yet.
    pageMode_ = BackingStore::kScrambledPage;
  }
};

}  // namespace

TermLexicon* MorpherBuilder::NewTermLexicon(OSFile* file, LanguageSpec* language) {
  if (!language) language = resources_.FindLanguage(nullptr, nullptr);
  LRUCache* lru = SharedPages();
  const int32_t pageSize = PolicyOptions::CachingPageSize;
  // A negative setting leaves the choice to the policy option; 0 and positive values override it
  // either way.
  const bool encipher = encipherWords_ < 0 ? PolicyOptions::EncryptStrings != 0 : encipherWords_ != 0;
  if (encipher) return new EncipheredTermLexicon(language, lru, pageSize, file);
  return new TermLexicon(language, lru, pageSize, file);
}

TermMorpher* MorpherBuilder::NewTermMorpher(OSFile* file, CodeCounter* counter, LanguageSpec* language) {
  if (!language) language = resources_.FindLanguage(nullptr, nullptr);
  LRUCache* lru = SharedPages();
  const int32_t pageSize = PolicyOptions::CachingPageSize;
  // The class depends on the counter: a given one is used by a plain TermMorpher, and without one
  // the CountingTermMorpher is made. TermMorpherLoader reads only entries tagged for the latter.
  if (counter) return new TermMorpher(language, lru, pageSize, file, counter);
  return new CountingTermMorpher(language, lru, pageSize, file);
}

// The morpher returned belongs to the caller, as does the term lexicon in termLexiconOut.
// Languages and listed lexicons stay with the resources, which must outlive the morpher.
Morpher* MorpherBuilder::BuildMorpher(OSFile* termMorpherFile, OSFile* termLexiconFile, int normalise,
                                      CodeCounter* counter, const char* lexiconList, const char* languageName,
                                      const char* dictionaryName, TermLexicon** termLexiconOut) {
  LanguageSpec* language = resources_.FindLanguage(languageName, nullptr);
  // A language without a morphology dictionary (none named, none in the options) has none;
  // the English edition has none at all.
  const bool wantsDictionary = !IsEnglishEdition() && (dictionaryName || State().defaultDictionary ||
                               (nlpenv::JMorphDic && *nlpenv::JMorphDic) || (nlpenv::KorimoDic && *nlpenv::KorimoDic));
  // Without a name, an option or a default, this call would raise, and hence the test above.
  if (wantsDictionary) resources_.FindJMorphDic(language, dictionaryName, nullptr);
  // The morpher points at the term lexicon, which only the caller can keep alive longer.
  if (termLexiconFile && !termLexiconOut) InvalidArgumentError("termLexiconOut != NULL", "MorpherBuilder::BuildMorpher");
  std::unique_ptr<Morpher> morpher;
  // A file gives a morpher that keeps its terms there, a counter alone an IndexMorpher, and
  // neither of them the simple one.
  if (termMorpherFile)
    morpher.reset(NewTermMorpher(termMorpherFile, counter, language));
  else if (counter)
    morpher = std::make_unique<IndexMorpher>(language, counter);
  else
    morpher = std::make_unique<SimpleIndexMorpher>(language);
  std::unique_ptr<TermLexicon> termLexicon(termLexiconFile ? NewTermLexicon(termLexiconFile, nullptr) : nullptr);
  Lexicon_Iterator lexicons(&resources_, lexiconList, morpher.get(), termLexicon.get(), normalise, language);
  Lexicon* lexicon;
  // The body is empty because NextLexicon itself adds each lexicon to the morpher. The loop must
  // run to its end, since the last step attaches the term and norm lexicons. If a name raises, the
  // unique pointers free what was built.
  while (lexicons.NextLexicon(&lexicon, nullptr)) {
  }
  // Set to null when there was no term lexicon file.
  if (termLexiconOut) *termLexiconOut = termLexicon.release();
  return morpher.release();
}

}  // namespace orvane
