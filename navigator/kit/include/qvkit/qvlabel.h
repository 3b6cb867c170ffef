// The kit's picture labels: one bitmap, one of a list of bitmaps chosen by a 1-based index, or a
// DIB resource with its own palette. They never take the focus; with style 0x80 they report
// clicks and double clicks to the parent as a notifying static control does.
#pragma once

#include <vector>

#include "qvkit/qvbutton.h"
#include "qvkit/qvctrl.h"

// The mouse handling and placement that all three labels share.
class CQvLabelMouse {
 protected:
  // The messages all labels handle alike: the style word at creation and on a change (below
  // `limit`), the mouse; true when `msg` was one of them (default handling follows).
  bool LabelMessage(HWND self, UINT msg, WPARAM wParam, LPARAM lParam, UINT limit);
  // The target rectangle of a picture w by h in the client rectangle, by the alignment bits.
  static RECT Place(const RECT& client, int w, int h, UINT style);
  static void FillBackground(HWND self, HDC dc, const RECT& client);
  virtual void MouseClicked(HWND self);
  virtual void MouseDoubleClicked(HWND self);
  virtual ~CQvLabelMouse() = default;
  bool held_ = false;
  UINT style_ = 0;
};

class CQvLabelBase : public CQvCtrlWnd, protected CQvLabelMouse {
 public:
  CQvLabelBase();
  UINT LabelStyle() const { return style_; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  virtual HBITMAP GetLabelBitmap() { return nullptr; }
  virtual void NotifyLabelClicked();
  virtual void NotifyLabelDoubleClicked();
  void MouseClicked(HWND) override { NotifyLabelClicked(); }
  void MouseDoubleClicked(HWND) override { NotifyLabelDoubleClicked(); }
  void Repaint() {
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  bool SysColors() const { return (style_ & 0x100) != 0; }

 private:
  void Draw(HDC dc, const RECT& client);
};

class PLBitmapLabel10 : public CQvLabelBase {
 public:
  int LoadBitmap(UINT id);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  HBITMAP GetLabelBitmap() override { return bitmap_.bitmap; }

 private:
  QvBitmapSlot bitmap_;
};

class PLMultiBitmapLabel10 : public CQvLabelBase {
 public:
  ~PLMultiBitmapLabel10() override { ClearLabelImages(false); }
  int AddLabelBitmap(HBITMAP bitmap, bool repaint, bool owned);
  void SetLabelImage(int index, bool repaint);
  int ClearLabelImages(bool repaint);
  int Count() const { return static_cast<int>(images_.size()); }
  int Current() const { return current_; }
  HBITMAP Image(int index) const { return index >= 1 && index <= Count() ? images_[index - 1].bitmap : nullptr; }
  // BM_SETIMAGE: ids from the smaller to the larger, ascending; 1 only when every one loaded.
  int LoadRange(UINT first, UINT last);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  HBITMAP GetLabelBitmap() override { return Image(current_); }

 private:
  std::vector<QvBitmapSlot> images_;
  int current_ = 1;
};

class PLDIBLabel10 : public CQvCtrlWnd, protected CQvLabelMouse {
 public:
  PLDIBLabel10();
  ~PLDIBLabel10() override;
  int LoadDib(UINT id);
  const BITMAPINFO* Dib() const { return dib_; }
  HPALETTE Palette() const { return palette_.get(); }
  UINT LabelStyle() const { return style_; }
  int paints = 0;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Draw(HDC dc, const RECT& client);
  const BITMAPINFO* dib_ = nullptr;
  pel::gdi::OwnedObject<HPALETTE> palette_;
};
