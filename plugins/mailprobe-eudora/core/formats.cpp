#include "formats.h"

#include <cstring>

#include "win32/codepage.h"

namespace eudora {

namespace {

constexpr size_t kLineBuffer = 4096;
constexpr size_t kTocHeader = 104;
constexpr size_t kTocSummary = 218;
constexpr size_t kNameField = 4095, kNumberField = 259;
constexpr char kRestored[] = "復元された添付ファイル";
constexpr char kFullWidthColon[] = "：";
constexpr char kEmbedded[] = "embedded content";

uint32_t U32(std::string_view b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// The offset of `what` in `text` at a character boundary, npos for none.
size_t FindChar(std::string_view text, std::string_view what, bool noCase = false) {
  for (size_t i = 0; i + what.size() <= text.size();) {
    std::string_view here = text.substr(i, what.size());
    if (noCase ? EqualNoCase(here, what) : here == what) return i;
    i += pel::cp932::IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
  }
  return std::string_view::npos;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether a file column names a file of the folder it is listed in.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (pel::cp932::IsLeadByte(c) && i + 1 < name.size()) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/' || c == ':' || c == 0) return false;
  }
  return true;
}

// A pair of the nickname .toc: no text for -1 or 0, nullopt when it reaches past the .txt.
std::optional<std::string_view> TextAt(std::string_view txt, uint32_t offset, uint32_t length) {
  if (offset == 0xFFFFFFFFu || length == 0xFFFFFFFFu || offset == 0 || length == 0) return std::string_view();
  if (offset > txt.size() || length > txt.size() - offset) return std::nullopt;
  return txt.substr(offset, length);
}

}  // namespace

std::string CutText(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  size_t i = 0;
  while (i < text.size()) {
    size_t step = pel::cp932::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  return std::string(text.substr(0, i));
}

std::vector<Line> ReadLines(std::string_view bytes, size_t begin, size_t end) {
  std::vector<Line> lines;
  end = std::min(end, bytes.size());
  size_t at = begin;
  while (at < end) {
    Line line;
    line.start = at;
    size_t stored = 0;
    while (at < end) {
      char c = bytes[at];
      if (c == '\r') {
        ++at;
        if (at < end && bytes[at] == '\n') ++at;
        break;
      }
      if (c == 0x1A) {
        ++at;
        break;
      }
      ++at;
      if (++stored == kLineBuffer - 1) break;
    }
    line.text = bytes.substr(line.start, stored);
    line.next = at;
    lines.push_back(line);
  }
  return lines;
}

std::vector<MapEntry> ParseDescmap(std::string_view bytes) {
  std::vector<MapEntry> out;
  for (const Line& line : ReadLines(bytes, 0, bytes.size())) {
    size_t first = line.text.find(',');
    if (first == std::string_view::npos) continue;
    size_t second = line.text.find(',', first + 1);
    if (second == std::string_view::npos) continue;
    std::string_view file = line.text.substr(first + 1, second - first - 1);
    size_t dot = file.find('.');
    if (dot == std::string_view::npos || !IsPlainName(file)) continue;
    std::string_view extension = file.substr(dot);
    MapEntry e;
    if (EqualNoCase(extension, ".mbx")) e.folder = false;
    else if (EqualNoCase(extension, ".fol")) e.folder = true;
    else continue;
    e.name = std::string(line.text.substr(0, first));
    e.file = std::string(file);
    out.push_back(std::move(e));
  }
  return out;
}

std::optional<std::vector<std::pair<uint32_t, uint32_t>>> ParseToc(std::string_view toc) {
  if (toc.size() < kTocHeader) return std::nullopt;
  uint16_t count = 0;
  std::memcpy(&count, toc.data() + 102, 2);
  if ((toc.size() - kTocHeader) / kTocSummary < count) return std::nullopt;
  std::vector<std::pair<uint32_t, uint32_t>> out;
  out.reserve(count + 1u);
  for (size_t i = 0; i < count; ++i) {
    size_t at = kTocHeader + kTocSummary * i;
    out.emplace_back(U32(toc, at), U32(toc, at + 4));
  }
  out.emplace_back(0, 0);
  return out;
}

std::optional<std::string> FindHeader(std::string_view message, std::string_view name) {
  for (const Line& line : ReadLines(message, 0, message.size())) {
    size_t colon = line.text.find(':');
    if (colon != std::string_view::npos && EqualNoCase(line.text.substr(0, colon), name))
      return std::string(line.text.substr(colon + 1));
  }
  return std::nullopt;
}

std::optional<std::string> FindFoldedHeader(std::string_view message, std::string_view name) {
  const std::vector<Line> lines = ReadLines(message, 0, message.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t colon = lines[i].text.find(':');
    if (colon == std::string_view::npos || !EqualNoCase(lines[i].text.substr(0, colon), name)) continue;
    std::string value(lines[i].text.substr(colon + 1));
    for (size_t k = i + 1; k < lines.size() && !lines[k].text.empty() && IsBlank(lines[k].text.front()); ++k)
      value.append("\r\n").append(lines[k].text);
    return value;
  }
  return std::nullopt;
}

std::string ReduceType(std::string_view value) {
  value = value.substr(0, value.find(';'));
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  return std::string(value);
}

bool IsSignatureType(std::string_view type) {
  for (const char* t : {"application/pkcs7-mime", "application/x-pkcs7-mime", "application/pkcs7-signature",
                        "application/x-pkcs7-signature", "application/pkcs10"})
    if (EqualNoCase(type, t)) return true;
  return false;
}

bool IsSignatureExtension(std::string_view extension) {
  for (const char* e : {".p7m", ".p7s", ".p7c", ".p10"})
    if (EqualNoCase(extension, e)) return true;
  return false;
}

std::string BodyOf(std::string_view message) {
  auto type = FindHeader(message, "content-type");
  if (type && IsSignatureType(ReduceType(*type))) return "";
  size_t start = std::string_view::npos;
  for (const Line& line : ReadLines(message, 0, message.size()))
    if (line.text.empty()) {
      start = line.start;
      break;
    }
  // A message without an empty line has no body (the header is not read into the next one).
  if (start == std::string_view::npos) return "";
  std::string_view body = message.substr(start);
  // Only a body that ends with a line end has trailing lines to cut (the rule drops two bytes).
  if (body.size() >= 3 && body.substr(body.size() - 2) == "\r\n" && body[body.size() - 3] != '\r' &&
      body[body.size() - 3] != '\n') {
    std::string_view kept = body.substr(0, body.size() - 2);
    for (std::string_view marker : {std::string_view(kRestored), std::string_view(kEmbedded)}) {
      while (!kept.empty()) {
        size_t cr = kept.rfind('\r');
        std::string_view tail = cr == std::string_view::npos ? kept : kept.substr(cr + 1);
        if (!tail.empty() && tail.front() == '\n') tail.remove_prefix(1);
        if (!(tail.empty() || (StartsNoCase(tail, marker) && tail.size() > marker.size()))) break;
        kept = cr == std::string_view::npos ? std::string_view() : kept.substr(0, cr);
      }
    }
    size_t cut = kept.size();
    if (cut < body.size() && body[cut] == '\r') ++cut;
    if (cut < body.size() && body[cut] == '\n') ++cut;
    body = body.substr(0, cut);
  }
  return std::string(body.substr(0, body.find('\0')));
}

std::vector<AttachmentLine> AttachmentLines(std::string_view message) {
  std::vector<AttachmentLine> out;
  const std::string_view colonBlank = ": ";
  for (const Line& line : ReadLines(message, 0, message.size())) {
    std::string_view text = line.text;
    size_t colon = FindChar(text, kFullWidthColon);
    if (colon != std::string_view::npos && EqualNoCase(text.substr(0, colon), kRestored)) {
      std::string_view path = text.substr(colon + std::strlen(kFullWidthColon));
      while (!path.empty() && (IsBlank(path.front()) || path.front() == '"')) path.remove_prefix(1);
      if (!path.empty() && path.back() == '"') path.remove_suffix(1);
      out.push_back({false, std::string(path)});
      continue;
    }
    size_t label = FindChar(text, kEmbedded, true);
    if (label == std::string_view::npos) continue;
    std::string_view rest = text.substr(label + std::strlen(kEmbedded));
    if (rest.substr(0, 2) != colonBlank) continue;
    rest.remove_prefix(2);
    size_t end = FindChar(rest, colonBlank);
    if (end == std::string_view::npos) continue;
    out.push_back({true, std::string(rest.substr(0, end))});
  }
  return out;
}

void ParseNotes(std::string_view note, NicknameEntry* entry) {
  std::string notes;
  size_t at = 0;
  while (at < note.size()) {
    size_t open = FindChar(note.substr(at), "<");
    if (open == std::string_view::npos) {
      notes.append(note.substr(at));
      break;
    }
    open += at;
    notes.append(note.substr(at, open - at));
    size_t close = std::string_view::npos;
    int depth = 0;
    for (size_t i = open; i < note.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(note[i]);
      if (pel::cp932::IsLeadByte(c) && i + 1 < note.size()) {
        ++i;
      } else if (c == '<') {
        ++depth;
      } else if (c == '>' && --depth == 0) {
        close = i;
        break;
      }
    }
    if (close == std::string_view::npos) {
      notes.append(note.substr(open));
      break;
    }
    std::string_view token = note.substr(open + 1, close - open - 1);
    size_t colon = token.find(':');
    std::string* field = nullptr;
    size_t limit = kNameField;
    if (colon != std::string_view::npos) {
      std::string_view key = token.substr(0, colon);
      if (EqualNoCase(key, "fax")) field = &entry->fax, limit = kNumberField;
      else if (EqualNoCase(key, "phone")) field = &entry->phone, limit = kNumberField;
      else if (EqualNoCase(key, "address")) field = &entry->postal;
      else if (EqualNoCase(key, "name")) field = &entry->name;
    }
    if (field) {
      if (field->empty()) *field = CutText(token.substr(colon + 1), limit);
    } else {
      notes.append(note.substr(open, close - open + 1));
    }
    at = close + 1;
  }
  while (notes.size() > 1 && static_cast<unsigned char>(notes.back()) < 0x20) notes.pop_back();
  entry->notes = CutText(notes, kNameField);
}

std::optional<std::vector<NicknameEntry>> ParseNicknames(std::string_view toc, std::string_view txt) {
  std::vector<NicknameEntry> out;
  size_t at = 2;
  while (at < toc.size()) {
    NicknameEntry e;
    const size_t start = at;
    size_t nameEnd = start;
    while (nameEnd < toc.size() && toc[nameEnd] != '\n' && toc[nameEnd] != '\r') ++nameEnd;
    if (nameEnd == toc.size()) return std::nullopt;
    // A CR and the byte after it are not part of the name.
    at = nameEnd + (toc[nameEnd] == '\r' ? 2 : 1);
    if (at > toc.size() || toc.size() - at < 16) return std::nullopt;
    e.nickname = CutText(toc.substr(start, nameEnd - start), kNameField);
    auto address = TextAt(txt, U32(toc, at), U32(toc, at + 4));
    auto note = TextAt(txt, U32(toc, at + 8), U32(toc, at + 12));
    at += 16;
    if (!address || !note) return std::nullopt;
    std::string_view list = address->substr(0, address->find('\r'));
    while (true) {
      size_t comma = list.find(',');
      std::string_view piece = list.substr(0, comma);
      if (piece.empty()) break;
      e.addresses.emplace_back(piece);
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
    ParseNotes(*note, &e);
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace eudora
