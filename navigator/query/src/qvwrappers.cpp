// The viewer and picture-list wrappers, the arrow button and the shared text functions.
#include <algorithm>
#include <cstdlib>
#include "gdi/owned.h"
#include "qvquery/qvwrappers.h"

#include "gdi/gdi.h"
#include "qvkit/qvutil.h"
#include "qvquery/querysession.h"
#include "sundries32/sundries32.h"
#include "win32/codepage.h"

namespace viewer {
constexpr DISPID kCaption = -518, kEnabled = -514, kBorderStyle = -504, kBackColor = -501, kAmbient = 14,
                 kCaptionEnabled = 16, kContentSelected = 18, kViewerCaps = 19, kSelectionEnabled = 20,
                 kDisplayMode = 21, kDocumentSet = 22, kHighlightTextColor = 24, kSelectedText = 26,
                 kSummarizedCount = 29, kTotalSentences = 30, kSummarizedRatio = 33, kRefresh = -550, kShowFile = 2,
                 kCopyToClipboard = 17, kShowFromDatabase = 31;
}

void CPLVIEW::SetCaption(const std::string& text) const { control_.Put(viewer::kCaption, CQvArg(text)); }
bool CPLVIEW::GetEnabled() const { return control_.GetBool(viewer::kEnabled); }
void CPLVIEW::SetEnabled(bool on) const { control_.Put(viewer::kEnabled, CQvArg(on)); }
void CPLVIEW::SetBorderStyle(short style) const { control_.Put(viewer::kBorderStyle, CQvArg(style)); }
void CPLVIEW::SetBackColor(long color) const { control_.Put(viewer::kBackColor, CQvArg(color)); }
void CPLVIEW::SetAmbient(bool on) const { control_.Put(viewer::kAmbient, CQvArg(on)); }
void CPLVIEW::SetCaptionEnabled(bool on) const { control_.Put(viewer::kCaptionEnabled, CQvArg(on)); }
long CPLVIEW::GetContentSelected() const { return control_.GetLong(viewer::kContentSelected); }
void CPLVIEW::SetContentSelected(long v) const { control_.Put(viewer::kContentSelected, CQvArg(v)); }
long CPLVIEW::GetViewerCaps() const { return control_.GetLong(viewer::kViewerCaps); }
void CPLVIEW::SetSelectionEnabled(bool on) const { control_.Put(viewer::kSelectionEnabled, CQvArg(on)); }
void CPLVIEW::SetDisplayMode(long mode) const { control_.Put(viewer::kDisplayMode, CQvArg(mode)); }
CQvDispatch CPLVIEW::GetDocumentSet() const { return control_.GetObj(viewer::kDocumentSet); }
void CPLVIEW::SetDocumentSet(IDispatch* set) const { control_.Put(viewer::kDocumentSet, CQvArg(set)); }
void CPLVIEW::SetHighlightTextColor(long color) const { control_.Put(viewer::kHighlightTextColor, CQvArg(color)); }
std::string CPLVIEW::GetSelectedText() const { return control_.GetText(viewer::kSelectedText); }
void CPLVIEW::SetSummarizedSentenceCount(long n) const { control_.Put(viewer::kSummarizedCount, CQvArg(n)); }
long CPLVIEW::GetTotalSentenceCount() const { return control_.GetLong(viewer::kTotalSentences); }
void CPLVIEW::SetSummarizedSentenceRatio(double r) const { control_.Put(viewer::kSummarizedRatio, CQvArg(r)); }
void CPLVIEW::Refresh() const { control_.Call(viewer::kRefresh); }
long CPLVIEW::ShowFile(const std::string& path) const {
  return control_.CallLong(viewer::kShowFile, {CQvArg(path), CQvArg::Empty()});
}
bool CPLVIEW::CopyToClipboard(bool all) const { return control_.CallBool(viewer::kCopyToClipboard, {CQvArg(all)}); }
bool CPLVIEW::ShowFromDatabase(IDispatch* set) const {
  return control_.CallBool(viewer::kShowFromDatabase, {CQvArg(set)});
}

CQvDispatch CPLPictureList::GetPicture(long n) const { return control_.GetObj(8, {CQvArg(n)}); }

// ---- the arrow button

namespace {

constexpr char kButtonProp[] = "CQvImageButton";

struct PenLine {
  HDC dc;
  void To(COLORREF color, int x, int y) {
    pel::gdi::UniquePen pen(CreatePen(PS_SOLID, 1, color));
    HGDIOBJ old = SelectObject(dc, pen.get());
    LineTo(dc, x, y);
    SelectObject(dc, old);
  }
};

void DrawArrow(HDC dc, int x, int y, int step, COLORREF color) {
  pel::gdi::UniquePen pen(CreatePen(PS_SOLID, 1, color));
  HGDIOBJ old = SelectObject(dc, pen.get());
  for (int i = 0; i < 5; ++i) {
    MoveToEx(dc, x - i, y + i * step, nullptr);
    LineTo(dc, x + i + 1, y + i * step);
  }
  SelectObject(dc, old);
}

}  // namespace

void QvDrawArrowButton(HDC dc, const RECT& rect, int kind, bool focused, bool pressed, bool enabled) {
  FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
  int left = rect.left, top = rect.top, bottom = rect.bottom - 1, right = rect.right - 1;
  const COLORREF black = RGB(0, 0, 0), shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  PenLine line{dc};
  POINT previous;
  if (focused) {
    MoveToEx(dc, left, top, &previous);
    line.To(black, right, top);
    line.To(black, right, bottom);
    line.To(black, left, bottom);
    line.To(black, left, top);
    ++left, ++top, --bottom;
    right = rect.right - 2;
  }
  int areaLeft, areaTop, areaBottom, areaRight;
  if (pressed) {
    MoveToEx(dc, left + 1, bottom - 1, focused ? nullptr : &previous);
    line.To(shadow, left + 1, top + 1);
    line.To(shadow, right, top + 1);
    line.To(light, right, bottom);
    line.To(light, left, bottom);
    line.To(black, left, top);
    line.To(black, right + 1, top);
    areaLeft = left + 2, areaTop = top + 2, areaBottom = bottom - 1, areaRight = right - 1;
  } else {
    MoveToEx(dc, right - 1, top + 1, focused ? nullptr : &previous);
    line.To(shadow, right - 1, bottom - 1);
    line.To(shadow, left, bottom - 1);
    line.To(light, left, top);
    line.To(light, right, top);
    line.To(black, right, bottom);
    line.To(black, left - 1, bottom);
    areaLeft = left + 1, areaTop = top + 1, areaBottom = bottom - 2, areaRight = right - 2;
  }
  int x = areaLeft + (areaRight - areaLeft) / 2 + 1;
  int y = kind == 2 ? areaBottom + (areaTop - areaBottom + 5) / 2 : areaTop + (areaBottom - areaTop - 5) / 2 + 1;
  int step = kind == 2 ? -1 : 1;
  if (enabled) {
    DrawArrow(dc, x, y, step, GetSysColor(COLOR_BTNTEXT));
  } else {
    DrawArrow(dc, x + 1, y + 1, step, light);
    DrawArrow(dc, x, y, step, GetSysColor(COLOR_GRAYTEXT));
  }
  MoveToEx(dc, previous.x, previous.y, nullptr);
}

CQvImageButton::~CQvImageButton() {
  if (hwnd_ && IsWindow(hwnd_) && previous_) {
    SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    RemovePropA(hwnd_, kButtonProp);
  }
}

bool CQvImageButton::SubclassWindow(HWND button) {
  if (hwnd_ || !IsWindow(button)) return false;
  hwnd_ = button;
  SetPropA(button, kButtonProp, reinterpret_cast<HANDLE>(this));
  previous_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
  return true;
}

void CQvImageButton::DrawItem(const DRAWITEMSTRUCT& item) const {
  bool focused = hwnd_ && GetFocus() == hwnd_;
  bool enabled = !hwnd_ || IsWindowEnabled(hwnd_);
  QvDrawArrowButton(item.hDC, item.rcItem, kind, focused, (item.itemState & ODS_SELECTED) != 0, enabled);
}

bool CQvImageButton::FilterKey(UINT message, WPARAM key) const {
  if (message != WM_KEYDOWN || key != VK_RETURN || !hwnd_ || GetFocus() != hwnd_) return false;
  PostMessageA(GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), 0), reinterpret_cast<LPARAM>(hwnd_));
  return true;
}

LRESULT CALLBACK CQvImageButton::Proc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<CQvImageButton*>(GetPropA(hwnd, kButtonProp));
  if (!self) return DefWindowProcA(hwnd, message, wp, lp);
  if (self->FilterKey(message, wp)) return 0;
  return CallWindowProcA(self->previous_, hwnd, message, wp, lp);
}

// ---- text functions

SIZE MeasureText(const std::string& text, HWND window) { return QvMeasureWindowText(window, text.c_str()); }

namespace {

// The largest character boundary at or below `limit`, found by scanning from the start.
size_t BoundaryAtOrBelow(const std::string& s, size_t limit) {
  size_t last = 0;
  for (size_t i = 0; i < s.size();) {
    size_t next = i + (pel::cp932::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1);
    if (next > limit) break;
    last = i = next;
  }
  return last;
}

}  // namespace

void FitTextToWidth(std::string& s, const std::function<int(const std::string&)>& width, int maxWidth) {
  int w = width(s);
  if (w < maxWidth) return;
  int dots = width("...");
  int blanks = width("          ");
  int target = maxWidth + blanks + dots;
  while (!s.empty() && target < w + dots) {
    s.resize(BoundaryAtOrBelow(s, s.size() > 5 ? s.size() - 5 : 0));
    w = width(s);
  }
  while (!s.empty() && w + dots >= maxWidth) {
    s.resize(BoundaryAtOrBelow(s, s.size() - 1));
    w = width(s);
  }
  s.append("...");
}

void FitTextToWidth(std::string& s, HWND window, int maxWidth) {
  FitTextToWidth(s, [window](const std::string& t) { return static_cast<int>(MeasureText(t, window).cx); }, maxWidth);
}

int ReplaceAll(std::string& s, const std::string& replacement, const std::string& pattern) {
  if (pattern.empty()) return 0;
  std::string out;
  bool any = false;
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, pattern.size(), pattern) == 0) {
      out.append(replacement);
      i += pattern.size();
      any = true;
      continue;
    }
    size_t n = pel::cp932::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    out.append(s, i, n);
    i += n;
  }
  if (!any) return 0;
  s = std::move(out);
  return 1;
}

void SetFittedText(std::string& out, const std::string& text, const std::function<int(const std::string&)>& width,
                   int maxWidth, int flag) {
  out = text;
  if (out.empty()) return;
  FitTextToWidth(out, width, maxWidth);
  if (flag) ReplaceAll(out, "&&", "&");
}

void SetFittedText(std::string& out, const std::string& text, HWND window, int width, int flag) {
  SetFittedText(out, text, [window](const std::string& t) { return static_cast<int>(MeasureText(t, window).cx); },
                width, flag);
}

void ResolveUncPath(const std::string& path, std::string& out) {
  out.clear();
  if (path.size() > 256) return;
  char root[SUN_PATH_PART], folder[SUN_PATH_PART], file[SUN_PATH_PART];
  if (!SunSplitPath(path.c_str(), root, folder, file)) return;
  if (root[0] != '\\' || root[1] != '\\') return;
  char drive[SUN_JOINED_PATH] = "";
  int type = 0;
  if (!SunMapShareDrive(1, root, drive, &type) || type == SUN_MAP_NONE) return;
  char joined[SUN_JOINED_PATH];
  if (SunJoinPath(joined, drive, folder, file)) out = joined;
}

double QvLimitTopicValue(const std::string& text, int unit) {
  double v = 0;
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') v = std::strtod(text.c_str(), nullptr);
  return std::clamp(v, 1.0, unit == 2 ? 99.0 : 300.0);
}
