// The parts of the converter that do not touch the PDF library: the header and trailer scan,
// PDF string escapes, document dates, the property block and the word layout into text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

namespace leaftext {

// "%PDF-1." followed by 0, 1 or 2 in the first 8 bytes.
bool IsAcceptedHeader(std::string_view first8);

// Random access to the document's bytes: the bytes read (fewer at the end), or below 0 a failure.
struct ByteSource {
  virtual ~ByteSource() = default;
  virtual int64_t Size() = 0;
  virtual int64_t ReadAt(int64_t offset, char* buffer, size_t count) = 0;
};

struct TrailerScan {
  int32_t result = 1;  // 0 title found or encrypted, 1 no title, else a failure code
  bool encrypted = false;
  std::string title;  // raw bytes between "(" and ")" (escapes not yet undone)
};
// `notPdf` is the result for a file without %EOF in its last ten bytes.
TrailerScan ScanPdfTrailer(ByteSource& source, int32_t notPdf);

std::string UnescapePdfString(std::string_view text);

// A date of the Info dictionary as broken-down local time (wMilliseconds 0).
// "D:" and 14 digits exactly; with `monthForm`, also a text holding one month name, one day of
// one or two digits and one four-digit year (the creation date's second form).
std::optional<SYSTEMTIME> ParsePdfDate(std::string_view text, bool monthForm);

struct DocumentInfo {
  std::string title, author, keywords;  // Shift-JIS
  std::optional<SYSTEMTIME> created, modified;
};
// The property section: header, nine pairs, values (missing dates leave their pair at 0).
std::string BuildSummaryBlock(const DocumentInfo& info, bool withTitle);

// A property block read back: texts and file times by property id (a malformed block gives
// nothing; every size and offset is checked).
struct SummaryValue {
  uint32_t type = 0;  // 30 text, 64 file time
  std::string text;
  FILETIME time{};
};
std::optional<std::vector<std::pair<uint32_t, SummaryValue>>> ParseSummaryBlock(std::string_view block);

// The Info value as Shift-JIS: UTF-16BE with its mark (a language escape after it skipped),
// else the bytes as they stand.
std::string InfoText(std::string_view raw);

struct Options {
  uint32_t vertical = 70;    // percent of the height within which two words share a line
  uint32_t horizontal = 40;  // percent of the height beyond which a gap is a blank
  uint32_t extractTitle = 1;
  std::optional<std::string> password;  // no default: encrypted documents open only with one set
};
Options ReadOptions();

// One word of a page: its box (any vertical orientation; only differences are used) and text.
struct Word {
  double left = 0, right = 0, top = 0, bottom = 0;
  std::u16string text;
  bool spaceAfter = false;  // the library saw a space after the word
};

// The word's bytes: Shift-JIS, the WinAnsi punctuation of the original mapped to ASCII, control
// characters as "?".
std::string WordBytes(std::u16string_view text);

// Lays words out into lines and hands the text on in pieces of at most 1995 bytes (a longer
// word goes on alone).
class TextLayout {
 public:
  using Sink = std::function<bool(std::string_view)>;  // false: the write failed
  TextLayout(const Options& options, Sink sink) : options_(options), sink_(std::move(sink)) {}
  void BeginPage() { first_ = true; }
  bool AddWord(const Word& word);
  bool EndPage();
  bool Finish();

 private:
  bool Put(std::string_view bytes);
  bool Flush();
  Options options_;
  Sink sink_;
  std::string buffer_;
  bool first_ = true;
  Word previous_;
};

}  // namespace leaftext
