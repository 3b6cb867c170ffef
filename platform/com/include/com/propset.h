// Property sets: PROPVARIANT, IPropertySetStorage/IPropertyStorage over a storage's
// property-set streams, and raw access to property-set sections.
#pragma once

#include <vector>

#include "com/oleauto.h"
#include "com/storage.h"

typedef struct tagCLIPDATA {
  ULONG cbSize;  // bytes of ulClipFmt plus pClipData
  LONG ulClipFmt;
  BYTE* pClipData;
} CLIPDATA;

typedef struct tagPROPVARIANT PROPVARIANT;
typedef PROPVARIANT* LPPROPVARIANT;

#define PEL_COUNTED_ARRAY(name, type) \
  typedef struct tag##name {          \
    ULONG cElems;                     \
    type* pElems;                     \
  } name
PEL_COUNTED_ARRAY(CAC, CHAR);
PEL_COUNTED_ARRAY(CAUB, UCHAR);
PEL_COUNTED_ARRAY(CAI, SHORT);
PEL_COUNTED_ARRAY(CAUI, USHORT);
PEL_COUNTED_ARRAY(CAL, LONG);
PEL_COUNTED_ARRAY(CAUL, ULONG);
PEL_COUNTED_ARRAY(CAH, LARGE_INTEGER);
PEL_COUNTED_ARRAY(CAUH, ULARGE_INTEGER);
PEL_COUNTED_ARRAY(CAFLT, FLOAT);
PEL_COUNTED_ARRAY(CADBL, DOUBLE);
PEL_COUNTED_ARRAY(CABOOL, VARIANT_BOOL);
PEL_COUNTED_ARRAY(CASCODE, SCODE);
PEL_COUNTED_ARRAY(CACY, CY);
PEL_COUNTED_ARRAY(CADATE, DATE);
PEL_COUNTED_ARRAY(CAFILETIME, FILETIME);
PEL_COUNTED_ARRAY(CACLSID, CLSID);
PEL_COUNTED_ARRAY(CACLIPDATA, CLIPDATA);
PEL_COUNTED_ARRAY(CABSTR, BSTR);
PEL_COUNTED_ARRAY(CALPSTR, LPSTR);
PEL_COUNTED_ARRAY(CALPWSTR, LPWSTR);
PEL_COUNTED_ARRAY(CAPROPVARIANT, PROPVARIANT);
#undef PEL_COUNTED_ARRAY

struct tagPROPVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    CHAR cVal;
    UCHAR bVal;
    SHORT iVal;
    USHORT uiVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    LARGE_INTEGER hVal;
    ULARGE_INTEGER uhVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    FILETIME filetime;
    CLSID* puuid;
    CLIPDATA* pclipdata;
    BSTR bstrVal;
    BLOB blob;
    LPSTR pszVal;  // in the system's code page (CP932)
    LPWSTR pwszVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    IStream* pStream;
    IStorage* pStorage;
    SAFEARRAY* parray;
    CAC cac;
    CAUB caub;
    CAI cai;
    CAUI caui;
    CAL cal;
    CAUL caul;
    CAH cah;
    CAUH cauh;
    CAFLT caflt;
    CADBL cadbl;
    CABOOL cabool;
    CASCODE cascode;
    CACY cacy;
    CADATE cadate;
    CAFILETIME cafiletime;
    CACLSID cauuid;
    CACLIPDATA caclipdata;
    CABSTR cabstr;
    CALPSTR calpstr;
    CALPWSTR calpwstr;
    CAPROPVARIANT capropvar;
  };
};

#define PRSPEC_INVALID 0xFFFFFFFF
#define PRSPEC_LPWSTR 0
#define PRSPEC_PROPID 1

typedef struct tagPROPSPEC {
  ULONG ulKind;
  union {
    PROPID propid;
    LPOLESTR lpwstr;
  };
} PROPSPEC;

typedef struct tagSTATPROPSTG {
  LPOLESTR lpwstrName;
  PROPID propid;
  VARTYPE vt;
} STATPROPSTG;

typedef struct tagSTATPROPSETSTG {
  FMTID fmtid;
  CLSID clsid;
  DWORD grfFlags;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD dwOSVersion;
} STATPROPSETSTG;

#define PROPSETFLAG_DEFAULT 0
#define PROPSETFLAG_NONSIMPLE 1
#define PROPSETFLAG_ANSI 2
#define PROPSETFLAG_UNBUFFERED 4
#define PROPSETFLAG_CASE_SENSITIVE 8

#define PID_DICTIONARY 0x00000000
#define PID_CODEPAGE 0x00000001
#define PID_FIRST_USABLE 0x00000002
#define PID_LOCALE 0x80000000
#define PID_BEHAVIOR 0x80000003

#define PIDSI_TITLE 0x00000002L
#define PIDSI_SUBJECT 0x00000003L
#define PIDSI_AUTHOR 0x00000004L
#define PIDSI_KEYWORDS 0x00000005L
#define PIDSI_COMMENTS 0x00000006L
#define PIDSI_TEMPLATE 0x00000007L
#define PIDSI_LASTAUTHOR 0x00000008L
#define PIDSI_REVNUMBER 0x00000009L
#define PIDSI_EDITTIME 0x0000000AL
#define PIDSI_LASTPRINTED 0x0000000BL
#define PIDSI_CREATE_DTM 0x0000000CL
#define PIDSI_LASTSAVE_DTM 0x0000000DL
#define PIDSI_PAGECOUNT 0x0000000EL
#define PIDSI_WORDCOUNT 0x0000000FL
#define PIDSI_CHARCOUNT 0x00000010L
#define PIDSI_THUMBNAIL 0x00000011L
#define PIDSI_APPNAME 0x00000012L
#define PIDSI_DOC_SECURITY 0x00000013L

#define PID_STG_DIRECTORY 0x00000002
#define PID_STG_CLASSID 0x00000003
#define PID_STG_STORAGETYPE 0x00000004
#define PID_STG_VOLUME_ID 0x00000005
#define PID_STG_PARENT_WORKID 0x00000006
#define PID_STG_SECONDARYSTORE 0x00000007
#define PID_STG_FILEINDEX 0x00000008
#define PID_STG_LASTCHANGEUSN 0x00000009
#define PID_STG_NAME 0x0000000A
#define PID_STG_PATH 0x0000000B
#define PID_STG_SIZE 0x0000000C
#define PID_STG_ATTRIBUTES 0x0000000D
#define PID_STG_WRITETIME 0x0000000E
#define PID_STG_CREATETIME 0x0000000F
#define PID_STG_ACCESSTIME 0x00000010
#define PID_STG_CHANGETIME 0x00000011
#define PID_STG_CONTENTS 0x00000013
#define PID_STG_SHORTNAME 0x00000014

#define CCH_MAX_PROPSTG_NAME 31

DEFINE_GUID(FMTID_SummaryInformation, 0xF29F85E0, 0x4FF9, 0x1068, 0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9);
DEFINE_GUID(FMTID_DocSummaryInformation, 0xD5CDD502, 0x2E9C, 0x101B, 0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE);
DEFINE_GUID(FMTID_UserDefinedProperties, 0xD5CDD505, 0x2E9C, 0x101B, 0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE);
DEFINE_GUID(FMTID_Storage, 0xB725F130, 0x47EF, 0x101A, 0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC);

DEFINE_OLEGUID(IID_IPropertyStorage, 0x00000138, 0, 0);
DEFINE_OLEGUID(IID_IEnumSTATPROPSTG, 0x00000139, 0, 0);
DEFINE_OLEGUID(IID_IPropertySetStorage, 0x0000013A, 0, 0);
DEFINE_OLEGUID(IID_IEnumSTATPROPSETSTG, 0x0000013B, 0, 0);

struct IEnumSTATPROPSTG : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, STATPROPSTG* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumSTATPROPSTG** ppenum) = 0;

 protected:
  ~IEnumSTATPROPSTG() = default;
};

struct IEnumSTATPROPSETSTG : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, STATPROPSETSTG* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumSTATPROPSETSTG** ppenum) = 0;

 protected:
  ~IEnumSTATPROPSETSTG() = default;
};

struct IPropertyStorage : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ReadMultiple(ULONG cpspec, const PROPSPEC rgpspec[], PROPVARIANT rgpropvar[]) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteMultiple(ULONG cpspec, const PROPSPEC rgpspec[],
                                                  const PROPVARIANT rgpropvar[], PROPID propidNameFirst) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteMultiple(ULONG cpspec, const PROPSPEC rgpspec[]) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReadPropertyNames(ULONG cpropid, const PROPID rgpropid[],
                                                      LPOLESTR rglpwstrName[]) = 0;
  virtual HRESULT STDMETHODCALLTYPE WritePropertyNames(ULONG cpropid, const PROPID rgpropid[],
                                                       const LPOLESTR rglpwstrName[]) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeletePropertyNames(ULONG cpropid, const PROPID rgpropid[]) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual HRESULT STDMETHODCALLTYPE Enum(IEnumSTATPROPSTG** ppenum) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTimes(const FILETIME* pctime, const FILETIME* patime,
                                             const FILETIME* pmtime) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATPROPSETSTG* pstatpsstg) = 0;

 protected:
  ~IPropertyStorage() = default;
};

struct IPropertySetStorage : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Create(REFFMTID rfmtid, const CLSID* pclsid, DWORD grfFlags, DWORD grfMode,
                                           IPropertyStorage** ppprstg) = 0;
  virtual HRESULT STDMETHODCALLTYPE Open(REFFMTID rfmtid, DWORD grfMode, IPropertyStorage** ppprstg) = 0;
  virtual HRESULT STDMETHODCALLTYPE Delete(REFFMTID rfmtid) = 0;
  virtual HRESULT STDMETHODCALLTYPE Enum(IEnumSTATPROPSETSTG** ppenum) = 0;

 protected:
  ~IPropertySetStorage() = default;
};

inline void PropVariantInit(PROPVARIANT* pvar) { __builtin_memset(pvar, 0, sizeof(PROPVARIANT)); }
STDAPI PropVariantClear(PROPVARIANT* pvar);
STDAPI PropVariantCopy(PROPVARIANT* pvarDest, const PROPVARIANT* pvarSrc);
STDAPI FreePropVariantArray(ULONG cVariants, PROPVARIANT* rgvars);
// The element name of a property set ("\005SummaryInformation", ...); oszName holds 32 characters.
STDAPI FmtIdToPropStgName(const FMTID* pfmtid, LPOLESTR oszName);
STDAPI PropStgNameToFmtId(const LPOLESTR oszName, FMTID* pfmtid);

namespace pel::com {

// One section of a property-set stream, kept as its stored bytes (from its size field on).
struct PropertySetSection {
  FMTID fmtid;
  std::vector<uint8_t> bytes;
};

// Reads the section `fmtid` of a property-set stream, exactly as stored. STG_E_FILENOTFOUND
// when the stream has no such section; STG_E_INVALIDHEADER for a malformed stream.
PEL_COM_API HRESULT ReadPropertySetSection(IStream* stream, REFFMTID fmtid, std::vector<uint8_t>* section);
// Writes a whole property-set stream (header, section list, the sections as given) from
// position 0 and cuts the stream there.
PEL_COM_API HRESULT WritePropertySetStream(IStream* stream, REFCLSID clsid,
                                           const std::vector<PropertySetSection>& sections);
// Copies the property-set section `fmtid` from one storage's property-set stream into a
// new stream of the same name in another (DocumentSummaryInformation keeps both its sections).
PEL_COM_API HRESULT CopyPropertySet(IStorage* from, IStorage* to, REFFMTID fmtid);

}  // namespace pel::com
