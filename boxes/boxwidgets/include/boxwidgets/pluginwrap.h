// The wrappers through which the source tree drives its plug-ins: file plug-in libraries,
// browser-information readers (the BRW_ entries) and mail programs' storage providers (COM).
#pragma once

#include <string>

#include "mfc/object.h"
#include "mfc/string.h"
#include "win32/owned.h"
#include "win32/windows.h"

// Declared only: this header handles it by pointer, so its users don't need the COM interface's
// definition.
struct IStorageSystem;

// The kinds of tree a wrapper serves.
enum { kTreeFiles = 1, kTreeBrowsers = 2, kTreeMailers = 3 };

// The common face of the three wrappers. The tree holds them by this type, and a folder travels as
// an untyped pointer that only the wrapper that handed it out can interpret, so never pass a
// folder from one wrapper to another.
class PEL_EXPORT CLWExtDllWrap : public CObject {
  DECLARE_DYNAMIC(CLWExtDllWrap)

 public:
  CLWExtDllWrap() = default;
  ~CLWExtDllWrap() override;

  virtual int GetIconIndex(void* folder, int selected);
  virtual void* CreateObject(LPCSTR name);
  virtual void* EnumBookmark(void* folder, void* position);
  virtual int GetBookmarkCount(void* folder);
  virtual int Initialize();
  virtual void Terminate();
  // The getters that fill a buffer take no size, so the caller must bring room for the whole text
  // and its terminator. FetchText below gets that room by asking for the length first.
  virtual int GetMailerName(char* buffer);
  virtual int GetShortName(char* buffer);
  virtual int GetName(void* folder, char* buffer);
  virtual int GetRootFolderPath(void* folder, char* buffer);
  virtual void* OpenRootFolder(LPCSTR name);
  virtual void CloseRootFolder(void* folder);
  virtual int GetAccountCount(void* folder);
  virtual void* GetAccount(void* folder, int index);
  virtual int GetChildFolderCount(void* folder);
  virtual void* GetChildFolder(void* folder, int index);
  virtual int GetFullPath(void* folder, char* buffer);
  virtual void* GetIcon(void* folder, int selected);
  virtual void* GetDefaultIcon();
  virtual int GetURL(void* folder, char* buffer);
  virtual int GetLevel(void* folder);
  virtual int GetSameSite(void* folder);
  virtual int GetParentLevel(void* folder);
  virtual int GetFolderType(void* folder);

  // Loads the plug-in library; 1 when loaded.
  int InitializeThis(LPCSTR path);

  DWORD m_existOptionSet = 0;
  CString m_password;
  CString m_userName;
  // Zero matches none of the kTree values, which start at 1, so a fresh wrapper belongs to no kind
  // yet.
  int m_treeKind = 0;
  // As a base class member it is destroyed after the destructor bodies of the derived wrappers
  // have run. Function pointers got through Entry are good only while it stays loaded.
  pel::win32::UniqueLibrary m_library;

 protected:
  // The library's entry of that name, looked up at every call.
  template <typename F>
  F Entry(const char* name) const {
    // Null both without a library and when the library lacks the entry, so test the result before
    // calling it. The cast is unchecked: F must match the entry's real signature and calling
    // convention.
    return m_library ? reinterpret_cast<F>(GetProcAddress(m_library.get(), name)) : nullptr;
  }
};

// A text getter's answer fetched whole: the length first, then the text.
template <typename Getter>
std::string FetchText(Getter get) {
  // A null buffer asks for the length alone. Zero and negative answers both give an empty string,
  // so a failure can't be told from an empty text.
  int n = get(nullptr);
  if (n <= 0) return std::string();
  // One byte more than the answer, for the terminator: an answer of 5 makes a 6-byte buffer. The
  // getter must write no more than that on the second call.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  get(text.data());
  // Cuts at the first zero byte, so the length may be an upper bound or may count the terminator:
  // an answer of 5 followed by "abc" gives a string of 3.
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

// Calls for icon indices, bookmarks, object creation, short names, levels and same-site fall
// through to the base class, as they aren't overridden here.
class PEL_EXPORT CLWExtFileWrap : public CLWExtDllWrap {
  DECLARE_DYNAMIC(CLWExtFileWrap)

 public:
  int Initialize() override;
  void Terminate() override;
  int GetMailerName(char* buffer) override;
  int GetName(void* folder, char* buffer) override;
  int GetRootFolderPath(void* folder, char* buffer) override;
  void* OpenRootFolder(LPCSTR name) override;
  void CloseRootFolder(void* folder) override;
  int GetAccountCount(void* folder) override;
  void* GetAccount(void* folder, int index) override;
  int GetChildFolderCount(void* folder) override;
  void* GetChildFolder(void* folder, int index) override;
  int GetFullPath(void* folder, char* buffer) override;
  void* GetIcon(void* folder, int selected) override;
  void* GetDefaultIcon() override;
  int GetURL(void* folder, char* buffer) override;
  int GetFolderType(void* folder) override;
};

// Overrides every virtual call of the base except CreateObject, so a new virtual in the base
// probably needs a counterpart here too.
class PEL_EXPORT CLWExtBrowserWrap : public CLWExtDllWrap {
  DECLARE_DYNAMIC(CLWExtBrowserWrap)

 public:
  int GetIconIndex(void* folder, int selected) override;
  void* EnumBookmark(void* folder, void* position) override;
  int GetBookmarkCount(void* folder) override;
  int Initialize() override;
  void Terminate() override;
  int GetMailerName(char* buffer) override;
  int GetShortName(char* buffer) override;
  int GetName(void* folder, char* buffer) override;
  int GetRootFolderPath(void* folder, char* buffer) override;
  void* OpenRootFolder(LPCSTR name) override;
  void CloseRootFolder(void* folder) override;
  int GetAccountCount(void* folder) override;
  void* GetAccount(void* folder, int index) override;
  int GetChildFolderCount(void* folder) override;
  void* GetChildFolder(void* folder, int index) override;
  int GetFullPath(void* folder, char* buffer) override;
  void* GetIcon(void* folder, int selected) override;
  void* GetDefaultIcon() override;
  int GetURL(void* folder, char* buffer) override;
  int GetLevel(void* folder) override;
  int GetSameSite(void* folder) override;
  int GetParentLevel(void* folder) override;
  int GetFolderType(void* folder) override;
};

// One IStorageSystem object per folder; every folder but the root belongs to its caller and is
// given back with CloseRootFolder.
class PEL_EXPORT CLWExtMailerWrap : public CLWExtDllWrap {
  DECLARE_DYNAMIC(CLWExtMailerWrap)

 public:
  ~CLWExtMailerWrap() override;
  int GetIconIndex(void* folder, int selected) override;
  void* CreateObject(LPCSTR name) override;
  int Initialize() override;
  // Leaves the provider key and the OLE flag as they were, so don't count on this call to let go
  // of anything.
  void Terminate() override {}
  int GetName(void* folder, char* buffer) override;
  void* OpenRootFolder(LPCSTR name) override;
  void CloseRootFolder(void* folder) override;
  // A mail store's accounts are simply the children of the folder asked. An object from GetAccount
  // therefore comes from GetChildFolder and must be given back in the same way.
  int GetAccountCount(void* folder) override { return GetChildFolderCount(folder); }
  void* GetAccount(void* folder, int index) override { return GetChildFolder(folder, index); }
  int GetChildFolderCount(void* folder) override;
  void* GetChildFolder(void* folder, int index) override;
  void* GetDefaultIcon() override;
  int GetURL(void* folder, char* buffer) override;

  // Whether a child object of a storage folder is itself a folder (its path ends in "/").
  static bool IsFolder(IStorageSystem* child);

  // Closed along with the wrapper, so code that borrows the handle must not close it or keep it
  // longer.
  pel::win32::UniqueKey m_providerKey;

 private:
  bool m_oleStarted = false;
};
