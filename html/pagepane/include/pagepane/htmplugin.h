// Browser plug-ins: the module-wide registry of the plug-in modules of the one trusted folder, and
// running instances with their window and streams (the interface's records: htmpluginapi.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mfc/afxwin.h"
#include "mfc/sync.h"
#include "pagepane/api.h"
#include "pagepane/htmpluginapi.h"
#include "win32/owned.h"
#include "win32/windows.h"

PAGEPANE_API extern const char kHtmPluginUserAgent[];

class CGenTmpFile;
class CHtmPluginInstance;
class CHtmEmbedElement;
class CHtmScriptHost;
class CHtmFrameWnd;
class CHtmNode;

// The window thread's part for an embed element: 11 fetches its source, 10 starts its plug-in.
// 0 when the node is no embed element.
PAGEPANE_API int HtmRunEmbedRequest(CHtmFrameWnd* frame, UINT code, CHtmNode* node);

// One plug-in module of the registry.
class PAGEPANE_API CHtmPluginEntry {
 public:
  // Loads the module when it is not loaded yet: the handle, or null.
  HMODULE Load();
  // Frees the module once no instance is left.
  void Unload();

  pel::win32::UniqueLibrary m_hModule;
  std::string m_strPath;
  std::string m_strExtensions;   // FileExtents: tokens separated by "|" or ","
  std::string m_strMimeTypes;    // MIMEType: types separated by "|"
  std::string m_strDescription;  // FileDescription
  std::string m_strProductName;  // ProductName
  std::vector<CHtmPluginInstance*> m_instances;  // not owned
  // How often NP_Shutdown ran for this module (the tests read it).
  int m_nShutdowns = 0;
};

// The module-wide list of plug-ins. Plug-ins are loaded from one trusted folder only: the one a
// line of the state root's file "plugin-folder" names, else "Plugins" beside the program.
class PAGEPANE_API CHtmPluginRegistry {
 public:
  CHtmPluginRegistry() = default;
  ~CHtmPluginRegistry();
  CHtmPluginRegistry(const CHtmPluginRegistry&) = delete;
  CHtmPluginRegistry& operator=(const CHtmPluginRegistry&) = delete;

  int EnsureScanned();
  // The entry index for the extension of a URL, or -1.
  int FindByExtension(const char* url);
  // The first entry from `first` on whose MIME types hold the type (case-sensitive), or -1.
  int FindByType(const char* type, int first);
  // A new instance bound to the entry, or null.
  CHtmPluginInstance* CreateInstance(int index);
  // Every entry, in order, to the script host's plug-in list.
  int RegisterWithScript(CHtmScriptHost* host);
  // The entry at an index (null out of range); entries live as long as the registry.
  CHtmPluginEntry* Entry(int index);
  int Count();

  // The trusted folder, ending in "/" (empty when none can be named).
  static std::string TrustedFolder();
  void Scan(const std::string& folder);
  // Adds the module when its version file names extensions and MIME types; 1 when added.
  int AddPluginFile(const char* fileName, const char* folder);
  // Frees every entry that has no instance and forgets the scan, so the next use scans again.
  void Reset();

  // Guards the entries, the instance lists and the module handles: the window thread, the page
  // loader and the script host all come here.
  std::recursive_mutex m_lock;

 private:
  std::vector<std::unique_ptr<CHtmPluginEntry>> m_entries;
  int m_bScanned = 0;
};

PAGEPANE_API CHtmPluginRegistry& HtmPluginRegistry();

// A text for a double-quoted attribute value: & " < > as character references.
PAGEPANE_API std::string HtmQuoteAttributeText(const char* text);
// The generated page of a plug-in document: one full-window EMBED of the address (with the
// server's type when the plug-in was found by that alone).
PAGEPANE_API std::string HtmPluginPageText(const char* url, const char* type);

// Whether an extension list (FileExtents) holds the extension of a URL.
PAGEPANE_API bool HtmPluginExtensionMatches(const char* extensions, const char* url);

// One running plug-in: its module's entry points, its window ("plugin window", id 100), its NPP
// instance and the stream fed from a temporary file.
class PAGEPANE_API CHtmPluginInstance : public CWnd {
 public:
  explicit CHtmPluginInstance(CHtmPluginEntry* entry);
  ~CHtmPluginInstance() override;

  int Open(const char* url, const char* mimeType);
  // Mode 1 (embedded: the element's pairs) or 2 (full page).
  virtual int Start(const RECT& rect, HWND parent, int mode, int count, char** names, char** values);
  // Takes the temporary file (may be null).
  void SetDataFile(CGenTmpFile* file);
  void SetBackColor(COLORREF color);
  int StartFeeding();
  int StopFeeding();
  // Takes the temporary file (may be null) and feeds it as a new stream.
  int OpenStreamFromFile(CGenTmpFile* file);
  // Ends the instance and deletes it.
  void Shutdown();
  BOOL DestroyWindow() override { return Close(); }
  BOOL Close();
  // The plug-in's own request for a URL without a target.
  int RequestURL(const char* url);
  // The instance behind a plug-in's NPP, null when it is none of the live ones.
  static CHtmPluginInstance* FromNPP(NPP instance);
  // The module-wide browser function table as the last Open filled it.
  static const NPNetscapeFuncs& BrowserFuncs();

  NPStream* m_pStream = nullptr;
  uint16_t m_nStreamType = NP_NORMAL;
  NPWindow m_window{};
  NPPluginFuncs m_funcs{};
  std::string m_strDataPath;
  NPP_t m_npp{};
  CHtmPluginEntry* m_pEntry;
  std::string m_strURL, m_strRequestedURL, m_strMimeType;
  std::string m_strNotifyURL;
  std::string m_strStreamURL;  // the open stream's url points here
  void* m_pNotifyData = nullptr;
  int m_bStarted = 0;
  COLORREF m_crBack = 0xFFFFFF;
  CHtmEmbedElement* m_pOwner = nullptr;
  std::vector<std::unique_ptr<CGenTmpFile>> m_tmpFiles;
  int m_nFeedOffset = 0;
  int m_bTimer = 0;
  NP_GetEntryPointsProc m_pGetEntryPoints = nullptr;
  NP_InitializeProc m_pInitialize = nullptr;
  NP_ShutdownProc m_pShutdown = nullptr;
  std::unique_ptr<CGenTmpFile> m_pData;
  int m_bAbort = 0, m_bStop = 0;
  CCriticalSection m_lock;
  CEvent m_evFeed;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int SetWindow();
  // Set once the plug-in was told its window: moves and sizes before that are not passed on.
  int m_bPlaced = 0;
  // The thread feeding the stream (0 when none): a plug-in that ends its stream from inside a
  // write is not waited for.
  DWORD m_dwFeedThread = 0;
  int m_bStopInside = 0;
  void EndFeeding();
  // One chunk of at most what the plug-in is ready for: 1 to go on, 0 at the end (nothing read,
  // a short or refused write), -1 when the file could not be read.
  int WriteChunk(HANDLE file, int32_t ready, DWORD length, int32_t* offset, DWORD* remaining, std::string& buffer);
  int NewStream(const char* type, const char* url);
  void DestroyStream(NPReason reason);
  void NotifyURL(NPReason reason);
  int FeedFile(const char* path);
  int FeedFileTimed(const char* path, int offset);
  void EndOfStream();
  int GetURL(const char* url, const char* target);
  int GetURLNotify(const char* url, const char* target, void* notifyData);
  friend struct HtmPluginBrowser;
};
