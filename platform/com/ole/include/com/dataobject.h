// OLE data transfer: data objects, format enumerators, storage media, the OLE clipboard over
// the system clipboard, memory streams, the type information OLE keeps in a storage's
// "\1CompObj" stream, user type names from the class registry, and file monikers.
//
// The OLE clipboard: OleGetClipboard gives a data object over the system clipboard (its formats
// are those on the clipboard; global-memory data is copied out, a stream or a storage is made
// over a copy of the block). OleSetClipboard renders every format the object enumerates into
// the system clipboard as global memory (streams and storages by their bytes).
#pragma once

#include "com/persist.h"
#include "com/storage.h"
#include "gdi/metafile.h"
#include "user/clipboard.h"

typedef WORD CLIPFORMAT;

typedef struct tagPOINTL {
  LONG x, y;
} POINTL;

typedef struct tagDVTARGETDEVICE {
  DWORD tdSize;
  WORD tdDriverNameOffset, tdDeviceNameOffset, tdPortNameOffset, tdExtDevmodeOffset;
  BYTE tdData[1];
} DVTARGETDEVICE;

typedef struct tagFORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
} FORMATETC, *LPFORMATETC;

#define TYMED_HGLOBAL 1
#define TYMED_FILE 2
#define TYMED_ISTREAM 4
#define TYMED_ISTORAGE 8
#define TYMED_GDI 16
#define TYMED_MFPICT 32
#define TYMED_ENHMF 64
#define TYMED_NULL 0

#define DVASPECT_CONTENT 1
#define DVASPECT_THUMBNAIL 2
#define DVASPECT_ICON 4
#define DVASPECT_DOCPRINT 8

#define DATADIR_GET 1
#define DATADIR_SET 2

typedef struct tagSTGMEDIUM {
  DWORD tymed;
  union {
    HBITMAP hBitmap;
    HGLOBAL hMetaFilePict;
    HENHMETAFILE hEnhMetaFile;
    HGLOBAL hGlobal;
    LPOLESTR lpszFileName;
    IStream* pstm;
    IStorage* pstg;
  };
  IUnknown* pUnkForRelease;
} STGMEDIUM, *LPSTGMEDIUM;

// The descriptor of "Object Descriptor" and "Link Source Descriptor" data.
typedef struct tagOBJECTDESCRIPTOR {
  ULONG cbSize;
  CLSID clsid;
  DWORD dwDrawAspect;
  SIZEL sizel;
  POINTL pointl;
  DWORD dwStatus;
  DWORD dwFullUserTypeName;  // offset of the UTF-16 name, 0 for none
  DWORD dwSrcOfCopy;         // offset of the UTF-16 source, 0 for none
} OBJECTDESCRIPTOR;
static_assert(sizeof(OBJECTDESCRIPTOR) == 52);

#define DV_E_FORMATETC ((HRESULT)0x80040064L)
#define DV_E_TYMED ((HRESULT)0x80040069L)
#define OLE_E_STATIC ((HRESULT)0x8004000BL)
#define OLE_S_STATIC ((HRESULT)0x00040001L)
#define CLIPBRD_E_CANT_OPEN ((HRESULT)0x800401D0L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)

DEFINE_OLEGUID(IID_IEnumFORMATETC, 0x00000103, 0, 0);
DEFINE_OLEGUID(IID_IDataObject, 0x0000010E, 0, 0);
DEFINE_OLEGUID(IID_IMoniker, 0x0000000F, 0, 0);
DEFINE_OLEGUID(IID_IBindCtx, 0x0000000E, 0, 0);
DEFINE_OLEGUID(CLSID_FileMoniker, 0x00000303, 0, 0);

struct IEnumFORMATETC : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** ppenum) = 0;

 protected:
  ~IEnumFORMATETC() = default;
};

struct IAdviseSink;
struct IEnumString;
struct IEnumSTATDATA;

struct IDataObject : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* pformatetc) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
  virtual HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink,
                                            DWORD* pdwConnection) = 0;
  virtual HRESULT STDMETHODCALLTYPE DUnadvise(DWORD dwConnection) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** ppenumAdvise) = 0;

 protected:
  ~IDataObject() = default;
};
typedef IDataObject* LPDATAOBJECT;

struct IBindCtx : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE RegisterObjectBound(IUnknown* punk) = 0;
  virtual HRESULT STDMETHODCALLTYPE RevokeObjectBound(IUnknown* punk) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseBoundObjects() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBindOptions(void* pbindopts) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBindOptions(void* pbindopts) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRunningObjectTable(void** pprot) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterObjectParam(LPOLESTR pszKey, IUnknown* punk) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetObjectParam(LPOLESTR pszKey, IUnknown** ppunk) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumObjectParam(IEnumString** ppenum) = 0;
  virtual HRESULT STDMETHODCALLTYPE RevokeObjectParam(LPOLESTR pszKey) = 0;

 protected:
  ~IBindCtx() = default;
};

struct IEnumMoniker;
struct IMoniker : IPersistStream {
  virtual HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult,
                                                 void** ppvResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reduce(IBindCtx* pbc, DWORD dwReduceHowFar, IMoniker** ppmkToLeft,
                                           IMoniker** ppmkReduced) = 0;
  virtual HRESULT STDMETHODCALLTYPE ComposeWith(IMoniker* pmkRight, BOOL fOnlyIfNotGeneric,
                                                IMoniker** ppmkComposite) = 0;
  virtual HRESULT STDMETHODCALLTYPE Enum(BOOL fForward, IEnumMoniker** ppenumMoniker) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsEqual(IMoniker* pmkOtherMoniker) = 0;
  virtual HRESULT STDMETHODCALLTYPE Hash(DWORD* pdwHash) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsRunning(IBindCtx* pbc, IMoniker* pmkToLeft, IMoniker* pmkNewlyRunning) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTimeOfLastChange(IBindCtx* pbc, IMoniker* pmkToLeft, FILETIME* pFileTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE Inverse(IMoniker** ppmk) = 0;
  virtual HRESULT STDMETHODCALLTYPE CommonPrefixWith(IMoniker* pmkOther, IMoniker** ppmkPrefix) = 0;
  virtual HRESULT STDMETHODCALLTYPE RelativePathTo(IMoniker* pmkOther, IMoniker** ppmkRelPath) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDisplayName(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR* ppszDisplayName) = 0;
  virtual HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR pszDisplayName,
                                                     ULONG* pchEaten, IMoniker** ppmkOut) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsSystemMoniker(DWORD* pdwMksys) = 0;

 protected:
  ~IMoniker() = default;
};

// ---- the OLE clipboard
STDAPI OleGetClipboard(IDataObject** ppDataObj);
STDAPI OleSetClipboard(IDataObject* pDataObj);
// S_OK when the object offers "Embedded Object" or "Embed Source"; OLE_S_STATIC when it offers
// only a picture (CF_METAFILEPICT, CF_ENHMETAFILE, CF_DIB, CF_BITMAP); S_FALSE otherwise.
STDAPI OleQueryCreateFromData(IDataObject* pSrcDataObject);
// S_OK when the object offers "Link Source"; S_FALSE otherwise.
STDAPI OleQueryLinkFromData(IDataObject* pSrcDataObject);
STDAPI_(void) ReleaseStgMedium(STGMEDIUM* pmedium);

// ---- memory streams
STDAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, IStream** ppstm);
STDAPI GetHGlobalFromStream(IStream* pstm, HGLOBAL* phglobal);

// ---- type information of storages and classes
// "\1CompObj": the clipboard format and the user type name (task memory) of a storage's object.
STDAPI ReadFmtUserTypeStg(IStorage* pstg, CLIPFORMAT* pcf, LPOLESTR* lplpszUserType);
STDAPI WriteFmtUserTypeStg(IStorage* pstg, CLIPFORMAT cf, LPOLESTR lpszUserType);
#define USERCLASSTYPE_FULL 1
#define USERCLASSTYPE_SHORT 2
#define USERCLASSTYPE_APPNAME 3
// HKEY_CLASSES_ROOT\CLSID\{...}: the default value (full form) or AuxUserType\<form>.
STDAPI OleRegGetUserType(REFCLSID clsid, DWORD dwFormOfType, LPOLESTR* pszUserType);

// ---- monikers
STDAPI CreateBindCtx(DWORD reserved, IBindCtx** ppbc);
// A file moniker of the path; its display name is the path.
STDAPI CreateFileMoniker(LPCOLESTR lpszPathName, IMoniker** ppmk);
// The class id, then the object's own persisted data (OleSaveToStream writes them).
STDAPI OleLoadFromStream(IStream* pStm, REFIID iidInterface, void** ppvObj);
STDAPI OleSaveToStream(IPersistStream* pPStm, IStream* pStm);
