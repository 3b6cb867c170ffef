// Command lines split and quoted as the Windows C runtime does, double-byte aware.
#include "win32/codepage.h"
#include "win32/process.h"

namespace pel::win32 {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Bytes of the character at p: 2 for a lead byte with a trail, else 1.
size_t UnitAt(std::string_view s, size_t p) {
  return cp932::IsLeadByte(static_cast<unsigned char>(s[p])) && p + 1 < s.size() ? 2 : 1;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t p = 0, n = line.size();
  if (p >= n) return args;

  // The program name: no escapes, quotes only group.
  std::string program;
  bool inQuote = false;
  while (p < n) {
    if (line[p] == '"') {
      inQuote = !inQuote;
      ++p;
      continue;
    }
    if (!inQuote && Blank(line[p])) break;
    size_t unit = UnitAt(line, p);
    program.append(line.substr(p, unit));
    p += unit;
  }
  args.push_back(std::move(program));

  inQuote = false;
  for (;;) {
    while (p < n && Blank(line[p])) ++p;
    if (p >= n) break;
    std::string arg;
    for (;;) {
      bool copy = true;
      size_t slashes = 0;
      while (p < n && line[p] == '\\') {
        ++p;
        ++slashes;
      }
      if (p < n && line[p] == '"') {
        if (slashes % 2 == 0) {
          if (inQuote && p + 1 < n && line[p + 1] == '"') {
            ++p;  // "" inside quotes: one literal quote, still quoted
          } else {
            copy = false;
            inQuote = !inQuote;
          }
        }
        slashes /= 2;
      }
      arg.append(slashes, '\\');
      if (p >= n || (!inQuote && Blank(line[p]))) break;
      size_t unit = UnitAt(line, p);
      if (copy) arg.append(line.substr(p, unit));
      p += unit;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::string QuoteArgument(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  size_t slashes = 0;
  for (size_t p = 0; p < arg.size();) {
    char c = arg[p];
    if (c == '\\') {
      ++slashes;
      ++p;
      continue;
    }
    if (c == '"') {
      out.append(slashes * 2 + 1, '\\');
      out += '"';
      ++p;
    } else {
      out.append(slashes, '\\');
      size_t unit = UnitAt(arg, p);
      out.append(arg.substr(p, unit));
      p += unit;
    }
    slashes = 0;
  }
  out.append(slashes * 2, '\\');
  out += '"';
  return out;
}

}  // namespace pel::win32
