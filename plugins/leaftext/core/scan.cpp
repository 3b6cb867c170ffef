// The header test, the backward trailer scan for the title and PDF string escapes.
#include <algorithm>
#include <cstring>

#include "leaftext_core.h"

namespace leaftext {
namespace {

// Judges a PDF from its raw bytes, without parsing the document, and pulls out its title. The
// trailer scan walks the file from its end for the end marker, the encryption mark and the
// information reference, then walks it again for the object which that reference names. The title
// comes back with its escapes still in it, so it has to go through the unescaping function before
// it is shown.
constexpr int64_t kPiece = 9999;
constexpr int64_t kOverlap = 10;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Walks the file backwards in overlapping pieces; `visit` returns true to stop. The result is
// 0, or a read failure.
template <class Visit>
int32_t WalkBackwards(ByteSource& source, int64_t size, int64_t overlap, Visit visit) {
  std::string piece;
  for (int64_t end = size; end > 0;) {
    int64_t start = std::max<int64_t>(0, end - kPiece);
    piece.resize(size_t(end - start));
    int64_t n = source.ReadAt(start, piece.data(), piece.size());
    if (n < 0) return int32_t(n);
    piece.resize(size_t(n));
    if (visit(start, std::string_view(piece))) return 0;
    if (start == 0) break;
    // The next piece reaches past this one's start, so a name cut at the boundary is whole there:
    // 25000 bytes with overlap 10 give pieces starting at 15001, 5012 and 0. The overlap must stay
    // below kPiece, or the walk stops advancing.
    end = start + overlap;
  }
  return 0;
}

}  // namespace

bool IsAcceptedHeader(std::string_view first8) {
  return first8.size() >= 8 && first8.substr(0, 7) == "%PDF-1." && first8[7] >= '0' && first8[7] <= '2';
}

TrailerScan ScanPdfTrailer(ByteSource& source, int32_t notPdf) {
  TrailerScan scan;
  int64_t size = source.Size();
  if (size < 0) {
    scan.result = int32_t(size);
    return scan;
  }
  bool first = true, eof = false;
  int64_t info = -1;
  int32_t r = WalkBackwards(source, size, kOverlap, [&](int64_t start, std::string_view piece) {
    if (first) {
      first = false;
      std::string_view tail = piece.substr(piece.size() > 10 ? piece.size() - 10 : 0);
      eof = tail.find("%EOF") != std::string_view::npos;
      // Stopping here leaves eof false, which becomes notPdf below. An empty file ends the same
      // way, because the visitor never runs.
      if (!eof) return true;
    }
    if (!scan.encrypted && piece.rfind("/Encrypt") != std::string_view::npos) scan.encrypted = true;
    // The first hit from the end is kept, so the last /Info in the file counts.
    if (info < 0)
      if (size_t at = piece.rfind("/Info"); at != std::string_view::npos) info = start + int64_t(at);
    // Only both finds together end the walk early; a file without /Encrypt is read back to its
    // start.
    return scan.encrypted && info >= 0;
  });
  if (r < 0 || !eof) {
    scan.result = r < 0 ? r : notPdf;
    return scan;
  }
  if (scan.encrypted) {
    scan.result = 0;
    return scan;
  }
  if (info < 0) return scan;
  // "/Info 12 0 R": the object's number and generation.
  char after[21] = {};
  int64_t n = source.ReadAt(info + 5, after, 20);
  if (n < 0) {
    scan.result = int32_t(n);
    return scan;
  }
  std::string_view ref(after, size_t(n));
  size_t p = ref.find_first_not_of(" \r\n\t");
  size_t q = p == std::string_view::npos ? p : ref.find_first_not_of("0123456789", p);
  size_t g = q == std::string_view::npos ? q : ref.find_first_not_of(" \r\n\t", q);
  size_t h = g == std::string_view::npos ? g : ref.find_first_not_of("0123456789", g);
  // For " 12 0 R" the positions p, q, g and h are 1, 3, 4 and 5, giving "12 0 obj". A generation
  // that runs to the end of the bytes read could be cut short, so it counts as no reference.
  if (p == std::string_view::npos || q == p || g == std::string_view::npos || h == std::string_view::npos || h == g)
    return scan;
  std::string header =
      std::string(ref.substr(p, q - p)) + " " + std::string(ref.substr(g, h - g)) + " obj";
  int64_t object = -1;
  // The extra byte lets a match at the very start of one piece be seen again in the next, together
  // with the byte before it.
  r = WalkBackwards(source, size, std::max<int64_t>(kOverlap, int64_t(header.size()) + 1),
                    [&](int64_t start, std::string_view piece) {
                      // At position 0 the search must end: at - 1 would wrap round and find the
                      // same match again.
                      for (size_t at = piece.rfind(header); at != std::string_view::npos;
                           at = at == 0 ? std::string_view::npos : piece.rfind(header, at - 1)) {
                        // "112 0 obj" also contains "12 0 obj"; the digit in front rules it out.
                        bool bounded = at > 0 ? !IsDigit(piece[at - 1]) : start == 0;
                        if (bounded) {
                          object = start + int64_t(at + header.size());
                          return true;
                        }
                      }
                      return false;
                    });
  if (r < 0) {
    scan.result = r;
    return scan;
  }
  if (object < 0) return scan;
  std::string body(1000, '\0');
  n = source.ReadAt(object, body.data(), body.size());
  if (n < 0) {
    scan.result = int32_t(n);
    return scan;
  }
  body.resize(size_t(n));
  size_t t = body.find("/Title");
  if (t == std::string::npos) return scan;
  std::string field(256, '\0');
  n = source.ReadAt(object + int64_t(t), field.data(), field.size());
  if (n < 0) {
    scan.result = int32_t(n);
    return scan;
  }
  field.resize(size_t(n));
  size_t open = field.find('(');
  if (open == std::string::npos) return scan;
  // A bracket inside the title, as in "My \(Title\)\101", is passed over because no carriage
  // return follows it.
  for (size_t e = open + 1; e + 1 < field.size(); ++e) {
    if (field[e] == ')' && field[e + 1] == '\r') {
      scan.title = field.substr(open + 1, e - open - 1);
      scan.result = 0;
      return scan;
    }
  }
  return scan;
}

std::string UnescapePdfString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\' || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    char e = text[++i];
    if (e == 'b' || e == 'f' || e == 'n' || e == 'r') {
      out += ' ';
    } else if (e == 't') {
      out += '\t';
    } else if (e >= '0' && e <= '7') {
      int code = 0, digits = 0;
      while (digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
        code = code * 8 + (text[i] - '0');
        ++i, ++digits;
      }
      // The loop above stops one past the last digit, and the outer ++i would skip that character.
      --i;
      out += char(code & 0xFF);
    } else {
      out += e;
    }
  }
  return out;
}

}  // namespace leaftext
