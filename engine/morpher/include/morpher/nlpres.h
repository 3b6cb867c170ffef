// The process-wide language resources: language specifications (".lng"), lexicons and the
// morphology dictionary (".dic"), each found along the data path, built once per process and
// cached under its full file name, so that every database, policy and morpher naming the
// same file shares one object. The caches live from the first NLPResources to the
// destruction of the last. Also the walk over a colon-separated lexicon list and the
// assembly of a database's morpher.
#pragma once

#include <cstdint>
#include <string>

#include "ovkit/api.h"
#include "ovpol/objectft.h"

namespace orvane {

class CodeCounter;
class JMorphDic;
class LanguageSpec;
class Lexicon;
class Morpher;
class OSFile;
class TermLexicon;
class TermMorpher;

class ORV_API NLPResources {
 public:
  explicit NLPResources(void* owner);
  NLPResources(const NLPResources&) = delete;
  NLPResources& operator=(const NLPResources&) = delete;
  ~NLPResources();

  // Null name: the option Language, or the default language once one was found that way.
  // pathOut, where given, receives the full file name (it must hold a full path).
  LanguageSpec* FindLanguage(const char* name, char* pathOut);
  // Null when the name's lexicon could not be made.
  Lexicon* FindLexicon(LanguageSpec* language, const char* name, char* pathOut);
  // Null name: the default dictionary once one was found that way (then not attached),
  // else the option JMorphDic or, when empty, KorimoDic. The dictionary is attached to the
  // language.
  JMorphDic* FindJMorphDic(LanguageSpec* language, const char* name, char* pathOut);

  void* Owner() const { return owner_; }
  static int32_t InstanceCount();
  // Drops every cached object and default as the last owner's going does; for tests that
  // need a fresh process state while owners are still alive.
  static void Reset();
  // Objects cached now: languages, lexicons, dictionaries.
  static int32_t CachedCount();

 private:
  void* owner_;
};

// The loaders through which a database's object file table obtains the objects of the
// language, lexicon and dictionary roles: each object is found by its registered name
// through the resources, so the table's entry shares the process's cached object (which the
// table never deletes). The lexicon and dictionary loaders take the database's language
// object from the same table.
class ORV_API LanguageLoader : public ObjectFileSupport {
 public:
  explicit LanguageLoader(NLPResources& resources) : resources_(resources) {}
  void* FindOpenObject(ObjectFileTable* table, const char* fileName, const Path* objectPath, ObjectRecord* record,
                       ObjectSymbol* symbol, int modifiable, const CreationStamp** stampOut) override;

 protected:
  NLPResources& resources_;
};

// The table keeps the loader of each object it loaded: loaders must outlive the tables.
class ORV_API LexiconLoader : public ObjectFileSupport {
 public:
  explicit LexiconLoader(NLPResources& resources) : resources_(resources), languages_(resources) {}
  void* FindOpenObject(ObjectFileTable* table, const char* fileName, const Path* objectPath, ObjectRecord* record,
                       ObjectSymbol* symbol, int modifiable, const CreationStamp** stampOut) override;

 protected:
  LanguageSpec* DatabaseLanguage(ObjectFileTable* table);
  NLPResources& resources_;
  LanguageLoader languages_;  // for the database's language, when the table has not loaded it yet
};

// Attaches the dictionary to the database's language and hands back no object.
class ORV_API DictionaryLoader : public LexiconLoader {
 public:
  using LexiconLoader::LexiconLoader;
  void* FindOpenObject(ObjectFileTable* table, const char* fileName, const Path* objectPath, ObjectRecord* record,
                       ObjectSymbol* symbol, int modifiable, const CreationStamp** stampOut) override;
  void* LoadObject(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol* symbol, const Path* objectPath,
                   int modifiable, const CreationStamp** stampOut) override;
};

class IndexMorpher;

// Walks a colon-separated list of lexicon names, giving each lexicon to the collector.
class ORV_API Lexicon_Iterator {
 public:
  // Null list: the option Lexicons; null language: the default language. The list is copied.
  Lexicon_Iterator(NLPResources* resources, const char* list, Morpher* collector, TermLexicon* termLexicon,
                   int normalise, LanguageSpec* language);

  // 1 while a name was consumed (also when its lexicon could not be made: lexicon null), 0
  // when the list is used up. At the end the collector gets the term lexicon and, when
  // asked, its normalisation lexicon.
  int NextLexicon(Lexicon** lexicon, char* pathOut);

 private:
  NLPResources* resources_;
  std::string list_;
  size_t current_ = std::string::npos;  // npos: used up
  Morpher* collector_;
  TermLexicon* termLexicon_;
  int normalise_;
  LanguageSpec* language_;
};

// Assembles the morpher of a database.
class ORV_API MorpherBuilder {
 public:
  explicit MorpherBuilder(NLPResources& resources) : resources_(resources) {}

  // Null language: the default language. The caller owns the result. Its word pages are
  // enciphered when the builder was told so, else when the option "EncryptStrings" is set.
  TermLexicon* NewTermLexicon(OSFile* file, LanguageSpec* language);
  void EncipherWords(int on) { encipherWords_ = on ? 1 : 0; }
  // Without a counter the morpher keeps its own.
  TermMorpher* NewTermMorpher(OSFile* file, CodeCounter* counter, LanguageSpec* language);
  // The term morpher of the file when one is given, else an index morpher; then the lexicons
  // of the list in order, the term lexicon (handed out through termLexiconOut, the caller's
  // to delete after the morpher) and, when asked, the normalisation lexicon.
  Morpher* BuildMorpher(OSFile* termMorpherFile, OSFile* termLexiconFile, int normalise, CodeCounter* counter,
                        const char* lexiconList, const char* languageName, const char* dictionaryName,
                        TermLexicon** termLexiconOut);

 private:
  NLPResources& resources_;
  int encipherWords_ = -1;  // -1: as the option says
};

}  // namespace orvane
