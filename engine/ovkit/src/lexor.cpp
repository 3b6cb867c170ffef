#include "ovkit/lexor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "ovkit/atoms.h"
#include "ovkit/errout.h"
#include "ovkit/goal.h"
#include "ovkit/memory.h"
#include "ovkit/scanhelp.h"
#include "ovkit/strutil.h"

namespace orvane {

// Scanner

Scanner::Scanner(std::istream* stream, const char* sourceName) : Scanner(stream, sourceName, 0) {}

Scanner::Scanner(std::istream* stream, const char* sourceName, int ownsStream)
    : stream_(stream), sourceName_(sourceName ? StrUtil::Duplicate(sourceName) : nullptr), ownsStream_(ownsStream) {
  if (std::streambuf* sb = stream_ ? stream_->rdbuf() : nullptr) {
    std::streampos pos = sb->pubseekoff(0, std::ios::cur, std::ios::in);
    if (pos != std::streampos(-1)) {
      offset_ = static_cast<int32_t>(pos);
      positioned_ = true;
    }
  }
  int32_t c;
  GetChar(&c);
}

Scanner::~Scanner() {
  if (ownsStream_) delete stream_;
  std::free(sourceName_);
  std::free(pushBack_);
}

namespace {
// The get area of any stream buffer, read and moved from outside: a seek to a byte the buffer
// still holds then costs no read of the stream (a file buffer drops its buffer on every seek).
struct GetArea : std::streambuf {
  static const char* Next(std::streambuf* sb) { return (sb->*&GetArea::gptr)(); }
  static const char* End(std::streambuf* sb) { return (sb->*&GetArea::egptr)(); }
  static void Skip(std::streambuf* sb, int32_t n) { (sb->*&GetArea::gbump)(n); }
  // at: the stream offset of the next byte, -1 to ask the stream.
  static bool MoveTo(std::streambuf* sb, int32_t offset, std::streamoff at) {
    if (at < 0) at = sb->pubseekoff(0, std::ios::cur, std::ios::in);
    if (at < 0) return false;
    char* begin = (sb->*&GetArea::eback)();
    char* next = (sb->*&GetArea::gptr)();
    char* end = (sb->*&GetArea::egptr)();
    const std::streamoff delta = std::streamoff(offset) - at;
    if (!next || delta < begin - next || delta >= end - next) return false;
    (sb->*&GetArea::setg)(begin, next + delta, end);
    return true;
  }
};
}  // namespace

int Scanner::GetChar(int32_t* c) {
  if (pushTop_ > 0) {
    current_ = static_cast<unsigned char>(pushBack_[--pushTop_]);
    atEnd_ = false;
    *c = current_;
    return 1;
  }
  std::streambuf* sb = stream_ ? stream_->rdbuf() : nullptr;
  int next = sb ? sb->sbumpc() : std::char_traits<char>::eof();
  if (next == std::char_traits<char>::eof()) {
    current_ = 0;
    atEnd_ = true;
    *c = 0;
    return 0;
  }
  ++offset_;
  streamNext_ = GetArea::Next(sb);
  current_ = static_cast<unsigned char>(next);
  *c = current_;
  return 1;
}

int32_t Scanner::TakeBuffered(char* out, int32_t most) {
  if (pushTop_ > 0 || atEnd_ || most <= 0) return 0;
  std::streambuf* sb = stream_ ? stream_->rdbuf() : nullptr;
  const char* next = sb ? GetArea::Next(sb) : nullptr;
  if (!next) return 0;
  const int32_t k = static_cast<int32_t>(std::min<std::ptrdiff_t>(most, GetArea::End(sb) - next));
  if (k <= 0) return 0;
  out[0] = static_cast<char>(current_);
  std::memcpy(out + 1, next, static_cast<size_t>(k - 1));
  current_ = static_cast<unsigned char>(next[k - 1]);
  GetArea::Skip(sb, k);
  offset_ += k;
  streamNext_ = GetArea::Next(sb);
  return k;
}

int32_t Scanner::PeekBuffered(char* out, int32_t most) const {
  if (pushTop_ > 0 || atEnd_ || most <= 0) return 0;
  std::streambuf* sb = stream_ ? stream_->rdbuf() : nullptr;
  const char* next = sb ? GetArea::Next(sb) : nullptr;
  if (!next) return 0;
  const int32_t k = static_cast<int32_t>(std::min<std::ptrdiff_t>(most, GetArea::End(sb) - next + 1));
  if (k <= 0) return 0;
  out[0] = static_cast<char>(current_);
  std::memcpy(out + 1, next, static_cast<size_t>(k - 1));
  return k;
}

namespace {
void Reserve(char** block, int32_t* capacity, int32_t needed) {
  if (needed <= *capacity) return;
  void* grown = std::realloc(*block, static_cast<size_t>(needed));
  if (!grown) Sysmem::ThrowMemoryExhausted();
  *block = static_cast<char*>(grown);
  *capacity = needed;
}
}  // namespace

void Scanner::PutBack(int32_t c) {
  if (atEnd_) {
    atEnd_ = false;
    current_ = static_cast<unsigned char>(c);
    return;
  }
  if (pushTop_ >= pushCapacity_) Reserve(&pushBack_, &pushCapacity_, pushCapacity_ + 32);
  pushBack_[pushTop_++] = static_cast<char>(current_);
  current_ = static_cast<unsigned char>(c);
}

void Scanner::PushBack(int32_t n, const char* text, int32_t length) {
  if (n <= 0 || length <= 0) return;
  n = std::min(n, length);
  Reserve(&pushBack_, &pushCapacity_, pushTop_ + n + 32);
  for (int32_t i = length - 1; i > length - n; --i) pushBack_[pushTop_++] = text[i];
  current_ = static_cast<unsigned char>(text[length - n]);
  atEnd_ = false;
}

void Scanner::SkipToEnd() {
  pushTop_ = 0;
  streamNext_ = nullptr;
  if (std::streambuf* sb = stream_ ? stream_->rdbuf() : nullptr) {
    std::streampos end = sb->pubseekoff(0, std::ios::end, std::ios::in);
    if (end != std::streampos(-1)) offset_ = static_cast<int32_t>(end);
  }
  int32_t c;
  while (GetChar(&c)) {
  }
}


int Scanner::SeekTo(int32_t offset) {
  pushTop_ = 0;
  std::streambuf* sb = stream_ ? stream_->rdbuf() : nullptr;
  // Only the scanner's own reads moved the stream since it last left it: offset_ is the
  // offset of the next byte. Anyone else's seek or read moves the read pointer away.
  const bool known = sb && positioned_ && streamNext_ && GetArea::Next(sb) == streamNext_;
  if (!sb || offset < 0) {
    current_ = 0;
    atEnd_ = true;
    return 0;
  }
  if (!GetArea::MoveTo(sb, offset, known ? std::streamoff(offset_) : -1)) {
    streamNext_ = nullptr;
    if (sb->pubseekpos(offset, std::ios::in) == std::streampos(-1)) {
      current_ = 0;
      atEnd_ = true;
      return 0;
    }
  }
  offset_ = offset;
  atEnd_ = false;
  int32_t c;
  GetChar(&c);
  return 1;
}

int32_t Scanner::Remaining() {
  std::streambuf* sb = stream_ ? stream_->rdbuf() : nullptr;
  if (!sb) return -1;
  std::streampos end = sb->pubseekoff(0, std::ios::end, std::ios::in);
  sb->pubseekpos(offset_, std::ios::in);
  if (end == std::streampos(-1)) return -1;
  return static_cast<int32_t>(end) - offset_;
}

// GrowBuffer

GrowBuffer::GrowBuffer(int32_t increment) : increment(increment > 0 ? increment : 64) {
  base = static_cast<char*>(std::malloc(static_cast<size_t>(this->increment)));
  if (!base) Sysmem::ThrowMemoryExhausted();
  fill = base;
  end = base + this->increment;
  *fill = '\0';
}

GrowBuffer::~GrowBuffer() { std::free(base); }

void GrowBuffer::Grow(int32_t n) {
  int64_t steps = n <= 0 ? 1 : (static_cast<int64_t>(n) + increment - 1) / increment;
  int64_t capacity = (end - base) + steps * increment;
  if (capacity > INT32_MAX) Sysmem::ThrowMemoryExhausted();
  ptrdiff_t used = fill - base;
  void* grown = std::realloc(base, static_cast<size_t>(capacity));
  if (!grown) Sysmem::ThrowMemoryExhausted();
  base = static_cast<char*>(grown);
  fill = base + used;
  end = base + capacity;
}

void GrowBuffer::SetLength(int32_t n) {
  if (n < 0) n = 0;
  if (end - base < static_cast<ptrdiff_t>(n) + 1) Grow(static_cast<int32_t>(n + 1 - (end - base)));
  fill = base + n;
  *fill = '\0';
}

void GrowBuffer::Append(char c) {
  if (end - fill < 2) Grow(1);
  *fill++ = c;
  *fill = '\0';
}

// Lexical classes

namespace {
void AddToSet(uint32_t* set, unsigned char c) { set[c >> 5] |= 1u << (c & 31); }

LexicalClasses MakeDefaultClasses() {
  LexicalClasses t{};
  t.filter = nullptr;
  t.wordToken = 0;
  t.endToken = -1;
  for (int c = 'A'; c <= 'Z'; ++c) {
    AddToSet(t.wordStart, static_cast<unsigned char>(c));
    AddToSet(t.wordStart, static_cast<unsigned char>(c + 32));
  }
  AddToSet(t.wordStart, '_');
  std::memcpy(t.wordChar, t.wordStart, sizeof t.wordChar);
  for (int c = '0'; c <= '9'; ++c) AddToSet(t.wordChar, static_cast<unsigned char>(c));
  for (unsigned char c : {9, 10, 12, 13, 32}) AddToSet(t.whiteSpace, c);
  return t;
}

int32_t Fold(int32_t c, int fold) { return (fold && c >= 'a' && c <= 'z') ? c - 32 : c; }

bool IsLineEnd(int32_t c) { return c == '\n' || c == '\f'; }
}  // namespace

const LexicalClasses& LexicalClasses::Default() {
  static const LexicalClasses table = MakeDefaultClasses();
  return table;
}

// Lexor

Lexor::Lexor(Scanner* scanner, int ownsScanner, int32_t bufferSize, const LexicalClasses* classes,
             const PrefixTable* prefixes)
    : classes_(classes ? *classes : LexicalClasses::Default()),
      scanner_(scanner),
      ownsScanner_(ownsScanner),
      token_(bufferSize) {
  constexpr int32_t room = 8 * static_cast<int32_t>(sizeof(PrefixEntry));
  entries_ = new MemoryStack(room, room, SystemAllocator::Instance());
  if (prefixes && prefixes->entries) {
    for (int32_t i = 0; i < prefixes->count; ++i) {
      const PrefixEntry& e = prefixes->entries[i];
      if (e.text) AddEntry(e.text, e.handler, e.token, e.argument);
    }
  }
}

Lexor::Lexor(Scanner* scanner, int32_t bufferSize, const LexicalClasses* classes, const PrefixTable* prefixes)
    : Lexor(scanner, 0, bufferSize, classes, prefixes) {}

Lexor::Lexor(Scanner* scanner, int32_t bufferSize, int32_t wordToken, int32_t endToken, TokenFilter filter)
    : Lexor(scanner, 0, bufferSize, nullptr, nullptr) {
  classes_.wordToken = wordToken;
  classes_.endToken = endToken;
  classes_.filter = filter;
}

Lexor::~Lexor() {
  PrefixEntry* e = Entries();
  for (int32_t i = 0; i < EntryCount(); ++i) std::free(e[i].text);
  delete static_cast<MemoryStack*>(entries_);
  std::free(index_);
  while (includes_) {
    Include* next = includes_->next;
    if (includes_->owns) delete includes_->scanner;
    delete includes_;
    includes_ = next;
  }
  if (ownsScanner_) delete scanner_;
}

PrefixEntry* Lexor::Entries() const {
  return reinterpret_cast<PrefixEntry*>(static_cast<MemoryStack*>(entries_)->Base());
}

int32_t Lexor::EntryCount() const {
  return static_cast<MemoryStack*>(entries_)->Size() / static_cast<int32_t>(sizeof(PrefixEntry));
}

void Lexor::AddEntry(const char* text, LexHandler handler, int32_t token, intptr_t argument) {
  if (!text || !*text) InvalidArgumentError("text != NULL && *text", "Lexor::AddKeyword");
  PrefixEntry* e = Entries();
  int32_t n = EntryCount();
  auto less = [](const PrefixEntry& a, const char* t) { return std::strcmp(a.text, t) < 0; };
  int32_t p = static_cast<int32_t>(std::lower_bound(e, e + n, text, less) - e);
  if (p < n && std::strcmp(e[p].text, text) == 0) {
    e[p].handler = handler;
    e[p].token = token;
    e[p].argument = argument;
    return;
  }
  // The first-character index holds 16-bit entry numbers.
  if (n >= INT16_MAX) InvalidArgumentError("entry count < 32767", "Lexor::AddKeyword");
  PrefixEntry entry{StrUtil::Duplicate(text), handler, token, argument};
  auto* stack = static_cast<MemoryStack*>(entries_);
  try {
    stack->Insert(&entry, p * static_cast<int32_t>(sizeof entry), static_cast<int32_t>(sizeof entry));
  } catch (...) {
    std::free(entry.text);
    throw;
  }
  // The index is rebuilt from the sorted entries: for each first byte, its first entry.
  e = Entries();
  ++n;
  uint8_t lowest = static_cast<uint8_t>(e[0].text[0]);
  uint8_t highest = static_cast<uint8_t>(e[n - 1].text[0]);
  auto* index = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * (highest - lowest + 1u)));
  if (!index) Sysmem::ThrowMemoryExhausted();
  std::fill(index, index + (highest - lowest + 1), static_cast<int16_t>(-1));
  for (int32_t i = n - 1; i >= 0; --i) index[static_cast<uint8_t>(e[i].text[0]) - lowest] = static_cast<int16_t>(i);
  std::free(index_);
  index_ = index;
  lowest_ = lowest;
  highest_ = highest;
}

void Lexor::AddKeyword(const char* text, int32_t token, intptr_t argument) { AddEntry(text, nullptr, token, argument); }

void Lexor::AddHandler(const char* text, LexHandler handler, int32_t token, intptr_t argument) {
  AddEntry(text, handler, token, argument);
}

void Lexor::AddDigitHandler(LexHandler handler, int32_t token, intptr_t argument) {
  char digit[2] = {'0', '\0'};
  for (; digit[0] <= '9'; ++digit[0]) AddEntry(digit, handler, token, argument);
}

void Lexor::AddEOLComment(const char* text, int32_t token) { AddEntry(text, &LexAux::LexEOLComment, token, 0); }

void Lexor::AddComment(const char* open, const char* close, int nested, int32_t token) {
  if (!close || !*close) InvalidArgumentError("close != NULL && *close", "Lexor::AddComment");
  // The close text lives with the atoms, so the entry never points at a caller's buffer.
  const char* kept = AtomSet::Instance()->Intern(close);
  AddEntry(open, nested ? &LexAux::LexNestedComment : &LexAux::LexNonNestedComment, token,
           reinterpret_cast<intptr_t>(kept));
}

void Lexor::StartToken() {
  token_.SetLength(0);
  if (!scanner_->AtEnd()) token_.Append(static_cast<char>(scanner_->Current()));
  collecting_ = 1;
  tokenStart_ = scanner_->Position();
}

void Lexor::ClearToken() {
  token_.SetLength(0);
  collecting_ = 0;
}

void Lexor::SetTokenText(const char* text, int32_t n) {
  if (n < 0) n = 0;
  token_.SetLength(n);
  StrUtil::CopyN(token_.base, text, n);
  token_.base[n] = '\0';
}

void Lexor::PushBackTail(int32_t n) {
  int32_t length = token_.Length();
  n = std::min(n, length - 1);
  if (n <= 0) return;
  scanner_->PushBack(n, token_.base, length);
  token_.SetLength(length - n + 1);  // the new current character stays at the end
}

void Lexor::DropLookAhead() {
  if (!scanner_->AtEnd() && token_.Length() > 0) token_.SetLength(token_.Length() - 1);
  collecting_ = 0;
}

int32_t Lexor::ReadWord(int32_t wordToken) {
  int32_t c;
  while (scanner_->GetChar(&c) && InSet(classes_.wordChar, c)) token_.Append(static_cast<char>(c));
  return wordToken;
}

int32_t Lexor::MatchToken(int fold) {
  StartToken();
  int32_t first = scanner_->Current();
  int32_t c = Fold(first, fold);
  bool word = InSet(classes_.wordStart, first);
  const PrefixEntry* e = Entries();
  int32_t n = EntryCount();
  int32_t lo = -1;
  if (n > 0 && c >= lowest_ && c <= highest_) lo = index_[c - lowest_];
  if (lo < 0) {
    if (word) return ReadWord(classes_.wordToken);
    int32_t next;
    scanner_->GetChar(&next);
    return first;
  }
  int32_t hi = lo;
  while (hi < n && static_cast<unsigned char>(e[hi].text[0]) == c) ++hi;

  const PrefixEntry* best = nullptr;
  int32_t bestLength = 0;
  for (int32_t d = 1;; ++d) {
    if (e[lo].text[d] == '\0') {
      best = &e[lo];
      bestLength = d;
      ++lo;
    } else if (word) {
      best = nullptr;  // a word of d characters
      bestLength = d;
    }
    int32_t x;
    if (!scanner_->GetChar(&x)) {
      word = false;
      break;
    }
    token_.Append(static_cast<char>(x));
    int32_t fx = Fold(x, fold);
    if (word) word = InSet(classes_.wordChar, x);
    while (lo < hi && static_cast<unsigned char>(e[lo].text[d]) != fx) ++lo;
    int32_t end = lo;
    while (end < hi && static_cast<unsigned char>(e[end].text[d]) == fx) ++end;
    hi = end;
    if (lo >= hi) break;
  }

  // A keyword never matches the front of a longer word.
  if (word) return ReadWord(classes_.wordToken);
  if (bestLength == 0) {
    int32_t length = token_.Length();
    if (length > 1) scanner_->PushBack(length - 1, token_.base, length);
    token_.SetLength(1);
    return static_cast<unsigned char>(token_.base[0]);
  }
  PushBackTail(token_.Length() - bestLength);
  int32_t code = classes_.wordToken;
  if (best) {
    if (best->handler) {
      LexHandler handler = best->handler;
      return handler(*this, best->token, best->argument);
    }
    tokenArgument_ = best->argument;
    code = best->token;
  }
  DropLookAhead();
  return code;
}

int32_t Lexor::NextToken(int foldCase) {
  if (pushedBack_) {
    pushedBack_ = 0;
    return lastToken_;
  }
  int32_t code;
  for (;;) {
    SkipWhiteSpace();
    if (scanner_->AtEnd()) {
      if (includes_) {
        PopScanner();
        continue;
      }
      token_.SetLength(0);
      tokenStart_ = scanner_->Position();
      code = classes_.endToken;
      break;
    }
    code = MatchToken(foldCase);
    collecting_ = 0;
    if (code >= -1) break;
  }
  if (classes_.filter) code = classes_.filter(*this, code);
  lastToken_ = code;
  return code;
}

int Lexor::NextTokenIs(int32_t token, int foldCase) {
  if (NextToken(foldCase) == token) return 1;
  pushedBack_ = 1;
  return 0;
}

int Lexor::SkipTo(int32_t token, int foldCase) {
  for (;;) {
    int32_t t = NextToken(foldCase);
    if (t == token || t == -1) {
      pushedBack_ = 1;
      return t == -1 ? 0 : 1;
    }
  }
}

void Lexor::SkipWhiteSpace() {
  for (;;) {
    int32_t c;
    while (!scanner_->AtEnd() && InSet(classes_.whiteSpace, scanner_->Current())) scanner_->GetChar(&c);
    if (keepIdeographicSpace || scanner_->AtEnd() || scanner_->Current() != 0x81) return;
    // The two-byte ideographic space; 0x81 with any other byte starts the next token.
    if (scanner_->GetChar(&c) && c == 0x40) {
      scanner_->GetChar(&c);
      continue;
    }
    scanner_->PutBack(0x81);
    return;
  }
}

void Lexor::SkipToEndOfLine() {
  int32_t c;
  while (!scanner_->AtEnd() && !IsLineEnd(scanner_->Current())) scanner_->GetChar(&c);
  if (!scanner_->AtEnd()) scanner_->GetChar(&c);
}

int Lexor::PushScanner(Scanner* scanner, int ownsScanner) {
  if (!scanner) return 0;
  if (scanner->AtEnd()) {
    if (ownsScanner) delete scanner;
    return 0;
  }
  includes_ = new Include{scanner_, ownsScanner_, includes_};
  scanner_ = scanner;
  ownsScanner_ = ownsScanner;
  token_.SetLength(0);
  return 1;
}

int Lexor::PopScanner() {
  if (!includes_) {
    scanner_->SkipToEnd();
    return 0;
  }
  if (ownsScanner_) delete scanner_;
  Include* saved = includes_;
  scanner_ = saved->scanner;
  ownsScanner_ = saved->owns;
  includes_ = saved->next;
  delete saved;
  return 1;
}

namespace {
const char* NameOf(const Scanner* s) { return s && s->SourceName() ? s->SourceName() : ""; }
}  // namespace

void Lexor::WriteErrorHeader() { ErrorStream() << "Error in \"" << NameOf(scanner_) << "\":\n"; }

std::ostream& Lexor::WriteErrorLocation() {
  return ErrorStream() << "Error at offset " << tokenStart_ << " in \"" << NameOf(scanner_) << "\":\n";
}

std::ostream& Lexor::WriteWarningLocation() {
  return ErrorStream() << "Warning at offset " << tokenStart_ << " in \"" << NameOf(scanner_) << "\":\n";
}

// LexAux

int32_t LexAux::LexCString(Lexor& lexor, int32_t token, intptr_t) {
  ORV_GOAL("ovkit", "LexAux", "LexCString");
  int32_t length = 0;
  int closed = ScanQuoted(*lexor.CurrentScanner(), lexor.TokenBuffer(), &length, '\\');
  // The token text is what was read, without the quotes.
  lexor.SetTokenArgument(closed);
  return token;
}

int32_t LexAux::LexEOLComment(Lexor& lexor, int32_t token, intptr_t) {
  ORV_GOAL("ovkit", "LexAux", "LexEOLComment");
  lexor.DropLookAhead();
  lexor.SkipToEndOfLine();
  return token;
}

namespace {

bool EndsWith(const std::string& s, const char* tail, size_t n) {
  return s.size() >= n && std::memcmp(s.data() + s.size() - n, tail, n) == 0;
}

int32_t LexNonEOLComment(Lexor& lexor, int32_t token, const char* close, bool nested) {
  ORV_GOAL("ovkit", "", "LexNonEOLComment");
  lexor.DropLookAhead();
  std::string open(lexor.TokenText(), static_cast<size_t>(lexor.TokenLength()));
  size_t closeLength = std::strlen(close);
  size_t window = std::max(open.size(), closeLength);
  Scanner& s = *lexor.CurrentScanner();
  // The last characters read, at most the longer delimiter; emptied after each delimiter,
  // so that one character never counts for two.
  std::string tail;
  int depth = 1;
  int32_t c;
  while (depth > 0) {
    if (s.AtEnd()) RaiseAt<LexAux_EndOfFileInComment>("lexaux", "358");
    tail.push_back(static_cast<char>(s.Current()));
    if (tail.size() > window) tail.erase(0, 1);
    if (EndsWith(tail, close, closeLength)) {
      --depth;
      tail.clear();
    } else if (nested && EndsWith(tail, open.data(), open.size())) {
      ++depth;
      tail.clear();
    }
    s.GetChar(&c);
  }
  return token;
}

}  // namespace

int32_t LexAux::LexNonNestedComment(Lexor& lexor, int32_t token, intptr_t closeText) {
  return LexNonEOLComment(lexor, token, reinterpret_cast<const char*>(closeText), false);
}

int32_t LexAux::LexNestedComment(Lexor& lexor, int32_t token, intptr_t closeText) {
  return LexNonEOLComment(lexor, token, reinterpret_cast<const char*>(closeText), true);
}

int DigitValue(int32_t c, int32_t base, int32_t* value) {
  int32_t v;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'A' && c <= 'Z')
    v = c - 'A' + 10;
  else if (c >= 'a' && c <= 'z')
    v = c - 'a' + 10;
  else
    return 0;
  *value = v;
  return v < base ? 1 : 0;
}

}  // namespace orvane
