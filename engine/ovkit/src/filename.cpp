#include "ovkit/filename.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ovkit/osdir.h"
#include "ovkit/osfile.h"
#include "ovkit/path.h"
#include "ovkit/strutil.h"
#include "traced.h"
#include "win32/codepage.h"

namespace orvane {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Lead bytes of the double-byte characters of code page 932: their second byte may be a
// backslash that is no separator.
using pel::cp932::IsLeadByte;

}  // namespace

void FileNameParts::ParsePieces(const char* name, const char** directory, const char** base,
                                const char** extension, int32_t* length) {
  ORV_TRACE("FileNameParts", "ParsePieces");
  ORV_SUBGOAL1(Msg1041, name);
  const char* lastSeparator = nullptr;
  const char* lastDot = nullptr;
  const char* p = name;
  while (*p) {
    if (IsLeadByte(static_cast<unsigned char>(*p)) && p[1]) {
      p += 2;
      continue;
    }
    if (IsSeparator(*p)) lastSeparator = p;
    if (*p == '.') lastDot = p;
    ++p;
  }
  const char* baseStart = lastSeparator ? lastSeparator + 1 : name;
  if (directory) *directory = lastSeparator ? name : nullptr;
  if (base) *base = baseStart;
  if (extension) *extension = (lastDot && lastDot > baseStart) ? lastDot + 1 : nullptr;
  if (length) *length = static_cast<int32_t>(p - name);
}

bool FileNameParts::IsAbsoluteFileName(const char* name) {
  ORV_TRACE("FileNameParts", "IsAbsoluteFileName");
  if (!name || !name[0]) return false;
  return name[1] == ':' || IsSeparator(name[0]);
}

void FileNameBuffer::Set(const char* name, const char* extension) {
  ORV_TRACE("FileNameBuffer", "Set");
  ORV_SUBGOAL0(Msg1042);
  if (name == nullptr) InvalidArgumentError("(name != NULL)", "FileNameBuffer::Set");
  const char *dir, *base, *ext;
  int32_t len;
  FileNameParts::ParsePieces(name, &dir, &base, &ext, &len);
  if (len + 1 > kCapacity) RaiseNameTooLong(name);
  int32_t dirLen = dir ? static_cast<int32_t>(base - name) : 0;
  std::memcpy(text, name, static_cast<size_t>(len) + 1);
  length = len;
  dirLength = dirLen;
  if (extension) {
    baseLength = len - dirLen;
    SetExtension(extension);
  } else {
    baseLength = ext ? static_cast<int32_t>(ext - base - 1) : len - dirLen;
  }
}

void FileNameBuffer::SetExtension(const char* extension) {
  ORV_TRACE("FileNameBuffer", "SetExtension");
  ORV_SUBGOAL0(Msg1043);
  int32_t end = dirLength + baseLength;
  if (!extension) {
    text[end] = '\0';
    length = end;
    return;
  }
  if (*extension == '.') ++extension;
  size_t extLength = std::strlen(extension);
  if (static_cast<size_t>(end) + 1 + extLength + 1 > static_cast<size_t>(kCapacity)) {
    std::string whole = std::string(text, static_cast<size_t>(end)) + "." + extension;
    RaiseNameTooLong(whole.c_str());
  }
  text[end] = '.';
  std::memcpy(text + end + 1, extension, extLength + 1);
  length = end + 1 + static_cast<int32_t>(extLength);
}

char* FileNameBuffer::Find(const Path& path, const char* name) {
  ORV_TRACE("FileNameBuffer", "Find");
  if (name == nullptr || *name == '\0')
    InvalidArgumentError("(file != NULL) && (*file != '\\0')", "FileNameBuffer::Find");
  ORV_SUBGOAL1(Msg1021, name);
  int32_t n = path.DirectoryCount();
  if (FileNameParts::IsAbsoluteFileName(name) || n == 0) {
    if (OSDirectory::EntryExists(name, FileEntry)) {
      Set(name, nullptr);
      return text;
    }
  } else {
    OSDirectory dir(".");
    for (int32_t i = 0; i < n; ++i) {
      dir.SetDirectory(path.Directory(i));
      if (dir.HasEntry(name, FileEntry)) {
        Set(dir.FullName(), nullptr);
        return text + length - static_cast<int32_t>(std::strlen(name));
      }
    }
  }
  errno = ENOENT;
  ORV_RAISE(PathException, name, path.Text(), FileEntry);
}

char* FileNameBuffer::Find(const Path& path, const char* name, const char* defaultExtension) {
  ORV_TRACE("FileNameBuffer", "Find");
  ORV_SUBGOAL1(Msg1022, name);
  // The second search runs after the first failure is gone, so that its own goals report.
  try {
    return Find(path, name);
  } catch (const FileException&) {
    if (!defaultExtension) throw;
  }
  if (*defaultExtension == '.') ++defaultExtension;
  std::unique_ptr<char, void (*)(void*)> withExtension(StrUtil::ConcatenateN(3, name, ".", defaultExtension),
                                                      &std::free);
  ORV_SUBGOAL2(Msg1023, name, defaultExtension);
  return Find(path, withExtension.get());
}

}  // namespace orvane
