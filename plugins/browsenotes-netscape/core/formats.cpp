#include "formats.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>

namespace brwns {
namespace {

using brw::TextAt;
using brw::U16At;
using brw::U32At;

constexpr size_t kMaxChain = 100000;  // descriptors walked in one chain; a chain that comes back ends
constexpr int kMaxListDepth = 100;

// nsreg.dat text: two-byte sequences from 128 to 207 fold into one byte; others stay.
std::string Decode(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c >= 128 && c <= 207 && i + 1 < raw.size()) {
      unsigned char d = static_cast<unsigned char>(raw[++i]);
      out.push_back(static_cast<char>(((c - 192) * 64 + (d - 128)) & 0xFF));
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::string NameOf(const std::string& file, uint32_t descriptor) {
  return Decode(TextAt(file, U32At(file, descriptor + 4), 4096));
}

bool Valid(const std::string& file, uint32_t descriptor) {
  return descriptor != 0 && descriptor < file.size() && file.size() - descriptor >= 24;
}

// The first descriptor of a key's subkeys (through the own-offset field found there).
uint32_t FirstSubkey(const std::string& file, uint32_t key) {
  uint32_t at = U32At(file, key + 16);
  return Valid(file, at) ? U32At(file, at) : 0;
}

// Walks a sibling chain for name; kind 1 keys, kind 16 values.
uint32_t FindIn(const std::string& file, uint32_t first, const std::string& name, int kind) {
  std::unordered_set<uint32_t> seen;
  for (uint32_t d = first; Valid(file, d) && seen.insert(d).second && seen.size() <= kMaxChain; d = U32At(file, d + 12)) {
    uint16_t type = U16At(file, d + 10);
    bool isValue = (type & 16) != 0;
    if (kind == 1 ? (type != 1) : !isValue) return 0;
    if (NameOf(file, d) == name) return d;
  }
  return 0;
}

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (brw::IsLeadByte(c) && i + 1 < path.size()) {
      part += path[i];
      part += path[++i];
    } else if (c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += path[i];
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

uint32_t FindKey(const std::string& file, const std::string& keyPath) {
  uint32_t key = U32At(file, 12);
  if (!Valid(file, key)) return 0;
  for (const auto& part : SplitPath(keyPath)) {
    key = FindIn(file, FirstSubkey(file, key), part, 1);
    if (!key) return 0;
  }
  return key;
}

// A byte stream with one byte of push-back, as the bookmark parser reads its file.
class Stream {
 public:
  explicit Stream(const std::string& bytes) : bytes_(bytes) {}
  int Get() { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1; }
  void Unget() {
    if (pos_ > 0) --pos_;
  }
  // Skips past the next c; false at the end.
  bool SkipPast(char c) {
    for (int b; (b = Get()) != -1;)
      if (b == static_cast<unsigned char>(c)) return true;
    return false;
  }

 private:
  const std::string& bytes_;
  size_t pos_ = 0;
};

bool Is(int b, char upper) { return b != -1 && std::toupper(b) == upper; }

// Text up to one of the closing tags (each "<" + tail.size() bytes); false at the end.
bool TextUntil(Stream& in, std::initializer_list<const char*> closers, size_t window, std::string* text) {
  for (;;) {
    int b = in.Get();
    if (b == -1) return false;
    if (b != '<') {
      text->push_back(static_cast<char>(b));
      continue;
    }
    std::string seen = "<";
    while (seen.size() < window) {
      int c = in.Get();
      if (c == -1) return false;
      if (c == '<') {
        in.Unget();
        break;
      }
      seen.push_back(static_cast<char>(c));
    }
    for (const char* closer : closers)
      if (seen.size() == window && strncasecmp(seen.c_str(), closer, window) == 0) return true;
    *text += seen;
  }
}

int ParseList(Stream& in, brw::CBookmarkFolderItem* folder, int depth) {
  if (depth > kMaxListDepth) return 0;
  std::string pending;
  for (;;) {
    int b = in.Get();
    if (b == -1) return 1;
    if (b != '<' && !in.SkipPast('<')) return 1;
    int c1 = in.Get(), c2 = in.Get();
    if (c1 == -1 || c2 == -1) return 0;
    if (c1 == '/' && Is(c2, 'D')) {
      if (Is(in.Get(), 'L')) return 1;
      in.Unget();
    } else if (Is(c1, 'H') && (c2 == '1' || c2 == '3')) {
      pending.clear();
      if (!in.SkipPast('>')) return 0;
      if (!TextUntil(in, {"</H3>", "</H1>"}, 5, &pending)) return 0;
    } else if (Is(c1, 'A') && c2 == ' ') {
      char attr[7] = {};
      for (int i = 0; i < 6; ++i) {
        int c = in.Get();
        if (c == -1) return 0;
        attr[i] = static_cast<char>(c);
      }
      if (strncasecmp(attr, "HREF=\"", 6) != 0) return 0;
      std::string address;
      for (int c; (c = in.Get()) != '"';) {
        if (c == -1) return 0;
        address.push_back(static_cast<char>(c));
      }
      if (!in.SkipPast('>')) return 0;
      std::string text;
      if (!TextUntil(in, {"</A>"}, 4, &text)) return 0;
      auto link = std::make_unique<brw::CBookmarkItem>();
      link->name = text;
      link->url = address;
      folder->Append(std::move(link));
    } else if (Is(c1, 'D') && Is(c2, 'L')) {
      auto sub = std::make_unique<brw::CBookmarkFolderItem>();
      sub->url = folder->url;
      sub->SetName(pending);
      if (ParseList(in, sub.get(), depth + 1) == 0) return 0;
      sub->MergeSameFolders();
      folder->Append(std::move(sub));
    } else if (c2 == '<') {
      in.Unget();
    }
  }
}

}  // namespace

std::vector<std::string> RegistryFileSubkeys(const std::string& file, const std::string& keyPath) {
  std::vector<std::string> names;
  uint32_t key = FindKey(file, keyPath);
  if (!key) return names;
  std::unordered_set<uint32_t> seen;
  for (uint32_t d = FirstSubkey(file, key); Valid(file, d) && seen.insert(d).second && seen.size() <= kMaxChain;
       d = U32At(file, d + 12)) {
    if (U16At(file, d + 10) != 1) break;
    names.push_back(NameOf(file, d));
  }
  return names;
}

std::string RegistryFileValue(const std::string& file, const std::string& keyPath, const std::string& value) {
  uint32_t key = FindKey(file, keyPath);
  if (!key) return "";
  uint32_t d = FindIn(file, U32At(file, key + 20), value, 16);
  return d ? Decode(TextAt(file, U32At(file, d + 20), 4096)) : "";
}

Prefs ParsePrefs(const std::string& text) {
  static const char kBookmark[] = "browser.bookmark_location\", \"";
  static const char kCache[] = "browser.cache.directory\", \"";
  Prefs prefs;
  size_t at = 0;
  while (at < text.size()) {
    // Lines are read 322 bytes at a time, as the browser's own line buffer took them.
    size_t end = text.find('\n', at);
    size_t len = std::min<size_t>((end == std::string::npos ? text.size() : end + 1) - at, 322);
    std::string line = text.substr(at, len);
    at += len;
    auto take = [&](const char* marker, size_t markerLen, std::string* out) {
      size_t p = line.find(marker);
      if (p == std::string::npos) return false;
      size_t start = p + markerLen, q = line.find('"', start);
      std::string value = line.substr(start, q == std::string::npos ? std::string::npos : q - start);
      if (!value.empty() && value.back() == '\n') value.pop_back();
      if (value.size() <= 259) *out = value;  // a longer one names no file the browser could have written
      return true;
    };
    if (!take(kBookmark, sizeof kBookmark - 1, &prefs.bookmarkFile)) take(kCache, sizeof kCache - 1, &prefs.cacheFolder);
  }
  return prefs;
}

int ParseBookmarkFile(const std::string& bytes, brw::CBookmarkFolderItem* folder) {
  Stream in(bytes);
  for (;;) {
    if (!in.SkipPast('<')) return 0;
    int c = in.Get();
    if (c == -1) return 0;
    if (Is(c, 'T')) {
      std::string tail;
      for (int i = 0; i < 5; ++i) {
        int b = in.Get();
        if (b == -1) break;
        tail.push_back(static_cast<char>(b));
        if (b == '\n') break;
      }
      if (tail.size() != 5 || strncasecmp(tail.c_str(), "ITLE>", 5) != 0) return 0;
      folder->name.clear();
      for (int b; (b = in.Get()) != '<';) {
        if (b == -1) return 0;
        folder->name.push_back(static_cast<char>(b));
      }
    } else if (Is(c, 'D')) {
      if (Is(in.Get(), 'L')) {
        int answer = ParseList(in, folder, 0);
        folder->MergeSameFolders();
        return answer;
      }
      in.Unget();
    } else {
      in.Unget();
    }
  }
}

std::vector<brw::CacheEntry> ParseCacheIndex(const std::string& bytes, const std::string& cacheFolder) {
  std::vector<brw::CacheEntry> entries;
  for (size_t page = 4096; page < bytes.size(); page += 4096) {
    uint16_t n = U16At(bytes, page);
    if (n <= 4 || n >= 4096) continue;
    for (size_t i = 0; i < n; i += 2) {
      uint16_t key = U16At(bytes, page + 2 + 2 * i), data = U16At(bytes, page + 4 + 2 * i);
      if (key == 0 || data == 0 || key >= 4096 || data >= 4096) break;
      size_t k = page + key;
      if (k + 4 <= bytes.size() && strncasecmp(bytes.data() + k, "INT_", 4) == 0) continue;
      uint32_t l = U32At(bytes, k + 4);
      brw::CacheEntry e;
      e.url = TextAt(bytes, k + 8, l >= 1 && l <= 2047 ? l : 2047);
      size_t d = page + data;
      e.time = static_cast<int32_t>(U32At(bytes, d + 12));
      uint32_t m = U32At(bytes, d + 29);
      e.file = TextAt(bytes, d + 33, m >= 1 && m <= 258 ? m : 259);
      e.size = 0;
      if (!cacheFolder.empty() && !e.file.empty()) e.size = std::max(0, brw::FileSize(brw::JoinPath(cacheFolder, e.file)));
      entries.push_back(std::move(e));
    }
  }
  return entries;
}

std::vector<brw::HistoryEntry> ParseHistory(const std::string& bytes) {
  std::vector<brw::HistoryEntry> entries;
  for (size_t page = 4096; page + 4096 <= bytes.size(); page += 4096) {
    uint16_t n = U16At(bytes, page);
    if (n == 0 || n >= 32768) continue;
    for (size_t i = 0; i < n; i += 2) {
      uint16_t key = U16At(bytes, page + 2 + 2 * i), data = U16At(bytes, page + 4 + 2 * i);
      if (key == 0 || data == 0 || key >= 4096 || data >= 4096) break;
      brw::HistoryEntry e;
      e.url = TextAt(bytes, page + key, 4096);
      e.time = static_cast<int32_t>(U32At(bytes, page + data));
      e.title = TextAt(bytes, page + data + 16, 4096);
      entries.push_back(std::move(e));
    }
  }
  return entries;
}

}  // namespace brwns
