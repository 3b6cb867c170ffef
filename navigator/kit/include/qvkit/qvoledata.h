// The kit's clipboard layer for OLE objects and pictures: a wrapper of an OLE data object that
// answers what it offers, its specialisation for the system clipboard (a cached format list,
// descriptors built when the clipboard has none, a viewer window that refreshes the cache),
// and the translation of picture format names into clipboard formats.
#pragma once

#include "com/dataobject.h"
#include "mfc/afxwin.h"
#include "win32/owned.h"

// Fills the record: lindex -1, the storage medium by format; FALSE for a null record.
BOOL QvFillFormatEtc(FORMATETC* record, CLIPFORMAT format, DVTARGETDEVICE* device, DWORD aspect);

// The registered formats every data object keeps, in this order.
enum QvOleFormat {
  QVCF_NATIVE, QVCF_OWNERLINK, QVCF_OBJECTLINK, QVCF_EMBEDDEDOBJECT, QVCF_EMBEDSOURCE, QVCF_LINKSOURCE,
  QVCF_OBJECTDESCRIPTOR, QVCF_LINKSRCDESCRIPTOR, QVCF_SNAPSHOT, QVCF_SNAPSHOT32, QVCF_COUNT
};

class CQvOleDataObject : public CCmdTarget {
  DECLARE_DYNCREATE(CQvOleDataObject)
 public:
  CQvOleDataObject();
  ~CQvOleDataObject() override;

  virtual BOOL CanPasteObject();
  virtual BOOL CanPasteLink();
  virtual BOOL CanPastePicture();
  // Throws COleException (E_FAIL) without an attached data object.
  virtual void BeginEnumFormats();
  virtual BOOL GetNextFormat(FORMATETC* out);
  virtual HGLOBAL GetObjectDescriptor() { return nullptr; }
  virtual HGLOBAL GetLinkSourceDescriptor() { return nullptr; }
  virtual CLIPFORMAT GetPictureFormat() { return 0; }
  virtual BOOL GetData(FORMATETC*, STGMEDIUM*) { return FALSE; }
  virtual BOOL IsDataAvailable(CLIPFORMAT, FORMATETC*) { return FALSE; }

  // Holds one reference of `data` (released at destruction only with autoRelease).
  void Attach(IDataObject* data, BOOL autoRelease);
  void Release();
  CLIPFORMAT Format(QvOleFormat which) const { return m_formats[which]; }

 protected:
  // Reads every format; which of the registered ones were seen.
  bool ScanFormats(bool seen[QVCF_COUNT]);

  BOOL m_bAutoRelease = FALSE;
  pel::win32::UniqueGlobal m_hObjectDescriptor;
  pel::win32::UniqueGlobal m_hLinkSourceDescriptor;
  IDataObject* m_pDataObject = nullptr;
  IEnumFORMATETC* m_pEnumerator = nullptr;
  CLIPFORMAT m_formats[QVCF_COUNT] = {};
};

class CQvOleClipboard;

class CQvClipboardViewerWnd : public CWnd {
 public:
  explicit CQvClipboardViewerWnd(CQvOleClipboard* owner) : m_pOwner(owner) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  HWND m_hNextViewer = nullptr;
  CQvOleClipboard* m_pOwner;
};

class QvFormatCache;

class CQvOleClipboard : public CQvOleDataObject {
  DECLARE_DYNCREATE(CQvOleClipboard)
 public:
  CQvOleClipboard();
  ~CQvOleClipboard() override;

  BOOL CanPastePicture() override;
  void BeginEnumFormats() override;
  BOOL GetNextFormat(FORMATETC* out) override;
  HGLOBAL GetObjectDescriptor() override;
  HGLOBAL GetLinkSourceDescriptor() override;
  CLIPFORMAT GetPictureFormat() override;
  BOOL GetData(FORMATETC* format, STGMEDIUM* medium) override;
  BOOL IsDataAvailable(CLIPFORMAT format, FORMATETC* record) override;
  virtual void Refresh();

  BOOL AttachClipboard(BOOL autoRelease);
  void ReleaseClipboard() { Release(); }
  // A hidden viewer window that joins the clipboard viewer chain and refreshes this object.
  BOOL CreateViewer();
  BOOL IsSpecialClass(IDataObject* data = nullptr);

  // How long the link-source fetch may take before the caller gives up on it (milliseconds).
  static constexpr DWORD kLinkFetchTimeout = 10000;

  CQvClipboardViewerWnd* m_pViewer = nullptr;
  BOOL m_bUseCache = TRUE;
  QvFormatCache* m_pCache = nullptr;
  BOOL m_bCanCreate = FALSE;
  BOOL m_bCanLink = FALSE;
  char16_t m_szUserType[128] = {};
  char16_t* m_pszSource = nullptr;
  CLSID m_clsid{};
  BOOL m_bBusy = FALSE;

 private:
  void ClearCache();
  void AddToCache(const FORMATETC& record);
  HGLOBAL BuildDescriptor(bool link);
  bool DescribeFromOwnerLink();
  bool DescribeFromStorage();
  bool DescribeLink();
  void SetSource(const std::u16string& text);
};

class CQvOleRegistry : public CCmdTarget {
  DECLARE_DYNCREATE(CQvOleRegistry)
 public:
  CQvOleRegistry();
  virtual void Reserved(int, int) {}
  virtual BOOL GetFormatFromName(const char* name, FORMATETC* out);
  virtual BOOL IsPictureFormat(const FORMATETC* format);

  CLIPFORMAT m_cfSnapshot = 0;
  CLIPFORMAT m_cfSnapshot32 = 0;
};
