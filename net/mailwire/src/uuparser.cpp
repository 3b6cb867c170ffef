/*
 * Finds the uuencoded blocks in a text and keeps the parts of each one both raw and converted.
 * Parse first has FindBlocks record where the blocks lie, then cuts each into begin line, data and
 * end line. The results go into twelve parallel arrays: 0 to 5 hold the raw parts, 6 to 11 the
 * converted ones in the same order. Entry 0 of each array stands for the text outside the blocks,
 * so block b of the scan ends up at index b + 1.
 */
#include "mailwire/uuparser.h"

#include <string>
#include <string_view>

#include "mailwire/codec.h"

namespace {

char Low(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// A search without regard to ASCII case.
size_t FindNoCase(std::string_view text, std::string_view word, size_t from) {
  // Only the text is folded to lower case, so word must be passed in lower case.
  if (word.empty() || text.size() < word.size()) return std::string_view::npos;
  for (size_t i = from; i + word.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < word.size() && Low(text[i + k]) == word[k]) ++k;
    if (k == word.size()) return i;
  }
  return std::string_view::npos;
}

bool WordAt(std::string_view t, size_t at, std::string_view word) {
  // Testing at first keeps the unsigned subtraction from wrapping around.
  if (at > t.size() || t.size() - at < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (Low(t[at + k]) != word[k]) return false;
  return true;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }
bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// Reads "begin" mode name from the line at `at`: the mode's and name's places, or false.
bool ReadBeginLine(std::string_view t, size_t at, size_t& mode, size_t& modeLength, size_t& nameAt,
                   size_t& lineEnd) {
  // For begin 644 a.txt at offset 0, mode is 6, modeLength 3, nameAt 10 and lineEnd 15. The name
  // may be empty, but the mode needs at least one digit and a blank after it.
  size_t i = at;
  while (i < t.size() && Letter(t[i])) ++i;
  if (i >= t.size() || !Blank(t[i])) return false;
  while (i < t.size() && Blank(t[i])) ++i;
  mode = i;
  while (i < t.size() && Digit(t[i])) ++i;
  modeLength = i - mode;
  if (!modeLength || i >= t.size() || !Blank(t[i])) return false;
  while (i < t.size() && Blank(t[i])) ++i;
  nameAt = i;
  while (i < t.size() && t[i] != '\r' && t[i] != '\n') ++i;
  lineEnd = i;
  return true;
}

CString Piece(std::string_view t, size_t at, size_t n) { return CString(t.substr(at, n)); }

CString Kind2(const CString& in) {
  CCodec codec;
  CString out;
  codec.ConvertToShiftJis(in, out);
  return out;
}

}  // namespace

void CUUEncodeParser::Clear() {
  source.Empty();
  text.Empty();
  for (CStringPtrArray& f : fields) f.RemoveAll();
  blockStarts.RemoveAll();
  blockLengths.RemoveAll();
  gapStarts.RemoveAll();
  gapLengths.RemoveAll();
}

CString CUUEncodeParser::Field(int field, int index) const {
  // An index or field out of range gives an empty string, so callers may probe without checking
  // the count.
  if (field < 0 || field > 11 || index < 0 || index >= fields[field].GetSize()) return CString();
  return fields[field].GetAt(index);
}

int CUUEncodeParser::FindBlocks(const CString& in, CDWordArray& starts, CDWordArray& lengths) {
  starts.RemoveAll();
  lengths.RemoveAll();
  std::string_view t(in.str());
  size_t from = 0;
  for (;;) {
    size_t at = FindNoCase(t, "begin", from);
    if (at == std::string_view::npos) break;
    // Moving on before the checks lets each continue below resume past this match instead of
    // finding it again.
    from = at + 1;
    // Only CR LF counts as a line break here; a begin after a bare LF is passed over.
    bool lineStart = at == 0 || (at >= 2 && t[at - 2] == '\r' && t[at - 1] == '\n');
    if (!lineStart || (at > 0 && (at + 5 >= t.size() || !Blank(t[at + 5])))) continue;
    size_t mode, modeLength, nameAt, lineEnd;
    if (!ReadBeginLine(t, at, mode, modeLength, nameAt, lineEnd)) continue;
    size_t i = lineEnd;
    while (i < t.size() && Space(t[i])) ++i;
    // A backquote can also end a data line, so the block closes only where the next line starts
    // with end.
    size_t mark = t.find("`\r\n", i);
    while (mark != std::string_view::npos && !WordAt(t, mark + 3, "end")) mark = t.find("`\r\n", mark + 1);
    // Later begin lines would search a shorter stretch of the same text, so none of them could
    // find an end either.
    if (mark == std::string_view::npos) break;
    size_t lf = t.find('\n', mark + 3);
    size_t end = lf == std::string_view::npos ? t.size() : lf + 1;
    starts.Add(static_cast<DWORD>(at));
    lengths.Add(static_cast<DWORD>(end - at));
    // Resuming behind the block keeps a begin inside its data from opening another one.
    from = end;
  }
  return static_cast<int>(starts.GetSize());
}

int CUUEncodeParser::CountItems(const CString& in) {
  CDWordArray starts, lengths;
  // The extra one is entry 0, the outside text, so a text without blocks counts as 1.
  return FindBlocks(in, starts, lengths) + 1;
}

int CUUEncodeParser::Parse(const CString& in) {
  Clear();
  source = in;
  // This view and the block offsets refer to source, which must stay unchanged until Parse is
  // done.
  std::string_view t(source.str());
  int n = FindBlocks(source, blockStarts, blockLengths);
  CCodec codec;
  std::string outside, whole;
  size_t gap = 0;
  for (int b = 0; b < n; ++b) {
    size_t at = blockStarts[b], length = blockLengths[b];
    std::string_view raw = t.substr(at, length);
    // Gaps may be empty, and n blocks give n + 1 of them. With one block at 10 of length 50 in 70
    // bytes, they are 0 to 10 and 60 to 70.
    gapStarts.Add(static_cast<DWORD>(gap));
    gapLengths.Add(static_cast<DWORD>(at - gap));
    outside += t.substr(gap, at - gap);
    whole += Kind2(Piece(t, gap, at - gap)).str();
    gap = at + length;

    size_t lf = raw.find('\n');
    size_t beginLength = lf == std::string_view::npos ? raw.size() : lf + 1;
    size_t endAt = raw.size();
    for (size_t k = raw.size(); k-- > 0;) {
      if (k >= 3 && WordAt(raw, k, "end") && raw.compare(k - 3, 3, "`\r\n") == 0) {
        endAt = k;
        break;
      }
    }
    // Both values are unsigned, so without this floor the data length below could wrap around.
    if (endAt < beginLength) endAt = beginLength;
    CString mode, name, beginLine = CString(raw.substr(0, beginLength));
    size_t m, ml, nameAt = 0, lineEnd = 0;
    bool named = ReadBeginLine(raw, 0, m, ml, nameAt, lineEnd);
    if (named) {
      mode = Piece(raw, m, ml);
      name = Piece(raw, nameAt, lineEnd - nameAt);
    }
    CString data = Piece(raw, beginLength, endAt - beginLength), endLine = Piece(raw, endAt, raw.size() - endAt);
    // Only the name is converted; the mode and line ending are put back around it as they were.
    CString decodedName = Kind2(name);
    CString newBegin = named ? Piece(raw, 0, nameAt) + decodedName + Piece(raw, lineEnd, beginLength - lineEnd)
                             : beginLine;
    CString decoded;
    codec.DecodeUU(data, decoded);
    // The order here is the field numbering that Field uses, so a new value cannot go in the
    // middle without shifting the others.
    CString values[12] = {CString(raw), beginLine, mode,    name,    data,    endLine,
                          newBegin + decoded + endLine,   newBegin, mode, decodedName, decoded, endLine};
    for (int f = 0; f < 12; ++f) fields[f].Add(values[f]);
    // Adding each converted block after its gap keeps text in the order of source.
    whole += values[6].str();
  }
  gapStarts.Add(static_cast<DWORD>(gap));
  gapLengths.Add(static_cast<DWORD>(t.size() - gap));
  outside += t.substr(gap);
  whole += Kind2(Piece(t, gap, t.size() - gap)).str();
  text = CString(std::string_view(whole));
  CString rest{std::string_view(outside)};
  CString restDecoded = Kind2(rest);
  // The outside text fills both the whole-block and the data slots, raw in 0 and 4, converted in 6
  // and 10.
  CString first[12] = {rest, CString(), CString(), CString(), rest, CString(),
                       restDecoded, CString(), CString(), CString(), restDecoded, CString()};
  for (int f = 0; f < 12; ++f) fields[f].InsertAt(0, first[f]);
  // Entry 0 has no single place in source, so it gets the largest DWORD as a marker. The gap
  // arrays are not shifted: gap b still lies before the block at index b + 1.
  blockStarts.InsertAt(0, static_cast<DWORD>(-1));
  blockLengths.InsertAt(0, static_cast<DWORD>(-1));
  return 1;
}
