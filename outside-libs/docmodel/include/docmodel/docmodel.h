// docmodel: documents as handles of one process-wide table (0 is none), each holding the text
// of the file it was loaded from (Shift-JIS), and the document object "PL.Document.1".
#pragma once

#include <cstdint>

#include "com/dispatch.h"
#include "vessel/vessel.h"

#define DOCMODEL_API extern "C" PEL_EXPORT

// A new empty document.
DOCMODEL_API int32_t DocModelCreate();
// Loads the document's text from an opened vessel file (plain-text formats as Shift-JIS,
// others give no text); nonzero on success.
DOCMODEL_API int32_t DocModelLoad(int32_t doc, VesselHandle file);
// Gives the document a text of the caller's (Shift-JIS), as a view library that read its format
// itself does; nonzero on success.
DOCMODEL_API int32_t DocModelSetText(int32_t doc, const char* text, uint32_t size);
// The loaded text; valid until the document is loaded again or closed. 0 for no document.
DOCMODEL_API int32_t DocModelText(int32_t doc, const char** text, uint32_t* size);
DOCMODEL_API void DocModelClose(int32_t doc);

inline constexpr char kDocumentProgId[] = "PL.Document.1";
// {3A7C5E21-8B4D-4F19-A6E2-5D9C0B1F7E31}
DEFINE_GUID(CLSID_PlDocument, 0x3A7C5E21, 0x8B4D, 0x4F19, 0xA6, 0xE2, 0x5D, 0x9C, 0x0B, 0x1F, 0x7E, 0x31);
DEFINE_GUID(IID_IPlDocument, 0x22E5FCA0, 0x03B6, 0x11CF, 0x96, 0xD6, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);

// The document object's interface: an automation object whose slot 21 answers its docmodel
// handle (0 when it has none). The slots between are kept for the layout.
struct IPlDocument : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
  virtual int32_t STDMETHODCALLTYPE DocumentHandle() = 0;  // 21

 protected:
  ~IPlDocument() = default;
};
