// Opening and closing the dictionary for analysis and for editing, the reference count and the
// work areas. The analysis and the edit session share the library's one open file.
#include <cstdarg>
#include <cstring>
#include <new>

#include "edit.h"
#include "library.h"
#include "syspath.h"
#include "win32/windows.h"
#include "win32/codepage.h"

namespace morphkit {

Library& State() {
  // The state is zero until an open fills it. Left to itself g++ sets it up at the first call
  // (20 KB cleared: 0.5 % of a one-shot query's instructions); constinit makes it a constant
  // in the file. clang 14 refuses constinit for the std::string inside (the same libstdc++
  // constructor is constexpr for g++).
#if defined(__clang__)
  static Library library;
#else
  static constinit Library library;
#endif
  return library;
}

void Report(int, const char*) {}
void ReportFormat(const char*, ...) {}

void LowerCopy(const char* path, char* out, size_t room) {
  size_t o = 0;
  for (size_t i = 0; path[i] && o + 1 < room;) {
    const uint8_t c = uint8_t(path[i]);
    const uint8_t d = uint8_t(path[i + 1]);
    if (pel::cp932::IsLeadByte(c) && pel::cp932::IsTrailByte(d)) {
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

bool EnsureHeap(Library& L) {
  if (L.heap) return true;
  L.heap = new (std::nothrow) PrivateHeap;
  if (!L.heap) Report(0, "HEAP ERROR Global\n");
  return L.heap != nullptr;
}

namespace {

// Frees the analysis's work areas (the heap stays for the edit session).
void FreeAnalysisAreas(Library& L) {
  if (L.heap) {
    Morph_FreeWordList();
    L.heap->Free(L.codeConn);
    L.heap->Free(L.fineConn);
    L.heap->Free(L.connections.bits);
    L.heap->Free(L.connections.bytes);
    L.heap->Free(L.results);
    for (auto& b : L.infoBlocks) L.heap->Free(b);
    L.heap->Free(L.stringOffsets);
  }
  L.codeConn = L.fineConn = nullptr;
  L.connections = Connections{};
  L.results = nullptr;
  L.resultRoom = 0;
  for (auto& b : L.infoBlocks) b = nullptr;
  L.wordList = nullptr;
  L.stringOffsets = nullptr;
  L.openCount = 0;
}

}  // namespace

bool ReleaseIfUnused(Library& L) {
  if (L.openCount > 0 || Session().open) return true;
  FreeAnalysisAreas(L);
  L.dictionary.Close();
  bool ok = true;
  if (L.heap) {
    ok = L.heap->Destroy();
    delete L.heap;
  }
  L.heap = nullptr;
  L.version = 0;
  std::memset(L.dictionaryPath, 0, sizeof L.dictionaryPath);
  return ok;
}

}  // namespace morphkit

using namespace morphkit;

extern "C" int16_t Morph_OpenDictionary(const char* path, int16_t mode) {
  Library& L = State();
  if (!path) return MORPH_OPEN_BAD_PATH;
  // One byte more than a path may have, so that an over-long path never equals a kept one.
  char copy[sizeof L.dictionaryPath + 1];
  LowerCopy(path, copy, sizeof copy);
  if (L.openCount > 0 || L.dictionary.open()) {
    if (std::strcmp(copy, L.dictionaryPath) != 0) return MORPH_OPEN_BAD_PATH;
    if (L.openCount > 0) {
      ++L.openCount;
      return MORPH_OPEN_OK;
    }
  }

  if (!EnsureHeap(L)) return MORPH_OPEN_NO_MEMORY;
  struct Area {
    void** slot;
    size_t size;
    const char* text;
    bool filledByOpen;  // the grammar load fills or clears it whole
  } areas[] = {
      {reinterpret_cast<void**>(&L.codeConn), kCodeConnArea, "HEAP ERROR CONJ\n", true},
      {reinterpret_cast<void**>(&L.fineConn), kFineConnArea, "HEAP ERROR CONJ1\n", true},
      {reinterpret_cast<void**>(&L.results), sizeof(MorphemeEntry) * kInitialResults, "HEAP ERROR I_F\n", false},
      {reinterpret_cast<void**>(&L.infoBlocks[0]), kInfoBlockSize, "HEAP ERROR CHACE\n", false},
  };
  static_assert(kCodeConnArea == morph::dic::kCodeConnMax && kFineConnArea == morph::dic::kFineConnMax);
  for (const Area& a : areas) {
    *a.slot = a.filledByOpen ? L.heap->AllocFilled(a.size) : L.heap->Alloc(a.size);
    if (!*a.slot) {
      Report(0, a.text);
      FreeAnalysisAreas(L);
      ReleaseIfUnused(L);
      return MORPH_OPEN_NO_MEMORY;
    }
  }
  L.resultRoom = kInitialResults;

  int16_t result = MORPH_OPEN_OK;
  OpenFault fault = OpenFault::None;
  if (!L.dictionary.open()) {
    if (std::strlen(path) >= sizeof L.dictionaryPath || !CheckDictionaryPath(path, PathUse::Analysis))
      result = MORPH_OPEN_BAD_PATH;
    else
      fault = L.dictionary.Open(path, false, L.heap);
  }
  if (result == MORPH_OPEN_OK && fault == OpenFault::None) fault = L.dictionary.LoadGrammar(L.codeConn, L.fineConn);
  if (result == MORPH_OPEN_OK && fault == OpenFault::None && !MakeConnections(L.codeConn, L.heap, &L.connections)) {
    Report(0, "HEAP ERROR CONJ\n");
    fault = OpenFault::Memory;
  }
  switch (fault) {
    case OpenFault::None: break;
    case OpenFault::Memory: result = MORPH_OPEN_NO_MEMORY; break;
    case OpenFault::SecondSignature:
    case OpenFault::Major: result = MORPH_OPEN_BAD_FILE; break;
    case OpenFault::Minor: result = MORPH_OPEN_BAD_VERSION; break;
    case OpenFault::Read: result = MORPH_OPEN_READ_ERROR; break;
    case OpenFault::InUse: result = MORPH_OPEN_IN_USE; break;
    default: result = MORPH_OPEN_BAD_PATH; break;
  }
  if (result != MORPH_OPEN_OK) {
    // A failed open leaves nothing open: a later open of the same path must open the file
    // again instead of only counting.
    L.lastSystemError = GetLastError();
    FreeAnalysisAreas(L);
    ReleaseIfUnused(L);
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
  FreeAnalysisAreas(L);
  if (Session().open) return 1;  // the edit session keeps the file
  return ReleaseIfUnused(L) ? 1 : 0;
}
