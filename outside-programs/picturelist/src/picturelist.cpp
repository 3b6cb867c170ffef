// The picture list: hands out the pictures of the lists' check column (1 checked, 2 unchecked).
#include <new>

#include "com/control.h"
#include "com/font.h"
#include "gdi/owned.h"
#include "rowlist/rowlist.h"

namespace {

pel::com::ServerModule g_module;

const pel::com::TypeLibParam kPictureParams[] = {{u"Index", VT_I4}};
// The DISPID 8 stands here and again in DispatchEntries, and the two must agree.
const pel::com::TypeLibMember kMembers[] = {{u"Picture", 8, INVOKE_PROPERTYGET, VT_DISPATCH, kPictureParams, 1}};
const pel::com::TypeLibInterface kInterfaces[] = {
    {DIID_DPictureList, u"DPictureList", u"Picture list", kMembers, 1},
    {DIID_DPictureListEvents, u"DPictureListEvents", u"Picture list events", nullptr, 0},
};
const pel::com::TypeLibImplType kImpl[] = {
    {DIID_DPictureList, IMPLTYPEFLAG_FDEFAULT},
    {DIID_DPictureListEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
const pel::com::TypeLibCoclass kCoclasses[] = {{CLSID_PictureList, u"PictureList", u"Picture list", kImpl, 2}};
// The interface and class counts are literals, to be changed together with the arrays they
// describe.
const pel::com::TypeLibDescription kLibrary = {
    LIBID_PictureList, 1, 0, 0, u"PICTURELISTLIB", u"Picture list", kInterfaces, 2, kCoclasses, 1};

// A 13-pixel box, with a tick when checked.
void Box(HDC dc, const RECT& r, bool checked) {
  FillRect(dc, &r, pel::gdi::UniqueBrush(CreateSolidBrush(RGB(255, 255, 255))).get());
  FrameRect(dc, &r, pel::gdi::UniqueBrush(CreateSolidBrush(RGB(64, 64, 64))).get());
  if (checked) {
    // Goes down from (3,6) to (5,8), then up to (9,4). A second pixel below each point makes the
    // stroke two pixels thick. The points are DC coordinates and not offsets from r, so the tick
    // fits a box whose corner is at 0,0.
    static const int tick[][2] = {{3, 6}, {4, 7}, {5, 8}, {6, 7}, {7, 6}, {8, 5}, {9, 4}};
    for (auto& p : tick)
      for (int d = 0; d < 2; ++d) SetPixel(dc, p[0], p[1] + d, RGB(0, 0, 0));
  }
}
// PictureFromDrawing is given a plain drawing function with no place for the checked flag, so each
// state has its own.
void Checked(HDC dc, const RECT& r) { Box(dc, r, true); }
void Unchecked(HDC dc, const RECT& r) { Box(dc, r, false); }

class PictureList final : public pel::com::ControlObject<PictureList> {
 public:
  explicit PictureList(pel::com::ServerModule& m) : ControlObject(m) {}
  static const pel::com::ControlClassInfo& ClassInfo() {
    static const pel::com::ControlClassInfo info{CLSID_PictureList, DIID_DPictureListEvents, &kLibrary};
    return info;
  }
  // The control has no settings to keep, so only the version is exchanged.
  bool Exchange(pel::com::PropertyExchange& px) { return px.Version(1) == 1; }
  // The system owns this brush and it must not be deleted, so it has no UniqueBrush around it,
  // unlike the brushes in Box.
  void Draw(HDC dc, const RECT& r) { FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE)); }
  // The index counts from 1, so 0 is refused like any other number outside 1 and 2. Each call
  // draws a new picture and returns it without keeping a pointer to it.
  IDispatch* Picture(int32_t n) {
    if (n != 1 && n != 2)
      throw pel::com::DispatchException(u"PictureList", u"there are pictures 1 and 2 only", DISP_E_BADINDEX);
    IDispatch* p = pel::com::PictureFromDrawing(13, 13, n == 1 ? &Checked : &Unchecked);
    if (!p) throw pel::com::DispatchException(u"PictureList", u"out of memory", E_OUTOFMEMORY);
    return p;
  }
  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    static const pel::com::DispatchEntry t[] = {pel::com::DispMethod<&PictureList::Picture>(u"Picture", 8)};
    // The span points into the table, which is static so that it outlives the call.
    return t;
  }

 protected:
  bool AnswersIid(REFIID riid) override { return riid == DIID_DPictureList; }
};

const pel::com::ServerClass kClasses[] = {
    {CLSID_PictureList, "PL.PictureList.1", "Picture list", "Apartment",
     &pel::com::CreateControl<PictureList, g_module>},
};

}  // namespace

PEL_CONTROL_SERVER(g_module, kClasses, kLibrary)
