// The standard field scanner: a tagged format whose markup is read from a format definition
// file ("stdfscan.def" on the data path). Each definition names the first bytes by which an
// input is recognised and, for such input, which markup starts which field with which type
// and parse options. Fields unknown to the field map are made when their markup is first met.
#pragma once

#include <bitset>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "nlp/fields.h"
#include "nlp/lexfscan.h"
#include "ovkit/api.h"
#include "ovkit/pool.h"

namespace orvane {

class FieldMap;

namespace stdcode {
constexpr int32_t kKnownField = 502;  // argument: a field code
constexpr int32_t kLazyField = 503;   // argument: a StdLazyField
constexpr int32_t kDoctype = 400;
}  // namespace stdcode

// A field named in a definition file that the field map did not know when it was read.
struct StdLazyField {
  std::string name;
  int32_t fieldPlan = kIndexFields;
  int32_t valueType = kTextValue;
  uint32_t parseOptions = 0;
  // The field made or found at the markup's first occurrence; the record is kept until the
  // scanner goes, so a keyword never points at freed storage.
  int32_t resolvedTag = 0;
};

struct StdTagEntry {
  char markup[128];  // upper case, NUL-terminated
  int32_t code;
  intptr_t argument;  // a field code, or a StdLazyField owned by the table
};

// The entries of the definition that fitted, one per markup (a later entry for the same
// markup replaces the earlier one).
class ORV_API StdTagTable {
 public:
  StdTagTable() = default;
  StdTagTable(const StdTagTable&) = delete;
  StdTagTable& operator=(const StdTagTable&) = delete;
  ~StdTagTable();

  void Put(const StdTagEntry& entry, std::unique_ptr<StdLazyField> lazy);
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  const StdTagEntry& At(int32_t i) const { return entries_[static_cast<size_t>(i)]; }
  // Gives up the lazy-field records to a new owner.
  std::vector<std::unique_ptr<StdLazyField>> TakeLazy();

 private:
  std::vector<StdTagEntry> entries_;
  std::vector<std::unique_ptr<StdLazyField>> lazy_;
};

class ORV_API StandardFieldScan : public LexorFieldScan {
 public:
  // Definition strings longer than this never fit; the signature of an input is as long.
  static constexpr int32_t kSignatureLength = 32;
  static constexpr int32_t kMarkupLimit = 128;

  // Finds the definition file, chooses the definition that fits the input and builds the
  // scanner over it; null when there is no file or nothing fits. A doctype definition that
  // the input does not begin with raises Preproc_BadFormat.
  static StandardFieldScan* Create(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions,
                                   FieldMap* fieldMap);
  // The definition file named by FormatDefFile on the directories of DataPath (the default
  // name when that one is missing); 1 with its full name.
  static int FindFormatDefFile(std::string* path);
  // 1 when a definition of the file fitted the input and gave entries; the input is back at
  // its start.
  static int CreateFieldScan(const char* definitionPath, std::istream* input, FieldMap* fieldMap,
                             StdTagTable* tagTable, std::string* matchedString);

  StandardFieldScan(StdTagTable& tagTable, std::istream* input, const char* sourceName, int skipNumbers,
                    int keepPositions, FieldMap* fieldMap);
  ~StandardFieldScan() override;

  // A matched definition string that begins with "<!DOCTYPE" must open the input; 1 when
  // the rule applied.
  int ReadDoctype(const std::string& matchedString);

  ScanToken ScanWord(Preprocessor* consumer) override;

  ORV_POOLED(Pool())
  static BlockPool& Pool();

 protected:
  // The first bytes of the definition's markup (in either letter case).
  bool StartsMarkup(int32_t c) const override { return c >= 0 && c < 256 && markupStart_[static_cast<size_t>(c)]; }

 private:
  void NoteMarkup(const char* markup);

  int32_t ResolveKnown(int32_t tag);
  int32_t ResolveLazy(StdLazyField* lazy);

  FieldMap* fieldMap_;
  std::vector<std::unique_ptr<StdLazyField>> lazy_;
  std::bitset<256> markupStart_;
};

}  // namespace orvane
