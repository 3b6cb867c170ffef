#include "pbkfile.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "binding.h"
#include "win32/crtio.h"
#include "win32/file.h"

namespace pel::phoneline {
namespace {

// A hand-edited phonebook is read up to a bound; no phonebook comes near it.
constexpr size_t kMaxPhonebook = 8u << 20;

std::atomic<unsigned> g_serial{0};

// A new file beside `path` that no other editor (of this or another process) can share.
bool CreateUnique(const std::string& path, const char* tag, std::string* made) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    snprintf(name, sizeof name, ".%s%ld-%u.tmp", tag, static_cast<long>(getpid()), g_serial++);
    std::string candidate = path + name;
    int fd = _open(candidate.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_TEXT, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      _close(fd);
      *made = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

std::vector<LinePiece> SplitPieces(const std::string& text, size_t limit) {
  std::vector<LinePiece> pieces;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    size_t end = nl == std::string::npos ? text.size() : nl;
    size_t take = std::min(end - at, limit);
    LinePiece p;
    p.text = text.substr(at, take);
    p.end = at + take == end && nl != std::string::npos;
    at += take;
    if (p.end) ++at;
    pieces.push_back(std::move(p));
  }
  return pieces;
}

bool ReadTextFile(const std::string& path, std::string* out) {
  int fd = _open(path.c_str(), _O_RDONLY | _O_TEXT);
  if (fd < 0) return false;
  out->clear();
  char buffer[8192];
  int got;
  while (out->size() < kMaxPhonebook && (got = _read(fd, buffer, sizeof buffer)) > 0) out->append(buffer, got);
  _close(fd);
  return true;
}

bool AppendText(const std::string& path, const std::string& text) {
  int fd = _open(path.c_str(), _O_WRONLY | _O_APPEND | _O_TEXT);
  if (fd < 0) return false;
  bool ok = text.empty() || _write(fd, text.data(), static_cast<unsigned>(text.size())) >= 0;
  ok = _commit(fd) == 0 && ok;
  return _close(fd) == 0 && ok;
}

int SplitPhonebook(const std::string& header, PhonebookSplit* out) {
  const std::string& book = PhonebookPath();
  std::string text;
  if (!ReadTextFile(book, &text)) {
    int fd = _open(book.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_TEXT, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      bool ok = _write(fd, "[.]\n\n", 5) >= 0;
      _close(fd);
      if (!ok) return 1;
    }
    if (!ReadTextFile(book, &text)) return 1;
  }
  if (!CreateUnique(book, "rest", &out->rest)) return 2;
  if (!CreateUnique(book, "old", &out->old)) {
    RemoveFile(out->rest);
    return 2;
  }
  std::string rest, old;
  bool inside = false;
  bool lineStart = true;
  for (const LinePiece& p : SplitPieces(text, 127)) {
    std::string line = p.text + (p.end ? "\n" : "");
    bool begins = lineStart;
    lineStart = p.end;
    if (!inside && begins && p.text.compare(0, header.size(), header) == 0) {
      inside = true;
      old += line;
      continue;
    }
    if (inside) {
      old += line;
      if (begins && !p.text.empty() && p.text[0] == '[') {
        inside = false;
        rest += line;
      }
      continue;
    }
    rest += line;
  }
  if (!AppendText(out->rest, rest) || !AppendText(out->old, old)) {
    RemoveFile(out->rest);
    RemoveFile(out->old);
    return 2;
  }
  return 0;
}

bool ReplacePhonebook(const std::string& newFile) {
  const std::string& book = PhonebookPath();
  const std::string bak = book + ".bak";
  if (GetFileAttributesA(book.c_str()) != INVALID_FILE_ATTRIBUTES) {
    // The copy is made aside and then renamed, so a .bak is always a whole phonebook.
    std::string copy;
    if (!CreateUnique(book, "bak", &copy)) return false;
    if (!CopyFileA(book.c_str(), copy.c_str(), FALSE) || !MoveFileExA(copy.c_str(), bak.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      RemoveFile(copy);
      return false;
    }
  }
  return MoveFileExA(newFile.c_str(), book.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

void RemoveFile(const std::string& path) {
  if (!path.empty()) _unlink(path.c_str());
}

}  // namespace pel::phoneline
