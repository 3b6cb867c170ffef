// Words into lines: a blank where words on one line stand apart, CR LF where a new line
// begins, and the text handed on in pieces.
#include <cmath>

#include "leaftext_core.h"
#include "win32/windows.h"

namespace leaftext {
namespace {

constexpr size_t kPieceLimit = 1995;

bool AsciiOnly(std::u16string_view text) {
  for (char16_t c : text)
    if (c > 127) return false;
  return true;
}

bool SingleCharacter(std::u16string_view text) {
  return text.size() == 1 || (text.size() == 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF);
}

// The WinAnsi punctuation that the original mapped to ASCII.
char MappedPunctuation(char16_t c) {
  switch (c) {
    case 0x201A:
      return ',';
    case 0x02C6:
      return '^';
    case 0x2018:
    case 0x2019:
      return '\'';
    case 0x201C:
    case 0x201D:
      return '"';
    case 0x2013:
      return '-';
    default:
      return 0;
  }
}

}  // namespace

std::string WordBytes(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c < 0x20) {
      out += '?';
    } else if (c < 0x80) {
      out += char(c);
    } else if (char m = MappedPunctuation(c)) {
      out += m;
    } else if (c == 0xFB01 || c == 0xFB02) {
      out += c == 0xFB01 ? "fi" : "fl";
    } else {
      size_t units = (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) ? 2 : 1;
      char bytes[8];
      BOOL lossy = FALSE;
      int n = WideCharToMultiByte(932, 0, &text[i], int(units), bytes, sizeof bytes, "?", &lossy);
      out.append(bytes, size_t(n > 0 ? n : 0));
      if (n <= 0) out += '?';
      i += units - 1;
    }
  }
  return out;
}

bool TextLayout::AddWord(const Word& word) {
  const Word& prev = first_ ? word : previous_;
  double height = std::fabs(word.top - word.bottom);
  double gap = word.left - prev.right;
  double drift = std::fabs(prev.bottom - word.bottom);
  bool ascii = AsciiOnly(word.text);
  std::string piece;
  if (drift <= options_.vertical * height / 100) {
    // The library's own space after the previous word counts as well: its boxes are taller than
    // the word quads the gap rule was made for, so a plain word space is narrower than the rule.
    if (prev.left >= word.left && ascii && !first_)
      piece = " ";
    else if (!first_ && prev.spaceAfter)
      piece = " ";
    else if (gap > options_.horizontal * height / 100)
      piece = " ";
  } else if (prev.left == word.left && SingleCharacter(prev.text) && SingleCharacter(word.text)) {
    if (ascii && AsciiOnly(prev.text)) piece = " ";
  } else {
    piece = "\r\n";
  }
  piece += WordBytes(word.text);
  previous_ = word;
  first_ = false;
  return Put(piece);
}

bool TextLayout::EndPage() { return Put("\r\n"); }

bool TextLayout::Finish() { return Flush(); }

bool TextLayout::Put(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kPieceLimit && !Flush()) return false;
  if (bytes.size() > kPieceLimit) return sink_(bytes);
  buffer_ += bytes;
  return true;
}

bool TextLayout::Flush() {
  if (buffer_.empty()) return true;
  bool ok = sink_(buffer_);
  buffer_.clear();
  return ok;
}

}  // namespace leaftext
