#include "nlp/newsfscan.h"

#include <cstring>
#include <string>

#include "nlp/fieldmap.h"
#include "nlp/fields.h"
#include "nlp/preproc.h"
#include "ovkit/edition.h"
#include "ovkit/strutil.h"

namespace orvane {

namespace {

namespace code = lexcode;

using namespace stdfield;

struct Keyword {
  const char* text;
  int32_t code;
  int32_t argument;
};

const Keyword kNewsKeywords[] = {
    {"\n", code::kDrop, 0},
    {"\n\n", code::kBlankLine, 0},
    {"\n\r\n", code::kBlankLine, 0},
    {"<P>", code::kParagraphBreak, 0},
    {"</P>", code::kParagraphBreak, 0},
    {"</>", code::kCloseOpen, 0},
    {"<!", code::kMarkupDeclaration, 0},
    {"<DOC>", code::kDocumentStart, 0},
    {"</DOC>", code::kDocumentEnd, 0},
    {"<ID>", code::kFieldStart, kId},
    {"</ID>", code::kFieldEnd, kId},
    {"<TI>", code::kFieldStart, kTitle},
    {"<TITLE>", code::kFieldStart, kTitle},
    {"</TI>", code::kFieldEnd, kTitle},
    {"</TITLE>", code::kFieldEnd, kTitle},
    {"<AU>", code::kFieldStart, kAuthor},
    {"</AU>", code::kFieldEnd, kAuthor},
    {"<DT>", code::kFieldStart, kPubDate},
    {"</DT>", code::kFieldEnd, kPubDate},
    {"<B>", code::kFieldStart, kBody},
    {"<BODY>", code::kFieldStart, kBody},
    {"</B>", code::kFieldEnd, kBody},
    {"</BODY>", code::kFieldEnd, kBody},
    {"<ZIP>", code::kFieldStart, kZip},
    {"</ZIP>", code::kFieldEnd, kZip},
    {"<KEYWORDS>", code::kFieldStart, kKeywords},
    {"</KEYWORDS>", code::kFieldEnd, kKeywords},
};

bool SameLetters(const char* a, int32_t length, const char* b) {
  if (!b || static_cast<int32_t>(std::strlen(b)) != length) return false;
  for (int32_t i = 0; i < length; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}


}  // namespace

NewsFieldScan::NewsFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions)
    : NewsFieldScan(input, sourceName, skipNumbers, keepPositions, kDocumentType) {}

NewsFieldScan::NewsFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions,
                             const char* documentTypeName)
    : LexorFieldScan(input, sourceName, skipNumbers, keepPositions, nullptr, 0),
      documentTypeName_(documentTypeName ? documentTypeName : "") {
  DeclareTags(documentTypeName_.c_str());
}

NewsFieldScan::~NewsFieldScan() = default;

void NewsFieldScan::DeclareTags(const char* documentTypeName) {
  // The English edition's stories have no keywords field: its tags are plain text there.
  bool english = IsEnglishEdition();
  for (const Keyword& k : kNewsKeywords) {
    if (english && k.argument == kKeywords && (k.code == code::kFieldStart || k.code == code::kFieldEnd)) continue;
    lexer().AddKeyword(k.text, k.code, k.argument);
  }
  ReadDoctype(documentTypeName);
}

void NewsFieldScan::ReadDoctype(const char* documentTypeName) {
  if (NextToken() != code::kMarkupDeclaration || NextToken() != code::kWord)
    ReportError("Expected <!doctype declaration");
  if (!SameLetters(TextStart(), TextLength(), "doctype")) ReportError("Expected <!doctype declaration.");
  if (NextToken() != code::kWord) ReportError("Expected document type name");
  if (!SameLetters(TextStart(), TextLength(), documentTypeName)) ReportError("Bad document type name");
  for (;;) {
    int32_t token = NextToken();
    if (token == '>' && TextLength() == 1) return;
    // A declaration that never closes leaves no story to read.
    if (token == code::kEnd) ReportError("Expected '>' closing the <!doctype declaration");
  }
}

int NewsFieldScan::NewsToken(Preprocessor* consumer, int32_t code, ScanToken* result) {
  if (code == code::kMarkupDeclaration) ReportError("Unexpected MDO '<!' markup");
  return ProcessToken(consumer, code, result);
}

ScanToken NewsFieldScan::ScanWord(Preprocessor* consumer) {
  ScanToken result;
  while (!NewsToken(consumer, NextToken(), &result)) {
  }
  return result;
}

CIAFieldScan::CIAFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions,
                           FieldMap* fieldMap)
    : NewsFieldScan(input, sourceName, skipNumbers, keepPositions, kDocumentType), fieldMap_(fieldMap) {
  lexer().AddKeyword("_#_", code::kFieldTag, 0);
}

CIAFieldScan::~CIAFieldScan() = default;

ScanToken CIAFieldScan::ScanWord(Preprocessor* consumer) {
  ScanToken result;
  for (;;) {
    int32_t token = NextToken();
    if (token == code::kFieldTag) return StartTaggedField();
    if (NewsToken(consumer, token, &result)) return result;
  }
}

ScanToken CIAFieldScan::StartTaggedField() {
  Scanner& s = scanner();
  GrowBuffer& text = lexer().TokenBuffer();
  const int32_t nameStart = text.Length();
  for (;;) {
    // The name ends at its ":" on the same line; a tag that runs past its line, the input or
    // the longest name has no end.
    if (s.AtEnd() || s.Current() == '\n' || text.Length() - nameStart > kMaxFieldName)
      ReportError("Expected ':' ending the field tag");
    int32_t c = s.Current();
    text.Append(static_cast<char>(c));
    s.GetChar(&c);
    if (text.base[text.Length() - 1] == ':') break;
  }
  std::string tag(text.base, static_cast<size_t>(text.Length()));
  std::string name = tag.substr(static_cast<size_t>(nameStart), tag.size() - static_cast<size_t>(nameStart) - 1);
  if (name.empty() || name.find('\0') != std::string::npos) ReportError("Bad field tag name");

  if (++tagsDeclared_ > kMaxFieldTags) ReportError("Too many different field tags");
  int32_t field = kBody;
  if (fieldMap_) {
    // A name the map knows keeps its field, so that every file of the database fills the same
    // one.
    field = fieldMap_->GetTag(name.c_str());
    if (field == kNoTag) {
      field = fieldMap_->NewTag(kTextValue, kIndexFields, 1, 0);
      if (field == kNoTag)
        field = kBody;
      else
        fieldMap_->DeclareName(field, name.data(), static_cast<int32_t>(name.size()));
    }
  }
  lexer().AddKeyword(StrUtil::UpperCopy(tag).c_str(), code::kFieldStart, field);
  fieldCode = field;
  return ScanToken::StartField;
}

}  // namespace orvane
