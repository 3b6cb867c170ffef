#include "win32/lasterror.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "win32/errors.h"
#include "win32/japanesetext.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
// The last Linux error this thread translated: its own words are more precise than the code's
// (ENOTDIR and ENOENT both become ERROR_PATH_NOT_FOUND...).
thread_local int t_lastErrno = 0;
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD code) { t_lastError = code; }

namespace pel::win32 {

DWORD ErrnoToWin32(int err) {
  t_lastErrno = err;
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ESPIPE: return ERROR_SEEK_ON_DEVICE;
    case EFBIG:
    case EOVERFLOW: return ERROR_ARITHMETIC_OVERFLOW;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case EAGAIN: return ERROR_NOT_READY;
    case EIO: return ERROR_GEN_FAILURE;
    case ECHILD: return ERROR_WAIT_NO_CHILDREN;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case E2BIG: return ERROR_BAD_LENGTH;
    default: return ERROR_GEN_FAILURE;
  }
}

DWORD SetLastErrorFromErrno() {
  DWORD code = ErrnoToWin32(errno);
  SetLastError(code);
  return code;
}

std::string ErrorText(DWORD code) {
  struct Known {
    DWORD code;
    int err;  // 0: the text below
    const char* text;
  };
  static const Known kKnown[] = {
      {ERROR_SUCCESS, 0, "The operation completed successfully"},
      {ERROR_FILE_NOT_FOUND, ENOENT, nullptr},
      {ERROR_PATH_NOT_FOUND, 0, "The folder of the path does not exist"},
      {ERROR_ACCESS_DENIED, EACCES, nullptr},
      {ERROR_TOO_MANY_OPEN_FILES, EMFILE, nullptr},
      {ERROR_NOT_ENOUGH_MEMORY, ENOMEM, nullptr},
      {ERROR_ALREADY_EXISTS, EEXIST, nullptr},
      {ERROR_FILE_EXISTS, EEXIST, nullptr},
      {ERROR_DIR_NOT_EMPTY, ENOTEMPTY, nullptr},
      {ERROR_DISK_FULL, ENOSPC, nullptr},
      {ERROR_HANDLE_DISK_FULL, ENOSPC, nullptr},
      {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG, nullptr},
      {ERROR_INVALID_NAME, 0, "The file name is not valid"},
      {ERROR_SHARING_VIOLATION, 0, "The file is in use by another process"},
      {ERROR_LOCK_VIOLATION, 0, "A part of the file is locked by another process"},
      {ERROR_GEN_FAILURE, EIO, nullptr},
      {ERROR_INVALID_PARAMETER, EINVAL, nullptr},
  };
  if (t_lastErrno != 0 && code != ERROR_SUCCESS) {
    int err = t_lastErrno;
    if (ErrnoToWin32(err) == code) return strerror(err);
  }
  for (const Known& k : kKnown)
    if (k.code == code) return k.text ? k.text : strerror(k.err);
  return "error " + std::to_string(code);
}

const char* JapaneseErrnoText(int err) {
  switch (err) {
    case ENOENT: return "ファイルまたはフォルダがありません";
    case EACCES:
    case EPERM: return "アクセスが拒否されました";
    case ENOSPC:
    case EDQUOT: return "ディスクの空き容量が足りません";
    case EIO: return "ディスクの読み書きに失敗しました (入出力エラー)";
    case EROFS: return "読み取り専用のファイルシステムです";
    case ENOTDIR: return "パスの途中にフォルダでないものがあります";
    case EISDIR: return "ファイルではなくフォルダです";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case EEXIST: return "同じ名前のファイルが既にあります";
    case ENOTEMPTY: return "フォルダが空ではありません";
    case ENAMETOOLONG: return "ファイル名が長すぎます";
    case ENOMEM: return "メモリが足りません";
    default: return nullptr;
  }
}

std::string JapaneseErrorText(DWORD code) {
  if (t_lastErrno != 0 && code != ERROR_SUCCESS && ErrnoToWin32(t_lastErrno) == code) {
    const char* text = JapaneseErrnoText(t_lastErrno);
    return text ? text : ErrorText(code);
  }
  switch (code) {
    case ERROR_SUCCESS: return "正常に終了しました";
    case ERROR_FILE_NOT_FOUND: return JapaneseErrnoText(ENOENT);
    case ERROR_PATH_NOT_FOUND: return "パスのフォルダがありません";
    case ERROR_ACCESS_DENIED: return JapaneseErrnoText(EACCES);
    case ERROR_TOO_MANY_OPEN_FILES: return JapaneseErrnoText(EMFILE);
    case ERROR_NOT_ENOUGH_MEMORY: return JapaneseErrnoText(ENOMEM);
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return JapaneseErrnoText(EEXIST);
    case ERROR_DIR_NOT_EMPTY: return JapaneseErrnoText(ENOTEMPTY);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return JapaneseErrnoText(ENOSPC);
    case ERROR_FILENAME_EXCED_RANGE: return JapaneseErrnoText(ENAMETOOLONG);
    case ERROR_INVALID_NAME: return "ファイル名が正しくありません";
    case ERROR_SHARING_VIOLATION: return "ファイルは別のプロセスが使用中です";
    case ERROR_LOCK_VIOLATION: return "ファイルの一部が別のプロセスにロックされています";
    case ERROR_GEN_FAILURE: return JapaneseErrnoText(EIO);
    default: return ErrorText(code);
  }
}

}  // namespace pel::win32
