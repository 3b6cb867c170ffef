// Writer and reader of the registration-info file.
#include "keeperdata/regfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "regutil.h"
#include "win32/codepage.h"

namespace keeperdata {
namespace {

using detail::ReadWholeFile;

constexpr int kMaxSources = 50;
#ifndef ERROR_NETWORK_ACCESS_DENIED
constexpr DWORD ERROR_NETWORK_ACCESS_DENIED = 65;
#endif
const char kAutoCutter[] = "LOG 自動選択";

enum class Step { kOpen, kCreate, kWrite, kRead };

// The message for a failed file step, from the system error code.
int FileMessage(DWORD e, Step step) {
  if ((e >= 600 && e <= 750) || (e >= 999 && e <= 10101)) return 3322;
  switch (e) {
    case ERROR_FILE_NOT_FOUND: case ERROR_NO_MORE_FILES:
      return 3320;
    case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME: case ERROR_BAD_PATHNAME: case ERROR_ALREADY_EXISTS:
    case ERROR_DIRECTORY:
      return 3301;
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: case ERROR_LOCK_FAILED:
      return step == Step::kCreate ? 3309 : 3297;
    case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY:
      return 3296;
    case ERROR_INVALID_DRIVE:
      return 3299;
    case ERROR_WRITE_PROTECT:
      return 3298;
    case ERROR_NOT_READY:
      return 3307;
    case ERROR_NETWORK_ACCESS_DENIED:
      return 3329;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL:
      return 3300;
    case ERROR_FILENAME_EXCED_RANGE:
      return 3321;
    default:
      break;
  }
  switch (step) {
    case Step::kOpen: return 3324;
    case Step::kCreate: return 3323;
    case Step::kWrite: return 3334;
    default: return 3335;
  }
}

PortResult Failed(int id) {
  PortResult r;
  r.messageId = id;
  return r;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

std::string Int(long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%ld", v);
  return buf;
}

// ---- writing

class Writer {
 public:
  void Line(const std::string& s) {
    out_ += s;
    out_ += "\r\n";
    ++lines_;
  }
  void Key(const char* key, const std::string& value) { Line(std::string(key) + "=" + value); }
  void Key(const char* key, long value) { Key(key, Int(value)); }
  int lines() const { return lines_; }
  const std::string& bytes() const { return out_; }

 private:
  std::string out_;
  int lines_ = 0;
};

const char* TypeWord(SourceType t) {
  switch (t) {
    case SourceType::kWww: return "WWW";
    case SourceType::kMail: return "Mail";
    case SourceType::kFile: return "File";
    default: return "Log";
  }
}

// The definition number of a log source's URL, or -1.
int LogNumber(const std::string& url) {
  static const char kPrefix[] = "x-Log:///";
  size_t n = sizeof kPrefix - 1;
  if (url.size() <= n || !EqualNoCase(url.substr(0, n), kPrefix)) return -1;
  if (!std::isdigit(static_cast<unsigned char>(url[n]))) return -1;
  long v = 0;
  for (size_t i = n; i < url.size() && std::isdigit(static_cast<unsigned char>(url[i])); ++i) {
    v = v * 10 + (url[i] - '0');
    if (v > 0x7FFFFFFF) return -1;
  }
  return static_cast<int>(v);
}

void WriteSource(Writer& w, const PortSource& s) {
  w.Line("[Source]");
  w.Key("URL", EncodeUrl(s.url));
  w.Key("Type", TypeWord(s.type));
  if (s.type == SourceType::kWww) {
    w.Key("WebType", s.webType);
    w.Key("Name", s.name);
    if (s.webType == 2) w.Key("SubFolder", s.subFolder ? 1 : 0);
    if (s.webType == 1 || s.webType == 2) {
      w.Key("Level", s.level.value_or(0));
      w.Key("SearchAll", s.searchAll.value_or(false) ? 1 : 0);
      w.Key("Image", s.image.value_or(false) ? 1 : 0);
      w.Key("BackGround", s.background.value_or(false) ? 1 : 0);
      w.Key("Frame", s.frame.value_or(false) ? 1 : 0);
      w.Key("Meta", s.meta.value_or(false) ? 1 : 0);
    }
  } else if (s.type != SourceType::kLog) {
    w.Key("SubFolder", s.subFolder ? 1 : 0);
    if (s.type == SourceType::kMail && !s.option.empty()) w.Key("Option", EncodeBase64(s.option));
  }
  w.Line("");
}

bool WriteSchedule(Writer& w, const PortSchedule& s) {
  if (s.oneOff) return false;
  char time[64];
  const char* type;
  if (s.kind == ScheduleKind::kOnce) {
    time_t t = s.when;
    struct tm lt;
    if (!localtime_r(&t, &lt)) return false;
    std::strftime(time, sizeof time, "%Y/%m/%d;%H:%M", &lt);
    type = "Once";
  } else {
    std::snprintf(time, sizeof time, "%02d:%02d", s.hour, s.minute);
    type = s.kind == ScheduleKind::kEveryday ? "Everyday" : "Everyweek";
  }
  w.Line("[Schedule]");
  w.Key("Type", type);
  if (s.kind == ScheduleKind::kEveryweek) w.Key("DayOfWeek", s.dayOfWeek);
  w.Key("Time", time);
  w.Key("Command", s.command == 3 ? "Rebuild" : "Update");
  w.Line("");
  return true;
}

// ---- reading

struct Section {
  std::string name;
  int line = 0;
  std::map<std::string, std::string> keys;  // upper-cased key -> value

  const std::string* Get(const char* key) const {
    auto it = keys.find(Upper(key));
    return it == keys.end() ? nullptr : &it->second;
  }
};

// Lines without their CR LF or LF.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(pos, end - pos));
    if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
    pos = end + 1;
  }
  return lines;
}

// Splits the file into sections; key lines before the first header are dropped.
std::vector<Section> Parse(const std::string& bytes) {
  std::vector<Section> out;
  int number = 0;
  for (const std::string& line : SplitLines(bytes)) {
    ++number;
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';') continue;
    if (line[first] == '[') {
      size_t close = line.find(']', first + 1);
      Section s;
      s.name = Trim(line.substr(first + 1, close == std::string::npos ? std::string::npos : close - first - 1));
      s.line = number;
      out.push_back(std::move(s));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos || out.empty()) continue;
    out.back().keys[Upper(Trim(line.substr(0, eq)))] = Trim(line.substr(eq + 1));
  }
  return out;
}

bool ParseInt(const std::string& s, long* out) {
  if (s.empty()) return false;
  char* end;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end || errno) return false;
  *out = v;
  return true;
}

// Decimal numbers separated by the given characters, blanks and tabs allowed around them;
// nothing but blanks after the last.
bool ParseFields(const std::string& s, const char* seps, long* out, int count) {
  size_t p = 0;
  for (int i = 0; i < count; ++i) {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    size_t b = p;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
    if (p == b || p - b > 9) return false;
    out[i] = std::strtol(s.substr(b, p - b).c_str(), nullptr, 10);
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    if (i + 1 < count) {
      if (p >= s.size() || s[p] != seps[i]) return false;
      ++p;
    }
  }
  return p == s.size();
}

bool ParseFlag(const Section& s, const char* key, std::optional<bool>* out) {
  const std::string* v = s.Get(key);
  long n;
  if (v && ParseInt(*v, &n)) *out = n != 0;
  return true;
}

std::string FolderKey(const std::string& f) {
  std::string s = Upper(f);
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

class Importer {
 public:
  Importer(const std::string& path, ImportTarget* target, const ImportOptions& options, RegistrationLog* log)
      : path_(path), target_(target), options_(options), log_(log) {
    now_ = options.now ? options.now : time(nullptr);
  }

  PortResult Run() {
    std::string bytes;
    DWORD error = 0;
    if (!ReadWholeFile(path_, &bytes, &error)) return Failed(FileMessage(error, Step::kOpen));
    // A text-mode read stops at Ctrl-Z.
    size_t eof = bytes.find('\x1A');
    if (eof != std::string::npos) bytes.resize(eof);
    for (const Section& s : Parse(bytes)) {
      std::string name = Upper(s.name);
      if (name == "SOURCE") {
        Source(s);
      } else if (name == "BBSLOG") {
        Log(s);
      } else if (name == "SCHEDULE") {
        Schedule(s);
      }
    }
    Finish();
    PortResult r;
    r.ok = true;
    r.newLogDefinition = newLog_;
    return r;
  }

 private:
  void Report(int line, int number) {
    if (log_) log_->Message(path_, line, number);
  }

  void Add(const PortSource& src, int line) {
    if (target_->SourceCount() >= kMaxSources) {
      Report(line, 24);
      return;
    }
    bool replaced = target_->RemoveSource(src.url);
    if (!target_->AddSource(src)) {
      Report(line, 26);
    } else if (replaced) {
      Report(line, 2);
    }
  }

  void Source(const Section& s) {
    const std::string* url = s.Get("URL");
    const std::string* type = s.Get("Type");
    if (!url) return Report(s.line, 8);
    if (!type) return Report(s.line, 4);
    PortSource src;
    std::string t = Upper(*type);
    if (t == "WWW") {
      src.type = SourceType::kWww;
    } else if (t == "MAIL") {
      src.type = SourceType::kMail;
    } else if (t == "FILE") {
      src.type = SourceType::kFile;
    } else if (t == "LOG") {
      src.type = SourceType::kLog;
    } else {
      return Report(s.line, 5);
    }
    src.url = DecodeUrl(*url);
    long n;
    switch (src.type) {
      case SourceType::kWww: {
        const std::string* web = s.Get("WebType");
        if (!web) return Report(s.line, 6);
        if (!ParseInt(*web, &n) || n < 1 || n > 4) return Report(s.line, 7);
        src.webType = static_cast<int>(n);
        const std::string* name = s.Get("Name");
        if (!name) return Report(s.line, 9);
        src.name = *name;
        if (src.webType == 2) {
          const std::string* sub = s.Get("SubFolder");
          if (sub && ParseInt(*sub, &n)) src.subFolder = n != 0;
        }
        if (src.webType <= 2) {
          const std::string* level = s.Get("Level");
          if (level && ParseInt(*level, &n) && n >= 0 && n <= 0x7FFFFFFF) src.level = static_cast<int>(n);
          ParseFlag(s, "SearchAll", &src.searchAll);
          ParseFlag(s, "Image", &src.image);
          ParseFlag(s, "BackGround", &src.background);
          ParseFlag(s, "Frame", &src.frame);
          ParseFlag(s, "Meta", &src.meta);
        }
        return Add(src, s.line);
      }
      case SourceType::kMail:
      case SourceType::kFile: {
        const std::string* sub = s.Get("SubFolder");
        if (sub && ParseInt(*sub, &n)) src.subFolder = n != 0;
        const std::string* option = s.Get("Option");
        if (src.type == SourceType::kMail && option) src.option = DecodeBase64(*option);
        return Add(src, s.line);
      }
      default: {
        int number = LogNumber(src.url);
        if (number < 0) return Report(s.line, 10);
        if (logSources_.count(number)) Report(s.line, 2);
        logSources_[number] = s.line;
        return;
      }
    }
  }

  void Log(const Section& s) {
    const std::string* id = s.Get("ID");
    const std::string* name = s.Get("Name");
    const std::string* path = s.Get("Path");
    if (!id) return Report(s.line, 12);
    if (!name) return Report(s.line, 13);
    if (!path) return Report(s.line, 14);
    long n;
    if (!ParseInt(*id, &n) || n < 0 || n > 0x7FFFFFFF) return Report(s.line, 12);
    LogDefinition d;
    d.number = static_cast<int>(n);
    d.name = *name;
    d.folder = *path;
    if (const std::string* ext = s.Get("Extension")) d.extension = *ext;
    std::string cutter = s.Get("Cutter") ? *s.Get("Cutter") : "";
    bool known = cutter.size() >= 3 && cutter.compare(0, 3, "LOG") == 0 &&
                 std::find(options_.cutterSections.begin(), options_.cutterSections.end(), cutter) !=
                     options_.cutterSections.end();
    if (!known) {
      if (!cutter.empty() && cutter != kAutoCutter) Report(s.line, 3);
      cutter = kAutoCutter;
    }
    d.cutter = cutter;
    d.subFolder = 0;  // the file carries no SubFolder: definitions come and compare as 0
    logs_[d.number] = {d, s.line};
  }

  void Schedule(const Section& s) {
    const std::string* command = s.Get("Command");
    if (!command) return Report(s.line, 16);
    PortSchedule sc;
    std::string c = Upper(*command);
    if (c == "UPDATE") {
      sc.command = 2;
    } else if (c == "REBUILD") {
      sc.command = 3;
    } else {
      return Report(s.line, 17);
    }
    const std::string* time = s.Get("Time");
    if (!time) return Report(s.line, 18);
    const std::string* type = s.Get("Type");
    if (!type) return Report(s.line, 19);
    std::string t = Upper(*type);
    long f[5];
    if (t == "ONCE") {
      sc.kind = ScheduleKind::kOnce;
      if (!ParseFields(*time, "//;:", f, 5) || f[0] < 1970 || f[0] > 2037 || f[1] < 1 || f[1] > 12 || f[2] < 1 ||
          f[2] > 31 || f[3] > 23 || f[4] > 59) {
        return Report(s.line, 21);
      }
      struct tm lt = {};
      lt.tm_year = static_cast<int>(f[0] - 1900);
      lt.tm_mon = static_cast<int>(f[1] - 1);
      lt.tm_mday = static_cast<int>(f[2]);
      lt.tm_hour = static_cast<int>(f[3]);
      lt.tm_min = static_cast<int>(f[4]);
      lt.tm_isdst = -1;
      time_t when = mktime(&lt);
      if (when == static_cast<time_t>(-1) || lt.tm_mday != f[2]) return Report(s.line, 21);
      sc.when = when;
      sc.hour = static_cast<int>(f[3]);
      sc.minute = static_cast<int>(f[4]);
      if (when < now_) return Report(s.line, 1);
    } else if (t == "EVERYDAY" || t == "EVERYWEEK") {
      sc.kind = t == "EVERYDAY" ? ScheduleKind::kEveryday : ScheduleKind::kEveryweek;
      if (!ParseFields(*time, ":", f, 2) || f[0] > 23 || f[1] > 59) return Report(s.line, 21);
      sc.hour = static_cast<int>(f[0]);
      sc.minute = static_cast<int>(f[1]);
      if (sc.kind == ScheduleKind::kEveryweek) {
        const std::string* day = s.Get("DayOfWeek");
        if (!day) return Report(s.line, 22);
        if (day->size() != 1 || (*day)[0] < '0' || (*day)[0] > '6') return Report(s.line, 23);
        sc.dayOfWeek = (*day)[0] - '0';
      }
    } else {
      return Report(s.line, 20);
    }
    for (const PortSchedule& have : target_->Schedules()) {
      if (have.kind != sc.kind) continue;
      bool same = sc.kind == ScheduleKind::kOnce ? have.when == sc.when
                  : sc.kind == ScheduleKind::kEveryday
                      ? have.hour == sc.hour && have.minute == sc.minute
                      : have.dayOfWeek == sc.dayOfWeek && have.hour == sc.hour && have.minute == sc.minute;
      if (same) return Report(s.line, 25);
    }
    target_->AddSchedule(sc);
  }

  void Finish() {
    for (const auto& [number, line] : logSources_) {
      auto it = logs_.find(number);
      if (it == logs_.end()) {
        Report(line, 11);
        continue;
      }
      const LogDefinition& d = it->second.first;
      int logLine = it->second.second;
      int local = -1;
      bool clash = false;
      for (const LogDefinition& have : target_->LogDefinitions()) {
        if (have.name != d.name) continue;
        if (FolderKey(have.folder) == FolderKey(d.folder) && EqualNoCase(have.extension, d.extension) &&
            have.cutter == d.cutter && have.subFolder == d.subFolder) {
          local = have.number;
        } else {
          clash = true;
        }
        break;
      }
      if (clash) {
        Report(logLine, 15);
        continue;
      }
      if (local < 0) {
        local = target_->AddLogDefinition(d);
        if (local < 0) {
          Report(logLine, 27);
          continue;
        }
        newLog_ = true;
      }
      PortSource src;
      src.type = SourceType::kLog;
      src.url = "x-Log:///" + Int(local);
      src.name = d.name;
      Add(src, line);
    }
  }

  std::string path_;
  ImportTarget* target_;
  const ImportOptions& options_;
  RegistrationLog* log_;
  time_t now_;
  std::map<int, int> logSources_;                                 // number -> line
  std::map<int, std::pair<LogDefinition, int>> logs_;             // ID -> definition, line
  bool newLog_ = false;
};

}  // namespace

std::string EncodeUrl(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    // Blanks are encoded too, so that the reader's trimming cannot drop one at either end.
    if (c > 0x20 && c < 0x7F && c != '%') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string DecodeUrl(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string EncodeBase64(const std::string& bytes) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    for (int k = 3; k >= 0; --k) out += kAlphabet[(v >> (6 * k)) & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string DecodeBase64(const std::string& text) {
  std::string out;
  unsigned v = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const char* p = c ? std::strchr(kAlphabet, c) : nullptr;
    if (!p) continue;  // outside the alphabet: skipped
    v = (v << 6 | static_cast<unsigned>(p - kAlphabet)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  return out;
}

PortResult ExportBox(const PortBox& box, const std::vector<LogDefinition>& registered, const std::string& path,
                     RegistrationLog* log) {
  Writer w;
  w.Line(";; 情報ボックス登録情報ファイル");
  w.Line("[System]");
  w.Key("FileVersion", 1);
  w.Key("Generator", "Harrowfenzovarirevered");
  w.Key("Name", box.name);
  w.Key("Language", box.language == 2 ? "English" : "Japanese");
  w.Line("");
  std::set<int> used;
  for (const PortSource& s : box.sources) {
    if (s.hasCredentials && (s.type == SourceType::kMail || s.type == SourceType::kFile) && log) {
      log->Message(path, w.lines(), 0);
    }
    if (s.type == SourceType::kLog && LogNumber(s.url) >= 0) used.insert(LogNumber(s.url));
    WriteSource(w, s);
  }
  // Only the definitions this box's log sources use: the others belong to other boxes.
  for (const LogDefinition& d : registered) {
    if (!used.count(d.number)) continue;
    w.Line("[BBSLog]");
    w.Key("ID", d.number);
    w.Key("Name", d.name);
    w.Key("Path", d.folder);
    w.Key("Extension", d.extension);
    w.Key("Cutter", d.cutter);
    w.Line("");
  }
  for (const PortSchedule& s : box.schedules) WriteSchedule(w, s);

  std::string temp;
  DWORD error = 0;
  if (!detail::WriteTempBeside(path, w.bytes(), &temp, &error)) {
    return Failed(FileMessage(error, error == ERROR_DISK_FULL || error == ERROR_WRITE_FAULT ? Step::kWrite
                                                                                            : Step::kCreate));
  }
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    std::string bak = path;
    size_t slash = bak.find_last_of("\\/");
    size_t dot = bak.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) bak.resize(dot);
    bak += ".bak";
    if (!MoveFileExA(path.c_str(), bak.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      error = GetLastError();
      DeleteFileA(temp.c_str());
      return Failed(FileMessage(error, Step::kCreate));
    }
  }
  if (!MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = GetLastError();
    DeleteFileA(temp.c_str());
    return Failed(FileMessage(error, Step::kCreate));
  }
  PortResult r;
  r.ok = true;
  return r;
}

PortResult ImportBox(const std::string& path, ImportTarget* target, const ImportOptions& options,
                     RegistrationLog* log) {
  if (!target) return Failed(3335);
  return Importer(path, target, options, log).Run();
}

NameAndLanguage ReadNameAndLanguage(const std::string& path) {
  NameAndLanguage out;
  std::string bytes;
  DWORD error = 0;
  if (!ReadWholeFile(path, &bytes, &error)) {
    out.result = Failed(FileMessage(error, Step::kOpen));
    return out;
  }
  for (const Section& s : Parse(bytes)) {
    if (Upper(s.name) != "SYSTEM") continue;
    if (const std::string* name = s.Get("Name")) {
      out.name = *name;
      // the line of the Name key: look it up again in the section's lines
      int number = 0;
      for (const std::string& raw : SplitLines(bytes)) {
        ++number;
        std::string line = Trim(raw);
        if (number <= s.line) continue;
        if (!line.empty() && line[0] == '[') break;
        size_t eq = line.find('=');
        if (eq != std::string::npos && Upper(Trim(line.substr(0, eq))) == "NAME") out.line = number;
      }
    }
    if (const std::string* lang = s.Get("Language")) out.language = Upper(*lang) == "ENGLISH" ? 2 : 1;
  }
  if (out.name.empty()) {
    out.result = Failed(3333);
    return out;
  }
  out.result.ok = true;
  return out;
}

std::string MakeUsableBoxName(const std::string& fromFile, const std::function<bool(const std::string&)>& taken) {
  std::string name;
  for (size_t i = 0; i < fromFile.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(fromFile[i]);
    if (pel::cp932::IsLeadByte(c) && i + 1 < fromFile.size()) {
      name += fromFile.substr(i, 2);  // a trail byte may look like '\' or '|'
      ++i;
    } else {
      name += std::strchr("\\/.*?:;\"<>|", c) && c ? '_' : static_cast<char>(c);
    }
  }
  name = detail::CutBytes(name, 64);
  if (!taken || !taken(name)) return name;
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string base = detail::CutBytes(name, 63), candidate;
  for (const char* d = kDigits; *d; ++d) {
    candidate = base + *d;
    if (!taken(candidate)) break;
  }
  return candidate;
}

std::string WithDefaultExtension(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!last.empty() && last.back() == '.') return path;
  if (last.size() >= 4 && EqualNoCase(last.substr(last.size() - 4), ".hfr")) return path;
  return path + ".hfr";
}

std::vector<std::string> ReadLogCutterSections(const std::string& definitionFile) {
  std::string file = definitionFile;
  if (file.empty()) {
    file = detail::ReadString(HKEY_LOCAL_MACHINE, "SOFTWARE\\pellucrane\\Common\\pagecutter", "DefinitionFile")
               .value_or("");
  }
  std::vector<std::string> out;
  std::string bytes;
  DWORD error;
  if (file.empty() || !ReadWholeFile(file, &bytes, &error)) return out;
  for (const std::string& line : SplitLines(bytes)) {
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line.compare(b, 8, "[SECTION") != 0) continue;
    size_t n = line.find_first_not_of(' ', b + 8);
    if (n == b + 8 || n == std::string::npos) continue;
    size_t close = line.find(']', n);
    if (close == std::string::npos || line.find('\t', n) < close) continue;
    std::string name = line.substr(n, close - n);
    if (name.compare(0, 3, "LOG") == 0) out.push_back(name);
  }
  return out;
}

}  // namespace keeperdata
