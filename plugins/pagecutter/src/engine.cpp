// Choosing a section, the pattern matcher and the cutting of items.
#include "engine.h"

#include <cstdio>
#include <cstring>

#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/windows.h"

using pel::win32::UniqueHandle;

using namespace pagecutter;

namespace {

constexpr int kMaxFlagDepth = 4;
// Names tried for an output base whose item files exist already.
constexpr int kMaxVariants = 1000;

bool IsLead(const std::string& s, size_t at) {
  return at + 1 < s.size() && pel::cp932::IsLeadByte(static_cast<unsigned char>(s[at]));
}
bool IsFullWidthSpace(const std::string& s, size_t at) {
  return at + 1 < s.size() && static_cast<unsigned char>(s[at]) == 0x81 && static_cast<unsigned char>(s[at + 1]) == 0x40;
}

// The document's file name without folder and extension.
std::string FileStem(const std::string& path) {
  size_t nameStart = 0;
  for (size_t i = 0; i < path.size(); i += IsLead(path, i) ? 2 : 1)
    if (path[i] == '\\' || path[i] == '/') nameStart = i + 1;
  std::string name = path.substr(nameStart);
  size_t dot = std::string::npos;
  for (size_t i = 0; i < name.size(); i += IsLead(name, i) ? 2 : 1)
    if (name[i] == '.') dot = i;
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int CHFNewsCutEngine::Init(const char* definitionFile, const char* prefix) {
  errorCode_ = 0;
  if (!sections_.empty()) return 0;
  long code = ReadDefinitionFile(definitionFile ? definitionFile : "pagecutter.ini", prefix, &sections_, &headTotal_,
                                 &errorLine_);
  if (code != 0) {
    errorCode_ = code;
    return 0;
  }
  return 1;
}

int CHFNewsCutEngine::GetSectionList(std::vector<std::string>* names) const {
  if (!names) return int(sections_.size());
  names->clear();
  for (const CutSection& s : sections_) names->push_back(s.name);
  return int(sections_.size());
}

int CHFNewsCutEngine::GetSystemChangeWord(std::vector<std::string>& find, std::vector<std::string>& replace) const {
  find.clear();
  replace.clear();
  for (const CutSection& s : sections_) {
    if (s.name != "SYS CHGWORD") continue;
    for (const CutPatternPair& p : s.changeWord) {
      find.push_back(p.first);
      replace.push_back(p.second);
    }
    return 1;
  }
  return 0;
}

bool CHFNewsCutEngine::MakeOutputBase(const std::string& document, const char* folderText) {
  std::string folder = folderText ? folderText : "";
  if (folder.empty() || (folder.back() != '\\' && folder.back() != '/'))
    folder += folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos ? "/" : "\\";
  char probe[MAX_PATH + 16];
  if (GetTempFileNameA(folder.c_str(), "hfc", 0, probe) == 0) return false;
  DeleteFileA(probe);
  documentStem_ = folder + FileStem(document);
  // Item files of an earlier cut of a document of the same name stay where they are: this cut
  // takes a base whose first item name is free ("name(1)", "name(2)" ...).
  outputVariant_ = 0;
  outputBase_ = documentStem_;
  while (Exists(outputBase_ + "0.txt") && outputVariant_ < kMaxVariants)
    outputBase_ = documentStem_ + "(" + std::to_string(++outputVariant_) + ")";
  return true;
}

int CHFNewsCutEngine::StartCut(const char* document, const char* outputOrText, const char* section,
                               std::string* chosen) {
  recognised_ = 0;
  itemNumber_ = 0;
  ended_ = 0;
  EndCut();
  if (chosen) chosen->clear();
  auto input = std::make_unique<CutSource>();
  if (document) {
    if (!input->OpenDocument(document)) {
      SetError(kCutCannotOpen);
      return -1;
    }
    if (!MakeOutputBase(document, outputOrText)) {
      SetError(kCutNoTempNames);
      return -1;
    }
  } else {
    input->OpenText(outputOrText);
    outputBase_.clear();
    documentStem_.clear();
  }
  input_ = std::move(input);
  if (sections_.empty()) {
    SetError(kCutNoSection);
    return 0;
  }

  int result = 0;
  std::string line;
  if (section) {
    for (size_t i = 0; i < sections_.size() && result == 0; ++i) {
      if (sections_[i].name != section) continue;
      current_ = sections_[i];
      result = int(i + 1);
      if (current_.head.empty()) break;
      input_->Seek(0);
      while (!recognised_ && input_->ReadLine(&line)) {
        for (const std::string& head : current_.head) {
          std::string copy = line;
          if (MatchPattern(head, &copy, nullptr)) {
            recognised_ = 1;
            break;
          }
        }
      }
    }
  }
  if (result == 0) {
    current_ = CutSection{};
    input_->Seek(0);
    while (result == 0 && input_->ReadLine(&line)) {
      for (size_t i = 0; i < sections_.size() && result == 0; ++i) {
        for (const std::string& head : sections_[i].head) {
          std::string copy = line;
          if (MatchPattern(head, &copy, nullptr)) {
            current_ = sections_[i];
            recognised_ = 1;
            result = int(i + 1);
            break;
          }
        }
      }
    }
    if (result == 0) SetError(kCutNoSection);
  }

  std::memset(flags_, 0, sizeof flags_);
  compiled_ = true;
  ScanDate();
  if (recognised_) {
    topFound_ = SkipTopPart();
  } else {
    topFound_ = 0;
    input_->Seek(0);
  }
  if (chosen) *chosen = current_.name;
  return result;
}

int CHFNewsCutEngine::EndCut() {
  input_.reset();
  compiled_ = false;
  return 1;
}

void CHFNewsCutEngine::ScanDate() {
  year_ = month_ = day_ = 0;
  if (current_.getDate.empty()) return;
  input_->Seek(0);
  std::string line;
  while (input_->ReadLine(&line)) {
    for (const std::string& pattern : current_.getDate) {
      std::string copy = line;
      if (MatchPattern(pattern, &copy, nullptr)) return;
    }
  }
}

int CHFNewsCutEngine::SkipTopPart() {
  input_->Seek(0);
  std::vector<CutPatternPair>& pairs = current_.delTop;
  if (pairs.empty()) return 1;
  for (CutPatternPair& p : pairs) p.active = p.first.empty() ? 1 : 0;
  std::string line;
  std::vector<int32_t> before(pairs.size());
  for (;;) {
    uint64_t lineStart = input_->Tell();
    if (!input_->ReadLine(&line)) {
      input_->Seek(0);
      return 0;
    }
    UpdateFlags(line);
    for (size_t i = 0; i < pairs.size(); ++i) before[i] = pairs[i].active;
    for (size_t i = 0; i < pairs.size(); ++i) {
      std::string copy = line;
      if (before[i]) {
        uint64_t restart = lineStart;
        if (MatchPattern(pairs[i].second, &copy, &restart)) {
          if (pairs[i].key == kDelTopN) input_->Seek(restart);
          return 1;
        }
      } else if (MatchPattern(pairs[i].first, &copy, nullptr)) {
        pairs[i].active = 1;
      }
    }
  }
}

void CHFNewsCutEngine::UpdateFlags(const std::string& line) {
  if (!compiled_ || !input_ || flagDepth_ >= kMaxFlagDepth) return;
  ++flagDepth_;
  for (const CutFlagEntry& e : current_.flags) {
    std::string copy = line;
    uint64_t at = input_->Tell();
    if (MatchPattern(e.pattern, &copy, nullptr)) flags_[e.flag] = e.key == kFlagOn ? 1 : 0;
    input_->Seek(at);
  }
  --flagDepth_;
}

bool CHFNewsCutEngine::IsDigitAt(const std::string& s, size_t at, int* digit, size_t* length) const {
  if (at < s.size() && s[at] >= '0' && s[at] <= '9') {
    *digit = s[at] - '0';
    *length = 1;
    return true;
  }
  if (at + 1 < s.size() && static_cast<unsigned char>(s[at]) == 0x82) {
    unsigned char t = static_cast<unsigned char>(s[at + 1]);
    if (t >= 0x4F && t <= 0x58) {
      *digit = t - 0x4F;
      *length = 2;
      return true;
    }
  }
  return false;
}

bool CHFNewsCutEngine::ReadDateNumber(const std::string& s, size_t* at, int width, int* value) const {
  int n = 0, positions = 0;
  size_t t = *at;
  while (positions < width && t < s.size()) {
    int d = 0;
    size_t len = 0;
    if (IsDigitAt(s, t, &d, &len)) {
      n = n * 10 + d;
      t += len;
      ++positions;
      continue;
    }
    if (n != 0) break;
    if (s[t] == ' ') {
      ++t;
      if (t < s.size() && s[t] == ' ') ++t;
      ++positions;
      continue;
    }
    if (IsFullWidthSpace(s, t)) {
      t += 2;
      ++positions;
      continue;
    }
    *value = 0;
    *at = t;
    return true;
  }
  *value = n;
  *at = t;
  return true;
}

bool CHFNewsCutEngine::MatchPattern(const std::string& pattern, std::string* line, uint64_t* restart) {
  uint64_t savedPosition = input_ ? input_->Tell() : 0;
  int32_t savedFlags[10];
  std::memcpy(savedFlags, flags_, sizeof flags_);
  std::string text = *line;
  size_t t = 0, p = 0;
  bool readLines = false, lastLineOwn = false;
  uint64_t lastLineStart = 0;
  auto fail = [&] {
    if (input_) input_->Seek(savedPosition);
    std::memcpy(flags_, savedFlags, sizeof flags_);
    return false;
  };
  // Compares the pattern's literal character at q (one or two bytes) with the text.
  auto literal = [&](size_t q) {
    size_t n = IsLead(pattern, q) ? 2 : 1;
    if (t + n > text.size() || text.compare(t, n, pattern, q, n) != 0) return false;
    t += n;
    p = q + n;
    return true;
  };
  while (p < pattern.size()) {
    char c = pattern[p];
    if (c == '\\') {
      if (p + 1 >= pattern.size()) {
        if (!literal(p)) return fail();
        continue;
      }
      char d = pattern[p + 1];
      if (d == 'n') {
        if (t != text.size()) return fail();
        p += 2;
      } else if (d == 'r' || d == 't') {
        if (t >= text.size() || text[t] != (d == 'r' ? '\r' : '\t')) return fail();
        ++t;
        p += 2;
      } else if (!literal(p + 1)) {
        return fail();
      }
      continue;
    }
    if (c != '%') {
      if (!literal(p)) return fail();
      continue;
    }
    if (p + 1 >= pattern.size()) return fail();
    char d = pattern[p + 1];
    int value = 0, digit = 0;
    size_t len = 0;
    switch (d) {
      case '%':
        if (t >= text.size() || text[t] != '%') return fail();
        ++t;
        p += 2;
        break;
      case 'B':
        while (t < text.size() && (text[t] == ' ' || text[t] == '\t' || IsFullWidthSpace(text, t)))
          t += text[t] == ' ' || text[t] == '\t' ? 1 : 2;
        p += 2;
        break;
      case 's': {
        p += 2;
        if (p >= pattern.size() || pattern[p] != '\'') return fail();
        size_t close = pattern.find('\'', p + 1);
        if (close == std::string::npos) return fail();
        std::string needle = pattern.substr(p + 1, close - p - 1);
        size_t found = std::string::npos;
        for (size_t i = t; i + needle.size() <= text.size(); i += IsLead(text, i) ? 2 : 1) {
          if (text.compare(i, needle.size(), needle) == 0) {
            found = i;
            break;
          }
        }
        if (found == std::string::npos) return fail();
        t = found + needle.size();
        p = close + 1;
        break;
      }
      case 'd':
        if (!IsDigitAt(text, t, &digit, &len)) return fail();
        while (IsDigitAt(text, t, &digit, &len)) t += len;
        p += 2;
        break;
      case 'Y': {
        char w = p + 2 < pattern.size() ? pattern[p + 2] : 0;
        if (w != '4' && w != '2' && w != 'H') return fail();
        ReadDateNumber(text, &t, w == '4' ? 4 : 2, &value);
        if (w == '4') {
          if (value == 0) return fail();
          year_ = value;
        } else if (w == '2') {
          year_ = value == 0 ? 2000 : value < 70 ? 2000 + value : value < 100 ? 1900 + value : value;
        } else {
          if (value == 0) return fail();
          year_ = 1988 + value;
        }
        p += 3;
        break;
      }
      case 'M':
      case 'D': {
        if (p + 2 >= pattern.size() || pattern[p + 2] != d) return fail();
        ReadDateNumber(text, &t, 2, &value);
        if (value == 0) return fail();
        (d == 'M' ? month_ : day_) = value;
        p += 3;
        break;
      }
      case 'T':
      case 'F': {
        char f = p + 2 < pattern.size() ? pattern[p + 2] : 0;
        if (f < '0' || f > '9') return fail();
        bool set = flags_[f - '0'] != 0;
        if (set != (d == 'T')) return fail();
        p += 3;
        break;
      }
      case 'N':
      case 'n': {
        if (!input_) return fail();
        uint64_t start = input_->Tell();
        std::string next;
        if (!input_->ReadLine(&next)) return fail();
        UpdateFlags(next);
        readLines = true;
        if (d == 'N') {
          text += "\n";
          t = text.size();
          text += next;
        } else {
          text = next;
          t = 0;
          lastLineOwn = true;
          lastLineStart = start;
        }
        p += 2;
        break;
      }
      default: {
        if (d < '0' || d > '9') return fail();
        bool leadingZero = d == '0';
        size_t q = p + 1;
        int n = 0;
        while (q < pattern.size() && pattern[q] >= '0' && pattern[q] <= '9' && n < 100000) n = n * 10 + (pattern[q++] - '0');
        if (q >= pattern.size()) return fail();
        if (pattern[q] == 'a') {
          if (t + size_t(n) > text.size()) return fail();
          t += size_t(n);
        } else if (pattern[q] == 'd') {
          if (n == 0) return fail();
          for (int k = 0; k < n; ++k) {
            if (IsDigitAt(text, t, &digit, &len)) {
              t += len;
            } else if (k == n - 1 && !leadingZero && t < text.size() && text[t] == ' ') {
              ++t;
            } else {
              return fail();
            }
          }
        } else {
          return fail();
        }
        p = q + 1;
        break;
      }
    }
  }
  if (readLines) *line = text;
  if (restart && lastLineOwn) *restart = lastLineStart;
  return true;
}

bool CHFNewsCutEngine::ExpandHeaderText(const std::string& value, std::string* out) {
  char number[16];
  for (size_t i = 0; i < value.size();) {
    char c = value[i];
    if (c == '%') {
      if (i + 2 >= value.size()) {
        SetError(kCutSyntax);
        return false;
      }
      std::string d = value.substr(i + 1, 2);
      int shown = 0;
      // A date that was never found shows as zeros.
      if (d == "Y4") {
        std::snprintf(number, sizeof number, "%04d", year_);
      } else if (d == "Y2") {
        shown = year_ == 0 ? 0 : year_ < 2000 ? year_ - 1900 : year_ - 2000;
        std::snprintf(number, sizeof number, "%02d", shown);
      } else if (d == "H2") {
        shown = year_ == 0 ? 0 : year_ - 1988;
        std::snprintf(number, sizeof number, "%02d", shown);
      } else if (d == "MM") {
        std::snprintf(number, sizeof number, "%02d", month_);
      } else if (d == "DD") {
        std::snprintf(number, sizeof number, "%02d", day_);
      } else {
        SetError(kCutSyntax);
        return false;
      }
      *out += number;
      i += 3;
    } else if (c == '\\') {
      if (i + 1 >= value.size()) {
        ++i;
      } else if (value[i + 1] == 'n') {
        *out += '\n';
        i += 2;
      } else {
        ++i;  // the backslash is dropped; the character follows as it stands
      }
    } else {
      size_t n = IsLead(value, i) ? 2 : 1;
      out->append(value, i, n);
      i += n;
    }
  }
  return true;
}

void CHFNewsCutEngine::WriteText(const std::string& text, std::string* item) const {
  const std::vector<CutPatternPair>& pairs = current_.changeWord;
  if (pairs.empty()) {
    *item += text;
    return;
  }
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const CutPatternPair& pair : pairs) {
      // An empty find text would match everywhere without moving on: it is passed over.
      if (!pair.first.empty() && text.compare(i, pair.first.size(), pair.first) == 0) {
        *item += pair.second;
        i += pair.first.size();
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    size_t n = IsLead(text, i) ? 2 : 1;
    item->append(text, i, n);
    i += n;
  }
}

void CHFNewsCutEngine::DeleteBlock(const CutPatternPair& pair, size_t written) {
  uint64_t afterStart = input_->Tell();
  std::string line;
  for (;;) {
    uint64_t lineStart = input_->Tell();
    if (!input_->ReadLine(&line)) {
      input_->Seek(afterStart);
      return;
    }
    std::string copy = line;
    uint64_t restart = lineStart;
    if (MatchPattern(pair.second, &copy, &restart)) {
      if (pair.key == kDelN) input_->Seek(restart);
      return;
    }
    if (written > 0) {
      for (const CutPatternEntry& e : current_.delimit) {
        if (e.key != kDelimitAN) continue;
        std::string other = line;
        if (MatchPattern(e.pattern, &other, nullptr)) {
          input_->Seek(afterStart);
          return;
        }
      }
    }
  }
}

int CHFNewsCutEngine::Cut(std::string* itemFile, std::string* text) {
  if (itemFile) itemFile->clear();
  if (text) text->clear();
  if (!input_ || ended_) return 1;

  std::string path;
  UniqueHandle file;
  if (itemFile) {
    for (;;) {
      path = outputBase_ + std::to_string(itemNumber_) + ".txt";
      file.reset(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file) break;
      // Never over a file that is there: the next free base takes the item.
      if (GetLastError() != ERROR_FILE_EXISTS || outputVariant_ >= kMaxVariants) {
        SetError(kCutCannotOpen);
        return 0;
      }
      outputBase_ = documentStem_ + "(" + std::to_string(++outputVariant_) + ")";
    }
  }

  std::string item;
  size_t lines = 0;
  bool writing = true;
  auto writeFrame = [&](const std::vector<std::string>& values) {
    if (!topFound_) return;
    std::string frame;
    for (const std::string& v : values)
      if (!ExpandHeaderText(v, &frame)) return;
    WriteText(frame, &item);
  };
  writeFrame(current_.header);

  std::string line;
  for (;;) {
    uint64_t lineStart = input_->Tell();
    if (!input_->ReadLine(&line)) break;
    if (!recognised_) {
      WriteText(line + "\n", &item);
      ++lines;
      continue;
    }
    UpdateFlags(line);
    if (writing) {
      for (const CutPatternPair& pair : current_.del)
        if (MatchPattern(pair.first, &line, nullptr)) DeleteBlock(pair, lines);
    }
    bool stop = false;
    for (const CutPatternEntry& e : current_.delEnd) {
      if (!MatchPattern(e.pattern, &line, nullptr)) continue;
      if (e.key == kDelEndN && writing) {
        WriteText(line + "\n", &item);
        ++lines;
      }
      ended_ = 1;
      stop = true;
      break;
    }
    if (stop) break;
    if (lines > 0) {
      for (const CutPatternEntry& e : current_.delimit) {
        uint64_t restart = lineStart;
        if (!MatchPattern(e.pattern, &line, &restart)) continue;
        if (e.key == kDelimitAN) input_->Seek(restart);
        stop = true;
        break;
      }
      if (stop) break;
    }
    if (!writing) continue;
    bool started = false;
    for (const CutPatternEntry& e : current_.delStart) {
      if (!MatchPattern(e.pattern, &line, nullptr)) continue;
      if (e.key == kDelStartN) {
        WriteText(line + "\n", &item);
        ++lines;
      }
      writing = false;
      started = true;
      break;
    }
    if (started) continue;
    WriteText(line + "\n", &item);
    ++lines;
  }

  if (lines == 0) {
    if (file) {
      file.reset();
      DeleteFileA(path.c_str());
    }
    return 1;
  }
  writeFrame(current_.footer);
  if (!file) {
    *text = std::move(item);
  } else {
    // Text mode: every line feed is written as CR LF.
    std::string bytes;
    bytes.reserve(item.size() + lines);
    for (char c : item) {
      if (c == '\n') bytes += '\r';
      bytes += c;
    }
    DWORD done = 0;
    bool ok = WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &done, nullptr) && done == bytes.size();
    file.reset();
    if (!ok) {
      SetError(kCutWriteFailed);
      return 0;
    }
    *itemFile = path;
  }
  ++itemNumber_;
  return 1;
}
