// The cutter's engine: the sections of the definition file, the open cut and its state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pagecutter/newscut.h"
#include "source.h"

namespace pagecutter {

// Key numbers; every entry remembers the key that made it.
enum Key : int32_t {
  kSection = 1, kHead, kDel, kDelN, kDelTop, kDelTopN, kDelEnd, kDelEndN, kDelimitA, kDelimitAN,
  kDelStart, kDelStartN, kDelSec, kDelSecN, kFlagOn, kFlagOff, kGetDate, kHeader, kFooter, kHtml, kChgWord,
};

struct CutPatternPair {
  std::string first, second;
  int32_t key = 0;
  int32_t active = 0;
};
struct CutPatternEntry {
  std::string pattern;
  int32_t key = 0;
};
struct CutFlagEntry {
  std::string pattern;
  int32_t key = 0;
  int32_t flag = 0;
};

struct CutSection {
  std::string name;
  std::vector<std::string> head;
  std::vector<CutPatternPair> delTop, del;
  std::vector<CutPatternEntry> delEnd, delimit, delStart, delSec;
  std::vector<CutFlagEntry> flags;
  std::vector<std::string> getDate, header, footer;
  std::vector<CutPatternPair> changeWord;
  int32_t html = 0;
};

// Parses one definition file; fills `sections` (those kept by the prefix) and the counts.
// Returns the error code (0, 1 or 2) and the last line read in *line.
long ReadDefinitionFile(const char* path, const char* prefix, std::vector<CutSection>* sections, long* headTotal,
                        long* line);

}  // namespace pagecutter

class CHFNewsCutEngine {
 public:
  using CutSection = pagecutter::CutSection;

  int Init(const char* definitionFile, const char* prefix);
  int GetSectionList(std::vector<std::string>* names) const;
  int StartCut(const char* document, const char* outputOrText, const char* section, std::string* chosen);
  int Cut(std::string* itemFile, std::string* text);
  int EndCut();
  long GetErrorCode(long* line) const {
    if (line) *line = errorLine_;
    return errorCode_;
  }
  int GetSystemChangeWord(std::vector<std::string>& find, std::vector<std::string>& replace) const;

  // The pattern matcher, open for the tests: matches `pattern` against the start of *line,
  // reading further input lines for "%N" and "%n".
  bool MatchPattern(const std::string& pattern, std::string* line, uint64_t* restart);
  int Year() const { return year_; }
  int Month() const { return month_; }
  int Day() const { return day_; }
  const int32_t* Flags() const { return flags_; }
  void SetFlag(int n, int32_t v) { flags_[n] = v; }

 private:
  void SetError(long code) {
    if (errorCode_ == 0) errorCode_ = code;
  }
  bool MakeOutputBase(const std::string& document, const char* folder);
  void ScanDate();
  int SkipTopPart();
  void UpdateFlags(const std::string& line);
  void DeleteBlock(const pagecutter::CutPatternPair& pair, size_t written);
  bool ExpandHeaderText(const std::string& value, std::string* out);
  // Applies the section's word replacements and appends to the item.
  void WriteText(const std::string& text, std::string* item) const;
  bool ReadDateNumber(const std::string& line, size_t* at, int width, int* value) const;
  bool IsDigitAt(const std::string& line, size_t at, int* digit, size_t* length) const;

  std::unique_ptr<pagecutter::CutSource> input_;
  std::vector<CutSection> sections_;
  CutSection current_;
  long headTotal_ = 0;
  std::string outputBase_;
  std::string documentStem_;
  int outputVariant_ = 0;
  int32_t itemNumber_ = 0;
  int32_t ended_ = 0;
  int32_t flags_[10] = {};
  int year_ = 0, month_ = 0, day_ = 0;
  long errorLine_ = 0;
  long errorCode_ = 0;
  int32_t topFound_ = 0;
  int32_t recognised_ = 0;
  // Set by StartCut once the chosen section's tables are in force (flag updates need them).
  bool compiled_ = false;
  // Flag updates run matches that may update flags again: bounded.
  int flagDepth_ = 0;
};
