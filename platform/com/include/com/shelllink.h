// The shell-link object: a shortcut file (.lnk) read through IPersistFile::Load and its fields
// through IShellLinkA, and written with IPersistFile::Save (the suite writes them only for test
// fixtures). The file is read by the project's own reader of the documented binary form: the
// 76-byte header, the item list and link information skipped by their sizes, then the counted
// strings (name, relative path, working folder, arguments, icon location).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "com/persist.h"

DEFINE_OLEGUID(CLSID_ShellLink, 0x00021401, 0, 0);
DEFINE_OLEGUID(IID_IShellLinkA, 0x000214EE, 0, 0);

#define SLGP_SHORTPATH 0x1
#define SLGP_UNCPRIORITY 0x2
#define SLGP_RAWPATH 0x4

struct IShellLinkA : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPath(LPSTR pszFile, int cch, void* pfd, DWORD fFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDList(void** ppidl) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIDList(const void* pidl) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDescription(LPSTR pszName, int cch) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR pszName) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR pszDir, int cch) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR pszDir) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetArguments(LPSTR pszArgs, int cch) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR pszArgs) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHotkey(WORD* pwHotkey) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHotkey(WORD wHotkey) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetShowCmd(int* piShowCmd) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetShowCmd(int iShowCmd) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR pszIconPath, int cch, int* piIcon) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR pszIconPath, int iIcon) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR pszPathRel, DWORD dwReserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE Resolve(HWND hwnd, DWORD fFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPath(LPCSTR pszFile) = 0;

 protected:
  ~IShellLinkA() = default;
};

namespace pel::com {

// The fields of a shortcut, in the system's narrow text (CP932).
struct ShellLinkFields {
  std::string name, relativePath, workingDir, arguments, iconLocation;
  std::string localPath;  // the target's local base path from the link information
  int showCommand = 1;
  int iconIndex = 0;
  WORD hotkey = 0;
};

// nullopt when the bytes are not a shortcut or a size in them runs past the end.
PEL_COM_API std::optional<ShellLinkFields> ParseShellLink(std::string_view bytes);
// A shortcut of those fields (strings in UTF-16, the local path as link information).
PEL_COM_API std::string WriteShellLink(const ShellLinkFields& fields);

// A new shell-link object with IShellLinkA and IPersistFile (the runtime only creates the
// registered in-process servers, so callers make this one here).
PEL_COM_API HRESULT CreateShellLink(REFIID riid, void** ppv);

}  // namespace pel::com
