/*
 * Holds the default behaviour of a lexicon and a lexicon made of layers. The plain Lookup takes
 * one word from the stream, passes its text to LookupString and puts the word back on a miss. The
 * layered one asks its layers in the order they were added and stops at the first hit, which works
 * only if a layer that misses leaves the stream as it found it.
 */
#include "lexicon/lexicon.h"

#include <cstring>
#include <sstream>
#include <string>

#include "nlp/catset.h"
#include "nlp/fieldscan.h"
#include "nlp/preproc.h"
#include "ovkit/creationstamp.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"

namespace orvane {

Lexicon::Lexicon(CategorySet* lang, const char* lexiconName, int owned)
    : name(nullptr), nameOwned(0), language(lang) {
  // Only a copied name is deleted by the destructor. Otherwise the caller's pointer is kept, and
  // that string must outlive the lexicon; a null name stays null.
  if (owned && lexiconName) {
    size_t n = std::strlen(lexiconName);
    name = new char[n + 1];
    std::memcpy(name, lexiconName, n + 1);
    nameOwned = 1;
  } else {
    name = const_cast<char*>(lexiconName);
  }
}

Lexicon::~Lexicon() {
  if (nameOwned) delete[] name;
}

void Lexicon::SetIdentifier(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
  identifier[0] = w0;
  identifier[1] = w1;
  identifier[2] = w2;
  identifier[3] = w3;
}

uint8_t Lexicon::TagOf(int32_t category) const {
  // A missing language, a missing table and a category out of range all give tag 0, so a caller
  // cannot tell them from a stored 0.
  if (!language || !language->categoryValues || category < 0 ||
      category >= language->CategoryCount())
    return 0;
  return static_cast<uint8_t>(language->categoryValues[category] & 0xFF);
}

void Lexicon::SetReadOnly(int32_t flag) { readOnly = flag; }

int Lexicon::Lookup(Preprocessor* stream, WordRecord* record) {
  const char* text;
  int32_t length;
  if (!stream->ReadWord(&text, &length)) return 0;
  if (LookupString(text, length, record)) {
    stream->Input()->SetRecordFromToken(record);
    return 1;
  }
  stream->UnreadWord();
  return 0;
}

int Lexicon::LookupValue(Preprocessor* stream, uint32_t* value) {
  // The record starts zeroed and its value is copied out even on a miss, so found must be tested
  // to tell a miss from a real 0.
  WordRecord record = {};
  record.layer = -1;
  int found = Lookup(stream, &record);
  *value = record.value;
  return found;
}

int Lexicon::LookupStringAs(const char*, int32_t, int32_t, int, WordRecord*) { return 0; }

void Lexicon::InsertString(uint32_t value, TxBuffer* buffer) {
  std::ostringstream out;
  PrintMorpheme(out, value);
  std::string text = out.str();
  if (!text.empty()) buffer->Append(text.data(), static_cast<int32_t>(text.size()));
}

int Lexicon::PrintNormalForm(std::ostream&, uint32_t) { return 0; }
void Lexicon::PrintStatistics(std::ostream&) {}
int Lexicon::GetCreationStamp(CreationStamp*) { return 0; }
int Lexicon::GetHeaderRecord(char*) { return 0; }
int Lexicon::LookupString(const char*, int32_t, WordRecord*) { return 0; }

LayeredLexicon::LayeredLexicon(CategorySet* lang) : Lexicon(lang, "layered") {
  CreationStamp fresh;
  fresh.MakeUniqueId();
  SetIdentifier(fresh.w0, fresh.w1, fresh.w2, fresh.w3);
}

LayeredLexicon::~LayeredLexicon() = default;

// The layers are held by pointer and are not deleted here, so each must stay alive while lookups
// can reach it.
void LayeredLexicon::AddLayer(Lexicon* layer) { layers.push_back(layer); }

int LayeredLexicon::Lookup(Preprocessor* stream, WordRecord* record) {
  // The reset must come before the loop: a layer number left from an earlier lookup would be taken
  // for one set by a nested layer.
  record->layer = -1;
  for (size_t i = 0; i < layers.size(); ++i) {
    if (layers[i]->Lookup(stream, record)) {
      // A layer that is itself layered has already named its own layer.
      if (record->layer < 0) record->layer = static_cast<int32_t>(i);
      return 1;
    }
  }
  return 0;
}

int LayeredLexicon::LookupStringAs(const char* text, int32_t length, int32_t wanted, int byTag,
                                   WordRecord* record) {
  record->layer = -1;
  for (size_t i = 0; i < layers.size(); ++i) {
    if (layers[i]->LookupStringAs(text, length, wanted, byTag, record)) {
      if (record->layer < 0) record->layer = static_cast<int32_t>(i);
      return 1;
    }
  }
  return 0;
}

void LayeredLexicon::InsertString(uint32_t, TxBuffer*) {
  FatalError("LayeredLexicon::InsertString called unexpectedly.");
}

void LayeredLexicon::PrintMorpheme(std::ostream&, uint32_t) {
  FatalError("LayeredLexicon::PrintMorpheme called unexpectedly.");
}

}  // namespace orvane
