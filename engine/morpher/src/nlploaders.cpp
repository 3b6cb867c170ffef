/*
 * Loads term lexicons and term morphers from database records and writes them back. ReadObject
 * builds the object on the record's file and gives out a pointer to its creation stamp, SaveObject
 * writes a changed object and copies its stamp and version key into the table entry, and
 * ReleaseObject deletes it. Objects travel as void pointers made from the base class, Lexicon or
 * Morpher, so SaveObject and ReleaseObject must cast back through that same base first.
 */
#include "morpher/nlploaders.h"

#include <cstring>
#include <memory>

#include "lexicon/langspec.h"
#include "morpher/termlex.h"
#include "morpher/termorph.h"
#include "ovkit/backingstore.h"
#include "ovkit/edition.h"
#include "ovkit/goal.h"
#include "ovkit/version.h"
#include "ovpol/localovpol.h"
#include "ovpol/policyoptions.h"

namespace orvane {

namespace {

int32_t PageSize() { return PolicyOptions::CachingPageSize > 0 ? PolicyOptions::CachingPageSize : 8192; }

// The entry's stamp, then the version key in the file word after it.
void FillEntry(CreationStamp* symbolStamp, const CreationStamp& stamp, uint32_t key) {
  // The key lands right behind the stamp, so symbolStamp needs four writable bytes after it. A
  // null pointer means that there is no entry to fill.
  if (!symbolStamp) return;
  *symbolStamp = stamp;
  std::memcpy(reinterpret_cast<char*>(symbolStamp) + sizeof(CreationStamp), &key, 4);
}

}  // namespace

// TermLexiconLoader

void* TermLexiconLoader::ReadObject(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol*, int modifiable,
                                    const CreationStamp** stampOut) {
  ORV_GOAL("NLPPOL", "TermLexiconLoader", "ReadObject");
  if (stampOut) *stampOut = nullptr;
  if (!record || !record->file) return nullptr;
  auto* language = table ? static_cast<LanguageSpec*>(table->LookupObject(LanguageRole, &languages_, 0)) : nullptr;
  auto* words = new TermLexicon(language, LocalOVPOL::SharedCache(), record->file);
  if (modifiable) words->SetReadOnly(0);
  // The stamp is not copied: the pointer refers into the new object's store and ends with that
  // object.
  if (stampOut) *stampOut = &words->Store()->creationStamp;
  return static_cast<Lexicon*>(words);
}

void TermLexiconLoader::SaveObject(void* object, CreationStamp* symbolStamp) {
  auto* words = dynamic_cast<TermLexicon*>(static_cast<Lexicon*>(object));
  // A read-only lexicon is left alone, and its table entry keeps the old stamp and key.
  if (!words || words->ReadOnly()) return;
  words->SaveIn(1);
  FillEntry(symbolStamp, words->Store()->creationStamp, words->VersionKey());
}

void TermLexiconLoader::ReleaseObject(void* object) { delete static_cast<Lexicon*>(object); }

// TermMorpherLoader

void* TermMorpherLoader::ReadObject(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol* symbol,
                                    int modifiable, const CreationStamp** stampOut) {
  ORV_GOAL("NLPPOL", "TermMorpherLoader", "ReadObject");
  if (stampOut) *stampOut = nullptr;
  if (!record || !record->file || !symbol) return nullptr;
  auto* language = table ? static_cast<LanguageSpec*>(table->LookupObject(LanguageRole, &languages_, 0)) : nullptr;
  // The dictionary attaches itself to the language.
  if (!IsEnglishEdition() && table && table->HasRole(JapaneseDictionaryRole))
    table->LookupObject(JapaneseDictionaryRole, &dictionaries_, 0);
  // An entry whose version key does not match this morpher class gives null, before a store is
  // opened on the file.
  if (!Version::MatchesKey(static_cast<uint32_t>(symbol->file.fileWord), CountingTermMorpher::kOwnTag)) return nullptr;
  auto* morpher = new CountingTermMorpher(language, LocalOVPOL::SharedCache(), new BackingStore(record->file));
  // Attaching loads further objects and can raise. The morpher still belongs to this method then,
  // so it is deleted before the exception goes on.
  try {
    if (table) AttachLexicons(table, morpher, modifiable);
  } catch (...) {
    delete morpher;
    throw;
  }
  if (stampOut) *stampOut = &morpher->Store()->creationStamp;
  return static_cast<Morpher*>(morpher);
}

void TermMorpherLoader::AttachLexicons(ObjectFileTable* table, IndexMorpher* morpher, int forUpdate) {
  ORV_GOAL("NLPPOL", "TermMorpherLoader", "AttachLexicons");
  if (!table || !morpher) return;
  std::unique_ptr<ObjectRole_Iterator> lexicons(table->StartRoleIteration(CoreLexiconRole, &lexicons_, 0));
  void* lexicon;
  while (lexicons && lexicons->NextObject(&lexicon))
    if (lexicon) morpher->AddLexicon(static_cast<Lexicon*>(lexicon));
  if (table->HasRole(LocalLexiconRole)) {
    auto* words = static_cast<Lexicon*>(table->LookupObject(LocalLexiconRole, &termLexicons_, forUpdate));
    // An object of another lexicon class in this role is passed over, and no term lexicon is set.
    if (auto* termLexicon = dynamic_cast<TermLexicon*>(words)) morpher->SetTermLexicon(termLexicon);
  }
  // Only a morpher opened for update gets the norm lexicon here. Mode 0 is the mode SaveObject
  // asks for before it writes anything.
  if (forUpdate) {
    morpher->AddNormLexicon(LocalOVPOL::SharedCache(), PageSize());
    morpher->SetMode(0);
  }
}

void TermMorpherLoader::SaveObject(void* object, CreationStamp* symbolStamp) {
  auto* morpher = dynamic_cast<TermMorpher*>(static_cast<Morpher*>(object));
  if (!morpher || morpher->Mode() != 0) return;
  morpher->SaveIn(1);
  FillEntry(symbolStamp, morpher->Store()->creationStamp, morpher->VersionKey());
}

void TermMorpherLoader::ReleaseObject(void* object) { delete static_cast<Morpher*>(object); }

}  // namespace orvane
