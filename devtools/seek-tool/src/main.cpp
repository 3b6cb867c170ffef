// seek-tool: the regular-expression engine and the PLF search API by hand.
//   seek-tool regex [-m MODE] [-b] PATTERN SUBJECT   every match with its groups (UTF-8 in and out;
//                                                    -b: backward; \n, \r, \t in SUBJECT are escapes)
//   seek-tool program PATTERN                        the compiled program
//   seek-tool plf [-e] [-c] FILE PATTERN              byte offsets of every match in a Shift-JIS file
//                                                    (-e: each match once, the next search starting
//                                                    at its end, as grep -o reports them; -c: letters
//                                                    compared with their case)
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <sys/mman.h>
#include <sys/stat.h>

#include "seekstring/regexp.h"
#include "seekstring/plf.h"
#include "win32/codepage.h"

namespace {

std::u16string FromArg(const char* utf8, bool escapes) {
  std::string bytes(utf8);
  if (escapes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\\' && i + 1 < bytes.size() && std::strchr("nrt\\", bytes[i + 1])) {
        char e = bytes[++i];
        out.push_back(e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : '\\');
      } else {
        out.push_back(bytes[i]);
      }
    }
    bytes = out;
  }
  std::u16string text;
  // UTF-8 to UTF-16 (the tool takes Basic Multilingual Plane text).
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    unsigned cp = c;
    size_t n = 1;
    if (c >= 0xE0 && i + 2 < bytes.size()) {
      cp = ((c & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F);
      n = 3;
    } else if (c >= 0xC0 && i + 1 < bytes.size()) {
      cp = ((c & 0x1F) << 6) | (bytes[i + 1] & 0x3F);
      n = 2;
    }
    text.push_back(char16_t(cp));
    i += n;
  }
  return text;
}

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  for (char16_t u : s) {
    unsigned c = u;
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

int Regex(int argc, char** argv) {
  int mode = 0;
  bool backward = false;
  int i = 2;
  for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
    if (!std::strcmp(argv[i], "-m") && i + 1 < argc)
      mode = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "-b"))
      backward = true;
    else
      break;
  }
  if (argc - i != 2) {
    std::fprintf(stderr, "usage: seek-tool regex [-m MODE] [-b] PATTERN SUBJECT\n");
    return 2;
  }
  std::u16string pattern = FromArg(argv[i], false), subject = FromArg(argv[i + 1], true);
  CRegExp re;
  if (int e = re.Compile(pattern.c_str())) {
    std::printf("error %d at %d\n", e, re.GetErrorPos());
    return 1;
  }
  re.SetMode(mode);
  re.SetDirection(backward ? 1 : 0);
  re.SetString(subject.data(), int(subject.size()));
  int found = 0;
  for (int status = re.SearchFirst();; status = re.SearchNext()) {
    if (status == REGEXP_ERROR) {
      std::printf("error %d\n", re.GetError());
      return 1;
    }
    if (status != REGEXP_FOUND) break;
    ++found;
    std::printf("match %d %d \"%s\"", re.GetFoundPos(), re.GetFoundLen(),
                ToUtf8(subject.substr(size_t(re.GetFoundPos()), size_t(re.GetFoundLen()))).c_str());
    for (int g = 1; g <= 9; ++g) {
      if (re.GetFoundPos(g) == 0 && re.GetFoundLen(g) == 0) continue;
      std::printf(" group %d = \"%s\"", g,
                  ToUtf8(subject.substr(size_t(re.GetFoundPos(g)), size_t(re.GetFoundLen(g)))).c_str());
    }
    std::printf("\n");
  }
  if (!found) std::printf("no match\n");
  return found ? 0 : 1;
}

int Program(const char* arg) {
  std::u16string pattern = FromArg(arg, false);
  CRegExp re;
  if (int e = re.Compile(pattern.c_str())) {
    std::printf("error %d at %d\n", e, re.GetErrorPos());
    return 1;
  }
  std::printf("anchors %d %d\nopcodes", re.AnchoredAtStart(), re.AnchoredAtEnd());
  for (uint8_t op : re.Opcodes()) std::printf(" %u", op);
  std::printf("\noperands");
  for (uint16_t v : re.Operands()) std::printf(" %u", v);
  std::printf("\n");
  return 0;
}

int Plf(int argc, char** argv) {
  bool once = false, exact = false;
  int i = 2;
  for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
    if (!std::strcmp(argv[i], "-e"))
      once = true;
    else if (!std::strcmp(argv[i], "-c"))
      exact = true;
    else
      break;
  }
  if (argc - i != 2) {
    std::fprintf(stderr, "usage: seek-tool plf [-e] [-c] FILE PATTERN\n");
    return 2;
  }
  const char* file = argv[i];
  FILE* f = std::fopen(file, "rb");
  if (!f) {
    std::fprintf(stderr, "cannot open %s\n", file);
    return 2;
  }
  // A regular file is mapped whole (no copy of its bytes, the pages mapped in one go); others
  // are read in steps into room that grows.
  const char* text = "";
  size_t length = 0;
  std::unique_ptr<char[]> read;
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    length = size_t(st.st_size);
    void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fileno(f), 0);
    if (map == MAP_FAILED) {
      std::fprintf(stderr, "cannot read %s\n", file);
      return 2;
    }
    text = static_cast<const char*>(map);
  } else {
    size_t room = 65536;
    read.reset(new char[room]);
    for (size_t n; (n = std::fread(read.get() + length, 1, room - length, f)) > 0;) {
      length += n;
      if (length == room) {
        std::unique_ptr<char[]> more(new char[room * 2]);
        std::memcpy(more.get(), read.get(), length);
        read = std::move(more);
        room *= 2;
      }
    }
    if (length) text = read.get();
  }
  std::fclose(f);
  auto sjis = pel::cp932::FromUtf8(argv[i + 1]);
  if (!sjis) {
    std::fprintf(stderr, "the pattern has no Shift-JIS form\n");
    return 2;
  }
  CPlkFindObj* obj = PLFOpen(1);
  if (exact) PLFSetMode(obj, 1, 0);
  if (!PLFSetFindString(obj, sjis->c_str()) || !PLFSetDocument(obj, text, int(length))) {
    std::printf("refused\n");
    PLFClose(obj);
    return 1;
  }
  int found = 0;
  // The lines are made in a buffer written out as it fills (a formatted print a match was a
  // fifth of a search with many matches).
  std::string lines;
  auto put = [&lines](int v) {
    char digits[16];
    lines.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, v).ptr - digits));
  };
  for (BOOL ok = PLFFindFirst(obj); ok;) {
    int start = 0, end = 0;
    PLFGetFoundPos(obj, &start, &end);
    lines += "match ";
    put(start);
    lines += ' ';
    put(end);
    lines += '\n';
    if (lines.size() >= 65536) {
      std::fwrite(lines.data(), 1, lines.size(), stdout);
      lines.clear();
    }
    ++found;
    if (!once) {
      ok = PLFFindNext(obj);
      continue;
    }
    // From the match's end (one byte on after an empty match: the next character); a start at
    // the document's end is refused, and nothing is left to find there.
    ok = PLFSetStartPos(obj, end > start ? end : end + 1) && PLFFindFirst(obj);
  }
  PLFClose(obj);
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  if (!found) std::printf("no match\n");
  return found ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && !std::strcmp(argv[1], "regex")) return Regex(argc, argv);
  if (argc == 3 && !std::strcmp(argv[1], "program")) return Program(argv[2]);
  if (argc >= 2 && !std::strcmp(argv[1], "plf")) return Plf(argc, argv);
  std::fprintf(stderr,
               "usage: seek-tool regex [-m MODE] [-b] PATTERN SUBJECT | program PATTERN | plf [-e] [-c] FILE PATTERN\n");
  return 2;
}
