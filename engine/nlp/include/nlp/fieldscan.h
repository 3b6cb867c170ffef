// The field scanner interface: any text source read as a stream of scan tokens (documents,
// fields, paragraph and sentence breaks, words), with the text and input position of the
// current token, word records, and a stack of pushed-back pieces of text for look-ahead.
#pragma once

#include <cstdint>

#include "nlp/wordrecord.h"
#include "ovkit/api.h"
#include "ovkit/pool.h"

namespace orvane {

class FieldScan;
class Preprocessor;
class TxBuffer;

enum class ScanToken : int32_t {
  EndOfInput = 0,
  StartDoc = 1,
  EndDoc = 2,
  StartField = 3,
  EndField = 4,
  EndParagraph = 5,
  EndSentence = 6,
  Word = 7,
};

// A stretch of input: absolute start offset and byte length.
struct TextSpan {
  int32_t start;
  int32_t length;
};

// The sentence finders copy at most 2001 bytes (a two-byte character across the 2000-byte
// limit) and a terminating NUL.
constexpr int32_t kSentenceBufferSize = 2002;

// A piece of text given back to a scanner, to be read again.
class ORV_API ScanSegment {
 public:
  // The scanner's current token and segment value; with copy the text is a copy of its own.
  ScanSegment(FieldScan& scanner, int copy);
  // Points at the caller's text without owning it.
  ScanSegment(const char* text, int32_t length, int32_t value);
  ScanSegment(const ScanSegment&) = delete;
  ScanSegment& operator=(const ScanSegment&) = delete;
  virtual ~ScanSegment();
  ORV_POOLED(Pool())
  static BlockPool& Pool();

  const char* text;     // not NUL-terminated
  int32_t length;
  int32_t value;        // the scanner's segment value when taken: an input offset
  int32_t ownsText;
  ScanSegment* next = nullptr;  // the one below on the stack
};

class ORV_API FieldScan {
 public:
  explicit FieldScan(int32_t wordRecordSize);
  FieldScan(const FieldScan&) = delete;
  FieldScan& operator=(const FieldScan&) = delete;
  virtual ~FieldScan();

  // consumer: the preprocessor reading this scanner (its state tells whether a document is
  // open), or null.
  virtual ScanToken ScanWord(Preprocessor* consumer) = 0;
  virtual void GetText(const char** start, int32_t* length) = 0;
  virtual const char* TextStart() = 0;
  virtual int32_t TextLength() = 0;
  virtual int32_t TokenOffset() = 0;
  virtual int32_t SegmentValue() { return TokenOffset(); }
  virtual int32_t TokenEnd() { return TokenOffset() + TextLength(); }
  virtual int TakeSkipNumbers() = 0;
  virtual void SetSkipNumbers(int flag) = 0;
  virtual ScanSegment* NewSegment();
  // Zero-filled storage for one record of this scanner's record size (free it with
  // DeleteWordRecord); records of 20 bytes carry no text position.
  virtual WordRecord* NewWordRecord();
  virtual void SetRecordFromSegment(WordRecord* record, ScanSegment* segment);
  virtual void SetRecordFromToken(WordRecord* record);
  virtual void ExtendRecordToSegment(WordRecord* record, ScanSegment* segment);
  virtual const char* StreamName();
  virtual int ExtractText(int32_t offset, int32_t length, TxBuffer* buffer) = 0;
  virtual int ReadSpanText(char* destination, const TextSpan& span);
  // The sentence that begins at the span's start, copied NUL-terminated into a buffer of
  // kSentenceBufferSize bytes; the span's length is set. 0 when there is none.
  virtual int FindSentenceEnd(Preprocessor* consumer, TextSpan* span, char* buffer);
  virtual int SkipNumbers();
  // Makes the segment's text the current token.
  virtual void RestoreSegment(ScanSegment* segment, const char** start, int32_t* length) = 0;
  // 1 when the current token is followed at once by a hyphen at the end of its line and the
  // next line goes on with a letter ("organi-" / "zations"): a word the formatting broke. 0
  // when it is not, or when the scanner has read past the token.
  virtual int BrokenAtLineEnd();
  // The test on the bytes after a token: a hyphen, blanks holding one line end, a letter.
  static bool HyphenBreakAt(const char* bytes, int32_t count);

  static void DeleteWordRecord(WordRecord* record);

  // When the current token is pending, saves it first; the segment pushed last comes back
  // first.
  void PushSegment(ScanSegment* segment);
  // The pending token or the top pushed-back segment (which becomes the current token); 0
  // when nothing is pending.
  int NextPending(const char** start, int32_t* length);
  void ClearPending();
  bool HasPending() const { return pendingText != 0 || pending != nullptr; }

  int32_t fieldCode = 0;  // 0: no field is current
  int32_t wordRecordSize;
  // Set by the consumer when it wants the current token again.
  int32_t pendingText = 0;

 protected:
  ScanSegment* pending = nullptr;
};

}  // namespace orvane
