// The scanner (characters from a stream with push-back) and the table-driven lexor.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "ovkit/api.h"
#include "ovkit/edition.h"
#include "ovkit/exception.h"

namespace orvane {

class ORV_API Scanner {
 public:
  Scanner(std::istream* stream, const char* sourceName);
  // Takes ownership of the stream.
  Scanner(std::istream* stream, const char* sourceName, int ownsStream);
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;
  virtual ~Scanner();
  virtual int32_t Remaining();

  // Characters are byte values 0 to 255 wherever they come from (the stream or the
  // push-back stack); 0 at the end of the input.
  int GetChar(int32_t* c);
  void PutBack(int32_t c);
  void PushBack(int32_t n, const char* text, int32_t length);
  // Drops what was pushed back and reads to the end of the input.
  void SkipToEnd();
  // Drops what was pushed back and moves the stream so that the byte at that stream offset
  // becomes the current character. 0 when the stream cannot be moved there: the scanner has
  // then ended.
  int SeekTo(int32_t offset);
  // What up to most rounds of "take Current(), then GetChar" would give, as far as the stream's
  // buffer already holds the bytes (no read of the stream, nothing pushed back): the bytes
  // written to out, whose count is returned (0 when a round needs GetChar itself).
  int32_t TakeBuffered(char* out, int32_t most);
  // The same bytes without taking them: the scanner stays where it is.
  int32_t PeekBuffered(char* out, int32_t most) const;

  int32_t Current() const { return current_; }
  bool AtEnd() const { return atEnd_; }
  int32_t Offset() const { return offset_; }
  // The position of the current character (of the end, once the input has ended).
  int32_t Position() const { return offset_ - pushTop_ - (atEnd_ ? 0 : 1); }
  const char* SourceName() const { return sourceName_; }

 private:
  std::istream* stream_;
  char* sourceName_;
  int32_t ownsStream_;
  int32_t current_ = 0;
  bool atEnd_ = false;
  char* pushBack_ = nullptr;
  int32_t pushTop_ = 0;
  int32_t pushCapacity_ = 0;
  int32_t offset_ = 0;
  // The stream's read pointer as this scanner last left it, where the stream offset of the next
  // byte is offset_: a seek then needs no position query (a file buffer asks the kernel).
  const char* streamNext_ = nullptr;
  bool positioned_ = false;  // the stream told its position when the scanner was made
};

class ORV_API GrowBuffer {
 public:
  explicit GrowBuffer(int32_t increment);
  GrowBuffer(const GrowBuffer&) = delete;
  GrowBuffer& operator=(const GrowBuffer&) = delete;
  virtual ~GrowBuffer();
  void Grow(int32_t n);
  // Sets the text length; the text is always followed by a NUL that fill points at.
  void SetLength(int32_t n);
  void Append(char c);
  int32_t Length() const { return static_cast<int32_t>(fill - base); }

  char* base = nullptr;
  char* fill = nullptr;
  char* end = nullptr;
  int32_t increment;
};

class Lexor;
using TokenFilter = int32_t (*)(Lexor& lexor, int32_t token);
using LexHandler = int32_t (*)(Lexor& lexor, int32_t token, intptr_t argument);

struct ORV_API LexicalClasses {
  TokenFilter filter;
  int32_t wordToken;
  int32_t endToken;
  uint32_t wordStart[8];
  uint32_t wordChar[8];
  uint32_t whiteSpace[8];

  static const LexicalClasses& Default();
};

struct PrefixEntry {
  char* text;
  LexHandler handler;
  int32_t token;
  intptr_t argument;
};

struct PrefixTable {
  uint8_t lowest;
  uint8_t highest;
  const int16_t* index;
  int32_t count;
  const PrefixEntry* entries;
};

class ORV_API Lexor {
 public:
  Lexor(Scanner* scanner, int ownsScanner, int32_t bufferSize, const LexicalClasses* classes,
        const PrefixTable* prefixes);
  Lexor(Scanner* scanner, int32_t bufferSize, const LexicalClasses* classes, const PrefixTable* prefixes);
  Lexor(Scanner* scanner, int32_t bufferSize, int32_t wordToken, int32_t endToken, TokenFilter filter);
  Lexor(const Lexor&) = delete;
  Lexor& operator=(const Lexor&) = delete;
  virtual ~Lexor();

  virtual int32_t NextToken(int foldCase = 0);
  virtual void AddKeyword(const char* text, int32_t token, intptr_t argument);
  virtual void AddHandler(const char* text, LexHandler handler, int32_t token, intptr_t argument);
  virtual void AddDigitHandler(LexHandler handler, int32_t token, intptr_t argument);
  virtual void AddEOLComment(const char* text, int32_t token);
  virtual void AddComment(const char* open, const char* close, int nested, int32_t token);

  int NextTokenIs(int32_t token, int foldCase = 0);
  int SkipTo(int32_t token, int foldCase = 0);
  void StartToken();
  void ClearToken();
  void SetTokenText(const char* text, int32_t n);
  void PushBackTail(int32_t n);
  void SkipWhiteSpace();
  void SkipToEndOfLine();
  // 1 when the scanner became current; 0 when it had already ended (an owned one is then
  // deleted).
  int PushScanner(Scanner* scanner, int ownsScanner);
  // 1 when reading went back to an including scanner; 0 when the current input was ended.
  int PopScanner();
  // Removes the look-ahead character from the end of the token text (unless the input has
  // ended) and ends the collecting of the token.
  void DropLookAhead();
  void SetTokenArgument(intptr_t argument) { tokenArgument_ = argument; }
  void WriteErrorHeader();
  std::ostream& WriteErrorLocation();
  std::ostream& WriteWarningLocation();

  const char* TokenText() const { return token_.base; }
  int32_t TokenLength() const { return token_.Length(); }
  // For handlers that read a token's text themselves.
  GrowBuffer& TokenBuffer() { return token_; }
  int32_t TokenStart() const { return tokenStart_; }
  intptr_t TokenArgument() const { return tokenArgument_; }
  int32_t LastToken() const { return lastToken_; }
  Scanner* CurrentScanner() const { return scanner_; }

  // Off in the Japanese edition: the two-byte ideographic space between tokens is skipped as
  // white space. The English edition's lexer treats 0x81 like any byte outside its blanks.
  bool keepIdeographicSpace = IsEnglishEdition();

 private:
  int32_t MatchToken(int fold);
  int32_t ReadWord(int32_t wordToken);
  bool InSet(const uint32_t* set, int32_t c) const {
    return c >= 0 && c < 256 && (set[c >> 5] >> (c & 31)) & 1u;
  }
  void AddEntry(const char* text, LexHandler handler, int32_t token, intptr_t argument);
  PrefixEntry* Entries() const;
  int32_t EntryCount() const;

  struct Include {
    Scanner* scanner;
    int32_t owns;
    Include* next;
  };

  LexicalClasses classes_;
  uint8_t lowest_ = 0;
  uint8_t highest_ = 0;
  int16_t* index_ = nullptr;
  void* entries_ = nullptr;  // a MemoryStack of PrefixEntry records, sorted by text
  int32_t collecting_ = 0;
  int32_t pushedBack_ = 0;
  Scanner* scanner_;
  int32_t ownsScanner_;
  Include* includes_ = nullptr;
  int32_t lastToken_ = -2;
  GrowBuffer token_;
  intptr_t tokenArgument_ = 0;
  int32_t tokenStart_ = 0;
};

struct ORV_API LexAux {
  // Leaves the token argument 1 when the closing quote was found, 0 when the line or the
  // input ended first.
  static int32_t LexCString(Lexor& lexor, int32_t token, intptr_t argument);
  static int32_t LexEOLComment(Lexor& lexor, int32_t token, intptr_t argument);
  static int32_t LexNonNestedComment(Lexor& lexor, int32_t token, intptr_t closeText);
  static int32_t LexNestedComment(Lexor& lexor, int32_t token, intptr_t closeText);
};

class LexAux_EndOfFileInComment : public Exception {
 public:
  LexAux_EndOfFileInComment() : Exception("in LexAux::LexNonEOLComment", "LexAux_EndOfFileInComment") {}
  LexAux_EndOfFileInComment(const LexAux_EndOfFileInComment&) = default;
};

// 1 when the character is a digit of the base; letters count from 10.
ORV_API int DigitValue(int32_t c, int32_t base, int32_t* value);

}  // namespace orvane
