// Lexicons: every word source of the language layer recognises the word or phrase at the
// preprocessor's look-ahead and describes it in a word record. A layered lexicon stacks
// several of them; the first layer that knows the input answers.
//
// The look-ahead protocol: a lexicon that reads several words marks the look-ahead first,
// reads as far as it needs and either accepts (SetPhraseExtent: the record covers every word
// read since the mark) or rewinds to mark 0 and ends the marking, so that a failed lookup
// leaves the look-ahead as it was. A single-word lexicon reads one word and either records
// its extent or unreads it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "nlp/wordrecord.h"
#include "ovkit/api.h"

namespace orvane {

class CategorySet;
class Preprocessor;
class TxBuffer;
struct CreationStamp;

class ORV_API Lexicon {
 public:
  static constexpr int32_t kHeaderRecordSize = 128;

  // language: the categories and tags of the language the lexicon belongs to (may be null
  // for a lexicon that needs none). The name is copied when owned is set, else referenced.
  Lexicon(CategorySet* language, const char* name, int owned = 0);
  Lexicon(const Lexicon&) = delete;
  Lexicon& operator=(const Lexicon&) = delete;
  virtual ~Lexicon();

  virtual void SetReadOnly(int32_t flag);
  // 1 with the record filled when the input at the look-ahead is known, else 0 with the
  // look-ahead as it was. The base reads one word and asks LookupString.
  virtual int Lookup(Preprocessor* stream, WordRecord* record);
  virtual int LookupValue(Preprocessor* stream, uint32_t* value);
  // A word looked up for a wanted category (byTag 0) or tag (byTag 1).
  virtual int LookupStringAs(const char* text, int32_t length, int32_t wanted, int byTag,
                             WordRecord* record);
  // Appends the printed value to the buffer.
  virtual void InsertString(uint32_t value, TxBuffer* buffer);
  virtual void PrintMorpheme(std::ostream& out, uint32_t value) = 0;
  virtual int PrintNormalForm(std::ostream& out, uint32_t value);
  virtual void PrintStatistics(std::ostream& out);
  virtual int GetCreationStamp(CreationStamp* stamp);
  virtual int GetHeaderRecord(char* block);
  virtual int LookupString(const char* text, int32_t length, WordRecord* record);

  const char* Name() const { return name; }
  CategorySet* Language() const { return language; }
  // The language's tag of a category: the low byte of its value; 0 for a category the
  // language does not have.
  uint8_t TagOf(int32_t category) const;

  int32_t readOnly = 0;
  uint32_t identifier[4] = {};

 protected:
  void SetIdentifier(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);

  char* name;
  int32_t nameOwned;
  CategorySet* language;
};

// Layers are asked in the order they were added; the layers are not owned.
class ORV_API LayeredLexicon : public Lexicon {
 public:
  explicit LayeredLexicon(CategorySet* language);
  ~LayeredLexicon() override;

  void AddLayer(Lexicon* layer);
  int32_t LayerCount() const { return static_cast<int32_t>(layers.size()); }
  Lexicon* Layer(int32_t index) const { return layers[static_cast<size_t>(index)]; }

  int Lookup(Preprocessor* stream, WordRecord* record) override;
  int LookupStringAs(const char* text, int32_t length, int32_t wanted, int byTag,
                     WordRecord* record) override;
  // A value is printed through the layer that recognised it, never through the stack.
  [[noreturn]] void InsertString(uint32_t value, TxBuffer* buffer) override;
  [[noreturn]] void PrintMorpheme(std::ostream& out, uint32_t value) override;

 private:
  std::vector<Lexicon*> layers;
};

}  // namespace orvane
