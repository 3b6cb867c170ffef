// OLE drag and drop within one process.
//
// A window registers an IDropTarget with RegisterDragDrop. DoDragDrop runs a modal loop over
// the layer's own mouse and key messages (whichever window of the thread they were sent to):
// after every change of the pointer or the keys it asks the source (QueryContinueDrag), finds
// the target under the pointer (the window there or its nearest ancestor that registered one),
// tells it DragEnter, DragOver or DragLeave with the key state and the effects the source
// allows, and lets the source show the effect (GiveFeedback). Esc cancels; releasing the button
// that started the drag drops. A window that accepts dropped files (DragAcceptFiles) and has no
// target of its own takes CF_HDROP data as a copy and gets WM_DROPFILES for it.
// Drags to and from other programs (the display's own drag protocol) are not supported.
//
// The data objects for drag sources keep global-memory formats (SetData takes them, GetData
// hands out copies); helpers make one for a text (CF_TEXT, optionally the URL format too) or a
// list of files (CF_HDROP) and read a text back, bounded by the block it came in.
#pragma once

#include <string>

#include "com/dataobject.h"
#include "user/dragfiles.h"

#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000

// The key state of drag and drop: the mouse message keys and Alt.
#ifndef MK_ALT
#define MK_ALT 0x0020
#endif

#define DRAGDROP_S_DROP ((HRESULT)0x00040100L)
#define DRAGDROP_S_CANCEL ((HRESULT)0x00040101L)
#define DRAGDROP_S_USEDEFAULTCURSORS ((HRESULT)0x00040102L)
#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100L)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101L)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102L)

// The name of the registered URL format (the text of one URL, CP932, NUL-ended).
#define CFSTR_SHELLURL "UniformResourceLocator"

DEFINE_OLEGUID(IID_IDropSource, 0x00000121, 0, 0);
DEFINE_OLEGUID(IID_IDropTarget, 0x00000122, 0, 0);

struct IDropSource : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) = 0;
  virtual HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD dwEffect) = 0;

 protected:
  ~IDropSource() = default;
};
typedef IDropSource* LPDROPSOURCE;

struct IDropTarget : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
  virtual HRESULT STDMETHODCALLTYPE DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
  virtual HRESULT STDMETHODCALLTYPE DragLeave() = 0;
  virtual HRESULT STDMETHODCALLTYPE Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;

 protected:
  ~IDropTarget() = default;
};
typedef IDropTarget* LPDROPTARGET;

// The target holds a reference until RevokeDragDrop (or until the window is gone and another
// target is registered for its handle).
STDAPI RegisterDragDrop(HWND hwnd, IDropTarget* pDropTarget);
STDAPI RevokeDragDrop(HWND hwnd);
// DRAGDROP_S_DROP with the effect the target chose (DROPEFFECT_NONE when none took the data),
// DRAGDROP_S_CANCEL (the effect left as it was), or E_INVALIDARG, or the failure of the
// target's Drop. WM_QUIT during the loop cancels and is posted again.
STDAPI DoDragDrop(IDataObject* pDataObj, IDropSource* pDropSource, DWORD dwOKEffects, DWORD* pdwEffect);

namespace pel::ole {

// An empty data object for a drag source or the clipboard.
HRESULT CreateDataObject(IDataObject** out);
// A copy of `size` bytes stored under `format`; false when out of memory.
bool SetDataBytes(IDataObject* data, UINT format, const void* bytes, size_t size);
// CF_TEXT (and, with `url`, the URL format) holding the NUL-ended text.
HRESULT CreateTextDataObject(const std::string& text, bool url, IDataObject** out);
// CF_HDROP holding the names (point 0,0).
HRESULT CreateFileDataObject(const char* const* names, UINT count, IDataObject** out);
// The text of `format` (CF_TEXT, the URL format...) in global memory: up to its first NUL and
// at most `limit` bytes. False when the object does not offer it.
bool GetDataText(IDataObject* data, UINT format, std::string* text, size_t limit = 1u << 20);
// The layer's own drop source: drops when the button that started the drag is released,
// cancels on Esc or when another button is pressed; the default cursors.
HRESULT CreateDropSource(IDropSource** out);
// The target registered for `hwnd` (with a reference), null when none.
IDropTarget* DropTargetOf(HWND hwnd);

}  // namespace pel::ole
