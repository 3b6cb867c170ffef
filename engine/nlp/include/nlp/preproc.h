// The preprocessor: the flat token stream of a field scanner as nested documents, fields,
// paragraphs, sentences and words, with the absolute extent of each region, whole-sentence
// text for the Japanese analysis, and the look-ahead by which lexicons try phrases.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "nlp/fields.h"
#include "nlp/fieldscan.h"
#include "ovkit/api.h"
#include "ovkit/exception.h"
#include "ovkit/pool.h"
#include "ovkit/stackseq.h"

namespace orvane {

class Scanner;

// A malformed input document: prints as
//   Syntax error in "<stream>" at offset <n>:
//       <reason>
class ORV_API Preproc_BadFormat : public Exception {
 public:
  Preproc_BadFormat(const char* streamName, int32_t offset, const char* reason);
  // Name and offset from the scanner's read position.
  Preproc_BadFormat(const Scanner& scanner, const char* reason);
  Preproc_BadFormat(const Preproc_BadFormat& other);
  ~Preproc_BadFormat() override;
  void Print(std::ostream& out) const override;

  const char* StreamName() const { return streamName_; }
  int32_t Offset() const { return offset_; }

 private:
  char* streamName_;
  int32_t offset_;
  char* ownReason_;
};

enum class PreprocessorState : int32_t {
  AtEnd = 0,
  InDocument = 1,
  DocumentPending = 2,
  InField = 3,
  FieldPending = 4,
  ParagraphEnded = 5,
  SentenceEnded = 6,
  InSentence = 7,
};

class ORV_API Preprocessor {
 public:
  explicit Preprocessor(FieldScan* input);
  Preprocessor(const Preprocessor&) = delete;
  Preprocessor& operator=(const Preprocessor&) = delete;
  virtual ~Preprocessor();
  ORV_POOLED(Pool())
  static BlockPool& Pool();

  // Starts again over another scanner (the look-ahead is dropped).
  void Restart(FieldScan* input);

  // Each answers 1 when a region of its kind begins, 0 when there is none at this level.
  int NextDocument();
  int NextField(int32_t* start);
  int NextParagraph();
  int NextSentence();

  int ReadNextWord(const char** text, int32_t* length);
  int ReadWord(const char** text, int32_t* length);
  int HasWord();
  // The whole current sentence as the scanner's sentence finder cuts it, into a buffer of
  // kSentenceBufferSize bytes; the sentence span gets its length.
  int ReadSentence(char* buffer);

  void SaveCurrentWord();
  int32_t MarkLookahead();
  void RewindLookahead(int32_t mark);
  void EndMarking() { recording = 0; }
  // The word last read is given again by the next read.
  void UnreadWord();
  // The record covers every word read since the mark. While holdExtents is set the words
  // stay on the look-ahead instead (and recording goes on), so that an outer reader that
  // strings several entries together can still rewind over them.
  void SetPhraseExtent(WordRecord* record);
  void ClearLookahead();

  PreprocessorState State() const { return state; }
  FieldScan* Input() const { return input; }

  // Regions: absolute start, byte length and tag (the tags are set by whoever builds the
  // preprocessor; the walk never changes them).
  Extent document = {-1, 0, -1};
  Extent field = {-1, 0, -1};
  TextSpan sentence = {-1, 0};
  int32_t implicitField = 0;  // the field was opened by text, not by a field start
  int32_t recording = 0;
  int32_t haveWord = 0;
  int32_t holdExtents = 0;

 private:
  void Reinit(FieldScan* input);
  ScanToken Scan();
  void CloseDocument(int32_t offset) { document.length = offset - document.start; }
  void CloseField(int32_t offset) { field.length = offset - field.start; }
  void CloseSentence(int32_t offset) { sentence.length = offset - sentence.start; }
  // The closing tokens shared by the paragraph and sentence steps; true when one was met.
  bool Closing(ScanToken token, int32_t offset, int32_t end);
  void BeginSentenceAt(int32_t offset);

  FieldScan* input;
  PreprocessorState state = PreprocessorState::AtEnd;
  StackSeq lookahead;
  int32_t pendingFieldStart = -1;
  int32_t pendingDocumentStart = -1;
};

}  // namespace orvane
