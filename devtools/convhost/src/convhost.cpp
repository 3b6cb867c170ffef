#include "convhost/convhost.h"

#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace convhost {

std::string Utf8(std::u16string_view text) {
  return pel::cp932::ToUtf8(pel::cp932::FromUtf16(text).value_or("?")).value_or("?");
}

std::u16string Wide(const char* utf8) {
  std::string cp932 = pel::cp932::FromUtf8(utf8).value_or(utf8);
  return pel::cp932::ToUtf16(cp932).value_or(u"");
}

int32_t WriteFileBytes(const std::string& path, const void* bytes, uint32_t size) {
  pel::win32::UniqueHandle out(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return int32_t(0x80070000u | GetLastError());
  DWORD put = 0;
  BOOL ok = WriteFile(out.get(), bytes, DWORD(size), &put, nullptr) && put == size;
  return ok ? 0 : STG_E_WRITEFAULT;
}

int32_t SaveInfo(VesselHandle element, const std::string& path) {
  void* key = nullptr;
  if (int32_t r = VesselCreateValue(1, VESSEL_VII, 0, &key); r < 0) return r;
  *static_cast<uint32_t*>(key) = VESSEL_KEY_DOCUMENT_INFO;
  void* block = nullptr;
  uint32_t count = 0;
  int32_t r = VesselGetProperty(element, 0x10000, key, &block, &count);
  VesselFreeValue(key);
  if (r == STG_E_FILENOTFOUND) return 0;
  if (r >= 0) r = WriteFileBytes(path, block, count);
  VesselFreeValue(block);
  return r;
}

int32_t SaveText(VesselHandle stream, const std::string& path) {
  int64_t size = 0;
  if (int32_t r = VesselSeek(stream, VESSEL_SEEK_END, 0, &size); r < 0) return r;
  std::string bytes(size_t(size), '\0');
  uint32_t got = 0;
  if (size > 0)
    if (int32_t r = VesselRead(stream, 0, bytes.data(), uint32_t(bytes.size()), 0, &got); r < 0) return r;
  return WriteFileBytes(path, bytes.data(), got);
}

int32_t OpenOutput(bool text, const char* utf8Path, const char16_t* tempPattern, VesselHandle* destination,
                   VesselHandle* tempFile) {
  if (!text) return VesselCreateStorageFile(reinterpret_cast<const WCHAR*>(Wide(utf8Path).c_str()), 0, destination);
  int32_t r = VesselCreateTempFile(reinterpret_cast<const WCHAR*>(tempPattern), 0, tempFile);
  ConvFileKind* format = nullptr;
  ConvFileKind* chosen = nullptr;
  if (r >= 0) r = VesselDetectFormat(*tempFile, 0, nullptr, &format, 0);
  if (r >= 0) r = VesselOpenEngineStream(0x130001, *tempFile, nullptr, format, destination, &chosen);
  VesselFreeValue(chosen);
  VesselFreeValue(format);
  return r;
}

int32_t FinishTextOutput(VesselHandle destination, VesselHandle tempFile, const std::string& path) {
  int32_t r = SaveText(destination, path);
  void* tempPath = nullptr;
  VesselFilePath(tempFile, 0, 0, &tempPath);
  VesselCloseStream(destination);
  VesselCloseFile(tempFile);
  if (tempPath) VesselDeleteFile(-1, 0, static_cast<WCHAR*>(tempPath));
  VesselFreeValue(tempPath);
  return r;
}

}  // namespace convhost
