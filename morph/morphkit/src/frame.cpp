// Opening and closing the dictionary, the reference count and the work areas.
#include <cstdarg>
#include <new>
#include <cstring>

#include "library.h"
#include "syspath.h"

namespace morphkit {

Library& State() {
  static Library library;
  return library;
}

void Report(int, const char*) {}
void ReportFormat(const char*, ...) {}

namespace {

// Frees everything the open created and leaves the library closed.
bool TearDown(Library& L) {
  L.dictionary.Close();
  bool ok = true;
  if (L.heap) {
    ok = L.heap->Destroy();
    delete L.heap;
  }
  L.heap = nullptr;
  L.codeConn = L.fineConn = nullptr;
  L.results = nullptr;
  L.resultRoom = 0;
  for (auto& b : L.infoBlocks) b = nullptr;
  L.wordList = nullptr;
  L.stringOffsets = nullptr;
  L.version = 0;
  L.openCount = 0;
  std::memset(L.dictionaryPath, 0, sizeof L.dictionaryPath);
  return ok;
}

// Lower-cases single-byte letters; double-byte characters are copied as they are.
void LowerCopy(const char* path, char* out, size_t room) {
  size_t o = 0;
  for (size_t i = 0; path[i] && o + 1 < room;) {
    const uint8_t c = uint8_t(path[i]);
    const uint8_t d = uint8_t(path[i + 1]);
    if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && d >= 0x40 && d <= 0xFC && d != 0x7F) {
      if (o + 2 >= room) break;
      out[o++] = char(c);
      out[o++] = char(d);
      i += 2;
      continue;
    }
    out[o++] = (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c);
    ++i;
  }
  out[o] = '\0';
}

}  // namespace
}  // namespace morphkit

using namespace morphkit;

extern "C" int16_t Morph_OpenDictionary(const char* path, int16_t mode) {
  Library& L = State();
  if (!path) return MORPH_OPEN_BAD_PATH;
  // One byte more than a path may have, so that an over-long path never equals a kept one.
  char copy[sizeof L.dictionaryPath + 1];
  LowerCopy(path, copy, sizeof copy);
  if (L.openCount > 0) {
    if (std::strcmp(copy, L.dictionaryPath) == 0) {
      ++L.openCount;
      return MORPH_OPEN_OK;
    }
    return MORPH_OPEN_BAD_PATH;
  }

  L.heap = new (std::nothrow) PrivateHeap;
  if (!L.heap) {
    Report(0, "HEAP ERROR Global\n");
    return MORPH_OPEN_NO_MEMORY;
  }
  struct Area {
    void** slot;
    size_t size;
    const char* text;
  } areas[] = {
      {reinterpret_cast<void**>(&L.codeConn), kCodeConnArea, "HEAP ERROR CONJ\n"},
      {reinterpret_cast<void**>(&L.fineConn), kFineConnArea, "HEAP ERROR CONJ1\n"},
      {reinterpret_cast<void**>(&L.results), sizeof(MorphemeEntry) * kInitialResults, "HEAP ERROR I_F\n"},
      {reinterpret_cast<void**>(&L.infoBlocks[0]), kInfoBlockSize, "HEAP ERROR CHACE\n"},
  };
  for (const Area& a : areas) {
    *a.slot = L.heap->Alloc(a.size);
    if (!*a.slot) {
      Report(0, a.text);
      TearDown(L);
      return MORPH_OPEN_NO_MEMORY;
    }
  }
  L.resultRoom = kInitialResults;

  std::string host;
  int16_t result = MORPH_OPEN_BAD_PATH;
  if (std::strlen(path) < sizeof L.dictionaryPath && CheckDictionaryPath(path, PathUse::Analysis, &host))
    result = L.dictionary.Open(host, L.heap, L.codeConn, L.fineConn);
  if (result != MORPH_OPEN_OK) {
    // A failed open leaves nothing open: a later open of the same path must open the file
    // again instead of only counting.
    TearDown(L);
    return result;
  }
  std::strcpy(L.dictionaryPath, copy);
  L.openCount = 1;
  L.mode = mode;
  L.version = 0x0502;
  return MORPH_OPEN_OK;
}

extern "C" int32_t Morph_CloseDictionary() {
  Library& L = State();
  if (L.openCount == 0) return 0;
  if (--L.openCount > 0) return int32_t(L.openCount);
  return TearDown(L) ? 1 : 0;
}
