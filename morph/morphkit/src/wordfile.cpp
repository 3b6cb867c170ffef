// Word files read line by line for batch registration, the reject file of the words that could
// not be registered, and the list file of a dictionary's registered words. All three are CP932
// text with CR LF line ends; one of each is open at a time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browse.h"
#include "edit.h"
#include "library.h"
#include "morph/kana.h"
#include "syspath.h"
#include "wordfile.h"
#include "words.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace morphkit {
namespace {

constexpr size_t kChunk = 2048;
constexpr size_t kLineLimit = 250;

const char* const kKinds[] = {"!!KORIMO2", "!!KORIMO1", "!!MAVLIT10", "!!MAVLIT11"};

// Kind-1 part-of-speech numbers 1-33 and the index each stands for.
const uint8_t kKind1Index[33] = {1,  4,  5,  6,  8,  9,  10, 11, 18, 41, 15, 16, 17, 19, 21, 13, 23,
                                 24, 25, 26, 27, 32, 28, 29, 30, 31, 33, 34, 35, 36, 37, 39, 14};

// The older names of kind 1 that differ from the current names of their index.
struct OldName {
  const char* name;
  int index;
};
const OldName kOldNames[] = {{"一般名詞", 1}, {"固有人名", 4}, {"接尾辞", 21}, {"ハ行五段", 32}};

struct WordFile {
  pel::win32::UniqueHandle file;
  int kind = 0;
  uint64_t size = 0;
  uint64_t consumed = 0;  // bytes taken from the file into lines
  std::vector<uint8_t> buffer;
  size_t at = 0;
  bool eof = false;
  bool readError = false;
};

WordFile& WF() {
  static WordFile f;
  return f;
}

// An output file with the disk check before every write.
struct OutFile {
  pel::win32::UniqueHandle file;
  std::string folder;
  bool wroteLine = false;
  uint32_t attemptsAtStart = 0;
};

OutFile& Reject() {
  static OutFile f;
  return f;
}
OutFile& List() {
  static OutFile f;
  return f;
}

// 0, -1 a write failure, -2 the disk is full.
int16_t Write(OutFile& f, const std::string& text) {
  if (!f.file) return -1;
  DWORD sectors = 0, bytes = 0, clusters = 0, total = 0;
  if (GetDiskFreeSpaceA(f.folder.c_str(), &sectors, &bytes, &clusters, &total) &&
      uint64_t(clusters) * sectors * bytes < text.size())
    return -2;
  DWORD n = 0;
  if (!WriteFile(f.file.get(), text.data(), DWORD(text.size()), &n, nullptr) || n != text.size())
    return GetLastError() == ERROR_DISK_FULL ? -2 : -1;
  return 0;
}

std::string Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char s[32];
  std::snprintf(s, sizeof s, "%02u/%02u/%02u %02u:%02u", unsigned(t.wYear % 100), unsigned(t.wMonth),
                unsigned(t.wDay), unsigned(t.wHour), unsigned(t.wMinute));
  return s;
}

std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return ".";
  std::string folder = path.substr(0, cut == 0 ? 1 : cut);
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  return folder;
}

// Opens an output file: -2 path not acceptable, -3 read-only, -1 missing while appending or
// another failure, -4 in use.
int16_t Create(OutFile& f, bool append, const char* path, const std::string& header) {
  f.file.reset();
  if (!path || !CheckDictionaryPath(path, PathUse::Writable)) return -2;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return -3;
  if (append && attributes == INVALID_FILE_ATTRIBUTES) return -1;
  const HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               append ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION ? -4 : -1;
  f.file.reset(h);
  f.folder = FolderOf(path);
  f.wroteLine = false;
  f.attemptsAtStart = Session().attempts;
  if (append) {
    // Written at the end, over a final end-of-file byte.
    LARGE_INTEGER size{}, move{};
    GetFileSizeEx(h, &size);
    if (size.QuadPart > 0) {
      move.QuadPart = size.QuadPart - 1;
      SetFilePointerEx(h, move, nullptr, FILE_BEGIN);
      char last = 0;
      DWORD n = 0;
      if (ReadFile(h, &last, 1, &n, nullptr) && n == 1 && last == 0x1A) {
        SetFilePointerEx(h, move, nullptr, FILE_BEGIN);
        SetEndOfFile(h);
      }
    }
    move.QuadPart = 0;
    SetFilePointerEx(h, move, nullptr, FILE_END);
  }
  if (Write(f, header) != 0) {
    f.file.reset();
    return -1;
  }
  return 0;
}

int16_t CloseOut(OutFile& f, const std::string& noLines) {
  if (!f.file) return -1;
  int16_t r = 0;
  if (!f.wroteLine && Write(f, noLines + "\r\n") != 0) r = -1;
  if (!CloseHandle(f.file.release())) r = -1;  // a failed close is a failed write
  return r;
}

// ------------------------------------------------------------------------------ word files

// The next line (without its end); false at the end of the file. `tooLong` when the line
// passes the limit (the rest of it is skipped).
bool NextLine(WordFile& w, std::string* line, bool* tooLong) {
  line->clear();
  *tooLong = false;
  for (;;) {
    if (w.at == w.buffer.size()) {
      if (w.eof) return !line->empty() || *tooLong;
      w.buffer.resize(kChunk);
      DWORD n = 0;
      if (!ReadFile(w.file.get(), w.buffer.data(), DWORD(kChunk), &n, nullptr)) {
        w.readError = true;
        w.buffer.clear();
        w.at = 0;
        return false;
      }
      w.buffer.resize(n);
      w.at = 0;
      if (n == 0) {
        w.eof = true;
        continue;
      }
    }
    const uint8_t c = w.buffer[w.at++];
    ++w.consumed;
    if (c == '\r' || c == '\n' || c == 0x1A) return true;
    if (line->size() < kLineLimit) line->push_back(char(c));
    else *tooLong = true;
  }
}

uint16_t Pair(const std::string& s, size_t i) { return uint16_t((uint8_t(s[i]) << 8) | uint8_t(s[i + 1])); }

// Splits a line into its fields; false when it breaks the rules of the format.
bool SplitFields(const std::string& line, int kind, std::vector<std::string>* fields) {
  fields->clear();
  if (line.find('\t') != std::string::npos) {
    if (kind == 1 || kind == 2) return false;
    size_t start = 0;
    for (;;) {
      const size_t tab = line.find('\t', start);
      fields->push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) return true;
      start = tab + 1;
    }
  }
  // The separator at i: its length, or 0.
  auto separator = [&](size_t i) -> size_t {
    const uint8_t c = uint8_t(line[i]);
    if (c == ',' || c == 0xA4) return 1;
    if (morph::kana::IsLeadByte(c) && i + 1 < line.size() && (Pair(line, i) == 0x8141 || Pair(line, i) == 0x8143)) return 2;
    return 0;
  };
  size_t i = 0;
  for (;;) {
    std::string field;
    // A quote of either width, closed by the same one.
    size_t quote = 0;
    std::string opening;
    if (i < line.size() && (line[i] == '"' || line[i] == '\'')) {
      quote = 1;
    } else if (i + 1 < line.size() && (Pair(line, i) == 0x8168 || Pair(line, i) == 0x8166)) {
      quote = 2;
    }
    if (quote) {
      opening = line.substr(i, quote);
      i += quote;
      for (;;) {
        if (i >= line.size()) return false;
        if (line.compare(i, quote, opening) == 0) {
          i += quote;
          break;
        }
        const size_t n = morph::kana::IsLeadByte(uint8_t(line[i])) && i + 1 < line.size() ? 2 : 1;
        field.append(line, i, n);
        i += n;
      }
      if (i < line.size() && separator(i) == 0) return false;
    } else {
      while (i < line.size() && separator(i) == 0) {
        const size_t n = morph::kana::IsLeadByte(uint8_t(line[i])) && i + 1 < line.size() ? 2 : 1;
        field.append(line, i, n);
        i += n;
      }
    }
    fields->push_back(std::move(field));
    if (i >= line.size()) return true;
    i += separator(i);
  }
}

// The part-of-speech index of a field of a word file, 0 when it names none.
int ResolvePos(const std::string& field, int kind) {
  if (field.empty()) return 1;
  if (field.size() > kPosNameLimit) return 0;
  if (std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int n = std::atoi(field.c_str());
    if (kind == 1) return n >= 1 && n <= 33 ? kKind1Index[n - 1] : 0;
    return n >= 1 && n <= kPosCount ? n : 0;
  }
  if (kind == 1)
    for (const OldName& o : kOldNames)
      if (field == o.name) return o.index;
  return PosIndex(field);
}

// Checks the fields of a word line in the order of the reject codes.
int16_t CheckLine(const std::string& word, const std::string& reading, int pos, const std::vector<std::string>& cands,
                  std::string* half) {
  if (word.size() > kFieldLimit) return MORPH_LINE_WORD_LENGTH;
  if (!WordCharsOk(word)) return MORPH_LINE_WORD_CHARS;
  const int r = ConvertReading(reading, half);
  if (r == -1) return MORPH_LINE_READING_LENGTH;
  if (r == -2) return MORPH_LINE_READING_CHARS;
  if (pos == 0) return MORPH_LINE_PART_OF_SPEECH;
  std::vector<KahenForm> forms;
  if (pos == kPosKahen && !KahenForms(word, reading, Session().batch, &forms)) return MORPH_LINE_PART_OF_SPEECH;
  for (const auto& c : cands) {
    if (c.size() > kFieldLimit) return MORPH_LINE_CANDIDATE_LENGTH;
    if (!CandidateCharsOk(c)) return MORPH_LINE_CANDIDATE_CHARS;
  }
  for (size_t i = 0; i < cands.size(); ++i) {
    if (cands[i].empty()) continue;
    if (cands[i] == word) return MORPH_LINE_CANDIDATE_IS_WORD;
    for (size_t j = 0; j < i; ++j)
      if (cands[j] == cands[i]) return MORPH_LINE_CANDIDATE_REPEATED;
  }
  return 0;
}

int16_t Progress(const WordFile& w) {
  return w.size ? int16_t(std::min<uint64_t>(w.consumed * 100 / w.size, 100)) : 100;
}

}  // namespace

std::string WordLine(const UserWordRecord* r) {
  std::string line = Field(r->word) + "\t" + Field(r->reading) + "\t" + Field(r->partOfSpeech, kPosNameLimit);
  for (const char* c : {r->candidate1, r->candidate2, r->candidate3})
    if (c && *c) line.append(1, '\t').append(Field(c));
  return line;
}

}  // namespace morphkit

using namespace morphkit;

extern "C" int16_t Morph_OpenWordFile(const char* path) {
  WordFile& w = WF();
  w = WordFile{};
  if (!path || !CheckDictionaryPath(path, PathUse::Analysis)) return -3;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  const HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION ? -4 : -1;
  w.file.reset(h);
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  w.size = uint64_t(size.QuadPart);
  std::string first;
  bool tooLong;
  if (!NextLine(w, &first, &tooLong) || tooLong) {
    w.file.reset();
    return -2;
  }
  while (!first.empty() && (first.back() == ' ' || first.back() == '\t')) first.pop_back();
  for (char& c : first)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  w.kind = -1;
  for (int k = 0; k < 4; ++k)
    if (first == kKinds[k]) w.kind = k;
  if (w.kind < 0) {
    w.file.reset();
    return -2;
  }
  return 0;
}

extern "C" int16_t Morph_CloseWordFile() {
  WordFile& w = WF();
  if (!w.file) return -1;
  w = WordFile{};
  return 0;
}

extern "C" int16_t Morph_ReadWord(UserWordRecord* r) {
  WordFile& w = WF();
  if (!w.file || !r) return MORPH_REG_READ_ERROR;
  std::string line;
  bool tooLong = false;
  for (;;) {
    if (!NextLine(w, &line, &tooLong)) {
      if (w.readError) return MORPH_REG_READ_ERROR;
      r->number = 100;
      return 1;
    }
    if (tooLong || (!line.empty() && line.compare(0, 2, "!!") != 0)) break;
  }
  CopyOut(r->line, MORPH_LINE_ROOM, line + "\r\n");
  r->number = Progress(w);
  std::vector<std::string> f;
  if (tooLong || !SplitFields(line, w.kind, &f)) return MORPH_LINE_FORMAT;
  // Field order by kind, and where the part of speech stands.
  const size_t most = w.kind == 0 ? 6 : w.kind == 1 ? 5 : 3;
  const size_t posAt = w.kind == 1 ? 1 : 2;
  if (f.size() > most) return MORPH_LINE_FORMAT;
  // A line that stops right after the separator before the part of speech is cut short.
  if (f.size() == posAt + 1 && f[posAt].empty()) return MORPH_LINE_FORMAT;
  f.resize(most);
  std::string word, reading, posField;
  std::vector<std::string> cands;
  switch (w.kind) {
    case 0: word = f[0], reading = f[1], posField = f[2], cands = {f[3], f[4], f[5]}; break;
    case 1: word = f[0], posField = f[1], cands = {f[2], f[3], f[4]}; break;
    default: reading = f[0], word = f[1], posField = f[2]; break;
  }
  const int pos = ResolvePos(posField, w.kind);
  std::string half;
  if (const int16_t bad = CheckLine(word, reading, pos, cands, &half)) return bad;
  cands.resize(3);
  CopyOut(r->word, MORPH_WORD_ROOM, word);
  CopyOut(r->reading, MORPH_WORD_ROOM, half);
  CopyOut(r->partOfSpeech, MORPH_POS_ROOM, PosName(pos));
  CopyOut(r->candidate1, MORPH_WORD_ROOM, cands[0]);
  CopyOut(r->candidate2, MORPH_WORD_ROOM, cands[1]);
  CopyOut(r->candidate3, MORPH_WORD_ROOM, cands[2]);
  return 0;
}

extern "C" int16_t Morph_RegisterFromWordFile(UserWordRecord* r) {
  if (!r) return MORPH_REG_READ_ERROR;
  EditSession& S = Session();
  int16_t result = Morph_ReadWord(r);
  if (result == 1 || result == MORPH_REG_READ_ERROR) return result;
  const int16_t progress = r->number;
  if (result == 0) {
    result = Morph_RegisterWord(r);
  } else {
    // A refused line counts like a refused word.
    ++S.attempts;
    ++S.rejected;
    r->number = 0;
  }
  r->registered = S.registered;
  r->rejected = S.rejected;
  if (result != 0 && Reject().file) {
    const int16_t w = Morph_WriteReject(result, r);
    if (w) result = w == -2 ? MORPH_REG_DISK_FULL : MORPH_REG_READ_ERROR;
  }
  r->number = progress;
  return result;
}

extern "C" int16_t Morph_CreateRejectFile(int16_t append, const char* path, const char* dictionaryName,
                                          const char* sourceFileName, int16_t merge) {
  const std::string dic = Field(dictionaryName, 256), source = Field(sourceFileName, 256);
  std::string header = "!!KORIMO2\r\n";
  if (merge)
    header += "!!旧辞書マージ;未登録単語ファイル\r\n!!読み出し辞書;" + source + "\r\n!!書き込み辞書;" + dic + "\r\n";
  else
    header += "!!一括登録;未登録単語ファイル\r\n!!対象辞書;" + dic + "\r\n!!単語ファイル;" + source + "\r\n";
  header += "!!出力日時;" + Now() + "\r\n\r\n";
  return Create(Reject(), append == 1, path, header);
}

extern "C" int16_t Morph_WriteReject(int16_t code, UserWordRecord* r) {
  if (!r || !ResultMessage(code)) return -1;
  std::string line = r->line && *r->line ? Field(r->line, MORPH_LINE_ROOM) : WordLine(r);
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) line += "\r\n";
  std::string message = ResultMessage(code);
  const uint8_t bits = uint8_t(r->number);
  if ((code == MORPH_REG_EXISTS || code == MORPH_REG_TOO_MANY_CANDIDATES) && (bits & 7)) {
    message += "（訂正候補";
    bool first = true;
    for (int i = 0; i < 3; ++i) {
      if (!(bits & (1 << i))) continue;
      if (!first) message += "，";
      message += char('1' + i);
      first = false;
    }
    message += "）";
  }
  const int16_t w = Write(Reject(), line + message + "\r\n");
  if (w == 0) Reject().wroteLine = true;
  return w;
}

extern "C" int16_t Morph_CloseRejectFile() {
  OutFile& f = Reject();
  const bool read = Session().attempts != f.attemptsAtStart;
  return CloseOut(f, read ? "!!未登録単語はありません" : "!!対象単語はありません");
}

extern "C" int16_t Morph_CreateListFile(int16_t append, const char* path, const char* dictionaryName) {
  const std::string header =
      "!!KORIMO2\r\n!!一覧出力\r\n!!対象辞書;" + Field(dictionaryName, 256) + "\r\n!!出力日時;" + Now() + "\r\n\r\n";
  return Create(List(), append == 1, path, header);
}

extern "C" int16_t Morph_WriteListWord(UserWordRecord* r) {
  if (!r) return -1;
  const int16_t w = Write(List(), WordLine(r) + "\r\n");
  if (w == 0) List().wroteLine = true;
  return w;
}

extern "C" int16_t Morph_ListNextWord(UserWordRecord* r) {
  if (!r) return -1;
  const int16_t result = Morph_NextWord(r);
  if (result == 1)
    if (const int16_t w = Morph_WriteListWord(r)) return w;
  r->number = result == 0 ? 100 : RangeProgress();
  return result;
}

extern "C" int16_t Morph_CloseListFile() { return CloseOut(List(), "!!出力単語はありません"); }
