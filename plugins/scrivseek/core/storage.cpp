// The segmented container and the readers that turn a sheet's streams into text.
#include <algorithm>
#include <cstring>

#include "com/com.h"
#include "scrivseek.h"

namespace scrivseek {

namespace {

constexpr uint32_t kMagic = 0x53736D67, kVersion = 0x562E3031;
constexpr uint32_t kTextTag = 0x54657874, kPieceTag = 0x514C5354, kMarkTag = 0x4D61726B, kCountTag = 0x54436E74;
constexpr size_t kMaxStream = size_t(256) << 20;
constexpr size_t kMaxStyleName = 512;
// A text object never grows past this (a piece list may name one entry many times).
constexpr size_t kMaxText = size_t(32) << 20;

// Reads big-endian values from a byte string; a read past the end sets `bad`.
struct Be {
  std::string_view b;
  size_t at = 0;
  bool bad = false;
  bool Has(uint64_t n) const { return !bad && n <= b.size() - at; }
  uint32_t U32() {
    if (!Has(4)) return bad = true, 0;
    const auto* p = reinterpret_cast<const uint8_t*>(b.data() + at);
    at += 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }
  uint16_t U16() {
    if (!Has(2)) return bad = true, 0;
    const auto* p = reinterpret_cast<const uint8_t*>(b.data() + at);
    at += 2;
    return uint16_t(p[0] << 8 | p[1]);
  }
  // Appends n UTF-16 characters.
  bool Chars(uint64_t n, std::u16string* out) {
    if (!Has(n * 2)) return bad = true, false;
    for (uint64_t i = 0; i < n; ++i) out->push_back(char16_t(U16()));
    return true;
  }
};

const char16_t* StreamOf(int kind) {
  switch (kind) {
    case 1:
      return u"DocumentText";
    case 2:
      return u"Footnote";
    case 3:
      return u"LayoutBoxText";
    case 4:
    case 5:
      return u"Header";
    case 6:
      return u"TextLayoutStyle";
    case 7:
      return u"PageLayoutStyleHeader";
    case 8:
      return u"PageLayoutStyle";
    case 9:
      return u"MarkTag";
    default:
      return nullptr;
  }
}

// An error inside an entry: the kind's text is cleared and the read fails.
struct Damaged {};

void DocumentText(const Container& c, std::u16string* text) {
  std::optional<std::string> e = c.Entry(0);
  if (!e) return;
  if (e->empty()) {
    text->push_back(u'\xFFFF');
    return;
  }
  Be in{*e};
  uint32_t tag = in.U32();
  in.U32();
  if (tag == kTextTag) {
    if (!in.Chars(in.U32(), text)) throw Damaged{};
  } else if (tag == kPieceTag) {
    uint32_t count = in.U32();
    if (!in.Has(uint64_t(count) * 8)) throw Damaged{};
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t chars = in.U32(), entry = in.U32();
      if (chars > kMaxText - text->size()) throw Damaged{};
      std::optional<std::string> piece = c.Entry(entry, uint64_t(chars) * 2);
      if (!piece) throw Damaged{};
      Be p{*piece};
      if (!p.Chars(chars, text)) throw Damaged{};
    }
  } else {
    throw Damaged{};
  }
  text->push_back(u'\xFFFF');
}

void TextEntries(const Container& c, int kind, std::u16string* text) {
  bool first = true;
  for (uint32_t number : c.Entries()) {
    if (kind == 4 && number != 0) continue;
    if ((kind == 5 || kind == 7) && number == 0) continue;
    std::optional<std::string> e = c.Entry(number);
    if (!e) throw Damaged{};
    if (e->empty()) continue;
    Be in{*e};
    uint32_t tag = in.U32(), version = in.U32();
    // A counted table files the marks of key k under -2 - k, behind every text: not text.
    if (tag == kCountTag && version == kVersion && int32_t(number) < 0) continue;
    if (tag == kPieceTag) {
      text->clear();
      return;
    }
    if (tag != kTextTag) throw Damaged{};
    if (!first) text->push_back(u'\r');
    first = false;
    if (!in.Chars(in.U32(), text)) throw Damaged{};
  }
  text->push_back(u'\xFFFF');
}

void StyleNames(const Container& c, std::u16string* text) {
  for (uint32_t number : {2u, 1u}) {
    std::optional<std::string> e = c.Entry(number);
    if (!e) continue;
    Be in{*e};
    uint16_t count = in.U16();
    for (uint16_t i = 0; i < count; ++i) {
      uint16_t n = in.U16();
      if (n > kMaxStyleName) throw Damaged{};
      std::u16string name;
      if (!in.Chars(n, &name)) throw Damaged{};
      if (number == 2) in.U16(); else in.U32();
      if (in.bad) throw Damaged{};
      if (number == 2) {
        if (!text->empty()) text->push_back(u'\r');
        *text += name;
      }
    }
  }
}

void Marks(std::string_view bytes, std::u16string* text) {
  Be in{bytes};
  if (in.U32() == kMarkTag && in.U32() == kVersion) {
    uint16_t count = in.U16();
    for (uint16_t i = 0; i < count && !in.bad; ++i) {
      in.U16();
      uint32_t n = in.U32();
      std::u16string mark;
      if (!in.Chars(n, &mark)) break;
      if (i) text->push_back(u'\r');
      *text += mark;
    }
  }
  text->push_back(u'\xFFFF');
}

}  // namespace

bool Container::Parse(std::string bytes) {
  bytes_ = std::move(bytes);
  entries_.clear();
  Be in{bytes_};
  if (in.U32() != kMagic || in.U32() != kVersion) return false;
  uint32_t n = in.U32();
  blockSize_ = in.U32();
  blockCount_ = in.U32();
  if (in.bad || (blockCount_ && !blockSize_) || !in.Has(uint64_t(blockSize_) * blockCount_)) return false;
  in.at += size_t(uint64_t(blockSize_) * blockCount_);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t number = in.U32();
    uint64_t length = uint64_t(in.U32()) << 32;
    length |= in.U32();
    int32_t word = int32_t(in.U32());
    uint32_t k = in.U32();
    if (in.bad || k > blockCount_ || !in.Has(uint64_t(k) * 4)) return false;
    Dir d{word > 0 ? length : 0, {}};
    for (uint32_t j = 0; j < k; ++j) {
      uint32_t b = in.U32();
      if (b >= blockCount_) return false;
      if (word > 0) d.blocks.push_back(b);
    }
    entries_[number] = std::move(d);
  }
  return !in.bad;
}

std::vector<uint32_t> Container::Entries() const {
  std::vector<uint32_t> out;
  for (const auto& e : entries_) out.push_back(e.first);
  return out;
}

std::optional<std::string> Container::Entry(uint32_t number, uint64_t limit) const {
  auto it = entries_.find(number);
  if (it == entries_.end()) return std::nullopt;
  const Dir& d = it->second;
  uint64_t room = uint64_t(d.blocks.size()) * blockSize_;
  uint64_t length = std::min({d.length, room, limit});
  std::string out;
  out.reserve(size_t(length));
  for (uint32_t b : d.blocks) {
    if (out.size() >= length) break;
    size_t take = size_t(std::min<uint64_t>(blockSize_, length - out.size()));
    out.append(bytes_, 20 + size_t(b) * blockSize_, take);
  }
  return out;
}

int ReadKindBytes(const std::optional<std::string>& bytes, int kind, std::u16string* text) {
  text->clear();
  if (!bytes || !StreamOf(kind)) return kReadAbsent;
  if (kind == 9) {
    Marks(*bytes, text);
    return kReadOk;
  }
  Container c;
  std::string_view b(*bytes);
  if (b.size() < 8 || b.substr(0, 8) != std::string_view("Ssmg" "V.01", 8)) return kReadBadHeader;
  if (!c.Parse(*bytes)) return kReadDamaged;
  try {
    if (kind == 1)
      DocumentText(c, text);
    else if (kind == 6 || kind == 8)
      StyleNames(c, text);
    else
      TextEntries(c, kind, text);
  } catch (const Damaged&) {
    text->clear();
    return kReadDamaged;
  } catch (const std::bad_alloc&) {
    text->clear();
    return kReadDamaged;
  }
  return kReadOk;
}

int ReadKind(IStorage* sheet, int kind, std::u16string* text) {
  text->clear();
  const char16_t* name = StreamOf(kind);
  if (!name || !sheet) return kReadAbsent;
  IStream* s = nullptr;
  HRESULT hr = sheet->OpenStream(reinterpret_cast<const WCHAR*>(name), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
  if (FAILED(hr)) return kReadAbsent;
  STATSTG st{};
  std::optional<std::string> bytes;
  if (SUCCEEDED(s->Stat(&st, STATFLAG_NONAME)) && st.cbSize.QuadPart <= kMaxStream) {
    std::string data(size_t(st.cbSize.QuadPart), '\0');
    ULONG got = 0;
    if (data.empty() || (SUCCEEDED(s->Read(data.data(), ULONG(data.size()), &got)) && got == data.size()))
      bytes = std::move(data);
  }
  s->Release();
  if (!bytes) return kReadDamaged;  // unreadable: the kind stays empty
  return ReadKindBytes(bytes, kind, text);
}

}  // namespace scrivseek
