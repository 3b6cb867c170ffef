// Entries of a word record, and the decoding of coded attribute records into MorphemeInfo.
#include <cstring>
#include <string>

#include "library.h"
#include "morph/dicformat.h"
#include "morph/kana.h"

namespace morphkit {

using namespace morph::dic;

bool NthEntry(const uint8_t* entries, size_t size, size_t index, EntryView* out) {
  const uint8_t* p = entries;
  const uint8_t* end = entries + size;
  // The entries before are only stepped over.
  for (size_t k = 0; k < index; ++k) {
    uint32_t length = 0;
    const size_t n = GetVarint(p, end, &length);
    if (n == 0 || length < 2 || length > size_t(end - p - n)) return false;
    p += n + length;
  }
  return NextEntry(&p, end, out);
}

size_t EntryCount(const uint8_t* entries, size_t size) {
  EntryView v;
  size_t n = 0;
  while (NthEntry(entries, size, n, &v)) ++n;
  return n;
}

size_t ValidAttributeLength(const uint8_t* a, size_t size) {
  if (size == 0) return 0;
  size_t pos;
  if (a[0] == kReadingFromSurface) {
    pos = 1;
  } else {
    uint32_t length;
    const size_t n = GetVarint(a, a + size, &length);
    if (n == 0 || length > size - n) return 0;
    pos = n + length;
  }
  while (pos < size && a[pos] != kAttributesEnd) {
    uint32_t length;
    const size_t n = GetVarint(a + pos + 1, a + size, &length);
    if (n == 0 || length > size - pos - 1 - n) break;
    pos += 1 + n + length;
  }
  return pos;
}

namespace {

// Copies at most `room - 1` bytes of CP932 text without splitting a character, and a NUL.
void CopyCut(char* dst, size_t room, const uint8_t* src, size_t size) {
  // Nearly every text fits whole, and then no character is cut.
  if (size < room) {
    std::memcpy(dst, src, size);
    dst[size] = '\0';
    return;
  }
  size_t i = 0;
  while (i < size) {
    const size_t n = (morph::kana::IsLeadByte(src[i]) && i + 1 < size) ? 2 : 1;
    if (i + n > room - 1) break;
    i += n;
  }
  std::memcpy(dst, src, i);
  dst[i] = '\0';
}

void AddCodes(uint16_t* codes, size_t room, const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint16_t v = Get16(data + i);
    for (size_t k = 0; k < room; ++k) {
      if (codes[k] == 0) {
        codes[k] = v;
        break;
      }
    }
  }
}

// Decodes the reading and the items of [p, end) into `info`; `surface` gives a derived reading.
void DecodeAttributes(MorphemeInfo* info, const uint8_t* p, const uint8_t* end, const uint8_t* surface,
                      size_t surfaceSize) {
  if (p >= end || *p == kAttributesEnd) return;
  if (*p == kReadingFromSurface) {
    // The surface's half-width form (morph::kana::ToHalfWidth's), made in place: no half form
    // is longer than its full-width pair, and a surface lies within its information block.
    uint8_t half[kInfoBlockSize];
    size_t halfSize = 0;
    for (size_t i = 0; i + 2 <= surfaceSize && i + 2 <= sizeof half; i += 2) {
      const morph::kana::HalfPair* pair = morph::kana::FindHalf(uint16_t((surface[i] << 8) | surface[i + 1]));
      if (!pair) break;
      std::memcpy(half + halfSize, pair->half, pair->size);
      halfSize += pair->size;
    }
    CopyCut(info->reading, sizeof info->reading, half, halfSize);
    ++p;
  } else {
    uint32_t length;
    const size_t n = GetVarint(p, end, &length);
    if (n == 0 || length > size_t(end - p - n)) return;
    CopyCut(info->reading, sizeof info->reading, p + n, length);
    p += n + length;
  }
  while (p < end) {
    const uint8_t tag = *p;
    if (tag == kAttributesEnd) return;
    uint32_t length;
    const size_t n = GetVarint(p + 1, end, &length);
    if (n == 0 || length > size_t(end - p - 1 - n)) return;
    const uint8_t* data = p + 1 + n;
    switch (tag) {
      case kTagPosCodes:
        AddCodes(info->posCodes, 6, data, length);
        break;
      case kTagForm:
        for (auto& form : info->forms) {
          if (!form[0]) {
            CopyCut(form, sizeof form, data, length);
            break;
          }
        }
        break;
      case kTagAnnotation:
        CopyCut(info->annotation, sizeof info->annotation, data, length);
        break;
      case kTagSubCodes:
        AddCodes(info->subCodes, 15, data, length);
        break;
      case kTagRaw:
        info->rawItem = data;
        break;
      case kTagCandidates: {
        size_t start = 0;
        for (size_t i = 0; i <= length; ++i) {
          if (i < length && data[i] != kCandidateSeparator) continue;
          for (auto& c : info->candidates) {
            if (!c[0]) {
              CopyCut(c, sizeof c, data + start, i - start);
              break;
            }
          }
          start = i + 1;
        }
        break;
      }
      default:
        if (tag < 15 || tag > 30) return;
    }
    p = data + length;
  }
}

// Through the C library's clear, which picks the widest stores the processor has: the
// compiler's own clear of a record of a size it knows is a string instruction with a long
// start-up, or 16-byte stores at best.
void ClearRecord(MorphemeInfo* info) {
  static volatile size_t size = sizeof(MorphemeInfo);
  std::memset(info, 0, size);
}

}  // namespace
}  // namespace morphkit

using namespace morphkit;

extern "C" MorphemeInfo* Morph_DecodeMorphemeInfo(const uint8_t* coded) {
  Library& L = State();
  MorphemeInfo* info = &L.info;
  ClearRecord(info);
  if (!coded || coded[0] == 0) return info;
  // Records of the library end within their information block.
  const uint8_t* end = coded + kInfoBlockSize;
  // The blocks lie apart: the first that holds the record is the only one.
  for (const uint8_t* b : L.infoBlocks)
    if (b && coded >= b && coded < b + kInfoBlockSize) {
      end = b + kInfoBlockSize;
      break;
    }
  uint32_t surfaceSize;
  const size_t n = GetVarint(coded, end, &surfaceSize);
  if (n == 0 || surfaceSize > size_t(end - coded - n)) return info;
  DecodeAttributes(info, coded + n + surfaceSize, end, coded + n, surfaceSize);
  return info;
}

extern "C" void Morph_FreeWordList() {
  Library& L = State();
  while (L.wordList) {
    MorphemeInfo* next = L.wordList->next;
    if (L.heap) L.heap->Free(L.wordList);
    L.wordList = next;
  }
}

extern "C" MorphemeInfo* Morph_LookupWord(const char* word) {
  Library& L = State();
  Morph_FreeWordList();
  if (!word || !L.heap || !L.dictionary.open()) return nullptr;
  std::string key;
  if (!morph::kana::ToFullWidth(word, &key) || key.empty()) return nullptr;
  const uint8_t* entries;
  size_t size;
  if (L.dictionary.Lookup(reinterpret_cast<const uint8_t*>(key.data()), key.size(), &entries, &size) != Found::Yes) {
    L.errorSlot = MORPH_ERROR_CANNOT_ANALYSE;
    return nullptr;
  }
  MorphemeInfo** tail = &L.wordList;
  EntryView v;
  for (size_t k = 0; NthEntry(entries, size, k, &v); ++k) {
    // The record and its descrambled attributes in one block, so that rawItem stays valid.
    auto* info = static_cast<MorphemeInfo*>(L.heap->Alloc(sizeof(MorphemeInfo) + v.attributeSize + 1));
    if (!info) {
      Report(0, "HEAP ERROR I_F\n");
      break;
    }
    uint8_t* attrs = reinterpret_cast<uint8_t*>(info + 1);
    std::memcpy(attrs, v.attributes, v.attributeSize);
    Descramble(attrs, v.attributeSize);
    const size_t valid = ValidAttributeLength(attrs, v.attributeSize);
    attrs[valid] = kAttributesEnd;
    DecodeAttributes(info, attrs, attrs + valid + 1, reinterpret_cast<const uint8_t*>(key.data()), key.size());
    info->entryCode = uint16_t(v.code & 0x3FFF);
    *tail = info;
    tail = &info->next;
  }
  return L.wordList;
}
