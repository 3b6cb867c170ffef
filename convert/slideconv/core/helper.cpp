/*
 * Supplies the converters with vessel byte values, named opens of storages and streams,
 * whole-stream loading and bounds-checked reads from memory. Results are vessel-style codes in
 * which a negative value means failure. Temporary values and stream handles are released on the
 * success and the failure path alike.
 */
#include "helper.h"

#include <cstring>

#include "com/errors.h"
#include "win32/codepage.h"
#include "win32/windows.h"
#include "wordreader.h"

namespace slideconv {

int32_t g_outOfMemory = 0;
uint32_t g_figureModel = 0;

int32_t CConvHelper::CreateBytes(void** value, uint32_t size) {
  *value = nullptr;
  return VesselCreateValue(1, VESSEL_BIN, size, value);
}

int32_t CConvHelper::ResizeBytes(void** value, uint32_t size) {
  void* moved = nullptr;
  // The caller's pointer changes only when the resize works; after a failure it still holds the
  // old value.
  int32_t r = VesselResizeValue(*value, 1, size, &moved);
  if (r >= 0) *value = moved;
  return r;
}

void CConvHelper::FreeValue(void* value) { VesselFreeValue(value); }

void CConvHelper::ZeroFill(void* buffer, uint32_t count) {
  if (count) std::memset(buffer, 0, count);
}

void CConvHelper::CopyBytes(void* destination, const void* source, uint32_t count) {
  if (count) std::memmove(destination, source, count);
}

bool CConvHelper::ToWide(const char* ansi, char16_t* buffer, int capacity) {
  // The terminator is counted, so "abc" needs a capacity of 4 and an empty string still converts
  // one unit.
  int length = int(std::strlen(ansi)) + 1;
  return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, ansi, length, reinterpret_cast<WCHAR*>(buffer), capacity) > 0;
}

namespace {

int32_t OpenMode2(bool storage, VesselHandle parent, const char16_t* name, VesselHandle* out) {
  *out = VESSEL_NONE;
  void* value = nullptr;
  int32_t r = VesselCreateValue(1, VESSEL_VEI, 0, &value);
  if (r < 0) return r;
  auto* element = static_cast<VesselElementName*>(value);
  // At most 31 units are copied, which leaves room for the terminator; a longer name is cut.
  size_t units = 0;
  while (units < 31 && name[units]) ++units;
  std::memcpy(element->name, name, units * sizeof(char16_t));
  element->name[units] = 0;
  r = storage ? VesselOpenStorage(parent, 0x10002, value, out) : VesselOpenStream(parent, 0x10002, value, out);
  if (r < 0) *out = VESSEL_NONE;
  VesselFreeValue(value);
  return r;
}

}  // namespace

int32_t Stg_OpenStorageMode2(VesselHandle parent, const char16_t* name, VesselHandle* out) {
  return OpenMode2(true, parent, name, out);
}

int32_t Stg_OpenStreamMode2(VesselHandle parent, const char16_t* name, VesselHandle* out) {
  return OpenMode2(false, parent, name, out);
}

int32_t LoadStream(VesselHandle source, const char* ansiName, std::string* bytes) {
  char16_t name[128] = {};
  if (!LibraryHelper()->ToWide(ansiName, name, 128)) return int32_t(0x800F0021);
  VesselHandle stream = VESSEL_NONE;
  int32_t r = docconv::Stg_OpenStreamMode3(source, name, &stream);
  if (r < 0) return r;
  r = docconv::ReadWholeStream(stream, bytes, kMaxStreamBytes);
  // Released before the read's result is examined, so a failed read does not leave the stream
  // open.
  docconv::Stg_ReleaseStream(stream);
  return r < 0 ? r : 0;
}

int32_t MemStream::SeekTo(uint64_t position) {
  pos_ = position;
  return 0;
}

int32_t MemStream::Read(void* buffer, uint64_t count) {
  // The first test keeps the subtraction from wrapping, and subtracting avoids an overflowing pos_
  // + count. With 10 bytes and position 8, a request for 3 exceeds the remaining 2 and fails.
  if (pos_ > n_ || count > n_ - pos_) return STG_E_READFAULT;
  if (count) std::memcpy(buffer, p_ + pos_, size_t(count));
  pos_ += count;
  return 0;
}

int32_t MemStream::ReadAt(uint64_t position, void* buffer, uint64_t count) {
  // The position moves even when the read then fails.
  pos_ = position;
  return Read(buffer, count);
}

int32_t StreamSink::Write(const void* data, uint32_t count) {
  // An empty write succeeds without reaching the destination.
  if (count == 0) return 0;
  return docconv::Stg_Write(destination_, data, count);
}

}  // namespace slideconv

namespace slideconv {

namespace {
CConvHelper g_fallbackHelper;
}  // namespace

CConvHelper* g_libraryHelper = nullptr;

CConvHelper* LibraryHelper() { return g_libraryHelper ? g_libraryHelper : &g_fallbackHelper; }

}  // namespace slideconv
