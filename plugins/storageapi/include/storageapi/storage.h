// The document-storage provider interfaces. Their identifiers and method order are a binary
// contract between separately built libraries: keep both exactly. Every text a provider hands
// out is task memory (CoTaskMemFree); every interface it hands out carries one reference.
//
// A provider object stands for one node of its tree (root, folder, document, ...).
// IStorageUrlAccess extends IStorageSystem's table, so a provider that answers both identifiers
// hands out the same pointer for each.
#pragma once

#include "com/com.h"

DEFINE_GUID(IID_IStorageSystem, 0x26B09F90, 0x3B1C, 0x11D1, 0x89, 0x17, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E);
DEFINE_GUID(IID_IStorageUrlAccess, 0xDAD1B931, 0x424D, 0x11D2, 0xA1, 0x91, 0x00, 0xC0, 0x4F, 0xDB, 0x35, 0x29);
DEFINE_GUID(IID_IStorageNode, 0x26B09F91, 0x3B1C, 0x11D1, 0x89, 0x17, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E);
// A second identifier that filestore answers with its IStorageNode table.
DEFINE_GUID(IID_IStorageNode2, 0xDAD1B932, 0x424D, 0x11D2, 0xA1, 0x91, 0x00, 0xC0, 0x4F, 0xDB, 0x35, 0x29);
DEFINE_GUID(IID_IStorageOptions, 0xB2143780, 0xAC1C, 0x11D2, 0x96, 0xF2, 0x00, 0xC0, 0x4F, 0xCA, 0xAB, 0x31);

// The maker's document property set (revision count, editing time, printing, paper).
DEFINE_GUID(FMTID_PellucraneDocument, 0x027F6FE8, 0xA739, 0x11D0, 0x88, 0xED, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E);

// Result codes of the providers and of the filter manager.
#define STORAGE_E_ACCESS_DENIED ((HRESULT)0xE0030002L)
#define STORAGE_E_NET_BUSY ((HRESULT)0xE0030003L)
#define STORAGE_E_NET_PATH ((HRESULT)0xE0030004L)
#define STORAGE_E_CREDENTIALS ((HRESULT)0xE0030005L)
#define STORAGE_E_ENUMERATION ((HRESULT)0xE0030011L)
#define STORAGE_E_NOT_FOUND ((HRESULT)0xE0030012L)
#define STORAGE_E_BAD_NAME ((HRESULT)0xE0030013L)
#define STORAGE_E_OTHER ((HRESULT)0xE00300FFL)
#define FILTERDESK_E_TOO_LARGE ((HRESULT)0xE0030101L)  // larger than the size limit
#define FILTERDESK_E_CANNOT_LOAD ((HRESULT)0xE0030102L)  // no filter can load the file
// An encrypted document: the converter the emulator reads it through refuses it (its own code).
#define FILTERDESK_E_ENCRYPTED ((HRESULT)0x800F0016L)
// No text: a folder, or a file that no filter takes.
#define FILTERDESK_E_NO_TEXT ((HRESULT)0x800A0034L)
#define MK_E_MUSTBOTHERUSER ((HRESULT)0x800401EBL)

struct IStorageSystem : IUnknown {
  // 3: binds the object to the node a URL names ("file:///D:/dir/name.txt").
  virtual HRESULT STDMETHODCALLTYPE Open(LPCOLESTR url) = 0;
  // 4: S_OK with the next child (opened), S_FALSE and null after the last.
  virtual HRESULT STDMETHODCALLTYPE NextChild(IStorageSystem** child) = 0;
  // 5: the next NextChild starts again with the first child.
  virtual HRESULT STDMETHODCALLTYPE ResetChildren() = 0;
  // 6: the node's name.
  virtual HRESULT STDMETHODCALLTYPE GetName(LPOLESTR* name) = 0;
  // 7: scheme, host and path; the URL is scheme "://" host "/" path.
  virtual HRESULT STDMETHODCALLTYPE GetUrlParts(LPOLESTR* scheme, LPOLESTR* host, LPOLESTR* path) = 0;
  // 8.
  virtual HRESULT STDMETHODCALLTYPE GetLastWriteTime(FILETIME* time) = 0;
  // 9.
  virtual HRESULT STDMETHODCALLTYPE GetSize(DWORD* low, DWORD* high) = 0;
  // 10: the number of children NextChild would hand out.
  virtual HRESULT STDMETHODCALLTYPE GetChildCount(LONG* count) = 0;
  // 11: the next property the node's filter offers and its type (VT_BSTR, VT_DATE, VT_I4); a
  // failure after the last. 12 restarts.
  virtual HRESULT STDMETHODCALLTYPE NextProperty(FULLPROPSPEC* property, DWORD* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetProperties() = 0;
  // 13: the text filter of a document (null with S_OK, or FILTERDESK_E_NO_TEXT, for a node
  // without text).
  virtual HRESULT STDMETHODCALLTYPE GetFilter(IFilter** filter) = 0;
  // 14: user name and password (each may be null) and the provider's option data.
  virtual HRESULT STDMETHODCALLTYPE SetOptions(LPCOLESTR user, LPCOLESTR password, ULONG length,
                                               const BYTE* data) = 0;
  // 15: kind 1 asks whether the node can be read (*result 1 or 0); MK_E_MUSTBOTHERUSER when the
  // provider cannot tell.
  virtual HRESULT STDMETHODCALLTYPE CheckAccess(LONG* result, LONG* kind) = 0;
  // 16: runs the document with a verb (filestore); other providers answer E_FAIL.
  virtual HRESULT STDMETHODCALLTYPE Execute(LPCOLESTR verb) = 0;

  // The builder's names of slots 7, 13 and 14.
  HRESULT GetLocation(LPOLESTR* scheme, LPOLESTR* host, LPOLESTR* path) { return GetUrlParts(scheme, host, path); }
  HRESULT GetTextFilter(IFilter** filter) { return GetFilter(filter); }
  HRESULT Logon(LPCOLESTR user, LPCOLESTR password, ULONG length, const BYTE* data) {
    return SetOptions(user, password, length, data);
  }

 protected:
  ~IStorageSystem() = default;
};

struct IStorageUrlAccess : IStorageSystem {
  // 17-19: reserved.
  virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
  // 20: S_OK, or another value when the provider has documents to report since `time` (any
  // failure, E_NOTIMPL included, counts as "report everything").
  virtual HRESULT STDMETHODCALLTYPE SetReferenceTime(FILETIME* time) = 0;
  // 21: S_OK with the next listed node (an opened IStorageSystem) while nodes remain.
  virtual HRESULT STDMETHODCALLTYPE NextNode(IStorageSystem** node, LONG a, LONG b) = 0;

 protected:
  ~IStorageUrlAccess() = default;
};

struct IStorageNode : IUnknown {
  // 3: lets the user choose a source; S_OK with a new opened object, 1 with null on cancel.
  virtual HRESULT STDMETHODCALLTYPE BrowseSource(HWND owner, void* reserved1, IStorageSystem** chosen,
                                                 void* reserved2, LONG force) = 0;
  // 4: lets the user edit the options of `target` (may be null): user name, password, and the
  // option data with its length (task memory, freed by the caller). S_OK after OK, 1 after
  // Cancel.
  virtual HRESULT STDMETHODCALLTYPE EditOptions(HWND owner, IStorageSystem* target, LPOLESTR* user,
                                                LPOLESTR* password, LONG* length, LPOLESTR* data,
                                                LONG userOnly) = 0;
  // 5: IStorageSystem::SetOptions.
  virtual HRESULT STDMETHODCALLTYPE SetOptions(LPCOLESTR user, LPCOLESTR password, ULONG length,
                                               const BYTE* data) = 0;
  // 6: a path rewritten through the provider's conversion table.
  virtual HRESULT STDMETHODCALLTYPE ConvertPath(void* reserved, LPCOLESTR path, LPOLESTR* converted) = 0;
  // 7-9: reserved.
  virtual HRESULT STDMETHODCALLTYPE NodeReserved7() = 0;
  virtual HRESULT STDMETHODCALLTYPE NodeReserved8() = 0;
  virtual HRESULT STDMETHODCALLTYPE NodeReserved9() = 0;

 protected:
  ~IStorageNode() = default;
};

struct IStorageOptions : IUnknown {
  // 3: the provider's current options: user name, password, a number and a further text.
  virtual HRESULT STDMETHODCALLTYPE GetOptions(LPOLESTR* user, LPOLESTR* password, LONG* number,
                                               LPOLESTR* text) = 0;
  // 4: nonzero lists document nodes under folders, 0 folders only.
  virtual HRESULT STDMETHODCALLTYPE SetListing(LONG documents) = 0;

 protected:
  ~IStorageOptions() = default;
};
