// Sessions and files.
#include <sys/random.h>

#include <cstring>

#include "internal.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"

using namespace vessel;

namespace {

// Session, file and temp-file entry points that turn UTF-16 names into CP932 paths, open them
// through Win32 and hand back numeric handles. A successful open wraps the system handle and path
// in a shared FileObject and adds it to the handle table, where the close, access and path calls
// find it again. Narrow guards the path-taking calls: a null, empty or unconvertible name yields
// nullopt, which they report as STG_E_INVALIDNAME. Results are 0 on success or a failure code,
// with Win32 errors mapped by OpenFailure.
std::optional<std::string> Narrow(const WCHAR* path) {
  if (!path || !*path) return std::nullopt;
  return pel::cp932::FromUtf16(std::u16string_view(path));
}

// A name template's "?" replaced by random letters.
std::string FillTemplate(const std::string& pattern) {
  std::string out = pattern;
  for (char& c : out) {
    if (c != '?') continue;
    unsigned char r = 0;
    if (getrandom(&r, 1, 0) != 1) r = static_cast<unsigned char>(rand());
    // Maps a random byte to a lowercase letter: 27 % 26 is 1, giving 'b'.
    c = char('a' + r % 26);
  }
  return out;
}

}  // namespace

int32_t VesselReadiness(int32_t* word) {
  if (word) *word = 1;
  return 0;
}

int32_t VesselSessionBegin(int32_t* word) {
  if (word) *word = 1;
  return 0;
}

int32_t VesselSessionEnd(int32_t* word) {
  if (word) *word = 0;
  return 0;
}

int32_t VesselOpenFile(int32_t parent, uint32_t, const WCHAR* path, VesselHandle* out) {
  if (!out) return VESSEL_E_ARGUMENT;
  *out = VESSEL_NONE;
  if (parent != VESSEL_NONE) return VESSEL_E_ARGUMENT;
  std::optional<std::string> name = Narrow(path);
  if (!name) return STG_E_INVALIDNAME;
  // Opened first (a folder does not open without backup semantics); only a refusal asks for
  // the attributes, to answer as a look at them before the open would have.
  auto file = std::make_shared<FileObject>();
  file->path = *name;
  file->file.reset(CreateFileA(name->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file->file) {
    // Saved before GetFileAttributesA, which may overwrite the thread's last error.
    const DWORD refused = GetLastError();
    DWORD attributes = GetFileAttributesA(name->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return OpenFailure(GetLastError());
    // Without this test a folder would be reported through the open's own error, which for a
    // directory is access denied, and so as VESSEL_E_UNREADABLE.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return VESSEL_E_NOTFILE;
    return OpenFailure(refused);
  }
  *out = Handles::Get().Add(std::move(file));
  return 0;
}

// Removal is by type, so a stream's handle is refused here. The system handle closes only when the
// last shared reference to the object goes.
int32_t VesselCloseFile(VesselHandle file) { return Handles::Get().Remove<FileObject>(file) ? 0 : VESSEL_E_HANDLE; }

int32_t VesselCheckAccess(VesselHandle file, int32_t mode, const WCHAR*, int32_t* answer) {
  if (answer) *answer = 0;
  if (!answer || (mode != 1 && mode != 2)) return VESSEL_E_ARGUMENT;
  return FileOf(file) ? 0 : VESSEL_E_HANDLE;
}

// Creates the file first and then opens it by path, retrying with fresh letters while the name is
// taken. A template without "?" gives the same name on each attempt, so if that file exists the
// loop runs out and returns STG_E_FILEALREADYEXISTS.
int32_t VesselCreateTempFile(const WCHAR* nameTemplate, uint32_t, VesselHandle* out) {
  if (!out) return VESSEL_E_ARGUMENT;
  *out = VESSEL_NONE;
  std::optional<std::string> pattern = Narrow(nameTemplate);
  // A separator would let the name leave the temp folder it is appended to.
  if (!pattern || pattern->find_first_of("\\/") != std::string::npos) return STG_E_INVALIDNAME;
  char folder[MAX_PATH];
  if (!GetTempPathA(sizeof folder, folder)) return STG_E_PATHNOTFOUND;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = std::string(folder) + FillTemplate(*pattern);
    if (!pel::win32::fs::CreatePrivateFile(path)) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS) continue;
      // A path that names no file says so; any other refusal is one of access.
      if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_INVALID_NAME)
        return OpenFailure(error);
      return STG_E_ACCESSDENIED;
    }
    auto file = std::make_shared<FileObject>();
    file->path = path;
    file->writable = true;
    file->file.reset(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file->file) {
      // The code is worked out before DeleteFileA, which could replace the last error; the delete
      // keeps a failed call from leaving its new file behind.
      int32_t code = OpenFailure(GetLastError());
      DeleteFileA(path.c_str());
      return code;
    }
    *out = Handles::Get().Add(std::move(file));
    return 0;
  }
  return STG_E_FILEALREADYEXISTS;
}

int32_t VesselFilePath(VesselHandle handle, uint32_t, uint32_t, void** out) {
  if (!out) return VESSEL_E_ARGUMENT;
  *out = nullptr;
  // Stream handles work too, through the file behind them; a stream with no file ends as
  // VESSEL_E_HANDLE.
  std::shared_ptr<FileObject> file = FileOf(handle);
  if (!file) return VESSEL_E_HANDLE;
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(file->path);
  if (!wide) return STG_E_INVALIDNAME;
  void* value = nullptr;
  // The value is sized in characters but the copy below in bytes: a 10-character path copies 20.
  if (int32_t r = VesselCreateValue(1, VESSEL_STR, uint32_t(wide->size()), &value); r < 0) return r;
  std::memcpy(value, wide->data(), wide->size() * sizeof(char16_t));
  *out = value;
  return 0;
}

int32_t VesselDeleteFile(int32_t parent, uint32_t, const WCHAR* path) {
  if (parent != VESSEL_NONE) return VESSEL_E_ARGUMENT;
  std::optional<std::string> name = Narrow(path);
  if (!name) return STG_E_INVALIDNAME;
  return DeleteFileA(name->c_str()) ? 0 : OpenFailure(GetLastError());
}
