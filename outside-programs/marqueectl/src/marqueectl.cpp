// The marquee control: a text scrolled, slid or bounced across its window on a timer, with the
// behaviour, delay, direction, loop count, step, vertical position, colours, text and font that
// its container puts. Every put and call is also kept, one line each, in the read-only property
// "Received" (1000), so that a container's tests can check what reached the control.
#include <algorithm>
#include <new>
#include <string>

#include "com/control.h"
#include "com/font.h"
#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "user/user.h"
#include "win32/codepage.h"

// The standard DISPIDs of the stock properties the control answers.
constexpr DISPID DISPID_BACKCOLOR = -501, DISPID_FONT = -512, DISPID_FORECOLOR = -513, DISPID_TEXT = -517;

DEFINE_GUID(CLSID_Marquee, 0x4C8FB933, 0x2B05, 0x11D0, 0x98, 0x79, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);
DEFINE_GUID(LIBID_Marquee, 0x4C8FB930, 0x2B05, 0x11D0, 0x98, 0x79, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);
DEFINE_GUID(DIID_DMarquee, 0x4C8FB931, 0x2B05, 0x11D0, 0x98, 0x79, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);
DEFINE_GUID(DIID_DMarqueeEvents, 0x4C8FB932, 0x2B05, 0x11D0, 0x98, 0x79, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);

namespace {

pel::com::ServerModule g_module;

enum : DISPID {
  // These numbers tie kMembers to DispatchEntries and open the lines in the record. Start and Stop
  // write "call 8" and "call 9" as literal text, so renumbering them means changing those strings
  // too.
  kBehavior = 1, kDelay = 2, kDirection = 3, kLoop = 4, kAmount = 5, kVPosition = 7, kStart = 8, kStop = 9,
  kReceived = 1000,
};
constexpr UINT_PTR kTimer = 1;

// What a container reads in the type library. DispatchEntries holds the functions behind it, so a
// new member needs a row in both tables with the same DISPID.
const pel::com::TypeLibMember kMembers[] = {
    {u"Behavior", kBehavior, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"ScrollDelay", kDelay, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"Direction", kDirection, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"Loop", kLoop, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"ScrollAmount", kAmount, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"VPosition", kVPosition, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"BackColor", DISPID_BACKCOLOR, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"ForeColor", DISPID_FORECOLOR, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"Text", DISPID_TEXT, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
    {u"Font", DISPID_FONT, INVOKE_PROPERTYGET, VT_DISPATCH, nullptr, 0},
    {u"Start", kStart, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"Stop", kStop, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"Received", kReceived, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
};
const pel::com::TypeLibInterface kInterfaces[] = {
    {DIID_DMarquee, u"DMarquee", u"Marquee", kMembers, std::size(kMembers)},
    {DIID_DMarqueeEvents, u"DMarqueeEvents", u"Marquee events", nullptr, 0},
};
// The source flag marks the interface that the control calls and its container implements. The
// other default interface is the one the container calls.
const pel::com::TypeLibImplType kImpl[] = {
    {DIID_DMarquee, IMPLTYPEFLAG_FDEFAULT},
    {DIID_DMarqueeEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
const pel::com::TypeLibCoclass kCoclasses[] = {{CLSID_Marquee, u"Marquee", u"Marquee control", kImpl, 2}};
// The counts 2 and 1 are literals and must follow the lengths of kInterfaces and kCoclasses.
const pel::com::TypeLibDescription kLibrary = {
    LIBID_Marquee, 1, 0, 0, u"MARQUEELIB", u"Marquee control", kInterfaces, 2, kCoclasses, 1};

// Widening char by char is enough here, since to_string yields only ASCII digits and a minus sign.
std::u16string Number(long long v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// A font object's properties as one record line.
std::u16string DescribeFont(IDispatch* font) {
  if (!font) return u"none";
  // Reads one property and converts it in place to the wanted type. A failure of either step makes
  // it false, and the caller then leaves that part out of the line.
  auto get = [&](DISPID id, VARTYPE vt, pel::com::Variant* out) {
    return SUCCEEDED(pel::com::InvokeByDispid(font, id, DISPATCH_PROPERTYGET, nullptr, 0, out)) &&
           SUCCEEDED(VariantChangeType(out, out, 0, vt));
  };
  // A bold 10.5-point Arial gives "Arial 1050 bold": 10.5 * 100 + 0.5 is 1050.5, cut to 1050.
  std::u16string line;
  pel::com::Variant name, size;
  if (get(DISPID_FONT_NAME, VT_BSTR, &name)) line.append(pel::com::BstrView(name.bstrVal));
  line.append(u" ");
  // Whole hundredths of a point: a size is exact at that grain.
  if (get(DISPID_FONT_SIZE, VT_R8, &size)) line.append(Number(static_cast<long long>(size.dblVal * 100 + 0.5)));
  static const struct {
    DISPID id;
    const char16_t* name;
  } kFlags[] = {{DISPID_FONT_BOLD, u" bold"}, {DISPID_FONT_ITALIC, u" italic"}, {DISPID_FONT_UNDER, u" underline"},
                {DISPID_FONT_STRIKE, u" strike"}};
  for (const auto& f : kFlags) {
    pel::com::Variant v;
    if (get(f.id, VT_BOOL, &v) && v.boolVal) line.append(f.name);
  }
  return line;
}

// Puts change a field, add a line to received_ and mark the control dirty. Start sets the first
// offset and the timer, each WM_TIMER runs Step, and Step moves offset_ and invalidates the window
// so that Draw paints the text there. Draw in turn measures the text, and Step and StartOffset
// work with that width.
class Marquee final : public pel::com::ControlObject<Marquee> {
 public:
  explicit Marquee(pel::com::ServerModule& m) : ControlObject(m) {
    FONTDESC fd{};
    fd.cbSizeofstruct = sizeof fd;
    fd.lpstrName = const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"IPAPGothic"));
    // The size is a currency value in ten-thousandths, so 90000 is 9 points.
    fd.cySize.int64 = 90000;
    fd.sWeight = FW_NORMAL;
    fd.sCharset = SHIFTJIS_CHARSET;
    // The result is not checked: font_ may be null, and Draw, GetFont and DescribeFont each allow
    // for that.
    OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void**>(&font_));
  }
  ~Marquee() {
    if (Window()) KillTimer(Window(), kTimer);
    if (font_) font_->Release();
  }

  static const pel::com::ControlClassInfo& ClassInfo() {
    static const pel::com::ControlClassInfo info{CLSID_Marquee, DIID_DMarqueeEvents, &kLibrary};
    return info;
  }
  // Only the version passes through the exchange. The property values are not part of it, so a new
  // control starts from the field defaults.
  bool Exchange(pel::com::PropertyExchange& px) { return px.Version(1) == 1; }

  void Draw(HDC dc, const RECT& r) {
    COLORREF back = RGB(255, 255, 255), fore = RGB(0, 0, 0);
    // An OLE colour may name a system colour instead of an RGB value, hence the translation. If it
    // fails, white and black stand.
    OleTranslateColor(OLE_COLOR(back_), nullptr, &back);
    OleTranslateColor(OLE_COLOR(fore_), nullptr, &fore);
    FillRect(dc, &r, pel::gdi::UniqueBrush(CreateSolidBrush(back)).get());
    LOGFONTA lf{};
    // With no usable font the handle is null, nothing is selected, and the text comes out in the
    // font the DC already has.
    pel::gdi::UniqueFont font(font_ && pel::com::FontLogFont(font_, &lf) ? CreateFontIndirectA(&lf) : nullptr);
    HGDIOBJ old = font ? SelectObject(dc, font.get()) : nullptr;
    // Text that has no form in code page 932 is drawn as a single question mark.
    const std::string text = pel::cp932::FromUtf16(text_).value_or("?");
    SIZE extent{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &extent);
    // Kept for the timer steps, which have no DC to measure with. It is 0 until the first draw,
    // and a new text or font counts only from the next draw on.
    textWidth_ = extent.cx;
    const int room = r.bottom - r.top - extent.cy;
    // Below 0 is top, above 0 bottom, 0 the middle. In a window 40 high with text 12 high, room is
    // 28 and y is 0, 28 or 14 from the top. Text taller than the window starts at the top in all
    // three cases.
    const int y = vposition_ < 0 ? r.top : vposition_ > 0 ? r.top + std::max(0, room) : r.top + std::max(0, room) / 2;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, fore);
    TextOutA(dc, r.left + offset_, y, text.c_str(), int(text.size()));
    // A font must not be deleted while a DC has it selected, so the old one goes back before the
    // UniqueFont is destroyed.
    if (old) SelectObject(dc, old);
  }
  LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_TIMER && wp == kTimer) {
      Step();
      return 0;
    }
    return ControlWindowSink::OnMessage(hwnd, msg, wp, lp);
  }

  int32_t Behavior() { return behavior_; }
  void SetBehavior(int32_t v) { Put(kBehavior, behavior_, v); }
  int32_t Delay() { return delay_; }
  void SetDelay(int32_t v) {
    Put(kDelay, delay_, v);
    // Setting a timer under an id already in use replaces it, so a running marquee takes the new
    // delay at once. Delays below 1 are passed as 1.
    if (running_ && Window()) SetTimer(Window(), kTimer, UINT(std::max(1, delay_)), nullptr);
  }
  int32_t Direction() { return direction_; }
  void SetDirection(int32_t v) { Put(kDirection, direction_, v); }
  int32_t Loop() { return loop_; }
  void SetLoop(int32_t v) { Put(kLoop, loop_, v); }
  int32_t Amount() { return amount_; }
  void SetAmount(int32_t v) { Put(kAmount, amount_, v); }
  int32_t VPosition() { return vposition_; }
  void SetVPosition(int32_t v) { Put(kVPosition, vposition_, v); }
  int32_t BackColor() { return back_; }
  void SetBackColor(int32_t v) { Put(DISPID_BACKCOLOR, back_, v); }
  int32_t ForeColor() { return fore_; }
  void SetForeColor(int32_t v) { Put(DISPID_FORECOLOR, fore_, v); }
  std::u16string Text() { return text_; }
  void SetText(std::u16string v) {
    // Does by hand what Put does for numbers: store, record, mark dirty.
    text_ = std::move(v);
    Record(Number(DISPID_TEXT) + u"=" + text_);
    SetDirty();
  }
  std::u16string Received() { return received_; }

  // Starting a running marquee starts it over.
  void Start() {
    Record(u"call 8");
    running_ = true;
    passes_ = 0;
    // Bouncing sets off the same way as the other behaviours: right for direction 1, left for any
    // other value.
    bounce_ = direction_ == 1 ? 1 : -1;
    offset_ = StartOffset();
    if (Window()) SetTimer(Window(), kTimer, UINT(std::max(1, delay_)), nullptr);
    SetDirty();
  }
  void Stop() {
    Record(u"call 9");
    // KillTimer does not take back a WM_TIMER already in the queue. Step checks this flag, so such
    // a late tick moves nothing.
    running_ = false;
    if (Window()) KillTimer(Window(), kTimer);
  }

  static HRESULT GetFont(void* self, pel::com::DispatchCall& call) {
    auto* m = static_cast<Marquee*>(self);
    if (call.Count()) return DISP_E_BADPARAMCOUNT;
    // A caller that wants no result gets success, and no reference is taken for it.
    if (!call.Result()) return S_OK;
    call.Result()->vt = VT_DISPATCH;
    call.Result()->pdispVal = m->font_;
    // The caller's VARIANT owns a reference of its own and releases it when cleared.
    if (m->font_) m->font_->AddRef();
    return S_OK;
  }
  static HRESULT PutFont(void* self, pel::com::DispatchCall& call) {
    auto* m = static_cast<Marquee*>(self);
    VARIANT* v = call.PutValue();
    if (call.Count() || !v) return DISP_E_BADPARAMCOUNT;
    v = pel::com::RefTarget(v);
    // Null is refused as well, so a put never leaves the control without a font it had.
    if (v->vt != VT_DISPATCH || !v->pdispVal) return DISP_E_TYPEMISMATCH;
    // The new font is held before the old one is released. Putting back the same object could
    // otherwise destroy it in between.
    v->pdispVal->AddRef();
    if (m->font_) m->font_->Release();
    m->font_ = v->pdispVal;
    m->Record(Number(DISPID_FONT) + u"=" + DescribeFont(m->font_));
    m->SetDirty();
    return S_OK;
  }

  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    using pel::com::DispMethod;
    using pel::com::DispProperty;
    // Static, because the returned span only points at it. Font has raw handlers so that they can
    // count references on the object themselves, and Received has no setter.
    static const pel::com::DispatchEntry table[] = {
        DispProperty<&Marquee::Behavior, &Marquee::SetBehavior>(u"Behavior", kBehavior),
        DispProperty<&Marquee::Delay, &Marquee::SetDelay>(u"ScrollDelay", kDelay),
        DispProperty<&Marquee::Direction, &Marquee::SetDirection>(u"Direction", kDirection),
        DispProperty<&Marquee::Loop, &Marquee::SetLoop>(u"Loop", kLoop),
        DispProperty<&Marquee::Amount, &Marquee::SetAmount>(u"ScrollAmount", kAmount),
        DispProperty<&Marquee::VPosition, &Marquee::SetVPosition>(u"VPosition", kVPosition),
        DispProperty<&Marquee::BackColor, &Marquee::SetBackColor>(u"BackColor", DISPID_BACKCOLOR),
        DispProperty<&Marquee::ForeColor, &Marquee::SetForeColor>(u"ForeColor", DISPID_FORECOLOR),
        DispProperty<&Marquee::Text, &Marquee::SetText>(u"Text", DISPID_TEXT),
        {u"Font", DISPID_FONT, pel::com::kDispProperty, &Marquee::GetFont, &Marquee::PutFont},
        DispMethod<&Marquee::Start>(u"Start", kStart),
        DispMethod<&Marquee::Stop>(u"Stop", kStop),
        DispProperty<&Marquee::Received>(u"Received", kReceived),
    };
    return table;
  }

 protected:
  bool AnswersIid(REFIID riid) override { return riid == DIID_DMarquee; }

 private:
  // Nothing trims received_, so a container reads the whole sequence since the control was
  // created.
  void Record(const std::u16string& line) {
    received_.append(line);
    received_.push_back(u'\n');
  }
  // Records a put even when the value stays the same, and takes any value as it comes. The limits
  // are applied where a field is used. A ScrollDelay of 50 adds the line "2=50".
  void Put(DISPID id, int32_t& field, int32_t v) {
    field = v;
    Record(Number(id) + u"=" + Number(v));
    SetDirty();
  }
  // Without a window the rectangle stays empty and the width is 0.
  int Width() {
    RECT r{};
    if (Window()) GetClientRect(Window(), &r);
    return r.right - r.left;
  }
  // Scrolling and sliding enter from the side the text moves away from.
  int StartOffset() { return direction_ == 1 ? -textWidth_ : Width(); }
  // One step; a pass ends when the text has left the window (scroll), reached the far side
  // (slide) or touched a side (alternate). A loop count above 0 stops after that many passes.
  void Step() {
    if (!running_) return;
    // An amount of 0 or less still moves one pixel, so that a pass always comes to its end.
    const int width = Width(), step = std::max(1, amount_);
    bool passEnded = false;
    if (behavior_ == 2) {
      offset_ += bounce_ * step;
      // The offset at which the text's right edge meets the window's right side, or 0 when the
      // text is wider than the window.
      const int far = std::max(0, width - textWidth_);
      if (offset_ <= 0 || offset_ >= far) {
        // With width 200 and text 60, far is 140. From 138 a step of 5 gives 143, which is set
        // back to 140. The direction turns and a pass is counted.
        offset_ = std::clamp(offset_, 0, far);
        bounce_ = -bounce_;
        passEnded = true;
      }
    } else {
      const int move = direction_ == 1 ? step : -step;
      // With width 200 and text 60, scrolling left runs from 200 to -60 and scrolling right from
      // -60 to 200. Sliding left stops at 0 and sliding right at 140.
      const int end = behavior_ == 1 ? (direction_ == 1 ? std::max(0, width - textWidth_) : 0)
                                     : (direction_ == 1 ? width : -textWidth_);
      offset_ += move;
      // Compared by order and not for equality, since a step may jump past the end.
      if ((move > 0 && offset_ >= end) || (move < 0 && offset_ <= end)) {
        passEnded = true;
        // A slide rests exactly at its end, while a scroll enters again from its starting side.
        offset_ = behavior_ == 1 ? end : StartOffset();
      }
    }
    if (passEnded) ++passes_;
    // A slide is over after one pass, whatever the loop count. For the others a count of 0 or less
    // runs until Stop.
    const bool done = (behavior_ == 1 && passEnded) || (loop_ > 0 && passes_ >= loop_);
    if (done) {
      running_ = false;
      KillTimer(Window(), kTimer);
    }
    // No erase is needed, because Draw fills the whole rectangle first.
    InvalidateRect(Window(), nullptr, FALSE);
  }

  IDispatch* font_ = nullptr;
  std::u16string text_, received_;
  // Every direction other than 1 moves left, and every behaviour other than 1 (slide) and 2
  // (alternate) scrolls.
  int32_t behavior_ = 0, delay_ = 100, direction_ = -1, loop_ = 0, amount_ = 5, vposition_ = 0;
  int32_t back_ = 0xFFFFFF, fore_ = 0;
  bool running_ = false;
  int offset_ = 0, textWidth_ = 0, passes_ = 0, bounce_ = -1;
};

// "Apartment" has COM call each object on the thread that created it, which is why the fields
// carry no locks.
const pel::com::ServerClass kClasses[] = {
    {CLSID_Marquee, "PL.Marquee.1", "Marquee control", "Apartment", &pel::com::CreateControl<Marquee, g_module>},
};

}  // namespace

PEL_CONTROL_SERVER(g_module, kClasses, kLibrary)
