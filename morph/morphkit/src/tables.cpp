// The dictionary's numbered string table, descriptive blocks and auxiliary blocks.
#include <cstring>

#include "edit.h"
#include "library.h"
#include "morph/dicformat.h"

using namespace morphkit;
using namespace morph::dic;

namespace {

bool ReadDescriptive(size_t index, void* buffer) {
  Library& L = State();
  Dictionary& d = L.dictionary;
  if (!d.open() || !buffer) return false;
  const size_t size = d.Dir16(dir::kDescriptiveSize + 2 * index);
  if (!d.ReadAt(d.Dir32(dir::kDescriptiveOffset + 4 * index), buffer, size)) return false;
  Descramble(static_cast<uint8_t*>(buffer), size);
  return true;
}

// Reads or writes the two auxiliary blocks of a dictionary file through an edit session: the
// one that is open on that file, or one opened for the call.
bool AuxiliaryBlocks(const char* path, bool write, void* b1, void* b2) {
  if (!b1 || !b2 || !path) return false;
  Library& L = State();
  EditSession& S = Session();
  char copy[sizeof L.dictionaryPath + 1];
  LowerCopy(path, copy, sizeof copy);
  const bool shared = S.open && std::strcmp(copy, L.dictionaryPath) == 0 && (!write || SessionWritable());
  const int16_t mode = write ? MORPH_EDIT_WRITE : MORPH_EDIT_READ;
  if (!shared && Morph_OpenEditDictionary(mode, path) != 0) return false;
  Dictionary& d = L.dictionary;
  bool ok = true;
  for (int i = 0; ok && i < 2; ++i) {
    const uint64_t offset = d.Dir32(dir::kAuxiliaryOffset + 4 * i);
    const size_t size = d.Dir16(dir::kAuxiliarySize + 2 * i);
    void* buffer = i == 0 ? b1 : b2;
    DWORD error;
    ok = offset + size <= d.fileSize() && (write ? d.WriteAt(offset, buffer, size, &error) : d.ReadAt(offset, buffer, size));
  }
  if (write && ok) ok = d.Flush();
  if (!shared) Morph_CloseEditDictionary(mode);
  return ok;
}

}  // namespace

extern "C" int16_t Morph_LoadNumberedStringTable(MorphStringTableInfo* info) {
  Library& L = State();
  Dictionary& d = L.dictionary;
  if (!d.open() || !info) return 0;
  const uint64_t base = d.Dir32(dir::kStringTableOffset);
  uint8_t head[12];
  if (!d.ReadAt(base, head, sizeof head)) return 0;
  const int16_t first = int16_t(Get16(head + 4)), last = int16_t(Get16(head + 6));
  if (last < first) return 0;
  const size_t count = size_t(last - first) + 2;
  auto* offsets = static_cast<uint32_t*>(L.heap->Alloc(count * 4));
  uint8_t* raw = static_cast<uint8_t*>(L.heap->Alloc(count * 4));
  const bool ok = offsets && raw && d.ReadAt(base + Get16(head), raw, count * 4);
  if (ok)
    for (size_t i = 0; i < count; ++i) offsets[i] = Get32(raw + 4 * i);
  L.heap->Free(raw);
  if (!ok) {
    L.heap->Free(offsets);
    return 0;
  }
  L.heap->Free(L.stringOffsets);
  L.stringOffsets = offsets;
  L.stringFirst = first;
  L.stringLast = last;
  L.stringBase = base + Get16(head + 2);
  *info = {first, last, int16_t(Get16(head + 8))};
  return 1;
}

extern "C" int16_t Morph_ReadNumberedString(int16_t number, char* buffer) {
  Library& L = State();
  if (!L.dictionary.open() || !L.stringOffsets || !buffer || number < L.stringFirst || number > L.stringLast) return 0;
  const uint32_t from = L.stringOffsets[number - L.stringFirst], to = L.stringOffsets[number - L.stringFirst + 1];
  if (to < from || !L.dictionary.ReadAt(L.stringBase + from, buffer, to - from)) return 0;
  Descramble(reinterpret_cast<uint8_t*>(buffer), to - from);
  buffer[to - from] = '\0';
  return 1;
}

extern "C" int16_t Morph_ReadDescriptiveBlock(void* buffer) { return ReadDescriptive(0, buffer) ? 1 : 0; }

extern "C" int16_t Morph_GetDescriptiveBlockSize() {
  Dictionary& d = State().dictionary;
  return d.open() ? int16_t(d.Dir16(dir::kDescriptiveSize)) : 0;
}

extern "C" int16_t Morph_ReadDescriptiveBlocks(void* b2, void* b3, void* b4) {
  return ReadDescriptive(1, b2) && ReadDescriptive(2, b3) && ReadDescriptive(3, b4) ? 1 : 0;
}

extern "C" int16_t Morph_ReadAuxiliaryBlocks(const char* path, void* b1, void* b2) {
  return AuxiliaryBlocks(path, false, b1, b2) ? 1 : 0;
}

extern "C" int16_t Morph_WriteAuxiliaryBlocks(const char* path, const void* b1, const void* b2) {
  return AuxiliaryBlocks(path, true, const_cast<void*>(b1), const_cast<void*>(b2)) ? 1 : 0;
}
