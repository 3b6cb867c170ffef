// The icon display and its picture.
#include "qvkit/qviconpic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gdi/owned.h"
#include "mfc/afxwin.h"
#include "user/extracticon.h"
#include "user/imm.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/owned.h"

namespace {

// Builds a metafile picture of an icon with a label of up to two lines, and shows it in a control.
// QvMakeIconPicture returns a global memory block that owns the metafile, and QvFreeIconPicture
// releases both. The control holds one such block in picture_: Rebuild replaces it when the icon
// or label changes, CopyPicture hands out independent copies and Paint plays it into the window.
// Loading stored properties fills the fields without building, so picture_ can be null and its
// users test for that.
bool Blank(char c) { return c == ' ' || c == '\t'; }

// Gives 0 for an empty run and also when the measurement fails.
int Width(HDC dc, const std::string& s, size_t n) {
  SIZE size{};
  if (n && ::GetTextExtentPoint32A(dc, s.data(), static_cast<int>(n), &size)) return size.cx;
  return 0;
}

// One line from `text` at `*at`: its end, and `*at` moved to where the next line starts.
std::string TakeLine(HDC dc, const std::string& text, size_t* at, int maxWidth) {
  size_t start = *at;
  while (start < text.size() && Blank(text[start])) ++start;
  // Positions from here on count from start, which is added back when *at is set.
  std::string rest = text.substr(start);
  size_t end = rest.size();
  while (end && Blank(rest[end - 1])) --end;
  if (Width(dc, rest, end) <= maxWidth) {
    *at = text.size();
    return rest.substr(0, end);
  }
  // The last character position where the line still fits.
  size_t cut = 0;
  // Steps by whole characters, so a double-byte character is never cut in half. A lead byte with
  // nothing after it counts as a single byte.
  for (size_t p = 0; p < rest.size();) {
    size_t next = p + ((::IsDBCSLeadByte(static_cast<BYTE>(rest[p])) && p + 1 < rest.size()) ? 2 : 1);
    if (Width(dc, rest, next) > maxWidth) break;
    cut = p = next;
  }
  // Two places to break are noted: the last blank before the cut, and the end of the last
  // double-byte character.
  size_t blank = std::string::npos, lastDouble = std::string::npos;
  for (size_t p = 0; p < cut;) {
    bool dbcs = ::IsDBCSLeadByte(static_cast<BYTE>(rest[p])) && p + 1 < rest.size();
    if (!dbcs && Blank(rest[p])) blank = p;
    p += dbcs ? 2 : 1;
    if (dbcs) lastDouble = p;
  }
  size_t lineEnd = cut;
  // A blank is preferred: if only "abc de" of "abc def" fits, the line is "abc" and the next call
  // skips the blank. Without one, a run of single-byte characters after double-byte text moves to
  // the next line whole. Failing both, the line is cut where it stops fitting.
  if (blank != std::string::npos && blank > 0) {
    lineEnd = blank;
  } else if (cut < rest.size() && !::IsDBCSLeadByte(static_cast<BYTE>(rest[cut])) && lastDouble != std::string::npos) {
    lineEnd = lastDouble;
  }
  if (lineEnd == 0) lineEnd = cut ? cut : 1;  // always move on
  *at = start + lineEnd;
  std::string line = rest.substr(0, lineEnd);
  while (!line.empty() && Blank(line.back())) line.pop_back();
  return line;
}

// The length includes the final zero, so the text is stored in the metafile as a terminated
// string.
void Comment(HDC dc, const std::string& s) {
  ::Escape(dc, MFCOMMENT, static_cast<int>(s.size() + 1), s.c_str(), nullptr);
}

HFONT LabelFont(HDC screen) {
  // 9 points, rounded as MulDiv rounds.
  int h = (9 * ::GetDeviceCaps(screen, LOGPIXELSY) + 36) / 72;
  return ::CreateFontA(-h, h / 2, 0, 0, 400, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "標準ゴシック");
}

// 2540 units make an inch, and half the divisor is added to round. At 96 dpi, 40 pixels become
// 1058, and Pixels turns 1058 back into 40.
int Himetric(int pixels, int dpi) { return (pixels * 2540 + dpi / 2) / dpi; }
int Pixels(int himetric, int dpi) { return (dpi * himetric + 1270) / 2540; }

}  // namespace

// Both output strings must exist. Text that does not fit on the second line is dropped.
void QvSplitIconLabel(HDC dc, const std::string& label, int maxWidth, std::string* first, std::string* second) {
  size_t at = 0;
  *first = TakeLine(dc, label, &at, maxWidth);
  second->clear();
  if (at < label.size()) *second = TakeLine(dc, label, &at, maxWidth);
}

HGLOBAL QvMakeIconPicture(const char* file, int index, const std::string& label) {
  HINSTANCE kit = AfxGetInstanceHandle();
  HICON extracted = ::ExtractIconA(kit, file, static_cast<UINT>(index));
  // ExtractIconA answers 1, not a handle, for a file that can hold no icons, so that value must
  // never reach the owner object.
  if (!extracted || extracted == reinterpret_cast<HICON>(uintptr_t(1))) return nullptr;
  const pel::gdi::UniqueIcon icon(extracted);
  pel::gdi::WindowDC screenDc(nullptr);
  HDC screen = screenDc.get();
  const pel::gdi::UniqueFont font(LabelFont(screen));
  // The previous font is selected again before the new one is destroyed, as a GDI object must not
  // be deleted while a DC still uses it.
  HGDIOBJ oldFont = ::SelectObject(screen, font.get());
  std::string one, two;
  // A line may be as wide as sixteen letters W in the label font.
  int maxWidth = Width(screen, "WWWWWWWWWWWWWWWW", 16);
  QvSplitIconLabel(screen, label, maxWidth, &one, &two);
  SIZE s1{}, s2{};
  if (!one.empty()) ::GetTextExtentPoint32A(screen, one.data(), static_cast<int>(one.size()), &s1);
  if (!two.empty()) ::GetTextExtentPoint32A(screen, two.data(), static_cast<int>(two.size()), &s2);
  ::SelectObject(screen, oldFont);
  const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
  const int width = std::max({cx, int(s1.cx), int(s2.cx)}) + 8;
  const int top1 = cy + 8, top2 = cy + 8 + s1.cy + 2;
  const int height = two.empty() ? top2 + 2 : top2 + s2.cy + 4;
  const int dpiX = ::GetDeviceCaps(screen, LOGPIXELSX), dpiY = ::GetDeviceCaps(screen, LOGPIXELSY);
  screenDc.reset();

  HGLOBAL result = nullptr;
  if (HDC mf = ::CreateMetaFileA(nullptr)) {
    ::SetWindowOrgEx(mf, 0, 0, nullptr);
    ::SetWindowExtEx(mf, width, height, nullptr);
    ::DrawIcon(mf, (width - cx) / 2, 4, icon.get());
    // This comment record marks where the icon ends and the label drawing begins.
    Comment(mf, "Icononly");
    ::SetBkMode(mf, TRANSPARENT);
    if (!label.empty()) {
      ::SelectObject(mf, font.get());
      ::SetTextColor(mf, RGB(0, 0, 0));
      ::SetTextAlign(mf, TA_CENTER);
      if (!one.empty()) ::ExtTextOutA(mf, width / 2, top1, 0, nullptr, one.data(), static_cast<UINT>(one.size()), nullptr);
      if (!two.empty()) ::ExtTextOutA(mf, width / 2, top2, 0, nullptr, two.data(), static_cast<UINT>(two.size()), nullptr);
    }
    // The file, index and full label are stored as comment records, so the origin of the picture
    // can be read back from the metafile, even for label text that was not drawn.
    Comment(mf, file);
    char number[16];
    std::snprintf(number, sizeof number, "%d", index);
    Comment(mf, number);
    Comment(mf, label);
    pel::gdi::UniqueMetafile metafile(::CloseMetaFile(mf));
    // If the metafile or the block cannot be made, the owner objects release what exists and null
    // is returned.
    pel::win32::UniqueGlobal mem(metafile ? ::GlobalAlloc(GMEM_SHARE | GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT)) : nullptr);
    if (pel::win32::GlobalLockGuard pict{mem.get()}) {
      pict.as<METAFILEPICT>()->mm = MM_ANISOTROPIC;
      pict.as<METAFILEPICT>()->xExt = Himetric(width, dpiX);
      pict.as<METAFILEPICT>()->yExt = Himetric(height, dpiY);
      pict.as<METAFILEPICT>()->hMF = metafile.release();  // the picture block holds it now
      // The block is unlocked before its handle is passed to the caller.
      pict.reset();
      result = mem.release();
    }
  }
  return result;
}

// Freeing the block alone would leak the metafile, whose handle is only stored in it. The metafile
// therefore goes first, while the block is locked; the guard then unlocks and the owner frees, in
// reverse order of declaration.
void QvFreeIconPicture(HGLOBAL picture) {
  pel::win32::UniqueGlobal owner(picture);
  pel::win32::GlobalLockGuard pict(picture);
  if (pict) pel::gdi::UniqueMetafile held(pict.as<METAFILEPICT>()->hMF);
}

// ---- the control

PLDispIcon10::PLDispIcon10() {
  Core().eventMask = QV_EVENT_NOFOCUS;
  Core().SetPersistsVersion(true);
}

PLDispIcon10::~PLDispIcon10() { QvFreeIconPicture(picture_); }

void PLDispIcon10::Rebuild() {
  QvFreeIconPicture(picture_);
  // Cleared at once, so that the member never keeps a freed handle.
  picture_ = nullptr;
  const std::string label = addLabel_ ? label_ : std::string();
  picture_ = QvMakeIconPicture(file_.c_str(), index_, label);
  // If the chosen file yields no icon, two stock icons are tried in turn. Should both fail,
  // picture_ stays null and Paint shows only the background and border.
  if (!picture_) picture_ = QvMakeIconPicture("OLE2.DLL", 0, label);
  if (!picture_) picture_ = QvMakeIconPicture("PROGMAN.EXE", 27, label);
}

// Copying only the block would leave two pictures sharing one metafile, and freeing both would
// delete it twice. The metafile is rebuilt from its bits instead, and the caller owns the result.
HGLOBAL PLDispIcon10::CopyPicture() const {
  if (!picture_) return nullptr;
  auto* from = static_cast<METAFILEPICT*>(::GlobalLock(picture_));
  if (!from) return nullptr;
  HGLOBAL copy = nullptr;
  UINT size = ::GetMetaFileBitsEx(from->hMF, 0, nullptr);
  std::vector<BYTE> bits(size);
  pel::gdi::UniqueMetafile metafile(
      size && ::GetMetaFileBitsEx(from->hMF, size, bits.data()) ? ::SetMetaFileBitsEx(size, bits.data()) : nullptr);
  if (metafile && (copy = ::GlobalAlloc(GMEM_SHARE | GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT)))) {
    auto* to = static_cast<METAFILEPICT*>(::GlobalLock(copy));
    *to = *from;
    // The structure copy brought the source's handle along with the extents, so it must be
    // replaced by the new metafile's.
    to->hMF = metafile.release();
    ::GlobalUnlock(copy);
  }
  ::GlobalUnlock(picture_);
  return copy;
}

HRESULT PLDispIcon10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  switch (id) {
    case QV_DISPICON_ADDLABEL: out->value = addLabel_ ? 1 : 0; return S_OK;
    case QV_DISPICON_ICONLABEL: out->text = label_.c_str(); return S_OK;
    case QV_DISPICON_ICONFILENAME: out->text = file_.c_str(); return S_OK;
    case QV_DISPICON_ICONINDEX: out->value = index_; return S_OK;
    case QV_DISPICON_DISPLAYICON: out->value = display_; return S_OK;
    // Every read makes a new copy that the reader has to release. It is null if there is no
    // picture.
    case QV_DISPICON_PICTURE: out->pointer = CopyPicture(); return S_OK;
    default: return CQvCtrlWnd::CtrlGetProperty(id, vt, out);
  }
}

// A case that breaks changes the picture and goes on to Rebuild and Repaint below; a case that
// returns does not. The label and file name rebuild even when set to the value they already have.
HRESULT PLDispIcon10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  switch (id) {
    case QV_DISPICON_ADDLABEL:
      if ((in.value != 0) == addLabel_) return S_OK;
      addLabel_ = in.value != 0;
      break;
    case QV_DISPICON_ICONLABEL: label_ = static_cast<LPCSTR>(in.text); break;
    case QV_DISPICON_ICONFILENAME: file_ = static_cast<LPCSTR>(in.text); break;
    case QV_DISPICON_ICONINDEX:
      if (in.value == index_) return S_OK;
      index_ = in.value;
      break;
    case QV_DISPICON_DISPLAYICON:
      if (in.value != display_) {
        // The picture does not depend on this value, so a repaint is enough.
        display_ = in.value;
        Repaint();
      }
      return S_OK;
    case QV_DISPICON_PICTURE: return E_NOTIMPL;  // read only
    default: return CQvCtrlWnd::CtrlSetProperty(id, vt, in);
  }
  Rebuild();
  Repaint();
  return S_OK;
}

HRESULT PLDispIcon10::CtrlDoPropExchange(CQvPropReader& in) {
  HRESULT hr = CQvCtrlWnd::CtrlDoPropExchange(in);
  if (FAILED(hr)) return hr;
  // Strings are stored as a length byte and then the characters, so they hold at most 255 bytes.
  auto text = [&](std::string* out) {
    uint8_t n = 0;
    if (!in.U8(&n)) return false;
    std::string s(n, '\0');
    if (!in.Bytes(s.data(), n)) return false;
    *out = std::move(s);
    return true;
  };
  // Everything is read into locals first, so data that ends early leaves the members below
  // unchanged. zoom and focus are not kept but must still be read, as the order of the reads is
  // the stored format.
  uint8_t addLabel = 0, zoom = 0, focus = 1;
  uint32_t index = 0, display = 1;
  std::string file, label;
  if (!in.U8(&addLabel) || !text(&file) || !in.U32(&index) || !text(&label) || !in.U8(&zoom) || !in.U32(&display) ||
      !in.U8(&focus))
    return E_FAIL;
  // Loading builds no picture: the first property set does.
  addLabel_ = addLabel != 0;
  file_ = file;
  index_ = static_cast<int32_t>(index);
  label_ = label;
  display_ = static_cast<int32_t>(display);
  return S_OK;
}

// Where the picture goes, in client pixels. The rectangle is empty if display_ is not 1, there is
// no picture or no screen DC is available, and Paint then stops after the border.
RECT PLDispIcon10::PictureRect() {
  RECT rc{};
  ::GetClientRect(m_hWnd, &rc);
  if (display_ != 1 || !picture_) return RECT{};
  auto* pict = static_cast<METAFILEPICT*>(::GlobalLock(picture_));
  if (!pict) return RECT{};
  int w = 0, h = 0;
  if (pel::gdi::WindowDC screen(nullptr); screen) {
    w = Pixels(pict->xExt, ::GetDeviceCaps(screen.get(), LOGPIXELSX));
    h = Pixels(pict->yExt, ::GetDeviceCaps(screen.get(), LOGPIXELSY));
  }
  ::GlobalUnlock(picture_);
  // A picture that is too wide is cut on both sides, but one that is too high always shows its
  // top. A picture of 120 by 70 in a client area of 100 by 60 is placed at x = -10, y = 0.
  int x = (rc.right - w) / 2, y = std::max(0, (rc.bottom - h) / 2);
  return RECT{x, y, x + w, y + h};
}

void PLDispIcon10::Paint(HDC dc) {
  RECT rc{};
  ::GetClientRect(m_hWnd, &rc);
  ::SelectClipRgn(dc, pel::gdi::UniqueRegion(::CreateRectRgnIndirect(&rc)).get());
  ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
  // White along the right and bottom edges and black along the left and top make the area look
  // sunken.
  const pel::gdi::UniquePen white(::CreatePen(PS_SOLID, 2, RGB(255, 255, 255)));
  const pel::gdi::UniquePen black(::CreatePen(PS_SOLID, 2, RGB(0, 0, 0)));
  HGDIOBJ old = ::SelectObject(dc, white.get());
  ::MoveToEx(dc, rc.right - 1, rc.top, nullptr);
  ::LineTo(dc, rc.right - 1, rc.bottom - 1);
  ::LineTo(dc, rc.left, rc.bottom - 1);
  ::SelectObject(dc, black.get());
  ::MoveToEx(dc, rc.left, rc.bottom - 1, nullptr);
  ::LineTo(dc, rc.left, rc.top);
  ::LineTo(dc, rc.right - 1, rc.top);
  ::SelectObject(dc, old);
  RECT target = PictureRect();
  if (::IsRectEmpty(&target)) return;
  auto* pict = static_cast<METAFILEPICT*>(::GlobalLock(picture_));
  UINT size = pict ? ::GetMetaFileBitsEx(pict->hMF, 0, nullptr) : 0;
  std::vector<BYTE> bits(size);
  if (size && ::GetMetaFileBitsEx(pict->hMF, size, bits.data())) {
    // The metafile is converted to an enhanced one, with pict supplying the intended size, so that
    // it can be played scaled into the target rectangle.
    if (pel::gdi::UniqueEnhMetafile emf{::SetWinMetaFileBits(size, bits.data(), dc, pict)}) {
      ::IntersectClipRect(dc, target.left, target.top, target.right, target.bottom);
      ::PlayEnhMetaFile(dc, emf.get(), &target);
    }
  }
  if (pict) ::GlobalUnlock(picture_);
}

void PLDispIcon10::PreSubclassWindow() {
  // Without an input context the window takes no input-method text, which a display control has no
  // use for.
  ImmAssociateContext(m_hWnd, nullptr);
  CQvCtrlWnd::PreSubclassWindow();
}

LRESULT PLDispIcon10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  auto base = [&] { return CQvCtrlWnd::WindowProc(msg, wParam, lParam); };
  LRESULT answer = 0;
  // True means that the message has been dealt with and answer holds the result. Other messages go
  // to the base class.
  if (QvCreateOrPaint(m_hWnd, msg, base, [] {}, [this](HDC dc, const RECT&) { Paint(dc); }, answer)) return answer;
  return base();
}
