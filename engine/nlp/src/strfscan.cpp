#include "nlp/strfscan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ovkit/exception.h"
#include "ovkit/memory.h"
#include "sentcut.h"

namespace orvane {

namespace {

bool IsWhite(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

bool IsClosing(unsigned char c) {
  return c == '"' || c == '\'' || c == ')' || c == '>' || c == ']' || c == '}';
}

// The piece starting at a string position; the string's end reads as NUL.
class StringSource {
 public:
  StringSource(const char* start, const char* end) : start_(start), size_(static_cast<int32_t>(end - start)) {}
  uint32_t At(int32_t i) const { return i >= 0 && i < size_ ? static_cast<unsigned char>(start_[i]) : 0; }
  bool MayStartTag(uint32_t) const { return false; }
  bool TagAt(int32_t) const { return false; }

 private:
  const char* start_;
  int32_t size_;
};

}  // namespace

BlockPool& StringFieldScan::Pool() {
  static BlockPool& pool = NewPool("StringFieldScan");
  return pool;
}

StringFieldScan::StringFieldScan(const char* text, int ownsText, int32_t fieldCode, int skipNumbers,
                                 int32_t baseOffset)
    : FieldScan(kWordRecordSize) {
  Init(text, ownsText, fieldCode, skipNumbers, baseOffset);
}

StringFieldScan::~StringFieldScan() {
  if (ownsText_) std::free(const_cast<char*>(text_));
}

void StringFieldScan::Init(const char* text, int ownsText, int32_t fieldCode, int skipNumbers, int32_t baseOffset) {
  this->fieldCode = fieldCode;
  if (!text) {
    text = "";
    ownsText = 0;
  }
  text_ = text;
  end_ = text + std::strlen(text);
  cursor_ = previousStart_ = tokenStart_ = text;
  previousLength_ = tokenLength_ = 0;
  ownsText_ = ownsText;
  skipNumbers_ = givenSkipNumbers_ = skipNumbers;
  baseOffset_ = baseOffset;
  state_ = kDocumentStart;
  atLineStart = 1;
  itemLine = 0;
}

void StringFieldScan::Reset(const char* text, int ownsText, int32_t fieldCode, int skipNumbers, int32_t baseOffset,
                            int startDocument) {
  // Pushed-back segments point into the old string.
  ClearPending();
  if (ownsText_ && text_ != text) std::free(const_cast<char*>(text_));
  ownsText_ = 0;
  Init(text, ownsText, fieldCode, skipNumbers, baseOffset);
  state_ = startDocument ? kDocumentStart : kFieldStart;
}

bool StringFieldScan::StartToken(ScanToken* token) {
  switch (state_) {
    case kDocumentStart:
      state_ = kFieldStart;
      *token = ScanToken::StartDoc;
      return true;
    case kFieldStart:
      state_ = kInText;
      *token = ScanToken::StartField;
      return true;
    case kInText:
      return false;
    default:
      *token = ScanToken::EndOfInput;
      return true;
  }
}

bool StringFieldScan::SkipToToken(int32_t (*blankAt)(unsigned char first, unsigned char second)) {
  bool afterLineFeed = false;
  for (;;) {
    if (ByteAt(cursor_) == '\n') {
      ++cursor_;
      if (afterLineFeed) {
        previousStart_ = tokenStart_;
        previousLength_ = tokenLength_;
        tokenStart_ = cursor_ - 2;
        tokenLength_ = 2;
        return true;
      }
      afterLineFeed = true;
    } else if (int32_t n = blankAt(ByteAt(cursor_), ByteAt(cursor_ + 1))) {
      cursor_ += n;
      afterLineFeed = false;
    } else {
      return false;
    }
  }
}

void StringFieldScan::BeginToken() {
  previousStart_ = tokenStart_;
  previousLength_ = tokenLength_;
  tokenStart_ = cursor_;
}

namespace {

// White space, the end-of-file byte, hyphens and the full-width space.
int32_t PlainBlank(unsigned char first, unsigned char second) {
  if (IsWhite(first) || first == 0x1A || first == '-') return 1;
  return first == 0x81 && second == 0x40 ? 2 : 0;
}

}  // namespace

ScanToken StringFieldScan::ScanWord(Preprocessor*) {
  ScanToken start;
  if (StartToken(&start)) return start;
  if (SkipToToken(PlainBlank)) return ScanToken::EndParagraph;
  BeginToken();
  if (ByteAt(cursor_) == 0) {
    state_ = kAtEnd;
    tokenLength_ = 0;
    return ScanToken::EndOfInput;
  }
  while (ByteAt(cursor_) != 0 && !IsWhite(ByteAt(cursor_))) ++cursor_;
  tokenLength_ = static_cast<int32_t>(cursor_ - tokenStart_);
  return ScanToken::Word;
}

ScanToken StringFieldScan::CheckSentenceEnd() {
  unsigned char c = ByteAt(cursor_);
  if (c == 0 || IsWhite(c) || c == 0x1A) return ScanToken::EndSentence;
  if (!IsClosing(c)) return ScanToken::Word;
  while (IsClosing(ByteAt(cursor_))) {
    ++cursor_;
    ++tokenLength_;
  }
  return ScanToken::EndSentence;
}

void StringFieldScan::GetText(const char** start, int32_t* length) {
  *start = tokenStart_;
  *length = tokenLength_;
}

int StringFieldScan::TakeSkipNumbers() {
  int was = skipNumbers_;
  skipNumbers_ = 0;
  return was;
}

ScanSegment* StringFieldScan::NewSegment() { return new ScanSegment(tokenStart_, tokenLength_, 0); }

void StringFieldScan::SetRecordFromSegment(WordRecord* record, ScanSegment* segment) {
  record->offset = static_cast<uint32_t>(OffsetOf(segment->text));
  record->length = static_cast<uint32_t>(segment->length);
}

void StringFieldScan::SetRecordFromToken(WordRecord* record) {
  record->offset = static_cast<uint32_t>(TokenOffset());
  record->length = static_cast<uint32_t>(tokenLength_);
}

void StringFieldScan::ExtendRecordToSegment(WordRecord* record, ScanSegment* segment) {
  int32_t start = OffsetOf(segment->text);
  int32_t moved = static_cast<int32_t>(record->offset) - start;
  record->offset = static_cast<uint32_t>(start);
  record->length = static_cast<uint32_t>(static_cast<int32_t>(record->length) + moved);
}

const char* StringFieldScan::At(int32_t offset) const {
  int64_t position = static_cast<int64_t>(offset) - baseOffset_;
  position = std::clamp<int64_t>(position, 0, end_ - text_);
  return text_ + position;
}

int StringFieldScan::ExtractText(int32_t offset, int32_t length, TxBuffer* buffer) {
  if (!buffer) InvalidArgumentError("buffer != NULL", "StringFieldScan::ExtractText");
  const char* from = At(offset);
  int32_t n = static_cast<int32_t>(std::min<int64_t>(std::max(length, 0), end_ - from));
  if (n > 0) buffer->Append(from, n);
  return 1;
}

int StringFieldScan::ReadSpanText(char* destination, const TextSpan& span) {
  cursor_ = At(span.start);
  int32_t n = static_cast<int32_t>(std::min<int64_t>(std::max(span.length, 0), end_ - cursor_));
  std::memcpy(destination, cursor_, static_cast<size_t>(n));
  destination[n] = '\0';
  cursor_ += n;
  return 1;
}

int StringFieldScan::BrokenAtLineEnd() {
  const char* after = tokenStart_ + tokenLength_;
  if (!tokenStart_ || after != cursor_ || after >= end_) return 0;
  // A line end and its indentation: a few dozen bytes at most.
  const int32_t room = static_cast<int32_t>(std::min<ptrdiff_t>(end_ - after, 96));
  return HyphenBreakAt(after, room) ? 1 : 0;
}

void StringFieldScan::RestoreSegment(ScanSegment* segment, const char** start, int32_t* length) {
  tokenStart_ = segment->text;
  tokenLength_ = segment->length;
  *start = tokenStart_;
  *length = tokenLength_;
}

int StringFieldScan::FindSentenceEnd(Preprocessor*, TextSpan* span, char* buffer) {
  const char* start = At(span->start);
  cursor_ = start;
  StringSource source(start, end_);
  sentcut::Cutter<StringSource> cutter(source, &atLineStart, &itemLine, false);
  int32_t kept = cutter.Kept(cutter.Cut());
  std::memcpy(buffer, start, static_cast<size_t>(kept));
  buffer[kept] = '\0';
  span->length = kept;
  cursor_ = start + kept;
  if (!atLineStart && kept > 0 && cutter.RestOfLineBlank(kept, false)) atLineStart = 1;
  return 1;
}

}  // namespace orvane
