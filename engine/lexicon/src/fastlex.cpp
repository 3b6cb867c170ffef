/*
 * Loads the lexicon's whole data region into memory and answers node and text requests from that
 * copy. The constructor reads the file and swaps words once where the store asks for it, so
 * GetNode and GetSymbolText only turn an offset into a place in data_, test it, and copy or point.
 * Texts handed out point into data_ and live no longer than the object.
 */
#include <cstring>
#include <new>

#include "lexicon/compiledlex.h"
#include "lexicon/langspec.h"
#include "ovkit/backingstore.h"
#include "ovkit/osfile.h"

namespace orvane {

namespace {

// Copying through memcpy lets p be unaligned. A tail shorter than a word is left alone: of 10
// bytes, the last 2 stay.
void SwapWords(unsigned char* p, int64_t bytes) {
  for (int64_t i = 0; i + 4 <= bytes; i += 4) {
    uint32_t w;
    std::memcpy(&w, p + i, 4);
    w = __builtin_bswap32(w);
    std::memcpy(p + i, &w, 4);
  }
}

}  // namespace

FastLexicon::FastLexicon(LanguageSpec* lang, OSFile* file, int print)
    : CompiledLexicon(lang, file->Name(), print) {
  BackingStore store(file);
  ReadHeader(store);
  try {
    data_.resize(static_cast<size_t>(dataBytes));
  } catch (const std::bad_alloc&) {
    Sysmem::ThrowMemoryExhausted();
  }
  // The data region is where the header says; offsets inside it are store offsets.
  store.position = dataStart;
  if (dataBytes > 0 && store.RetrieveChars(data_.data(), dataBytes, false) != dataBytes)
    file->RaiseError("Failure reading file");
  if (store.swapBytes) {
    // Words of the nodes and of the key table; the texts stay as they are.
    SwapWords(data_.data(), nodeBytes);
    const int64_t keys = int64_t{nodeBytes} + stringBytes;
    SwapWords(data_.data() + keys, dataBytes - keys);
  }
  CheckLanguage("fastlex", "355");
}

FastLexicon::~FastLexicon() = default;

bool FastLexicon::GetNode(uint32_t offset, uint32_t* word) {
  const int64_t at = WordInData(offset);
  if (at < 0) return false;
  std::memcpy(word, data_.data() + at, 4);
  return true;
}

bool FastLexicon::GetSymbolText(uint32_t id, const char** text, int32_t* length) {
  int64_t limit;
  const int64_t at = TextInData(id, &limit);
  if (at < 0) return false;
  const auto* start = reinterpret_cast<const char*>(data_.data() + at);
  // The search ends at limit, so a text with no terminator before it is refused.
  const void* end = std::memchr(start, '\0', static_cast<size_t>(limit - at));
  if (!end) return false;
  *text = start;
  *length = static_cast<int32_t>(static_cast<const char*>(end) - start);
  return true;
}

}  // namespace orvane
