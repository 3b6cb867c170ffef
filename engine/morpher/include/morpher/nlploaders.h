// The loaders through which a database's object file table opens, drops and saves the
// database's word list and term morpher, and the step that gives a reopened morpher the
// database's lexicons.
#pragma once

#include <cstdint>

#include "morpher/nlpres.h"
#include "ovkit/api.h"
#include "ovpol/objectft.h"

namespace orvane {

class IndexMorpher;

// Hands out the TermLexicon as a Lexicon.
class ORV_API TermLexiconLoader : public ObjectFileSupport {
 public:
  explicit TermLexiconLoader(NLPResources& resources) : languages_(resources) {}
  void* ReadObject(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol* symbol, int modifiable,
                   const CreationStamp** stampOut) override;
  void SaveObject(void* object, CreationStamp* symbolStamp) override;
  void ReleaseObject(void* object) override;

 private:
  LanguageLoader languages_;
};

// Opens only the form that keeps its own counter ("STX"); any other stored key gives null,
// for the index side's loader, which opens the other form with the database's counter.
// Hands out the morpher as a Morpher.
class ORV_API TermMorpherLoader : public ObjectFileSupport {
 public:
  explicit TermMorpherLoader(NLPResources& resources)
      : languages_(resources), lexicons_(resources), dictionaries_(resources), termLexicons_(resources) {}
  void* ReadObject(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol* symbol, int modifiable,
                   const CreationStamp** stampOut) override;
  void SaveObject(void* object, CreationStamp* symbolStamp) override;
  void ReleaseObject(void* object) override;

  // Gives the morpher the table's lexicons (role 1, in the table's order) and its word list
  // (role 2); for update also the normalisation lexicon and mode 0.
  void AttachLexicons(ObjectFileTable* table, IndexMorpher* morpher, int forUpdate);

 private:
  LanguageLoader languages_;
  LexiconLoader lexicons_;
  DictionaryLoader dictionaries_;
  TermLexiconLoader termLexicons_;
};

}  // namespace orvane
