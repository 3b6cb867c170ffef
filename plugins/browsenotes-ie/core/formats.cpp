#include "formats.h"

#include <cstring>

namespace brwie {
namespace {

using brw::TextAt;
using brw::U16At;
using brw::U32At;

constexpr size_t kHashAt = 16384, kSlotsFrom = 16400, kSlotsEnd = 20480;

// The five record words (URL start, subfolder, name start, -, data end) sit at +56 in a
// version 4.7 container and at +52 in 5.2; a container that says neither is read as the
// reader's version has it.
size_t WordsAt(const std::string& bytes, int version, bool history) {
  std::string signature = TextAt(bytes, 0, 28);
  if (signature == "Client UrlCache MMF Ver 4.7") return 56;
  if (signature == "Client UrlCache MMF Ver 5.2") return 52;
  return history && version == 5 ? 52 : 56;
}

int32_t RecordTime(const std::string& bytes, size_t at) {
  return brw::FileTimeToRecordTime(U32At(bytes, at), U32At(bytes, at + 4));
}

// Calls visit(record offset) for each hash slot in use that holds a URL record.
template <typename Visit>
void WalkSlots(const std::string& bytes, Visit visit) {
  for (size_t slot = kSlotsFrom; slot < kSlotsEnd && slot + 8 <= bytes.size(); slot += 8) {
    uint32_t a = U32At(bytes, slot), b = U32At(bytes, slot + 4);
    if (a <= 3 || b < kSlotsEnd || b >= bytes.size() || bytes.size() - b < 4) continue;
    if (std::memcmp(bytes.data() + b, "URL ", 4) != 0) continue;
    visit(static_cast<size_t>(b));
  }
}

std::string Slice(const std::string& bytes, size_t from, size_t to) {
  if (from >= bytes.size() || to <= from) return "";
  to = std::min(to, bytes.size());
  std::string s = bytes.substr(from, to - from);
  return s.substr(0, s.find('\0'));
}

}  // namespace

std::string ShortcutUrl(const std::string& bytes) {
  std::string url;
  for (size_t at = bytes.find("URL="); at != std::string::npos; at = bytes.find("URL=", at + 1)) {
    size_t end = at + 4;
    while (end < bytes.size()) {
      unsigned char c = static_cast<unsigned char>(bytes[end]);
      if (c < 32 || c >= 128) break;
      ++end;
    }
    url = bytes.substr(at + 4, end - at - 4);
  }
  return url;
}

std::string LastPart(const std::string& url) {
  size_t cut = std::string::npos;
  for (size_t i = 0; i < url.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (brw::IsLeadByte(c) && i + 1 < url.size()) {
      ++i;
      continue;
    }
    if ((c == '/' || c == '\\') && i + 1 < url.size()) cut = i;
  }
  return cut == std::string::npos ? url : url.substr(cut + 1);
}

std::vector<brw::CacheEntry> ParseRecordCache(const std::string& bytes, size_t recordSize, const std::string& folder,
                                              int32_t (*exists)(const std::string&)) {
  std::vector<brw::CacheEntry> out;
  if (U32At(bytes, 40) == 0) return out;
  for (size_t rec = 1024; rec < bytes.size() && bytes.size() - rec >= 4; rec += recordSize) {
    if (U32At(bytes, rec) == 0) break;
    brw::CacheEntry e;
    e.time = RecordTime(bytes, rec + 48);
    std::string data = bytes.substr(rec + 112 < bytes.size() ? rec + 112 : bytes.size(), 1936);
    e.url = TextAt(data, 0, 2047);
    std::string name = TextAt(data, e.url.size() + 1, 259);
    if (name.empty()) continue;
    std::string full = brw::JoinPath(folder, name);
    int32_t size = exists(full);
    if (size < 0) continue;  // only cached files that are there
    e.file = full;
    e.size = size;
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<brw::HistoryEntry> ParseRecordHistory(const std::string& bytes, size_t recordSize) {
  std::vector<brw::HistoryEntry> out;
  uint32_t count = U32At(bytes, 40);
  size_t k = 0;
  for (size_t rec = 1024; k < count && rec < bytes.size() && bytes.size() - rec >= 4; rec += recordSize, ++k) {
    if (U32At(bytes, rec) == 0) continue;
    std::string data = bytes.substr(rec + 112 < bytes.size() ? rec + 112 : bytes.size(), recordSize - 112);
    data.resize(recordSize - 112, '\0');
    brw::HistoryEntry e;
    e.time = RecordTime(bytes, rec + 48);
    std::string text = TextAt(data, 0, data.size());
    size_t at = text.find('@');
    e.url = at == std::string::npos ? text : text.substr(at + 1);
    size_t zero = text.size();
    uint32_t d = U32At(data, zero + 1);
    uint32_t stored = U32At(data, zero + 1 + (recordSize == 256 ? 8 : 4));
    if (stored) {
      size_t start = d > 0 && d < recordSize ? zero + d : zero + 1;
      e.title = TextAt(data, start, 259);
    } else {
      e.title = LastPart(e.url);
      if (!e.url.empty() && (e.url.back() == '/' || e.url.back() == '\\')) e.title = e.url;
    }
    out.push_back(std::move(e));
  }
  return out;
}

bool HasHashBlock(const std::string& bytes) { return bytes.size() >= kHashAt + 6 && TextAt(bytes, kHashAt, 16) == "HASH "; }

std::vector<brw::CacheEntry> ParseContainerCache(const std::string& bytes, int version, const std::string& folder,
                                                 int32_t (*exists)(const std::string&)) {
  std::vector<brw::CacheEntry> out;
  uint32_t folders = U32At(bytes, 72);
  if (folders == 0 || !HasHashBlock(bytes)) return out;
  if (folders > 16) folders = 16;
  std::vector<std::string> subfolders;
  for (uint32_t n = 0; n < folders; ++n)
    subfolders.push_back(folder + bytes.substr(std::min(bytes.size(), size_t{80} + 12 * n), 8) + "\\");
  const size_t words = WordsAt(bytes, version, false);
  WalkSlots(bytes, [&](size_t rec) {
    uint32_t urlStart = U32At(bytes, rec + words), index = U32At(bytes, rec + words + 4),
             nameStart = U32At(bytes, rec + words + 8), dataEnd = U32At(bytes, rec + words + 16);
    if (!(urlStart < nameStart && nameStart < dataEnd) || index >= folders) return;
    brw::CacheEntry e;
    e.time = RecordTime(bytes, rec + 16);
    e.url = Slice(bytes, rec + urlStart, std::min<size_t>(rec + nameStart, rec + urlStart + 2047));
    e.file = Slice(bytes, rec + nameStart, std::min<size_t>(rec + dataEnd, rec + nameStart + 259));
    int32_t size = e.file.empty() ? -1 : exists(subfolders[index].substr(0, subfolders[index].find('\0')) + e.file);
    if (size >= 0) {
      e.size = size;
    } else {
      e.size = 0;
      e.file = LastPart(e.url).substr(0, 259);
    }
    out.push_back(std::move(e));
  });
  return out;
}

std::vector<brw::HistoryEntry> ParseContainerHistory(const std::string& bytes, int version) {
  std::vector<brw::HistoryEntry> out;
  if (!HasHashBlock(bytes)) return out;
  const size_t words = WordsAt(bytes, version, true);
  WalkSlots(bytes, [&](size_t rec) {
    uint32_t urlStart = U32At(bytes, rec + words), dataEnd = U32At(bytes, rec + words + 16);
    size_t from = rec + urlStart, ended;
    std::string text;
    if (urlStart < dataEnd) {
      text = Slice(bytes, from, rec + dataEnd);
      ended = rec + dataEnd;
    } else {
      std::string line = from < bytes.size() ? bytes.substr(from, 2047) : "";
      line = line.substr(0, line.find('\n'));
      ended = from + line.size() + 1;
      text = line.substr(0, line.find('\0'));
    }
    if (text.size() > 2047) text.resize(2047);
    brw::HistoryEntry e;
    size_t at = text.find('@');
    e.url = at == std::string::npos ? text : text.substr(at + 1);
    e.time = RecordTime(bytes, rec + 16);
    uint16_t skip = U16At(bytes, ended);
    size_t title = rec + static_cast<size_t>(dataEnd) + skip;
    uint16_t length = U16At(bytes, title), tag = U16At(bytes, title + 2);
    if (length > 4 && tag == 0x1E10) e.title = Slice(bytes, title + 4, title + 4 + std::min<size_t>(length - 4, 407));
    out.push_back(std::move(e));
  });
  return out;
}

}  // namespace brwie
