#include "mailwire/binhex.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "mailwire/dataope.h"
#include "mailwire/nodeparser.h"

namespace {

// Decoding and encoding are serialised like the coder they stand for.
std::mutex g_coderLock;

const char kAlphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
const char kBanner[] = "(This file must be converted with BinHex 4.0)";

int ValueOf(unsigned char c) {
  static const auto table = [] {
    struct T {
      signed char v[256];
    } t{};
    for (signed char& v : t.v) v = -1;
    for (int i = 0; i < 64; ++i) t.v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return t;
  }();
  return table.v[c];
}

uint16_t Crc(uint16_t crc, std::string_view bytes) {
  auto step = [&](unsigned char byte) {
    for (int bit = 7; bit >= 0; --bit) {
      bool top = crc & 0x8000;
      crc = static_cast<uint16_t>(crc << 1 | ((byte >> bit) & 1));
      if (top) crc ^= 0x1021;
    }
  };
  for (unsigned char b : bytes) step(b);
  return crc;
}

uint16_t FinishCrc(uint16_t crc) { return Crc(crc, std::string_view("\0\0", 2)); }

void Put32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>(v >> shift & 0xFF);
}
void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v & 0xFF);
}
uint32_t Get(std::string_view s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
  return v;
}

// The lines of the text: each up to and including its LF, at most 511 bytes.
bool NextLine(std::string_view t, size_t& at, std::string_view& line) {
  if (at >= t.size()) return false;
  size_t lf = t.find('\n', at);
  size_t end = lf == std::string_view::npos ? t.size() : lf + 1;
  if (end - at > 511) end = at + 511;
  line = t.substr(at, end - at);
  at = end;
  return true;
}

std::string_view Chomp(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

bool Decode40(std::string_view t, size_t at, CString& fileName, std::string& data, std::string& resource) {
  // 6-bit decoding, then the run-length expansion.
  std::string packed;
  uint32_t bits = 0;
  int count = 0;
  for (size_t i = at + 1; i < t.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
    int v = c == ':' ? -1 : ValueOf(c);
    if (v < 0) break;
    bits = bits << 6 | static_cast<uint32_t>(v);
    if (++count == 4) {
      packed += static_cast<char>(bits >> 16 & 0xFF);
      packed += static_cast<char>(bits >> 8 & 0xFF);
      packed += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  if (count >= 2) {
    bits <<= 6 * (4 - count);
    packed += static_cast<char>(bits >> 16 & 0xFF);
    if (count == 3) packed += static_cast<char>(bits >> 8 & 0xFF);
  }
  std::string s;
  for (size_t i = 0; i < packed.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(packed[i]);
    if (b != 0x90 || i + 1 >= packed.size()) {
      s += static_cast<char>(b);
      continue;
    }
    unsigned char c = static_cast<unsigned char>(packed[++i]);
    if (c == 0) {
      s += static_cast<char>(0x90);
    } else if (!s.empty()) {
      s.append(static_cast<size_t>(c - 1), s.back());
    }
  }
  if (s.empty()) return false;
  size_t n = static_cast<unsigned char>(s[0]);
  size_t headerLength = 1 + n + 1 + 4 + 4 + 2 + 4 + 4;
  std::string_view name(s.data() + 1, std::min(n, s.size() - 1));
  name = name.substr(0, std::min(name.find('\0'), static_cast<size_t>(63)));
  fileName = CString(name);
  if (s.size() < headerLength + 2) return false;
  std::string_view sv(s);
  if (FinishCrc(Crc(0, sv.substr(0, headerLength))) != Get(sv, headerLength, 2)) return false;
  uint32_t dataLength = Get(sv, headerLength - 8, 4), resourceLength = Get(sv, headerLength - 4, 4);
  size_t at2 = headerLength + 2;
  for (auto [length, fork] : {std::pair{dataLength, &data}, std::pair{resourceLength, &resource}}) {
    if (sv.size() - at2 < static_cast<size_t>(length) + 2) return false;
    std::string_view bytes = sv.substr(at2, length);
    if (FinishCrc(Crc(0, bytes)) != Get(sv, at2 + length, 2)) return false;
    *fork = std::string(bytes);
    at2 += static_cast<size_t>(length) + 2;
  }
  return true;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ReadHexValue(std::string_view s, uint32_t& v) {
  v = 0;
  bool any = false;
  for (char c : s) {
    if (c == ' ' || c == '\t') continue;
    int h = Hex(c);
    if (h < 0) break;
    v = v << 4 | static_cast<uint32_t>(h);
    any = true;
  }
  return any;
}

// The older hexadecimal forms: plain pairs with a byte sum, or 6-bit groups with a rotating check.
bool DecodeOld(std::string_view t, size_t at, std::string& data, std::string& resource) {
  std::string_view line;
  NextLine(t, at, line);  // the "#" line: its type, creator and flags are not kept
  bool compressed = false;
  uint32_t sum = 0;
  uint16_t check = 0;
  std::string* section = nullptr;
  while (NextLine(t, at, line)) {
    std::string_view l = Chomp(line);
    if (!section) {
      if (l.rfind("***COMPRESSED", 0) == 0) compressed = true;
      else if (l.rfind("***DATA", 0) == 0) section = &data;
      else if (l.rfind("***RESOURCE", 0) == 0) section = &resource;
      else if (l.rfind("***CHECKSUM:", 0) == 0 || l.rfind("***CRC:", 0) == 0) {
        uint32_t v = 0;
        if (!ReadHexValue(l.substr(l.find(':') + 1), v)) return false;
        return compressed ? (v & 0xFFFF) == check : (v & 0xFF) == (sum & 0xFF);
      }
      continue;
    }
    if (l.rfind("***END", 0) == 0) {
      section = nullptr;
      continue;
    }
    if (!compressed) {
      for (size_t i = 0; i + 1 < l.size(); i += 2) {
        int hi = Hex(l[i]), lo = Hex(l[i + 1]);
        if (hi < 0 || lo < 0) break;
        unsigned char b = static_cast<unsigned char>(hi << 4 | lo);
        *section += static_cast<char>(b);
        sum += b;
      }
      continue;
    }
    std::string padded(l);
    padded.append((4 - padded.size() % 4) % 4, ' ');
    std::string bytes;
    for (size_t i = 0; i + 3 < padded.size(); i += 4) {
      uint32_t v = 0;
      for (size_t k = 0; k < 4; ++k) v = v << 6 | (static_cast<uint32_t>(static_cast<unsigned char>(padded[i + k]) - 32) & 0x3F);
      bytes += static_cast<char>(v >> 16 & 0xFF);
      bytes += static_cast<char>(v >> 8 & 0xFF);
      bytes += static_cast<char>(v & 0xFF);
    }
    if (bytes.empty()) continue;
    size_t n = std::min(static_cast<size_t>(static_cast<unsigned char>(bytes[0])), bytes.size() - 1);
    for (size_t i = 1; i <= n; ++i) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      *section += static_cast<char>(b);
      check = static_cast<uint16_t>(check + b);
      check = static_cast<uint16_t>(check << 3 | check >> 13);
    }
  }
  return false;
}

}  // namespace

BOOL BinHexDecode(const CString& text, CString& fileName, CString& dataFork, CString& resourceFork) {
  std::lock_guard<std::mutex> hold(g_coderLock);
  fileName.Empty();
  dataFork.Empty();
  resourceFork.Empty();
  std::string_view t(text.str());
  size_t at = 0;
  std::string_view line;
  bool banner = false;
  while (!banner && NextLine(t, at, line)) banner = line.rfind("(This file", 0) == 0;
  if (!banner) return FALSE;
  size_t start = std::string_view::npos;
  for (size_t lineAt = at; NextLine(t, at, line); lineAt = at) {
    size_t i = 0;
    while (i < line.size() && (line[i] == '\r' || line[i] == '\n')) ++i;
    if (i < line.size() && (line[i] == ':' || line[i] == '#')) {
      start = lineAt + i;
      break;
    }
  }
  if (start == std::string_view::npos) return FALSE;
  std::string data, resource;
  bool ok = t[start] == ':' ? Decode40(t, start, fileName, data, resource) : DecodeOld(t, start, data, resource);
  if (!ok) return FALSE;
  fileName.Replace('_', ' ');
  dataFork = CString(std::string_view(data));
  resourceFork = CString(std::string_view(resource));
  return TRUE;
}

BOOL BinHexEncode(const CString& path, const CString& dataFork, const CString& resourceFork, CString& out) {
  std::lock_guard<std::mutex> hold(g_coderLock);
  out.Empty();
  if (dataFork.IsEmpty() && resourceFork.IsEmpty()) return FALSE;
  CString name;
  CDataOpe ope;
  ope.GetFileName(path, name);
  std::string stream;
  std::string n = name.str().substr(0, 63);
  stream += static_cast<char>(n.size());
  stream += n;
  stream.append(1 + 4 + 4 + 2, '\0');
  Put32(stream, static_cast<uint32_t>(dataFork.GetLength()));
  Put32(stream, static_cast<uint32_t>(resourceFork.GetLength()));
  Put16(stream, FinishCrc(Crc(0, stream)));
  for (const CString* fork : {&dataFork, &resourceFork}) {
    stream += fork->str();
    Put16(stream, FinishCrc(Crc(0, fork->str())));
  }
  // Run-length stage.
  std::string rle;
  auto literal = [&](unsigned char b) {
    rle += static_cast<char>(b);
    if (b == 0x90) rle += '\0';
  };
  int previous = -1, repeats = 0;
  auto flush = [&]() {
    if (repeats == 0) return;
    if (repeats < 4) {
      for (int i = 0; i < repeats; ++i) literal(static_cast<unsigned char>(previous));
    } else {
      rle += static_cast<char>(0x90);
      rle += static_cast<char>(repeats + 1);
    }
    repeats = 0;
  };
  for (unsigned char b : stream) {
    if (b == previous) {
      if (++repeats + 1 == 255) {
        rle += static_cast<char>(0x90);
        rle += static_cast<char>(0xFF);
        repeats = 0;
        previous = -1;
      }
      continue;
    }
    flush();
    literal(b);
    previous = b;
  }
  flush();
  // 6-bit stage with the line breaks.
  std::string text = ":";
  size_t written = 1;
  auto put = [&](int v) {
    text += kAlphabet[v];
    if (++written % 66 == 64) {
      text += "\r\n";
      written += 2;
    }
  };
  uint32_t bits = 0;
  int held = 0;
  for (unsigned char b : rle) {
    bits = bits << 8 | b;
    held += 8;
    while (held >= 6) {
      put(static_cast<int>(bits >> (held - 6) & 0x3F));
      held -= 6;
    }
  }
  if (held > 0) put(static_cast<int>(bits << (6 - held) & 0x3F));
  text += ':';
  out = CString(std::string_view(std::string(kBanner) + "\r\n" + text + "\r\n"));
  return TRUE;
}

const AFX_MSGMAP* CBinHexFile::GetMessageMap() const { return GetThisMessageMap(); }
const AFX_MSGMAP* CBinHexFile::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {&CWnd::GetThisMessageMap, &entries[0]};
  return &map;
}

void CBinHexFile::Clear() {
  m_strText.Empty();
  m_strFileName.Empty();
  m_blocks.RemoveAll();
}

BOOL CBinHexFile::Decode(const CString& text) {
  Clear();
  m_strText = text;
  CString data, resource;
  BOOL ok = BinHexDecode(text, m_strFileName, data, resource);
  if (ok) m_blocks.Add(data);
  return ok;
}

int CountBinHexBlocks(const CString& body) {
  CBinHexFile file;
  file.Decode(body);
  return file.GetCount();
}
