// The AVI player control: opens an AVI file by name and reports the frame size of its main
// header; playing shows a placeholder frame (no decoding). Every call is also kept, one line
// each, in the read-only property "Received" (1000) for a container's tests.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "com/control.h"
#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/handles.h"

#include "avihead.h"

// Implements a COM control that opens an AVI file for its frame size and paints a mark for playing
// or stopped. The tables describe the control to the type library, while DispatchEntries ties the
// same member ids to the methods that run. Open must succeed before Play will, and Draw looks only
// at playing_. Open, Play and Stop each log themselves before doing anything else, so refused
// calls appear in Received too.
DEFINE_GUID(CLSID_AviPlayer, 0xC1D69533, 0x0852, 0x11CF, 0x96, 0xE0, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);
DEFINE_GUID(LIBID_AviPlayer, 0xC1D69530, 0x0852, 0x11CF, 0x96, 0xE0, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);
DEFINE_GUID(DIID_DAviPlayer, 0xC1D69531, 0x0852, 0x11CF, 0x96, 0xE0, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);
DEFINE_GUID(DIID_DAviPlayerEvents, 0xC1D69532, 0x0852, 0x11CF, 0x96, 0xE0, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);

namespace {

pel::com::ServerModule g_module;

// Shared by kMembers and DispatchEntries, which must agree on them. The numbers in the "call"
// lines are written out by hand and have to follow any change here.
enum : DISPID { kWidth = 6, kHeight = 7, kOpen = 8, kPlay = 9, kStop = 13, kReceived = 1000 };

const pel::com::TypeLibParam kOpenParams[] = {{u"FileName", VT_BSTR}};
// The last field is the length of the parameter array before it, so a parameter added to
// kOpenParams needs its count raised here.
const pel::com::TypeLibMember kMembers[] = {
    {u"MovieWidth", kWidth, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"MovieHeight", kHeight, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"Open", kOpen, INVOKE_FUNC, VT_BOOL, kOpenParams, 1},
    {u"Play", kPlay, INVOKE_FUNC, VT_BOOL, nullptr, 0},
    {u"Stop", kStop, INVOKE_FUNC, VT_BOOL, nullptr, 0},
    {u"Received", kReceived, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
};
const pel::com::TypeLibInterface kInterfaces[] = {
    {DIID_DAviPlayer, u"DAviPlayer", u"AVI player", kMembers, std::size(kMembers)},
    {DIID_DAviPlayerEvents, u"DAviPlayerEvents", u"AVI player events", nullptr, 0},
};
const pel::com::TypeLibImplType kImpl[] = {
    {DIID_DAviPlayer, IMPLTYPEFLAG_FDEFAULT},
    {DIID_DAviPlayerEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
const pel::com::TypeLibCoclass kCoclasses[] = {{CLSID_AviPlayer, u"AviPlayer", u"AVI player control", kImpl, 2}};
// The counts of interfaces and coclasses are literals and must follow the arrays above.
const pel::com::TypeLibDescription kLibrary = {
    LIBID_AviPlayer, 1, 0, 0, u"AVIPLAYERLIB", u"AVI player control", kInterfaces, 2, kCoclasses, 1};

class AviPlayer final : public pel::com::ControlObject<AviPlayer> {
 public:
  explicit AviPlayer(pel::com::ServerModule& m) : ControlObject(m) {}

  static const pel::com::ControlClassInfo& ClassInfo() {
    static const pel::com::ControlClassInfo info{CLSID_AviPlayer, DIID_DAviPlayerEvents, &kLibrary};
    return info;
  }
  bool Exchange(pel::com::PropertyExchange& px) { return px.Version(1) == 1; }

  // A dark frame with sprocket holes; a triangle while playing, two bars while stopped.
  void Draw(HDC dc, const RECT& r) {
    // The owners must outlive the raw handles taken below, as they delete the brushes when Draw
    // returns.
    pel::gdi::UniqueBrush frameBrush(CreateSolidBrush(RGB(48, 48, 56))),
        holesBrush(CreateSolidBrush(RGB(200, 200, 200))),
        markBrush(CreateSolidBrush(playing_ ? RGB(80, 200, 90) : RGB(220, 220, 220)));
    HBRUSH frame = frameBrush.get(), holes = holesBrush.get(), mark = markBrush.get();
    FillRect(dc, &r, frame);
    // Holes are 6 wide at a step of 12, and one that would reach the right edge is left out. From
    // 0 to 100 they start at 4, 16 and so on up to 88.
    for (int x = r.left + 4; x + 6 < r.right; x += 12) {
      RECT top{x, r.top + 3, x + 6, r.top + 8}, bottom{x, r.bottom - 8, x + 6, r.bottom - 3};
      FillRect(dc, &top, holes);
      FillRect(dc, &bottom, holes);
    }
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // Half the size of the mark: a sixth of the shorter side, but at least 4 so that it stays
    // visible in a tiny frame. A 120 by 90 frame gives 15.
    const int s = std::max(4, std::min(r.right - r.left, r.bottom - r.top) / 6);
    if (playing_) {
      // The triangle is drawn as one-pixel columns that lose a pixel at both ends every second
      // step. With s = 15 the first runs from cy - 15 to cy + 15 and the last, dx = 29, from cy -
      // 1 to cy + 1.
      for (int dx = 0; dx < 2 * s; ++dx) {
        RECT col{cx - s + dx, cy - s + dx / 2, cx - s + dx + 1, cy + s - dx / 2};
        FillRect(dc, &col, mark);
      }
    } else {
      // With s = 15 the bars cover cx - 15 to cx - 5 and cx + 5 to cx + 15.
      RECT a{cx - s, cy - s, cx - s / 3, cy + s}, b{cx + s / 3, cy - s, cx + s, cy + s};
      FillRect(dc, &a, mark);
      FillRect(dc, &b, mark);
    }
  }

  int32_t Width() { return width_; }
  int32_t Height() { return height_; }
  // The file is read through the layer (the name is the system's form); only its first 64 KB
  // matter for the main header.
  bool Open(std::string name) {
    // A name that cannot be converted is logged as "?", but the file is still looked up by its
    // original bytes.
    Record(u"call 8 " + pel::cp932::ToUtf16(name).value_or(u"?"));
    // Cleared first, so a failed open reports 0 by 0 and not the size of the file before.
    width_ = height_ = 0;
    opened_ = false;
    // The share flags let the file be read while another program has it open for writing.
    auto head = pel::win32::fs::ReadFileHead(name, 65536, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!head) return false;
    // Passes the number of bytes really read, which is below 65536 for a short file; AviFrameSize
    // checks chunk lengths against it. The sizes are written only on success.
    opened_ = AviFrameSize(reinterpret_cast<const uint8_t*>(head->data()), head->size(), &width_, &height_);
    return opened_;
  }
  bool Play() {
    Record(u"call 9");
    // Refused without a valid header, and playing_ then keeps its value.
    if (!opened_) return false;
    playing_ = true;
    SetDirty();
    return true;
  }
  bool Stop() {
    Record(u"call 13");
    playing_ = false;
    SetDirty();
    return true;
  }
  std::u16string Received() { return received_; }

  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    using pel::com::DispMethod;
    using pel::com::DispProperty;
    // Static because the returned span only points at the table.
    static const pel::com::DispatchEntry table[] = {
        DispProperty<&AviPlayer::Width>(u"MovieWidth", kWidth),
        DispProperty<&AviPlayer::Height>(u"MovieHeight", kHeight),
        DispMethod<&AviPlayer::Open>(u"Open", kOpen),
        DispMethod<&AviPlayer::Play>(u"Play", kPlay),
        DispMethod<&AviPlayer::Stop>(u"Stop", kStop),
        DispProperty<&AviPlayer::Received>(u"Received", kReceived),
    };
    return table;
  }

 protected:
  // Adds the control's own dispatch interface to the ids it answers to.
  bool AnswersIid(REFIID riid) override { return riid == DIID_DAviPlayer; }

 private:
  // Each line ends with a newline, the last one too, so Play and then Stop give "call 9\ncall
  // 13\n". Nothing clears the log while the control lives.
  void Record(const std::u16string& line) {
    received_.append(line);
    received_.push_back(u'\n');
  }

  std::u16string received_;
  int32_t width_ = 0, height_ = 0;
  bool opened_ = false, playing_ = false;
};

const pel::com::ServerClass kClasses[] = {
    {CLSID_AviPlayer, "PL.AviPlayer.1", "AVI player control", "Apartment",
     &pel::com::CreateControl<AviPlayer, g_module>},
};

}  // namespace

PEL_CONTROL_SERVER(g_module, kClasses, kLibrary)
