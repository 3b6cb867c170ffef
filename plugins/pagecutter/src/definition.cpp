// Reading the definition file: one key per line, quoted values, sections in file order.
#include <cstring>

#include "engine.h"
#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/windows.h"

using pel::win32::UniqueHandle;

namespace pagecutter {
namespace {

struct KeyName {
  const char* text;
  Key key;
};
const KeyName kKeys[] = {
    {"[SECTION", kSection}, {"HEAD", kHead},         {"DEL", kDel},           {"DELN", kDelN},
    {"DELTOP", kDelTop},    {"DELTOPN", kDelTopN},   {"DELEND", kDelEnd},     {"DELENDN", kDelEndN},
    {"DELIMITA", kDelimitA}, {"DELIMITAN", kDelimitAN}, {"DELSTART", kDelStart}, {"DELSTARTN", kDelStartN},
    {"DELSEC", kDelSec},    {"DELSECN", kDelSecN},   {"FLAGON", kFlagOn},     {"FLAGOFF", kFlagOff},
    {"GETDATE", kGetDate},  {"HEADER", kHeader},     {"FOOTER", kFooter},     {"HTML", kHtml},
    {"CHGWORD", kChgWord},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A cursor over one line; every step answers false on a syntax error.
struct LineParser {
  const std::string& line;
  size_t at = 0;

  void SkipBlanks() {
    while (at < line.size() && IsBlank(line[at])) ++at;
  }
  bool Expect(char c) {
    SkipBlanks();
    if (at >= line.size() || line[at] != c) return false;
    ++at;
    return true;
  }
  // A value in double quotes; two double quotes inside stand for one.
  bool Quoted(std::string* out) {
    out->clear();
    SkipBlanks();
    if (at >= line.size() || line[at] != '"') return false;
    ++at;
    while (at < line.size()) {
      unsigned char c = static_cast<unsigned char>(line[at]);
      if (c == '"') {
        if (at + 1 < line.size() && line[at + 1] == '"') {
          out->push_back('"');
          at += 2;
          continue;
        }
        ++at;
        return true;
      }
      if (pel::cp932::IsLeadByte(c) && at + 1 < line.size()) {
        out->append(line, at, 2);
        at += 2;
        continue;
      }
      out->push_back(char(c));
      ++at;
    }
    return false;
  }
};

// The key a line starts with (after its leading blanks), or 0.
int RecognizeKey(const std::string& line, size_t at) {
  for (const KeyName& k : kKeys) {
    size_t n = std::strlen(k.text);
    if (line.compare(at, n, k.text) != 0) continue;
    if (at + n == line.size()) return k.key;
    char next = line[at + n];
    if (next == '\t' || next == '\n' || next == '\r' || next == ' ' || next == '=') return k.key;
  }
  return 0;
}

// Stores one line's entry in `section`; false on a syntax error.
bool ParseEntry(const std::string& line, size_t at, int key, CutSection* section, long* headTotal) {
  LineParser p{line, at + std::strlen(kKeys[key - 1].text)};
  std::string a, b;
  switch (key) {
    case kHead:
      if (!p.Expect('=') || !p.Quoted(&a)) return false;
      section->head.push_back(a);
      ++*headTotal;
      return true;
    case kDel:
    case kDelN:
    case kDelTop:
    case kDelTopN:
    case kChgWord: {
      if (!p.Expect('=') || !p.Quoted(&a) || !p.Expect(',') || !p.Quoted(&b)) return false;
      CutPatternPair pair{a, b, key, 0};
      if (key == kChgWord)
        section->changeWord.push_back(pair);
      else if (key == kDel || key == kDelN)
        section->del.push_back(pair);
      else
        section->delTop.push_back(pair);
      return true;
    }
    case kDelEnd:
    case kDelEndN:
    case kDelimitA:
    case kDelimitAN:
    case kDelStart:
    case kDelStartN:
    case kDelSec:
    case kDelSecN: {
      if (!p.Expect('=') || !p.Quoted(&a)) return false;
      CutPatternEntry e{a, key};
      if (key == kDelEnd || key == kDelEndN)
        section->delEnd.push_back(e);
      else if (key == kDelimitA || key == kDelimitAN)
        section->delimit.push_back(e);
      else if (key == kDelStart || key == kDelStartN)
        section->delStart.push_back(e);
      else
        section->delSec.push_back(e);
      return true;
    }
    case kFlagOn:
    case kFlagOff: {
      if (!p.Expect('=')) return false;
      p.SkipBlanks();
      if (p.at >= line.size() || line[p.at] < '0' || line[p.at] > '9') return false;
      int flag = line[p.at++] - '0';
      if (!p.Expect(',') || !p.Quoted(&a)) return false;
      section->flags.push_back({a, key, flag});
      return true;
    }
    case kGetDate:
    case kHeader:
    case kFooter:
      if (!p.Expect('=') || !p.Quoted(&a)) return false;
      (key == kGetDate ? section->getDate : key == kHeader ? section->header : section->footer).push_back(a);
      return true;
    case kHtml:
      return true;
    default:
      return false;
  }
}

// The whole file; false when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::string* text) {
  UniqueHandle h(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return false;
  char buffer[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h.get(), buffer, sizeof buffer, &got, nullptr)) && got > 0) text->append(buffer, got);
  return ok;
}

}  // namespace

long ReadDefinitionFile(const char* path, const char* prefix, std::vector<CutSection>* sections, long* headTotal,
                        long* lineNumber) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return kCutCannotOpen;
  *lineNumber = 0;
  *headTotal = 0;
  CutSection working;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    // Text mode: a CR before the LF is not part of the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++*lineNumber;
    size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size() || line[at] == ';' || line[at] == '\r') continue;
    int key = RecognizeKey(line, at);
    if (key == 0) return kCutSyntax;
    if (key == kSection) {
      LineParser p{line, at + std::strlen("[SECTION")};
      p.SkipBlanks();
      size_t close = p.at;
      while (close < line.size() && line[close] != ']') {
        if (line[close] == '\t') return kCutSyntax;
        close += pel::cp932::IsLeadByte(static_cast<unsigned char>(line[close])) && close + 1 < line.size() ? 2 : 1;
      }
      if (close >= line.size()) return kCutSyntax;
      if (!working.name.empty()) sections->push_back(std::move(working));
      working = CutSection{};
      working.name = line.substr(p.at, close - p.at);
      if (prefix && working.name.compare(0, std::strlen(prefix), prefix) != 0) working.name.clear();
      continue;
    }
    if (!ParseEntry(line, at, key, &working, headTotal)) return kCutSyntax;
  }
  if (!working.name.empty()) sections->push_back(std::move(working));
  return kCutOk;
}

}  // namespace pagecutter
