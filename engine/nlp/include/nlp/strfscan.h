// The field scanner over one NUL-terminated Shift-JIS string in memory: one document with one
// field whose words are the white-space separated runs of the string. It also cuts the string
// into the pieces that the Japanese analysis takes as sentences.
#pragma once

#include <cstdint>

#include "nlp/fieldscan.h"
#include "ovkit/api.h"

namespace orvane {

class ORV_API StringFieldScan : public FieldScan {
 public:
  // baseOffset: the absolute offset of the string's first byte in the document or stream it
  // was taken from; every offset the scanner reports or is given is in those terms.
  StringFieldScan(const char* text, int ownsText, int32_t fieldCode, int skipNumbers, int32_t baseOffset);
  ~StringFieldScan() override;

  ScanToken ScanWord(Preprocessor* consumer) override;
  void GetText(const char** start, int32_t* length) override;
  const char* TextStart() override { return tokenStart_; }
  int32_t TextLength() override { return tokenLength_; }
  int32_t TokenOffset() override { return OffsetOf(tokenStart_); }
  int TakeSkipNumbers() override;
  void SetSkipNumbers(int flag) override { skipNumbers_ = flag; }
  // Points into the string; the segment owns nothing.
  ScanSegment* NewSegment() override;
  void SetRecordFromSegment(WordRecord* record, ScanSegment* segment) override;
  void SetRecordFromToken(WordRecord* record) override;
  void ExtendRecordToSegment(WordRecord* record, ScanSegment* segment) override;
  int ExtractText(int32_t offset, int32_t length, TxBuffer* buffer) override;
  int ReadSpanText(char* destination, const TextSpan& span) override;
  int FindSentenceEnd(Preprocessor* consumer, TextSpan* span, char* buffer) override;
  // The switch the scanner was given; SetSkipNumbers changes only what it does now.
  int SkipNumbers() override { return givenSkipNumbers_; }
  void RestoreSegment(ScanSegment* segment, const char** start, int32_t* length) override;
  int BrokenAtLineEnd() override;

  // startDocument 0: the new string is a further field of the same document.
  virtual void Reset(const char* text, int ownsText, int32_t fieldCode, int skipNumbers, int32_t baseOffset,
                     int startDocument);
  // For word rules that end sentences: called with the cursor right after a sentence mark
  // that is already part of the token.
  virtual ScanToken CheckSentenceEnd();

  ORV_POOLED(Pool())
  static BlockPool& Pool();

  // Line state of the sentence finder, carried from one piece to the next.
  int32_t atLineStart = 1;
  int32_t itemLine = 0;

  enum State : int32_t { kAtEnd = 0, kDocumentStart = 1, kFieldStart = 3, kInText = 7 };

 protected:
  void Init(const char* text, int ownsText, int32_t fieldCode, int skipNumbers, int32_t baseOffset);
  int32_t OffsetOf(const char* p) const { return baseOffset_ + static_cast<int32_t>(p - text_); }
  // The string position of an absolute offset, kept inside the string.
  const char* At(int32_t offset) const;
  // The byte at p, or 0 at the end of the string.
  unsigned char ByteAt(const char* p) const { return p < end_ ? static_cast<unsigned char>(*p) : 0; }
  // The document and field starts a scan gives before its text: true with the token to give,
  // false once the scan is in the text.
  bool StartToken(ScanToken* token);
  // Skips blanks (blankAt answers the length of a blank that begins with the two bytes, 0 for
  // none) and single line feeds up to the next token. A blank line answers true: the break is a
  // token of its own, so that regions closed by it end at the break.
  bool SkipToToken(int32_t (*blankAt)(unsigned char first, unsigned char second));
  // The token at the cursor begins; the current one becomes the previous one.
  void BeginToken();

  int32_t skipNumbers_ = 0;
  int32_t givenSkipNumbers_ = 0;
  int32_t ownsText_ = 0;
  int32_t state_ = kDocumentStart;
  const char* text_ = nullptr;
  const char* end_ = nullptr;  // the string's NUL
  const char* cursor_ = nullptr;
  const char* previousStart_ = nullptr;
  const char* tokenStart_ = nullptr;
  int32_t previousLength_ = 0;
  int32_t tokenLength_ = 0;
  int32_t baseOffset_ = 0;
};

}  // namespace orvane
