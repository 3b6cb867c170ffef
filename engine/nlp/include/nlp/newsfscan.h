// The tagged news-story scanner: a file of stories marked with a fixed set of angle-bracket
// tags, opened by a document type declaration; and the CIA scanner over the same kind of
// file, whose fields are introduced by free-form "_#_" name ":" tags.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "nlp/lexfscan.h"
#include "ovkit/api.h"

namespace orvane {

class FieldMap;

namespace lexcode {
constexpr int32_t kFieldTag = 313;           // "_#_": a free-form field tag follows
constexpr int32_t kMarkupDeclaration = 400;  // "<!"
}  // namespace lexcode

class ORV_API NewsFieldScan : public LexorFieldScan {
 public:
  static constexpr const char* kDocumentType = "Orvane";

  // The file must begin with "<!doctype" and the document type name (letter case aside);
  // otherwise construction raises Preproc_BadFormat.
  NewsFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions);
  NewsFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions,
                const char* documentTypeName);
  ~NewsFieldScan() override;

  ScanToken ScanWord(Preprocessor* consumer) override;
  const char* DocumentTypeName() const { return documentTypeName_.c_str(); }

 protected:
  using LexorFieldScan::DeclareTags;
  // Registers the story markup, then reads the document type declaration.
  void DeclareTags(const char* documentTypeName);
  void ReadDoctype(const char* documentTypeName);
  // One token through the markup rules of the news format; 1 with a scan token in result.
  int NewsToken(Preprocessor* consumer, int32_t code, ScanToken* result);

  std::string documentTypeName_;
};

class ORV_API CIAFieldScan : public NewsFieldScan {
 public:
  static constexpr const char* kDocumentType = "ORVANECIA";
  // Longest field name of a "_#_" tag.
  static constexpr int32_t kMaxFieldName = 255;
  // Distinct tags one input may introduce; each becomes a keyword and may make a field.
  static constexpr int32_t kMaxFieldTags = 2000;

  // fieldMap (not owned) receives a field for every new tag name; without one every tag
  // names the body field.
  CIAFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions,
               FieldMap* fieldMap);
  ~CIAFieldScan() override;

  ScanToken ScanWord(Preprocessor* consumer) override;

 protected:
  // Field tags begin with "_", the story markup with "<".
  bool StartsMarkup(int32_t c) const override { return c == '<' || c == '_'; }
  // The rest of a "_#_" tag up to its ":", the field it names; the tag becomes a keyword.
  ScanToken StartTaggedField();

  FieldMap* fieldMap_;
  int32_t tagsDeclared_ = 0;
};

}  // namespace orvane
