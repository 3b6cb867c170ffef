// Scanners of line-oriented formats whose markup stands at the start of a line: the engine's
// own backslash-marked format, Medline records (the same markers and the record tags) and BRS
// exports (field lines that begin with two periods). Every keyword begins with a line feed,
// so each scanner gives one back before the first token.
#pragma once

#include <cstdint>
#include <istream>

#include "nlp/lexfscan.h"
#include "ovkit/api.h"
#include "ovkit/pool.h"

namespace orvane {

class FieldMap;

// The backslash-marked format: "\*" lines bound documents, "\~" ends the input, "\#", "\^",
// "\&", "\!", "\%" toggle the id, title, author, body and keyword fields, "\$" breaks a
// sentence.
class ORV_API OVFieldScan : public LexorFieldScan {
 public:
  OVFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions);
  ~OVFieldScan() override;
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 protected:
  // Every marker stands at the start of a line.
  bool StartsMarkup(int32_t c) const override { return c == '\n'; }
};

// Medline records: the backslash markers, "AB:" and "AU:" lines (consecutive author lines
// stay one field), and the record tags, which arrive as words of the open field (a field of
// each tag's name is made in the map all the same).
class ORV_API MedlineFieldScan : public LexorFieldScan {
 public:
  // The keyword code of a record tag: no markup code, so the tag is a word.
  static constexpr int32_t kRecordTag = 400;
  static constexpr int32_t kRecordTagCount = 49;
  static const char* const kRecordTags[kRecordTagCount];

  MedlineFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions,
                   FieldMap* fieldMap);
  ~MedlineFieldScan() override;
  ORV_POOLED(Pool())
  static BlockPool& Pool();

  // A record tag's word is the tag itself, without the line feed and the colon around it.
  ScanToken ScanWord(Preprocessor* consumer) override;

 protected:
  // Every marker stands at the start of a line.
  bool StartsMarkup(int32_t c) const override { return c == '\n'; }

 private:
  FieldMap* fieldMap_;
};

// BRS exports: "*** BRS DOCUMENT BOUNDARY ***" starts each document, "..NAME:" lines start
// fields (listed names have fixed fields, others get a field named by the name).
class ORV_API BRSFieldScan : public LexorFieldScan {
 public:
  static constexpr int32_t kKnownField = 502;  // argument: a field code
  static constexpr int32_t kOtherField = 313;  // "\n..": a field named by the line

  BRSFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions, FieldMap* fieldMap);
  ~BRSFieldScan() override;

  ScanToken ScanWord(Preprocessor* consumer) override;

  ORV_POOLED(Pool())
  static BlockPool& Pool();

 protected:
  bool StartsMarkup(int32_t c) const override { return c == '\n'; }

 private:
  // The field of a "..NAME:" line, or -1 when the line has no ":" (the line is then text).
  int32_t ReadFieldLine();

  FieldMap* fieldMap_;
};

}  // namespace orvane
