// "source.siz" and "source.tim" of a database folder.
#include "lwdbbld/sizefiles.h"

#include <cstring>
#include <limits>

#include "lwdbbld/logs.h"
#include "lwdbbld/settings.h"
#include "sundries32/sundries32.h"
#include "win32/owned.h"

using pel::win32::UniqueHandle;

namespace lwdbbld {

namespace {

constexpr size_t kTotalOffset = kSizeHeaderBytes;
constexpr size_t kTotalBytes = 8;
// A time file is small (one short record per source); anything larger is not one.
constexpr uint64_t kTimeFileLimit = 64ull * 1024 * 1024;

uint64_t gTotal = 0;

void Store32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

void Store64(BYTE* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

uint32_t Load32(const BYTE* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

uint64_t Load64(const BYTE* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

BYTE Bcd(int value) { return static_cast<BYTE>((value / 10 % 10) << 4 | value % 10); }

// The edition's 8-byte program tag; its last letter names the edition's language.
std::string EditionTag() {
  std::string tag = EditionName();
  tag.resize(8, ' ');
  return tag;
}

bool ReadAt(HANDLE file, DWORD offset, BYTE* buffer, DWORD count) {
  if (file == INVALID_HANDLE_VALUE || !file) return false;
  if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD got = 0;
  return ReadFile(file, buffer, count, &got, nullptr) && got == count;
}

void CipherTotal(BYTE block[kTotalBytes], bool encipher) {
  BYTE key[SUN_KEY_BYTES];
  PrepareCipherKey(SizeFileKey(), key);
  if (encipher)
    SunEncipher(block, kTotalBytes, key);
  else
    SunDecipher(block, kTotalBytes, key);
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

}  // namespace

void MakeSourceFileHeader(const SYSTEMTIME& date, BYTE header[kSizeHeaderBytes]) {
  std::memset(header, 0, kSizeHeaderBytes);
  std::memcpy(header, "SIZ     ", 8);
  std::memcpy(header + 8, EditionTag().data(), 8);
  header[18] = 0;
  header[19] = 1;
  header[20] = 2;
  header[21] = Bcd(date.wYear % 100);
  header[22] = Bcd(date.wMonth);
  header[23] = Bcd(date.wDay);
  const BYTE mark[4] = {0x19, 0x89, 0x02, 0x22};
  std::memcpy(header + 60, mark, sizeof mark);
  std::memset(header + 64, ' ', 64);
  std::memcpy(header + 64, "source.siz", 10);
}

std::string SizeFileKey() {
  static const std::string key = ReadCipherKey("SizeFileKey", "MERVOTAL");
  return key;
}

uint64_t TotalSourceSize() { return gTotal; }
void SetTotalSourceSize(uint64_t total) { gTotal = total; }

void AddToTotalSourceSize(uint64_t size) {
  gTotal = size > std::numeric_limits<uint64_t>::max() - gTotal ? std::numeric_limits<uint64_t>::max() : gTotal + size;
}

void ReduceTotalSourceSize(uint64_t size) { gTotal = size > gTotal ? 0 : gTotal - size; }

HANDLE CreateSizeFile(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

HANDLE OpenSizeFile(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

int CheckSizeFileHeader(HANDLE file) {
  BYTE header[kSizeHeaderBytes];
  if (!ReadAt(file, 0, header, sizeof header)) return 0;
  // An earlier version (0.1.0, 0.1.1) has no language letter; byte 20 counts as signed.
  if (header[18] == 0 && header[19] == 1 && static_cast<int8_t>(header[20]) < 2) return 1;
  return header[15] == static_cast<BYTE>(EditionTag()[7]) ? 1 : 0;
}

int IsSizeFileOfThisEdition(const std::string& path) {
  UniqueHandle file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 0;
  int accepted = CheckSizeFileHeader(file.get());
  return accepted;
}

int ReadSizeTotal(HANDLE file) {
  BYTE block[kTotalBytes];
  if (!ReadAt(file, kTotalOffset, block, sizeof block)) return 0;
  CipherTotal(block, false);
  gTotal = Load64(block);
  return 1;
}

int WriteSizeFile(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE || !file) return 0;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  BYTE bytes[kSizeHeaderBytes + kTotalBytes];
  MakeSourceFileHeader(now, bytes);
  Store64(bytes + kTotalOffset, gTotal);
  CipherTotal(bytes + kTotalOffset, true);
  // Header and total go out in one write, so a run that dies cannot leave one without the other.
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
  DWORD written = 0;
  if (!WriteFile(file, bytes, sizeof bytes, &written, nullptr) || written != sizeof bytes) return 0;
  return SetEndOfFile(file) ? 1 : 0;
}

void AddSourceFileSize(HANDLE source, size_t documentTypeLength) {
  UniqueHandle owned(source);
  if (!owned) return;
  uint64_t size = GetFilePosition(source);
  if (size > documentTypeLength + 1) AddToTotalSourceSize(size);
}

int CloseSourceAndSizeFiles(HANDLE source, HANDLE sizeFile, size_t documentTypeLength) {
  AddSourceFileSize(source, documentTypeLength);
  UniqueHandle owned(sizeFile);
  if (!owned) return 1;
  return WriteSizeFile(sizeFile) ? 1 : 0;
}

int WriteTimeFile(const std::string& path, const std::vector<SourceTimeEntry>& table, bool durable) {
  std::string bytes;
  for (const SourceTimeEntry& e : table) {
    if (e.time == 0) continue;
    BYTE tail[kTimeRecordExtra] = {};
    Store32(tail + 1, static_cast<uint32_t>(e.subfolders));
    Store64(tail + 6, e.time);
    tail[14] = '\n';
    bytes += e.path;
    bytes.append(reinterpret_cast<const char*>(tail), sizeof tail);
  }
  if (bytes.empty()) bytes.push_back('\n');

  std::string temporary = path + ".tmp";
  DeleteFileA(temporary.c_str());  // left by a run that died
  UniqueHandle file(
      CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return -1;
  bool ok = WriteAll(file.get(), bytes) && (!durable || FlushFileBuffers(file.get()));
  file.reset();
  if (ok && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
    CopyFileA(path.c_str(), (path + ".bak").c_str(), FALSE);
  if (!ok || !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temporary.c_str());
    return -1;
  }
  return 1;
}

int ReadTimeFile(const std::string& path, std::vector<SourceTimeEntry>& table) {
  UniqueHandle file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return -1;
  LARGE_INTEGER size{};
  std::string data;
  bool ok =
      GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 && static_cast<uint64_t>(size.QuadPart) <= kTimeFileLimit;
  if (ok) {
    data.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = ReadFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &got, nullptr) && got == data.size();
  }
  file.reset();
  if (!ok) return -1;

  const BYTE* bytes = reinterpret_cast<const BYTE*>(data.data());
  size_t pos = 0;
  for (;;) {
    const void* zero = std::memchr(bytes + pos, 0, data.size() - pos);
    if (!zero) break;
    size_t end = static_cast<size_t>(static_cast<const BYTE*>(zero) - bytes);
    if (data.size() - end < kTimeRecordExtra) break;
    // A record whose separators are not where they belong is not one: the rest is not read.
    if (bytes[end + 5] != 0 || bytes[end + 14] != '\n') break;
    std::string recordPath = data.substr(pos, end - pos);
    int flag = static_cast<int>(Load32(bytes + end + 1));
    uint64_t time = Load64(bytes + end + 6);
    for (SourceTimeEntry& e : table)
      if (e.path == recordPath && e.subfolders == flag) {
        e.time = time;
        break;
      }
    pos = end + kTimeRecordExtra;
  }
  return 0;
}

int TimeIsAfter(uint64_t time1, uint64_t time2) { return time1 > time2 ? 1 : 0; }

std::string FormatUInt64(uint64_t value) {
  std::string digits;
  for (; value; value /= 10) digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
  return digits;
}

bool ParseUInt64(const char* text, uint64_t* value) {
  uint64_t v = 0;
  for (const char* p = text; p && *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    unsigned digit = static_cast<unsigned>(*p - '0');
    if (v > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

uint64_t GetFilePosition(HANDLE file) {
  LARGE_INTEGER zero{}, pos{};
  if (!SetFilePointerEx(file, zero, &pos, FILE_CURRENT)) return 0;
  return static_cast<uint64_t>(pos.QuadPart);
}

}  // namespace lwdbbld
