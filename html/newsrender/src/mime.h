// Reading an article: lines out of the data buffer, header fields with their continuation
// lines, the parameters of Content-Type and Content-Disposition values.
#pragma once

#include <string>
#include <string_view>

namespace nwr {

// Every renderer of one article reads through one reader. A line ends at LF, CR, CR LF or
// LF CR.
struct Reader {
  const char* data;
  size_t length, pos = 0;
  // The next line without its end; false at the end of the data. last: nothing follows it.
  bool Next(std::string_view* line, size_t* start, bool* last);
  bool AtEnd() const { return pos >= length; }
};

// The next header line with its continuation lines joined as they stand: false at the end of
// the header (the empty line is consumed) or of the data; *empty tells an empty first line.
// The news store's own lines ("VornNews Cache Data Format", "220 0 article") are passed over.
bool NextHeaderLine(Reader& in, std::string* line, bool* empty);

struct Parameters {
  std::string type, boundaryLine, fileName;
  bool charsetJis = false;
  int inlineFlag = -1;  // -1 untouched, else 0 or 1
};
// Reads a Content-Type (disposition false) or Content-Disposition value; a file name is taken
// only when none was found before, decoded as encoded words with the mode.
void ReadParameters(std::string_view value, bool disposition, int mode, Parameters* p);
// The type recognised from a file's first bytes (empty when none).
std::string SniffType(std::string_view data);
// Whether a content type is shown as text (none, text/plain, text/html).
bool IsTextType(std::string_view type);

// The transfer-encoding code of a Content-Transfer-Encoding value (its last word).
int TransferEncoding(std::string_view value);

}  // namespace nwr
