// The lexer-driven field scanner: an input stream of tagged documents read with the engine's
// table-driven lexor, whose keywords (registered by the format scanners built on this one)
// carry the token codes below. It also cuts the raw input into sentences for the Japanese
// analysis.
#pragma once

#include <cstdint>
#include <istream>

#include "nlp/fieldscan.h"
#include "ovkit/api.h"
#include "ovkit/lexor.h"

namespace orvane {

class FieldMap;

// Keyword codes and what the common token handling makes of them.
namespace lexcode {
constexpr int32_t kDrop = -2;               // markup the lexor skips
constexpr int32_t kEnd = -1;                // end of input
constexpr int32_t kWord = 0;                // plain word
constexpr int32_t kNumber = 300;            // digit run without letters
constexpr int32_t kReplace = 301;           // argument: the replacement text
constexpr int32_t kSentenceBreak = 302;
constexpr int32_t kParagraphBreak = 303;
constexpr int32_t kBlankLine = 304;         // a paragraph break only inside a field
constexpr int32_t kFieldStart = 305;        // argument: field code
constexpr int32_t kFieldOrParagraph = 306;  // a paragraph when that field is already current
constexpr int32_t kFieldToggle = 307;
constexpr int32_t kFieldEnd = 308;
constexpr int32_t kDocumentStart = 309;
constexpr int32_t kDocumentBoundary = 310;  // starts a document when none is open, else ends it
constexpr int32_t kDocumentEnd = 311;
constexpr int32_t kCloseOpen = 312;         // ends the open field, or the document
constexpr int32_t kComment = 314;
}  // namespace lexcode

// Markup declared as field starts; a list ends with a null text.
struct ScanTagEntry {
  const char* text;
  int32_t code;  // field code; 256: the default field; 0: a new field named by the markup
};

struct TypedScanTagEntry {
  const char* text;
  int32_t code;
  int32_t valueType;
  int32_t fieldPlan;
  int32_t recorded;
  uint32_t parseOptions;
};

class ORV_API LexorFieldScan : public FieldScan {
 public:
  // The input is not owned. lexerConfiguration null: DefaultConfiguration (EnglishConfiguration
  // in the English edition). wordRecordSize 0: 28 with positions, else 20.
  LexorFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions,
                 const LexicalClasses* lexerConfiguration, int32_t wordRecordSize);
  ~LexorFieldScan() override;

  // Word starts: letters and the bytes 0x81-0x9F and 0xE1-0xFF; word characters: digits,
  // 0x40-0x7E and 0x80-0xFC; white space: tab, VT, FF, CR, 0x1A, space and hyphen (line
  // feed is not: the formats use it inside their keywords).
  static const LexicalClasses& DefaultConfiguration();
  // The same without the underscore: an identifier's words are words of their own, as the
  // plain string scanner reads them.
  static const LexicalClasses& EnglishConfiguration();

  ScanToken ScanWord(Preprocessor* consumer) override;
  int BrokenAtLineEnd() override;
  void GetText(const char** start, int32_t* length) override;
  const char* TextStart() override { return lexer_.TokenText(); }
  int32_t TextLength() override { return lexer_.TokenLength(); }
  int32_t TokenOffset() override { return tokenOffset_; }
  int TakeSkipNumbers() override;
  void SetSkipNumbers(int flag) override;
  void SetRecordFromSegment(WordRecord* record, ScanSegment* segment) override;
  void SetRecordFromToken(WordRecord* record) override;
  void ExtendRecordToSegment(WordRecord* record, ScanSegment* segment) override;
  const char* StreamName() override;
  int ExtractText(int32_t offset, int32_t length, TxBuffer* buffer) override;
  int ReadSpanText(char* destination, const TextSpan& span) override;
  int FindSentenceEnd(Preprocessor* consumer, TextSpan* span, char* buffer) override;
  int SkipNumbers() override { return skipNumbers_; }
  // Whether keywords match whatever the letter case of the input (on by default).
  void SetKeywordCaseFolding(int fold) { foldKeywordCase_ = fold ? 1 : 0; }
  void RestoreSegment(ScanSegment* segment, const char** start, int32_t* length) override;
  // Raises Preproc_BadFormat at the current input offset; null: "Syntax error".
  [[noreturn]] virtual void ReportError(const char* message);

  // The common handling of a token code: 1 with the scan token in result, 0 when scanning
  // must go on.
  int ProcessToken(Preprocessor* consumer, int32_t code, ScanToken* result);
  // Registers each markup as a field start (code 305).
  void DeclareTags(const ScanTagEntry* table, int32_t defaultField, FieldMap* fieldMap, int32_t cutFront,
                   int32_t cutBack);
  void DeclareTypedTags(const TypedScanTagEntry* table, int32_t defaultField, FieldMap* fieldMap, int32_t cutFront,
                        int32_t cutBack);
  // Reads one token; another code than the one expected is a format error.
  void Expect(int32_t code, const char* message);
  // The digit handler: a run of digits gives numberCode, a run with letters wordCode.
  void InstallScanCallback(int32_t numberCode, int32_t wordCode);

  // Line state of the sentence finder, carried from one piece to the next.
  int32_t atLineStart = 1;
  int32_t itemLine = 0;

 protected:
  // The next lexor token (letters compared in upper case); its input offset is kept.
  int32_t NextToken();
  Lexor& lexer() { return lexer_; }
  Scanner& scanner() { return *lexer_.CurrentScanner(); }
  // A line feed given back in front of the current character, so that keywords of the next
  // line, which begin with one, still match.
  void GiveBackLineFeed() { scanner().PutBack('\n'); }
  // Bytes at which the sentence finder asks whether markup begins there; formats with markup
  // of other first bytes than "<" name them, or their tags would end up inside sentences.
  virtual bool StartsMarkup(int32_t c) const { return c == '<'; }
  int32_t FieldOfTag(const char* text, int32_t code, int32_t defaultField, FieldMap* fieldMap, int32_t cutFront,
                     int32_t cutBack, const TypedScanTagEntry* typed);

  int32_t skipNumbers_;
  std::istream* input_;
  Lexor lexer_;
  int32_t tokenOffset_ = 0;
  int32_t keepPositions_;
  int32_t numbersSkipped_;
  // The English edition folds words to lower case and knows the abbreviations.
  bool english_ = IsEnglishEdition();
  int32_t foldKeywordCase_ = 1;

 private:
  class SentenceSource;
};

}  // namespace orvane
