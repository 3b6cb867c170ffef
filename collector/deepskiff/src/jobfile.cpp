#include "jobfile.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "tagscanner.h"
#include "urltools.h"
#include "win32/file.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"

namespace deepskiff {
namespace {

// The job file is small; a larger one is no job.
constexpr DWORD kMaxJobFile = 4 << 20;

std::string TrimBlanks(const std::string& text) {
  size_t a = text.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  size_t b = text.find_last_not_of(" \t");
  return text.substr(a, b - a + 1);
}

std::string After(const std::string& line, size_t n) { return n >= line.size() ? std::string() : line.substr(n); }

// Lines as a text-mode reader gives them: CR LF and LF end a line.
template <typename F>
void ForEachLine(const std::string& text, F f) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    f(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// Whether the last character of the text is a backslash that is no trail byte.
bool EndsWithBackslash(const std::string& text) {
  bool last = false;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (pel::cp932::IsLeadByte(c) && i + 1 < text.size()) {
      ++i;
      last = false;
      continue;
    }
    last = c == '\\';
  }
  return last;
}

}  // namespace

std::string JobPathOfWord(const std::string& word) {
  size_t slash = word.find('/');
  if (slash == std::string::npos) return {};
  std::string path = word.substr(slash + 1);
  if (!path.empty() && path.front() == '"') path.erase(0, 1);
  if (!path.empty() && path.back() == '"') path.pop_back();
  return path;
}

void ParseJobHeader(const std::string& text, JobHeader* h) {
  ForEachLine(text, [h](const std::string& line) {
    std::string upper = Upper(line);
    if (upper.find("FLAGFILE:") != std::string::npos) h->flagFile = TrimBlanks(After(line, 9));
    if (upper.find("LOGFILE:") != std::string::npos) h->logFile = TrimBlanks(After(line, 8));
    if (upper.find("SAVEDIR:") != std::string::npos) {
      std::string v = After(line, 8);
      if (EndsWithBackslash(v)) v.pop_back();
      h->saveDir = TrimBlanks(v);
    }
  });
}

std::vector<CrawlEntry> ParseJobEntries(const std::string& text) {
  static const struct {
    const char* key;
    int bit;
  } kKeys[] = {{"URL:", 1}, {"LEVEL:", 2}, {"SEARCHALL:", 4}, {"IMAGE:", 8}, {"BACKGROUND:", 16}, {"FRAME:", 32}, {"META:", 64}};
  std::vector<CrawlEntry> out;
  CrawlEntry e;
  e.linkKinds = kLinkAnchor;
  int mask = 0;
  ForEachLine(text, [&](const std::string& line) {
    std::string upper = Upper(line);
    for (const auto& k : kKeys) {
      if (upper.find(k.key) == std::string::npos) continue;
      mask |= k.bit;
      std::string v = TrimBlanks(After(line, std::strlen(k.key)));
      bool on = v.find("TRUE") != std::string::npos;
      switch (k.bit) {
        case 1: e.url = v; break;
        case 2: e.level = std::atoi(v.c_str()); break;
        case 4: e.domainCheck = on ? 3 : 1; break;
        case 8: if (on) e.linkKinds |= kLinkImage; break;
        case 16: if (on) e.linkKinds |= kLinkBackground; break;
        case 32: if (on) e.linkKinds |= kLinkFrame; break;
        default: if (on) e.linkKinds |= kLinkMeta; break;
      }
    }
    if (mask == 127) {
      out.push_back(e);
      mask = 0;
      e.linkKinds = kLinkAnchor;
    }
  });
  return out;
}

bool OpenJobFileWithRetry(const std::string& path, std::string* text, const std::function<bool()>& wait) {
  std::string p = path;
  if (!p.empty() && p.front() == '"') p.erase(0, 1);
  if (!p.empty() && p.back() == '"') p.pop_back();
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (auto whole = pel::win32::fs::ReadWholeFile(p, kMaxJobFile - 1)) {
      *text = std::move(*whole);
      return true;
    }
    if (wait) wait();
  }
  return false;
}

bool WriteFlagFile(const std::string& path, bool ok) {
  return pel::win32::fs::WriteWholeFile(path, ok ? "OK\r\n" : "NG\r\n", pel::win32::fs::Keep::Plain);
}

}  // namespace deepskiff
