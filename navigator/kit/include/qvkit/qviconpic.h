// PLDispIcon10: shows an icon from a file with a label of up to two lines under it, the way an
// embedded object is shown as an icon. It records the picture as a Windows metafile in the
// icon-and-label layout (with that format's comment records) and paints it centred in a sunken
// box.
#pragma once

#include <string>

#include "gdi/metafile.h"
#include "qvkit/qvctrl.h"
#include "win32/globalmem.h"

#define QV_DISPICON_ADDLABEL 1
#define QV_DISPICON_ICONLABEL 2
#define QV_DISPICON_ICONFILENAME 3
#define QV_DISPICON_ICONINDEX 4
#define QV_DISPICON_DISPLAYICON 6
#define QV_DISPICON_PICTURE 9

// A label split into the two lines the layout shows (Shift-JIS), each at most `maxWidth`
// wide in the DC's font.
void QvSplitIconLabel(HDC dc, const std::string& label, int maxWidth, std::string* first, std::string* second);

// A CF_METAFILEPICT picture of icon `index` of `file` with the label; null when the file has
// no such icon or the metafile cannot be made. The caller frees it with QvFreeIconPicture.
HGLOBAL QvMakeIconPicture(const char* file, int index, const std::string& label);
void QvFreeIconPicture(HGLOBAL picture);

class PLDispIcon10 : public CQvCtrlWnd {
 public:
  PLDispIcon10();
  ~PLDispIcon10() override;

  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT CtrlDoPropExchange(CQvPropReader& in) override;
  // The control's properties are only ever loaded: storing writes nothing.
  HRESULT CtrlStorePropExchange(CQvPropWriter&) override { return S_OK; }
  void PreSubclassWindow() override;

  // The picture (property 9, in the value's `pointer`): a copy the caller frees with
  // QvFreeIconPicture, null when none.
  HGLOBAL CopyPicture() const;
  HGLOBAL Picture() const { return picture_; }
  // Where the picture is painted, in client coordinates (empty when nothing is).
  RECT PictureRect();

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Rebuild();
  void Paint(HDC dc);
  void Repaint() {
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  int32_t index_ = 0;
  bool addLabel_ = true;
  std::string label_;
  int32_t display_ = 1;
  std::string file_ = "OLE2.DLL";
  HGLOBAL picture_ = nullptr;
};
