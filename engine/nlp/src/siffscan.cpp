/*
 * Scans SIF input, a transmission header followed by stories whose sections begin with bracketed
 * tags. The constructor registers the fixed keywords and section tags, then reads the transmission
 * header, which supplies the texts that announce a story and close the transmission. ScanWord then
 * turns tokens into document, sentence and paragraph events and leaves the rest to the base class.
 * Two members carry state between calls: ended_ stays set once the input is over, and breakOffset_
 * remembers a sentence break still owed after a word.
 */
#include "nlp/siffscan.h"

#include <istream>
#include <string>

#include "nlp/fieldmap.h"
#include "nlp/fields.h"
#include "nlp/preproc.h"
#include "ovkit/strutil.h"
#include "win32/codepage.h"

namespace orvane {

namespace {

namespace code = lexcode;

using namespace stdfield;
constexpr int32_t kNew = 0;

constexpr int32_t kHeaderStart = 1;
constexpr int32_t kHeaderName = 2;

// Alone these bytes end one document; followed by the trailer text they end the transmission.
const char kEndOfText[] = "\x03\x04";

// The line feed is part of each tag, so a section name in the middle of a line is not a tag. The
// null text ends the table; the zero code cannot, since kNew is zero as well.
const ScanTagEntry kSections[] = {
    {"\n{ACCESSION}", kIgnored},  {"\n{CAPTION}", kCaption},  {"\n{COLUMN}", kNew},
    {"\n{COPYRIGHT}", kIgnored},  {"\n{CORRECTION}", kNew},   {"\n{DATE}", kPubDate},
    {"\n{DATELINE}", kNew},       {"\n{EDITION}", kNew},      {"\n{HEADLINE}", kTitle},
    {"\n{ILLUSTRATION}", kNew},   {"\n{IT}", kIgnored},       {"\n{KEYWORDS}", kKeywords},
    {"\n{LEAD}", kLead},          {"\n{LENGTH}", kIgnored},   {"\n{MEMO}", kNew},
    {"\n{NOTES}", kNew},          {"\n{PAGE}", kNew},         {"\n{PUBLICATION}", kIgnored},
    {"\n{REST}", kBody},          {"\n{SERIES}", kNew},       {"\n{SLUG}", kNew},
    {"\n{SOURCE}", kAuthor},      {"\n{SOURCETAG}", kNew},    {"\n{TDATE}", kNew},
    {"\n{TYPE}", kNew},           {nullptr, 0},
};

const TypedScanTagEntry kTypedSections[] = {
    {"\n{SECTION}", kNew, kTextValue, kIndexFields, 1, 0xFFFFFFFEu},
    {nullptr, 0, 0, 0, 0, 0},
};


}  // namespace

SIFFieldScan::SIFFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions,
                           FieldMap* fieldMap)
    : LexorFieldScan(input, sourceName, skipNumbers, keepPositions, nullptr, 0), fieldMap_(fieldMap) {
  // A plain line feed is dropped, while a backslash before it ends a sentence and "<" before it
  // ends a paragraph. Both kinds of line end need their own entries.
  struct {
    const char* text;
    int32_t code;
  } fixed[] = {
      {"\x02", code::kStartOfText}, {"\n", code::kDrop},         {"\\\n", code::kLineSentence},
      {"\\\r\n", code::kLineSentence}, {"<\n", code::kLineParagraph}, {"<\r\n", code::kLineParagraph},
      {"%BC%", code::kDrop},        {"%EC%", code::kDrop},       {"%BX%", code::kDrop},
      {"%EX%", code::kDrop},        {kEndOfText, code::kDocumentEnd},
  };
  for (const auto& k : fixed) lexer().AddKeyword(k.text, k.code, 0);
  DeclareTags(kSections, kIgnored, fieldMap, kHeaderName, 1);
  DeclareTypedTags(kTypedSections, kIgnored, fieldMap, kHeaderName, 1);
  // Must be done before the first ScanWord, which can recognise a story only by the keyword
  // registered here.
  ReadTransmissionHeader();
}

SIFFieldScan::~SIFFieldScan() = default;

// Reads in order: "0202", 8 characters, "VUTVS01", blanks, 8 characters, one kind byte and two
// texts with a length digit. The order is fixed, as each step starts where the last one left the
// scanner.
void SIFFieldScan::ReadTransmissionHeader() {
  constexpr int32_t kMark = 1, kSystem = 2;
  // A separate lexer on the same scanner knows just the two header words, so the story keywords
  // and tags play no part here.
  Lexor header(&scanner(), 0, 64, &DefaultConfiguration(), nullptr);
  header.AddKeyword("0202", kMark, 0);
  header.AddKeyword("VUTVS01", kSystem, 0);
  Scanner& s = scanner();
  int32_t c;
  // Fixed-width fields are taken as they come; only the input's end stops them.
  auto skip = [&](int n) {
    for (int i = 0; i < n; ++i) {
      if (s.AtEnd()) ReportError("Unexpected end of input in SIF transmission header");
      s.GetChar(&c);
    }
  };
  // A one-digit length and that many bytes; the text must be usable as markup.
  auto text = [&](std::string* out, const char* what) {
    // "3ABC" yields "ABC". A digit of 0 is refused, so neither text can be empty and become an
    // empty keyword.
    if (s.AtEnd() || s.Current() < '1' || s.Current() > '9') ReportError(what);
    int n = s.Current() - '0';
    s.GetChar(&c);
    for (int i = 0; i < n; ++i) {
      // A zero byte is refused because the texts are later passed on as C strings, which would end
      // there.
      if (s.AtEnd() || s.Current() == 0) ReportError(what);
      out->push_back(static_cast<char>(s.Current()));
      s.GetChar(&c);
    }
  };
  if (header.NextToken(1) != kMark) ReportError("Expected SIF Transmission header string '0202'");
  skip(8);
  if (header.NextToken(1) != kSystem) ReportError("Expected SIF transmission header string 'VUTVS01'");
  header.SkipWhiteSpace();
  skip(8);
  if (s.AtEnd()) ReportError("Unexpected end of input in SIF transmission header");
  transmissionKind_ = static_cast<char>(s.Current());
  s.GetChar(&c);
  text(&storyHeaderText_, "Expected SIF story-header text: a length digit 1-9 and that many bytes");
  text(&trailerText_, "Expected SIF trailer text: a length digit 1-9 and that many bytes");
  lexer().AddKeyword(StrUtil::UpperCopy(storyHeaderText_).c_str(), code::kStoryHeader, 0);
  // For a trailer text "nnn" the keyword is the two end bytes followed by "NNN".
  lexer().AddKeyword((kEndOfText + StrUtil::UpperCopy(trailerText_)).c_str(), code::kEnd, 0);
}

// Expects three tokens, the type letter, the format letter, two more tokens and the start of text.
// Returns 1 when that holds; otherwise 0, with *reason set for the warning.
int SIFFieldScan::ReadStoryHeader(const char** reason) {
  // Cleared first, so a header that fails early does not keep the values of the story before.
  storyType_ = storyFormat_ = 0;
  // Numbers of the header count as tokens even when the text's numbers are skipped.
  int skipping = TakeSkipNumbers();
  // The transmission's end inside a header ends the input there.
  auto next = [&] {
    int32_t token = NextToken();
    if (token == code::kEnd) ended_ = true;
    return token;
  };
  auto oneLetter = [&] { return next() == code::kWord && TextLength() == 1; };
  auto pass = [&](int n) {
    for (int i = 0; i < n; ++i) next();
  };
  int sound = 0;
  pass(3);
  if (!oneLetter()) {
    *reason = "Expected SIF story-type flag [NRD]";
  } else {
    char type = TextStart()[0];
    // Another single character is stored as 0 and the header is still read on.
    storyType_ = (type == 'N' || type == 'R' || type == 'D') ? type : 0;
    if (!oneLetter()) {
      *reason = "Expected SIF story-format flag [AS]";
    } else {
      char format = TextStart()[0];
      storyFormat_ = (format == 'A' || format == 'S') ? format : 0;
      pass(2);
      if (next() != code::kStartOfText)
        *reason = "Expected SIF start-of-story string";
      else
        sound = 1;
    }
  }
  // Reached on success and failure alike, so the caller's setting for numbers is restored either
  // way.
  SetSkipNumbers(skipping);
  return sound;
}

// Cuts the final backslash off a word that stands directly before a line end and notes its offset
// for the next ScanWord. For "word\" at offset 100 the token becomes "word" and breakOffset_ 104.
// Returns 0 and leaves the token alone in every other case.
int SIFFieldScan::SplitLineBreak() {
  const char* text = TextStart();
  int32_t n = TextLength();
  if (n < 2 || text[n - 1] != '\\') return 0;
  // A backslash that is the second byte of a Shift-JIS character stays in its word.
  int32_t i = 0;
  // Character boundaries can only be found from the front. The bytes 0x95 0x5C form one character,
  // so i jumps from 0 to 2, misses n - 1, and the word stays whole.
  while (i < n - 1) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    i += pel::cp932::IsLeadByte(b) ? 2 : 1;
  }
  if (i != n - 1) return 0;
  Scanner& s = scanner();
  if (s.AtEnd()) return 0;
  if (s.Current() != '\n') {
    if (s.Current() != '\r') return 0;
    int32_t c;
    s.GetChar(&c);
    bool lineEnd = !s.AtEnd() && s.Current() == '\n';
    // The carriage return was taken only to see what follows it; it goes back whether or not a
    // line feed was found.
    s.PutBack('\r');
    if (!lineEnd) return 0;
  }
  lexer().TokenBuffer().SetLength(n - 1);
  breakOffset_ = tokenOffset_ + n - 1;
  return 1;
}

// Discards everything up to the next start of text, including story headers and document ends on
// the way. A result of 0 means that the transmission ended first.
int SIFFieldScan::Resync() {
  for (;;) {
    int32_t token = NextToken();
    if (token == code::kStartOfText) return 1;
    if (token == code::kEnd) return 0;
  }
}

ScanToken SIFFieldScan::ScanWord(Preprocessor* consumer) {
  // Once the end has been reported, further calls repeat it without touching the input.
  if (ended_) return ScanToken::EndOfInput;
  if (breakOffset_ >= 0) {
    // The backslash split from the word before: still in front of its line end unless the
    // input was moved meanwhile.
    int32_t at = breakOffset_;
    // Cleared before the test, so the owed break is delivered once or dropped, never kept for a
    // later word.
    breakOffset_ = -1;
    Scanner& s = scanner();
    // The backslash sat at offset at, so an unmoved scanner stands at at + 1. The line end itself
    // stays unread and is dropped as an ordinary token later.
    if (!s.AtEnd() && (s.Current() == '\n' || s.Current() == '\r') && s.Position() == at + 1) {
      lexer().SetTokenText("\\", 1);
      tokenOffset_ = at;
      return ScanToken::EndSentence;
    }
  }
  ScanToken result;
  for (;;) {
    int32_t token = NextToken();
    switch (token) {
      case code::kStoryHeader: {
        const char* reason = nullptr;
        if (!ReadStoryHeader(&reason)) {
          lexer().WriteWarningLocation() << reason << "\nError reading SIF Story Header, attempting to resync...\n";
          // ended_ is tested first: a header that already ran into the transmission's end leaves
          // nothing to search. After a successful resync the story is delivered as a normal
          // document start.
          if (ended_ || !Resync()) {
            lexer().WriteWarningLocation() << "Could not find document start!  Aborting.\n";
            ended_ = true;
            fieldCode = 0;
            return ScanToken::EndOfInput;
          }
        }
        GiveBackLineFeed();
        return ScanToken::StartDoc;
      }
      case code::kLineSentence:
        // The keyword took the line feed with it, but a section tag on the next line needs that
        // line feed to match.
        GiveBackLineFeed();
        return ScanToken::EndSentence;
      case code::kLineParagraph:
        GiveBackLineFeed();
        return ScanToken::EndParagraph;
      default:
        // A word glued to the backslash of a line end: the word, then the sentence break.
        if (token == code::kWord && SplitLineBreak()) return ScanToken::Word;
        // A false result means the token produced nothing to report, so the loop reads the next
        // one.
        if (ProcessToken(consumer, token, &result)) {
          if (result == ScanToken::EndOfInput) ended_ = true;
          return result;
        }
    }
  }
}

}  // namespace orvane
