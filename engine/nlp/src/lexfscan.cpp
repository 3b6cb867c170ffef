#include "nlp/lexfscan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "nlp/engfscan.h"
#include "nlp/fieldmap.h"
#include "nlp/preproc.h"
#include "ovkit/edition.h"
#include "ovkit/memory.h"
#include "sentcut.h"

namespace orvane {

namespace {

using sentcut::IsAsciiDigit;
using sentcut::IsAsciiLetter;

void AddToSet(uint32_t* set, int c) { set[c >> 5] |= 1u << (c & 31); }

LexicalClasses MakeConfiguration() {
  LexicalClasses t{};
  t.filter = nullptr;
  t.wordToken = lexcode::kWord;
  t.endToken = lexcode::kEnd;
  for (int c = 'A'; c <= 'Z'; ++c) {
    AddToSet(t.wordStart, c);
    AddToSet(t.wordStart, c + 32);
  }
  // 0xE0 does not start a word.
  for (int c = 0x81; c <= 0x9F; ++c) AddToSet(t.wordStart, c);
  for (int c = 0xE1; c <= 0xFF; ++c) AddToSet(t.wordStart, c);
  for (int c = '0'; c <= '9'; ++c) AddToSet(t.wordChar, c);
  for (int c = 0x40; c <= 0x7E; ++c) AddToSet(t.wordChar, c);
  for (int c = 0x80; c <= 0xFC; ++c) AddToSet(t.wordChar, c);
  for (int c : {9, 11, 12, 13, 0x1A, 0x20, 0x2D}) AddToSet(t.whiteSpace, c);
  return t;
}

// English words end at an underscore, as the plain string scanner reads them, so that a
// document's identifier (libexec_dir) is a query's: the grammar joins its words again. The other
// marks of 0x40-0x7E stay word characters: they are the trail bytes of double-byte characters.
LexicalClasses MakeEnglishConfiguration() {
  LexicalClasses t = MakeConfiguration();
  t.wordChar['_' >> 5] &= ~(1u << ('_' & 31));
  return t;
}

bool IsClosing(int32_t c) { return c == '"' || c == '\'' || c == ')' || c == '>' || c == ']' || c == '}'; }

bool IsWhite(int32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A token that begins with a digit runs over digits and letters, and over a "." or "," that
// a letter or digit follows.
int32_t ScanNumber(Lexor& lexor, int32_t numberCode, intptr_t wordCode) {
  GrowBuffer& text = lexor.TokenBuffer();
  Scanner& s = *lexor.CurrentScanner();
  text.SetLength(1);
  bool letters = false;
  int32_t c;
  while (!s.AtEnd()) {
    int32_t x = s.Current();
    if (IsAsciiDigit(static_cast<uint32_t>(x)) || IsAsciiLetter(static_cast<uint32_t>(x))) {
      letters = letters || IsAsciiLetter(static_cast<uint32_t>(x));
      text.Append(static_cast<char>(x));
      s.GetChar(&c);
      continue;
    }
    if (x != '.' && x != ',') break;
    s.GetChar(&c);
    uint32_t after = static_cast<uint32_t>(s.Current());
    if (!s.AtEnd() && (IsAsciiDigit(after) || IsAsciiLetter(after))) {
      text.Append(static_cast<char>(x));
      continue;
    }
    s.PutBack(x);
    break;
  }
  return letters ? static_cast<int32_t>(wordCode) : numberCode;
}

}  // namespace

// The raw input of one piece, read through the scanner as far as the cutting rules look; a
// "<" is asked of the scanner's own token reading.
class LexorFieldScan::SentenceSource {
 public:
  SentenceSource(LexorFieldScan& scan, Preprocessor* consumer, int32_t start)
      : scan_(scan), consumer_(consumer), start_(start) {}

  [[gnu::always_inline]] uint32_t At(int32_t i) {
    if (i < 0) return 0;
    if (i >= static_cast<int32_t>(bytes_.size())) {
      Fill(i);
      if (i >= static_cast<int32_t>(bytes_.size())) return 0;
    }
    return static_cast<unsigned char>(bytes_[static_cast<size_t>(i)]);
  }

  // Asked of every one-byte character: the scanner's answer is kept by byte for the piece.
  bool MayStartTag(uint32_t c) {
    int8_t& known = markupStarts_[c & 0xFF];
    if (known == 0) known = scan_.StartsMarkup(static_cast<int32_t>(c)) ? 2 : 1;
    return known == 2;
  }

  bool TagAt(int32_t i) {
    if (i < 0 || i >= static_cast<int32_t>(tags_.size())) return false;
    if (i >= tagsCleared_) {
      // Cleared as far as the piece has read (a "<" is asked only there), not whole per piece.
      const int32_t to = std::min(static_cast<int32_t>(tags_.size()),
                                  std::max(i + 1, static_cast<int32_t>(bytes_.size())));
      std::memset(tags_.data() + tagsCleared_, 0, static_cast<size_t>(to - tagsCleared_));
      tagsCleared_ = to;
    }
    int8_t& known = tags_[static_cast<size_t>(i)];
    if (known == 0) known = ScanTag(i) ? 2 : 1;
    return known == 2;
  }

  const char* Data() const { return bytes_.data(); }

 private:
  [[gnu::noinline]] void Fill(int32_t i) {
    Scanner& s = scan_.scanner();
    while (static_cast<int32_t>(bytes_.size()) <= i && !ended_) {
      if (reseek_) {
        reseek_ = false;
        if (!s.SeekTo(start_ + static_cast<int32_t>(bytes_.size()))) ended_ = true;
      }
      if (ended_ || s.AtEnd()) {
        ended_ = true;
        break;
      }
      // What the stream's buffer holds is taken in one step, a little past i (the cutter reads
      // on byte by byte); the piece's caller moves the scanner back to where the piece ends.
      const size_t have = bytes_.size();
      bytes_.resize(static_cast<size_t>(i + 1 + kAhead));
      const int32_t got = s.TakeBuffered(bytes_.data() + have, static_cast<int32_t>(bytes_.size() - have));
      bytes_.resize(have + static_cast<size_t>(got));
      if (got > 0) {
        if (std::memchr(bytes_.data() + have, 0, static_cast<size_t>(got)))
          std::replace(bytes_.begin() + static_cast<std::ptrdiff_t>(have), bytes_.end(), '\0', ' ');
        continue;
      }
      // A NUL byte inside the input reads as a blank: the end of the input is the only end.
      int32_t b = s.Current();
      bytes_.push_back(b == 0 ? ' ' : static_cast<char>(b));
      int32_t c;
      s.GetChar(&c);
    }
  }

  // The markup at a "<" as the consumer would read it. The current field is left as it was:
  // the consumer reads the markup again after the piece and must see the same token.
  bool ScanTag(int32_t i) {
    reseek_ = true;
    if (!scan_.scanner().SeekTo(start_ + i)) return false;
    int32_t field = scan_.fieldCode;
    ScanToken token;
    try {
      token = scan_.ScanWord(consumer_);
    } catch (...) {
      scan_.fieldCode = field;
      throw;
    }
    scan_.fieldCode = field;
    return token != ScanToken::Word;
  }

  static constexpr int32_t kAhead = 256;

  LexorFieldScan& scan_;
  Preprocessor* consumer_;
  int32_t start_;
  std::string bytes_;
  bool ended_ = false;
  bool reseek_ = true;
  int32_t tagsCleared_ = 0;                   // tags_ below this is cleared
  std::array<int8_t, sentcut::kLimit> tags_;  // 0 not asked, 1 text, 2 markup
  std::array<int8_t, 256> markupStarts_{};       // the same by byte value
};

const LexicalClasses& LexorFieldScan::DefaultConfiguration() {
  static const LexicalClasses table = MakeConfiguration();
  return table;
}

const LexicalClasses& LexorFieldScan::EnglishConfiguration() {
  static const LexicalClasses table = MakeEnglishConfiguration();
  return table;
}

LexorFieldScan::LexorFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions,
                               const LexicalClasses* lexerConfiguration, int32_t wordRecordSize)
    : FieldScan(wordRecordSize != 0 ? wordRecordSize : keepPositions ? kWordRecordSize : kShortWordRecordSize),
      skipNumbers_(skipNumbers),
      input_(input),
      lexer_(new Scanner(input, sourceName), 1, 256,
             lexerConfiguration       ? lexerConfiguration
             : IsEnglishEdition() ? &EnglishConfiguration()
                                  : &DefaultConfiguration(),
             nullptr),
      keepPositions_(keepPositions),
      numbersSkipped_(skipNumbers) {
  if (english_) {
    // "MR." stands for the word "mr"; its period is scanned again as a token of its own.
    for (int32_t i = 0; i < WellKnownAbbreviationCount(); ++i) {
      const char* word = WellKnownAbbreviation(i);
      std::string keyword;
      for (const char* p = word; *p; ++p) keyword += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 0x20 : *p);
      keyword += '.';
      lexer_.AddKeyword(keyword.c_str(), lexcode::kReplace, reinterpret_cast<intptr_t>(word));
    }
  }
  lexer_.AddKeyword("..", lexcode::kWord, 0);
  lexer_.AddKeyword("...", lexcode::kWord, 0);
  InstallScanCallback(skipNumbers ? lexcode::kDrop : lexcode::kNumber, lexcode::kWord);
}

LexorFieldScan::~LexorFieldScan() = default;

int32_t LexorFieldScan::NextToken() {
  int32_t code = lexer_.NextToken(foldKeywordCase_);
  tokenOffset_ = lexer_.TokenStart();
  return code;
}

ScanToken LexorFieldScan::ScanWord(Preprocessor* consumer) {
  ScanToken result;
  while (!ProcessToken(consumer, NextToken(), &result)) {
  }
  return result;
}

int LexorFieldScan::ProcessToken(Preprocessor* consumer, int32_t code, ScanToken* result) {
  auto argument = lexer_.TokenArgument();
  auto give = [result](ScanToken token) {
    *result = token;
    return 1;
  };
  switch (code) {
    case lexcode::kEnd:
      return give(ScanToken::EndOfInput);
    case lexcode::kWord:
      if (english_) {
        char* text = lexer_.TokenBuffer().base;
        for (int32_t i = 0, n = lexer_.TokenLength(); i < n; ++i)
          text[i] = static_cast<char>(FoldAscii(static_cast<unsigned char>(text[i])));
      }
      return give(ScanToken::Word);
    case lexcode::kNumber:
      return give(ScanToken::Word);
    case lexcode::kReplace: {
      const char* text = reinterpret_cast<const char*>(argument);
      if (!text) text = "";
      lexer_.SetTokenText(text, static_cast<int32_t>(std::strlen(text)));
      if (english_) lexer_.CurrentScanner()->PutBack('.');
      return give(ScanToken::Word);
    }
    case lexcode::kSentenceBreak:
      return give(ScanToken::EndSentence);
    case lexcode::kParagraphBreak:
      GiveBackLineFeed();
      return give(ScanToken::EndParagraph);
    case lexcode::kBlankLine:
      GiveBackLineFeed();
      if (fieldCode == 0) return 0;
      return give(ScanToken::EndParagraph);
    case lexcode::kFieldStart:
      fieldCode = static_cast<int32_t>(argument);
      return give(ScanToken::StartField);
    case lexcode::kFieldOrParagraph:
      if (fieldCode == static_cast<int32_t>(argument)) return give(ScanToken::EndParagraph);
      fieldCode = static_cast<int32_t>(argument);
      return give(ScanToken::StartField);
    case lexcode::kFieldToggle:
      if (fieldCode == static_cast<int32_t>(argument)) {
        fieldCode = 0;
        return give(ScanToken::EndField);
      }
      fieldCode = static_cast<int32_t>(argument);
      return give(ScanToken::StartField);
    case lexcode::kFieldEnd:
      if (fieldCode != static_cast<int32_t>(argument)) ReportError("Unexpected end delimiter");
      fieldCode = 0;
      return give(ScanToken::EndField);
    case lexcode::kDocumentStart:
      return give(ScanToken::StartDoc);
    case lexcode::kDocumentBoundary:
      if (!consumer || consumer->State() == PreprocessorState::AtEnd) return give(ScanToken::StartDoc);
      fieldCode = 0;
      return give(ScanToken::EndDoc);
    case lexcode::kDocumentEnd:
      fieldCode = 0;
      return give(ScanToken::EndDoc);
    case lexcode::kCloseOpen:
      if (fieldCode == 0) return give(ScanToken::EndDoc);
      fieldCode = 0;
      return give(ScanToken::EndField);
    case lexcode::kComment:
      GiveBackLineFeed();
      return 0;
    default:
      break;
  }
  if ((code == '!' || code == '.' || code == '?') && lexer_.TokenLength() == 1) {
    Scanner& s = scanner();
    if (s.AtEnd() || IsWhite(s.Current())) return give(ScanToken::EndSentence);
    if (IsClosing(s.Current())) {
      int32_t c;
      while (!s.AtEnd() && IsClosing(s.Current())) {
        lexer_.TokenBuffer().Append(static_cast<char>(s.Current()));
        s.GetChar(&c);
      }
      return give(ScanToken::EndSentence);
    }
  }
  return give(ScanToken::Word);
}

int LexorFieldScan::BrokenAtLineEnd() {
  Scanner& s = scanner();
  if (s.AtEnd() || s.Current() != '-' || s.Position() != TokenOffset() + TextLength()) return 0;
  // Looked at in the stream's buffer only (a line end and its indentation are a few dozen
  // bytes): where the buffer ends within them, the word stays broken.
  char after[96];
  return HyphenBreakAt(after, s.PeekBuffered(after, static_cast<int32_t>(sizeof after))) ? 1 : 0;
}

void LexorFieldScan::GetText(const char** start, int32_t* length) {
  *start = lexer_.TokenText();
  *length = lexer_.TokenLength();
}

int LexorFieldScan::TakeSkipNumbers() {
  int was = numbersSkipped_;
  if (numbersSkipped_) {
    InstallScanCallback(lexcode::kNumber, lexcode::kWord);
    numbersSkipped_ = 0;
  }
  return was;
}

void LexorFieldScan::SetSkipNumbers(int flag) {
  flag = flag ? 1 : 0;
  if (flag != numbersSkipped_) InstallScanCallback(flag ? lexcode::kDrop : lexcode::kNumber, lexcode::kWord);
  numbersSkipped_ = flag;
}

void LexorFieldScan::InstallScanCallback(int32_t numberCode, int32_t wordCode) {
  lexer_.AddDigitHandler(&ScanNumber, numberCode, wordCode);
}

void LexorFieldScan::SetRecordFromSegment(WordRecord* record, ScanSegment* segment) {
  if (!keepPositions_) return;
  record->offset = static_cast<uint32_t>(segment->value);
  record->length = static_cast<uint32_t>(segment->length);
}

void LexorFieldScan::SetRecordFromToken(WordRecord* record) {
  if (!keepPositions_) return;
  record->offset = static_cast<uint32_t>(TokenOffset());
  record->length = static_cast<uint32_t>(TextLength());
}

void LexorFieldScan::ExtendRecordToSegment(WordRecord* record, ScanSegment* segment) {
  if (!keepPositions_) return;
  int32_t moved = static_cast<int32_t>(record->offset) - segment->value;
  record->length = static_cast<uint32_t>(static_cast<int32_t>(record->length) + moved);
  record->offset = static_cast<uint32_t>(segment->value);
}

const char* LexorFieldScan::StreamName() {
  const char* name = lexer_.CurrentScanner()->SourceName();
  return name ? name : FieldScan::StreamName();
}

int LexorFieldScan::ExtractText(int32_t offset, int32_t length, TxBuffer* buffer) {
  if (!buffer) InvalidArgumentError("buffer != NULL", "LexorFieldScan::ExtractText");
  std::streambuf* sb = input_ ? input_->rdbuf() : nullptr;
  if (!sb || input_->fail()) return 0;
  std::streampos saved = sb->pubseekoff(0, std::ios::cur, std::ios::in);
  if (saved == std::streampos(-1)) return 0;
  int result = 0;
  if (offset >= 0 && sb->pubseekpos(offset, std::ios::in) != std::streampos(-1)) {
    char chunk[4096];
    for (int32_t left = length; left > 0;) {
      std::streamsize got = sb->sgetn(chunk, std::min<std::streamsize>(left, sizeof chunk));
      if (got <= 0) break;
      buffer->Append(chunk, static_cast<int32_t>(got));
      left -= static_cast<int32_t>(got);
    }
    result = 1;
  }
  sb->pubseekpos(saved, std::ios::in);
  return result;
}

int LexorFieldScan::ReadSpanText(char* destination, const TextSpan& span) {
  Scanner& s = scanner();
  int32_t n = 0;
  if (s.SeekTo(span.start)) {
    int32_t c;
    for (; n < span.length && !s.AtEnd(); ++n) {
      destination[n] = static_cast<char>(s.Current());
      s.GetChar(&c);
    }
  }
  destination[n] = '\0';
  return 1;
}

void LexorFieldScan::RestoreSegment(ScanSegment* segment, const char** start, int32_t* length) {
  GrowBuffer& text = lexer_.TokenBuffer();
  int32_t n = std::max(segment->length, 0);
  text.SetLength(n);
  if (n > 0) std::memcpy(text.base, segment->text, static_cast<size_t>(n));
  tokenOffset_ = segment->value;
  *start = text.base;
  *length = n;
}

void LexorFieldScan::ReportError(const char* message) {
  RaiseAt<Preproc_BadFormat>("nlp/lexfscan", ORV_STR(__LINE__), scanner(), message ? message : "Syntax error");
}

void LexorFieldScan::Expect(int32_t code, const char* message) {
  if (NextToken() != code) ReportError(message);
}

int32_t LexorFieldScan::FieldOfTag(const char* text, int32_t code, int32_t defaultField, FieldMap* fieldMap,
                                   int32_t cutFront, int32_t cutBack, const TypedScanTagEntry* typed) {
  if (code == kNoTag) return defaultField;
  if (code != 0) {
    if (typed && fieldMap)
      fieldMap->DeclareTag(code, typed->valueType, typed->fieldPlan, typed->recorded, typed->parseOptions);
    return code;
  }
  if (!fieldMap) return defaultField;
  int32_t length = static_cast<int32_t>(std::strlen(text));
  int32_t from = std::clamp(cutFront, 0, length);
  int32_t nameLength = std::max(length - from - std::max(cutBack, 0), 0);
  // A name the map already holds keeps its field: every scanner of a database's inputs
  // declares its tags again, and a fresh field each time would leave the earlier ones
  // without a name.
  int32_t known = fieldMap->GetTag(std::string(text + from, static_cast<size_t>(nameLength)).c_str());
  if (known != kNoTag) return known;
  int32_t tag = typed ? fieldMap->NewTag(typed->valueType, typed->fieldPlan, typed->recorded, typed->parseOptions)
                      : fieldMap->NewTag(kTextValue, kIndexFields, 1, 0);
  if (tag == kNoTag) return defaultField;
  fieldMap->DeclareName(tag, text + from, nameLength);
  return tag;
}

void LexorFieldScan::DeclareTags(const ScanTagEntry* table, int32_t defaultField, FieldMap* fieldMap,
                                 int32_t cutFront, int32_t cutBack) {
  for (; table && table->text; ++table) {
    int32_t field = FieldOfTag(table->text, table->code, defaultField, fieldMap, cutFront, cutBack, nullptr);
    lexer_.AddKeyword(table->text, lexcode::kFieldStart, field);
  }
}

void LexorFieldScan::DeclareTypedTags(const TypedScanTagEntry* table, int32_t defaultField, FieldMap* fieldMap,
                                      int32_t cutFront, int32_t cutBack) {
  for (; table && table->text; ++table) {
    int32_t field = FieldOfTag(table->text, table->code, defaultField, fieldMap, cutFront, cutBack, table);
    lexer_.AddKeyword(table->text, lexcode::kFieldStart, field);
  }
}

int LexorFieldScan::FindSentenceEnd(Preprocessor* consumer, TextSpan* span, char* buffer) {
  const int32_t lineWas = atLineStart, itemWas = itemLine;
  SentenceSource source(*this, consumer, span->start);
  sentcut::Cutter<SentenceSource> cutter(source, &atLineStart, &itemLine, true);
  int32_t end = cutter.Cut();
  if (end < 2 && source.At(end) == 0) {
    // The input ends within the piece: nothing to give; reading goes on after it.
    atLineStart = lineWas;
    itemLine = itemWas;
    scanner().SeekTo(span->start + end);
    return 0;
  }
  int32_t kept = cutter.Kept(end);
  std::memcpy(buffer, source.Data(), static_cast<size_t>(kept));
  buffer[kept] = '\0';
  span->length = kept;
  if (!atLineStart && kept > 0 && cutter.RestOfLineBlank(kept, true)) atLineStart = 1;
  // A piece of nothing but blanks (a word of NUL or line-feed bytes) is passed over, or the
  // same word would begin the next sentence again.
  scanner().SeekTo(span->start + (kept > 0 ? kept : end));
  return 1;
}

}  // namespace orvane
