#include "nlp/linefscan.h"

#include <cstring>
#include <ostream>
#include <string>

#include "nlp/fieldmap.h"
#include "nlp/fields.h"
#include "nlp/nlpenv.h"
#include "ovkit/edition.h"
#include "ovkit/msgreg.h"
#include "ovkit/strutil.h"

namespace orvane {

namespace {

struct LineKeyword {
  const char* text;
  int32_t code;
  int32_t argument;
};

// The markers the backslash-marked and Medline formats share.
const LineKeyword kBackslashMarkers[] = {
    {"\n\\*", lexcode::kDocumentBoundary, 0}, {"\n\\~", lexcode::kEnd, 0},
    {"\n\\#", lexcode::kFieldToggle, 10},     {"\n\\^", lexcode::kFieldToggle, 1},
    {"\n\\&", lexcode::kFieldToggle, 2},      {"\n\\!", lexcode::kFieldToggle, 4},
    {"\n\\%", lexcode::kFieldToggle, 9},      {"\n\n", lexcode::kBlankLine, 0},
    {"\n\r\n", lexcode::kBlankLine, 0},       {"\n", lexcode::kDrop, 0},
};

void AddKeywords(Lexor& lexor, const LineKeyword* table, size_t n) {
  for (size_t i = 0; i < n; ++i) lexor.AddKeyword(table[i].text, table[i].code, table[i].argument);
}

// A field of the map named by the text: the one already named so, else a new indexed one
// (the body field when the map cannot grow).
int32_t NamedField(FieldMap* map, const std::string& name) {
  int32_t tag = map->GetTag(name.c_str());
  if (tag != kNoTag) return tag;
  tag = map->NewTag(kTextValue, kIndexFields, 1, 0);
  if (tag == kNoTag) return kBodyTag;
  map->DeclareName(tag, name.c_str(), static_cast<int32_t>(name.size()));
  return tag;
}


TraceModule& BrsModule() {
  static TraceModule module("BRSFieldScan");
  return module;
}
const bool kBrsModuleReady = (BrsModule(), true);

}  // namespace

// OVFieldScan

BlockPool& OVFieldScan::Pool() {
  static BlockPool& pool = NewPool("OVFieldScan");
  return pool;
}

OVFieldScan::OVFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions)
    : LexorFieldScan(input, sourceName, skipNumbers, keepPositions, nullptr, 0) {
  GiveBackLineFeed();
  AddKeywords(lexer(), kBackslashMarkers, std::size(kBackslashMarkers));
  lexer().AddKeyword("\n\\$", lexcode::kSentenceBreak, 0);
}

OVFieldScan::~OVFieldScan() = default;

// MedlineFieldScan

const char* const MedlineFieldScan::kRecordTags[kRecordTagCount] = {
    "AA", "AD", "RN", "CU", "CM", "CY", "DA", "DP", "EA", "EM", "GS", "ID", "PY", "IS", "IP", "SB", "JC",
    "LA", "LR", "MRI", "MH", "NI", "NP", "RF", "PG", "PS", "PT", "RO", "SI", "LI", "TI", "TA", "TT", "UI",
    "VI", "GN", "CG", "CS", "CNA", "CA", "CO", "CN", "BN", "IM", "ME", "SE", "IF", "CAYR", "UKW"};

BlockPool& MedlineFieldScan::Pool() {
  static BlockPool& pool = NewPool("MedlineFieldScan");
  return pool;
}

MedlineFieldScan::MedlineFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions,
                                   FieldMap* fieldMap)
    : LexorFieldScan(input, sourceName, skipNumbers, keepPositions, nullptr, 0), fieldMap_(fieldMap) {
  GiveBackLineFeed();
  AddKeywords(lexer(), kBackslashMarkers, std::size(kBackslashMarkers));
  lexer().AddKeyword("\nAB:", lexcode::kFieldOrParagraph, 3);
  lexer().AddKeyword("\nAU:", lexcode::kFieldOrParagraph, 2);
  // Every record tag has a field of its name in the map (a name the map knows already, from an
  // earlier file of the same build, keeps its field), but the tag line itself is no field
  // start: the tag reaches the consumer as a word of the field that is open.
  for (const char* tag : kRecordTags) {
    const int32_t field = fieldMap_ ? NamedField(fieldMap_, tag) : kBodyTag;
    std::string keyword = std::string("\n") + tag + ":";
    lexer().AddKeyword(keyword.c_str(), kRecordTag, field);
  }
}

MedlineFieldScan::~MedlineFieldScan() = default;

ScanToken MedlineFieldScan::ScanWord(Preprocessor* consumer) {
  const ScanToken token = LexorFieldScan::ScanWord(consumer);
  if (token != ScanToken::Word) return token;
  const char* text = TextStart();
  const int32_t n = TextLength();
  if (n < 3 || text[0] != '\n' || text[n - 1] != ':') return token;
  const std::string tag = StrUtil::UpperCopy(std::string_view(text + 1, static_cast<size_t>(n > 2 ? n - 2 : 0)));
  for (const char* known : kRecordTags) {
    if (tag != known) continue;
    const std::string word(text + 1, static_cast<size_t>(n - 2));
    lexer().SetTokenText(word.data(), static_cast<int32_t>(word.size()));
    tokenOffset_ += 1;
    break;
  }
  return token;
}

// BRSFieldScan

namespace {

const LineKeyword kBrsKeywords[] = {
    {"\n*** BRS DOCUMENT BOUNDARY ***", lexcode::kDocumentStart, 0},
    {"\n\n", lexcode::kParagraphBreak, 0},
    {"\n\r\n", lexcode::kParagraphBreak, 0},
    {"\n..DOCN:", BRSFieldScan::kKnownField, 10},
    {"\n..TI:", BRSFieldScan::kKnownField, 1},
    {"\n..PN:", BRSFieldScan::kKnownField, 2},
    {"\n..AUTHOR:", BRSFieldScan::kKnownField, 2},
    {"\n..ABS:", BRSFieldScan::kKnownField, 3},
    {"\n..TXT:", BRSFieldScan::kKnownField, 4},
    {"\n..PUBDATE:", BRSFieldScan::kKnownField, 8},
    {"\n..PUBLISHER:", BRSFieldScan::kKnownField, 7},
    {"\n..OVTOC:", BRSFieldScan::kKnownField, 21},
    {"\n..OVTOCID:", BRSFieldScan::kKnownField, 22},
    {"\n..OVCONTEXT:", BRSFieldScan::kKnownField, 23},
    {"\n..OVPAGE:", BRSFieldScan::kKnownField, 25},
    {"\n..DOCBASEDIR:", BRSFieldScan::kKnownField, 24},
    {"\n..PAGEIMAGE:", BRSFieldScan::kKnownField, 26},
    {"\n..DOCUMENTDATE:", BRSFieldScan::kKnownField, 27},
    {"\n..TESTTOCID:", BRSFieldScan::kKnownField, 53},
    {"\n..TESTAUTHOR:", BRSFieldScan::kKnownField, 54},
    {"\n..TESTFOO:", BRSFieldScan::kKnownField, 55},
    {"\n..", BRSFieldScan::kOtherField, 0},
    {"\n", lexcode::kDrop, 0},
};

// Ignored fields made anew for each scanner.
const char* const kBrsIgnored[] = {"\n..SCANDATE:", "\n..PAGES:",  "\n..ORIGINCODE:",
                                   "\n..VOLUME:",   "\n..NUMBER:", "\n..PAGENO:"};

}  // namespace

BlockPool& BRSFieldScan::Pool() {
  static BlockPool& pool = NewPool("BRSFieldScan");
  return pool;
}

BRSFieldScan::BRSFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions,
                           FieldMap* fieldMap)
    : LexorFieldScan(input, sourceName, skipNumbers, keepPositions, nullptr, 0), fieldMap_(fieldMap) {
  if (std::ostream* out = BrsModule()->Stream(EntryMode)) *out << " >\tBRSFieldScan\n";
  GiveBackLineFeed();
  AddKeywords(lexer(), kBrsKeywords, std::size(kBrsKeywords));
  if (IsEnglishEdition()) {
    // The English edition numbers its three test fields 50 to 52.
    lexer().AddKeyword("\n..TESTTOCID:", kKnownField, 50);
    lexer().AddKeyword("\n..TESTAUTHOR:", kKnownField, 51);
    lexer().AddKeyword("\n..TESTFOO:", kKnownField, 52);
  }
  for (const char* text : kBrsIgnored) {
    int32_t field = fieldMap_ ? fieldMap_->NewTag(kTextValue, kIgnoreFields, 0, 0) : kBodyTag;
    lexer().AddKeyword(text, kKnownField, field);
  }
}

BRSFieldScan::~BRSFieldScan() = default;

int32_t BRSFieldScan::ReadFieldLine() {
  Scanner& s = scanner();
  std::string rest;
  int32_t c;
  while (!s.AtEnd() && s.Current() != '\n') {
    rest.push_back(static_cast<char>(s.Current()));
    s.GetChar(&c);
    if (rest.back() != ':') continue;
    std::string name = rest.substr(0, rest.size() - 1);
    for (char ch : rest) lexer().TokenBuffer().Append(ch);
    if (!fieldMap_ || name.empty()) return kBodyTag;
    int32_t field = NamedField(fieldMap_, name);
    if (std::ostream* out = BrsModule()->Stream(GoalMode))
      *out << "BRSFieldScan::ScanWord : Adding field " << std::string(TextStart(), static_cast<size_t>(TextLength()))
           << '\n';
    return field;
  }
  // No ":" on the line: it is text, read again after the two periods.
  if (!rest.empty()) {
    if (!s.AtEnd()) rest.push_back(static_cast<char>(s.Current()));
    s.PushBack(static_cast<int32_t>(rest.size()), rest.data(), static_cast<int32_t>(rest.size()));
  }
  return -1;
}

ScanToken BRSFieldScan::ScanWord(Preprocessor* consumer) {
  for (;;) {
    int32_t code = NextToken();
    int32_t field;
    if (code == kKnownField) {
      field = static_cast<int32_t>(lexer().TokenArgument());
      if (fieldMap_) {
        std::string text(TextStart(), static_cast<size_t>(TextLength()));
        if (field == kNoTag) {
          field = NamedField(fieldMap_, text);
        } else if (field < kNoTag && !fieldMap_->GetTagInfo(field)) {
          DeclareStandardTag(fieldMap_, field);
          if (std::ostream* out = BrsModule()->Stream(GoalMode))
            *out << "StandardFieldScan::ScanWord : Adding lazy field " << text << " with tag " << field << '\n';
        }
      } else {
        field = kBodyTag;
      }
    } else if (code == kOtherField) {
      field = ReadFieldLine();
      if (field < 0) {
        // The two periods are a word of their own; the line feed before them is not text.
        lexer().SetTokenText("..", 2);
        ++tokenOffset_;
        return ScanToken::Word;
      }
    } else {
      ScanToken result;
      if (ProcessToken(consumer, code, &result)) return result;
      continue;
    }
    const std::string keyword =
        StrUtil::UpperCopy(std::string_view(TextStart(), static_cast<size_t>(TextLength() > 0 ? TextLength() : 0)));
    lexer().AddKeyword(keyword.c_str(), lexcode::kFieldStart, field);
    fieldCode = field;
    return ScanToken::StartField;
  }
}

}  // namespace orvane
