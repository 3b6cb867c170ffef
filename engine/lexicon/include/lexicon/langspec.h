// The language specification (".lng"): the categories and classes of a language, the
// normalisation rules that reduce a word to a form its lexicons know, and the tables and
// program of the phrase grammar. Also the resource of the morphological analyser's system
// dictionary, whose header is checked here.
#pragma once

#include <cstdint>
#include <vector>

#include "lexicon/normrule.h"
#include "nlp/catset.h"
#include "ovkit/api.h"
#include "ovkit/creationstamp.h"

namespace orvane {

class Lexicon;
class OSFile;
struct WordRecord;

class ORV_API JMorphDic {
 public:
  // Reads and checks the dictionary header; keeps the path with "\" separators.
  explicit JMorphDic(OSFile* file);
  JMorphDic(const JMorphDic&) = delete;
  JMorphDic& operator=(const JMorphDic&) = delete;
  ~JMorphDic();

  uint32_t reserved[3] = {0, 0, 0};
  uint32_t headerValue = 0;  // bytes 21-24 of the header, little-endian
  unsigned char header[128] = {};
  char* path = nullptr;
};

// One grammar table entry: the state after the class, and where its program starts.
struct GrammarEntry {
  int32_t nextState;
  int32_t programOffset;
};

class ORV_API LanguageSpec : public CategorySet {
 public:
  static constexpr int kVersion = 2;

  // Reads the specification from an open ".lng" file. A file of another kind or version, or
  // one whose counts and offsets do not fit inside it, stops the program (StopOnResource).
  explicit LanguageSpec(OSFile* file);
  ~LanguageSpec() override;

  // 1 when a rule reduced the word to a form the lexicon confirms (term filled), else 0.
  int Normalize(const char* text, int32_t length, Lexicon* lexicon, WordRecord* term) const;

  // The grammar entry of a state and class; false outside the tables.
  bool Grammar(int32_t state, int32_t cls, GrammarEntry* entry) const;
  // The category's tag: the low byte of its value (0 for an unknown category).
  uint8_t TagOf(int32_t category) const;

  const CreationStamp& Identifier() const { return identifier; }

  JMorphDic* dictionary = nullptr;  // attached by the resources; not owned
  int32_t classEntryCount = 0;
  int32_t ruleCount = 0;
  int32_t storedCount = 0;  // kept as read
  int32_t grammarStateCount = 0;
  uint8_t endClass = 0;
  uint8_t storedByte = 0;  // kept as read
  std::vector<uint32_t> classEntries;  // four words per class (ClassTable)
  std::vector<NormalizationRule> rules;
  std::vector<int32_t> grammarTables;  // per state, per class: next state, program offset
  std::vector<int32_t> grammarProgram;
  std::vector<char> rulePool;  // one NUL beyond the stored text
  std::vector<uint32_t> ruleCategoryValues;
  CreationStamp identifier;
  CreationStamp::Record stamp{};
  unsigned char headerRecord[128] = {};
  int32_t classCount = 0;  // grammar classes: entries per grammar state

 private:
  void ReadVersion(class BackingStore& store, int64_t available);
};

}  // namespace orvane
