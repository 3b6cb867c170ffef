// The hosting tests' control: persisted properties, a method with by-reference arguments,
// events, ambient colours and a drawing in its in-place window.
#include <new>
#include <string>
#include <vector>

#include "com/control.h"
#include "testcontrol_ids.h"
#include "win32/codepage.h"

namespace {

pel::com::ServerModule g_module;

const pel::com::TypeLibParam kExchangeParams[] = {{u"Text", VT_BYREF | VT_BSTR}, {u"Number", VT_BYREF | VT_I4}};
const pel::com::TypeLibParam kBumpParams[] = {{u"By", VT_I4}};
const pel::com::TypeLibMember kMembers[] = {
    {u"Caption", kCaption, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
    {u"Value", kValue, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"LastKey", kLastKey, INVOKE_PROPERTYGET, VT_I2, nullptr, 0},
    {u"Exchange", kExchange, INVOKE_FUNC, VT_EMPTY, kExchangeParams, 2},
    {u"Bump", kBump, INVOKE_FUNC, VT_EMPTY, kBumpParams, 1},
};
const pel::com::TypeLibParam kChangedParams[] = {{u"NewValue", VT_I4}, {u"Caption", VT_BSTR}};
const pel::com::TypeLibParam kKeyParams[] = {{u"KeyCode", VT_BYREF | VT_I2}};
const pel::com::TypeLibMember kEvents[] = {
    {u"Changed", kEventChanged, INVOKE_FUNC, VT_EMPTY, kChangedParams, 2},
    {u"KeyPress", kEventKeyPress, INVOKE_FUNC, VT_EMPTY, kKeyParams, 1},
};
const pel::com::TypeLibParam kItemParams[] = {{u"Item", VT_I4}};
const pel::com::TypeLibParam kTextParams[] = {{u"Text", VT_BSTR}};
const pel::com::TypeLibMember kListMembers[] = {
    {u"SelectMode", kListSelectMode, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"IncrementalSearch", kListSearch, INVOKE_PROPERTYGET, VT_BOOL, nullptr, 0},
    {u"ListIndex", kListIndex, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"ListCount", kListCount, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"Clear", kListClear, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"RemoveItem", kListRemove, INVOKE_FUNC, VT_EMPTY, kItemParams, 1},
    {u"ItemText", kListItemText, INVOKE_PROPERTYGET, VT_BSTR, kItemParams, 1},
    {u"ItemCheck", kListItemCheck, INVOKE_PROPERTYGET, VT_BOOL, kItemParams, 1},
    {u"AddItem", kListAdd, INVOKE_FUNC, VT_EMPTY, kTextParams, 1},
};
const pel::com::TypeLibMember kComboMembers[] = {
    {u"RemoveItem", kComboRemove, INVOKE_FUNC, VT_EMPTY, kItemParams, 1},
    {u"Clear", kComboClear, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"ListCount", kComboCount, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"SetText", kComboSetText, INVOKE_FUNC, VT_EMPTY, kTextParams, 1},
    {u"PermitString", kComboPermit, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
    {u"Text", kComboText, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
    {u"AddItem", kComboAdd, INVOKE_FUNC, VT_EMPTY, kTextParams, 1},
};
const pel::com::TypeLibInterface kInterfaces[] = {
    {DIID_DTestControl, u"DTestControl", u"Test control", kMembers, std::size(kMembers)},
    {DIID_DTestControlEvents, u"DTestControlEvents", u"Test control events", kEvents, std::size(kEvents)},
    {DIID_DTestList, u"DTestList", u"Test list", kListMembers, std::size(kListMembers)},
    {DIID_DTestCombo, u"DTestCombo", u"Test combo", kComboMembers, std::size(kComboMembers)},
};
const pel::com::TypeLibImplType kImpl[] = {
    {DIID_DTestControl, IMPLTYPEFLAG_FDEFAULT},
    {DIID_DTestControlEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
// The list and the combo fire nothing; they name the test control's events as their source.
const pel::com::TypeLibImplType kListImpl[] = {
    {DIID_DTestList, IMPLTYPEFLAG_FDEFAULT},
    {DIID_DTestControlEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
const pel::com::TypeLibImplType kComboImpl[] = {
    {DIID_DTestCombo, IMPLTYPEFLAG_FDEFAULT},
    {DIID_DTestControlEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
const pel::com::TypeLibCoclass kClassesTl[] = {
    {CLSID_TestControl, u"TestControl", u"Test control", kImpl, 2},
    {CLSID_TestList, u"TestList", u"Test list", kListImpl, 2},
    {CLSID_TestCombo, u"TestCombo", u"Test combo", kComboImpl, 2},
};
const pel::com::TypeLibConstant kStyles[] = {{u"styleFlat", 0}, {u"styleRaised", 1}, {u"styleSunken", 2}};
const pel::com::TypeLibEnum kEnums[] = {{GUID_TestControlStyles, u"TestControlStyles", kStyles, 3}};
const pel::com::TypeLibDescription kLibrary = {LIBID_TestControl, 1, 0, 0, u"TESTCONTROLLIB", u"Test control library",
                                               kInterfaces, std::size(kInterfaces), kClassesTl, std::size(kClassesTl),
                                               kEnums, 1};

class TestControl final : public pel::com::ControlObject<TestControl> {
 public:
  explicit TestControl(pel::com::ServerModule& m) : ControlObject(m) {}

  static const pel::com::ControlClassInfo& ClassInfo() {
    static const pel::com::ControlClassInfo info{CLSID_TestControl, DIID_DTestControlEvents, &kLibrary};
    return info;
  }
  bool Exchange(pel::com::PropertyExchange& px) {
    DWORD version = px.Version(2);
    if (version < 1 || version > 2) return false;
    px.Text(caption_, u"Untitled");
    px.Int(value_, 0);
    return true;
  }
  void Draw(HDC dc, const RECT& r) {
    HBRUSH back = CreateSolidBrush(AmbientColor(DISPID_AMBIENT_BACKCOLOR, RGB(255, 255, 255)));
    FillRect(dc, &r, back);
    DeleteObject(back);
    HBRUSH bar = CreateSolidBrush(RGB(0, 96, 192));
    RECT b{r.left + 4, r.bottom - 12, r.left + 4 + value_ * 4, r.bottom - 4};
    FillRect(dc, &b, bar);
    DeleteObject(bar);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, AmbientColor(DISPID_AMBIENT_FORECOLOR, RGB(0, 0, 0)));
    std::string text = pel::cp932::FromUtf16(caption_).value_or("?");
    TextOutA(dc, r.left + 4, r.top + 4, text.c_str(), int(text.size()));
  }
  LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_CHAR) {
      Press(int16_t(wp));
      return 0;
    }
    return ControlWindowSink::OnMessage(hwnd, msg, wp, lp);
  }

  std::u16string Caption() { return caption_; }
  void SetCaption(std::u16string v) {
    caption_ = std::move(v);
    SetDirty();
  }
  int32_t Value() { return value_; }
  void SetValue(int32_t v) {
    value_ = v;
    SetDirty();
  }
  int16_t LastKey() { return lastKey_; }
  void Swap(BSTR* text, int32_t* number) {
    std::u16string old(pel::com::BstrView(*text));
    SysFreeString(*text);
    *text = SysAllocString(reinterpret_cast<const OLECHAR*>(caption_.c_str()));
    caption_ = old;
    std::swap(*number, value_);
    SetDirty();
  }
  // The state changes first, then the event: a handler that reads Value sees the new one.
  void Bump(int32_t by) {
    value_ += by;
    SetDirty();
    VARIANT args[2];
    args[0].vt = VT_I4;
    args[0].lVal = value_;
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(caption_.c_str()));
    Fire(kEventChanged, args, 2);
    SysFreeString(args[1].bstrVal);
  }
  void Press(int16_t key) {
    VARIANT arg;
    arg.vt = VT_BYREF | VT_I2;
    arg.piVal = &key;
    if (Fire(kEventKeyPress, &arg, 1) == S_OK) lastKey_ = key;
  }

  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    using pel::com::DispMethod;
    using pel::com::DispProperty;
    static const pel::com::DispatchEntry table[] = {
        DispProperty<&TestControl::Caption, &TestControl::SetCaption>(u"Caption", kCaption),
        DispProperty<&TestControl::Value, &TestControl::SetValue>(u"Value", kValue),
        DispProperty<&TestControl::LastKey>(u"LastKey", kLastKey),
        DispMethod<&TestControl::Swap>(u"Exchange", kExchange),
        DispMethod<&TestControl::Bump>(u"Bump", kBump),
        DispMethod<&TestControl::Press>(u"Press", kPress),
    };
    return table;
  }

 protected:
  bool AnswersIid(REFIID riid) override { return riid == DIID_DTestControl; }

 private:
  std::u16string caption_ = u"Untitled";
  int32_t value_ = 0;
  int16_t lastKey_ = 0;
};

// Draws its item count; the state lives in the subclass.
template <class T>
class TestItemsControl : public pel::com::ControlObject<T> {
 public:
  explicit TestItemsControl(pel::com::ServerModule& m) : pel::com::ControlObject<T>(m) {}
  bool Exchange(pel::com::PropertyExchange& px) { return px.Version(1) == 1; }
  void Draw(HDC dc, const RECT& r) {
    HBRUSH back = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &r, back);
    DeleteObject(back);
    const std::string text = std::to_string(static_cast<T*>(this)->Count()) + " items";
    TextOutA(dc, r.left + 2, r.top + 2, text.c_str(), int(text.size()));
  }
};

// The item of an indexed call (1-based), or null.
template <class Item>
Item* ItemOf(std::vector<Item>& items, pel::com::DispatchCall& call) {
  VARIANT v;
  VariantInit(&v);
  if (FAILED(call.Get(0, VT_I4, &v))) return nullptr;
  return v.lVal >= 1 && size_t(v.lVal) <= items.size() ? &items[size_t(v.lVal) - 1] : nullptr;
}

class TestList final : public TestItemsControl<TestList> {
 public:
  explicit TestList(pel::com::ServerModule& m) : TestItemsControl(m) {}
  static const pel::com::ControlClassInfo& ClassInfo() {
    static const pel::com::ControlClassInfo info{CLSID_TestList, DIID_DTestControlEvents, &kLibrary};
    return info;
  }
  struct Item {
    std::u16string text;
    bool checked = false;
  };
  int32_t Count() { return int32_t(items_.size()); }
  int32_t Mode() { return mode_; }
  void SetMode(int32_t v) {
    if (v >= 0 && v <= 3) mode_ = v;
  }
  bool Search() { return search_; }
  void SetSearch(bool v) { search_ = v; }
  int32_t Index() { return current_; }
  void SetIndex(int32_t v) {
    if (v >= 0 && v <= Count()) current_ = v;
  }
  void Clear() {
    items_.clear();
    current_ = 0;
  }
  void Remove(int32_t n) {
    if (n < 1 || n > Count()) return;
    items_.erase(items_.begin() + (n - 1));
    if (current_ == n) current_ = 0;
    else if (current_ > n) --current_;
  }
  void Add(std::u16string text) { items_.push_back({std::move(text), false}); }

  static HRESULT GetText(void* self, pel::com::DispatchCall& call) {
    Item* item = ItemOf(static_cast<TestList*>(self)->items_, call);
    if (!call.Result()) return S_OK;
    const std::u16string text = item ? item->text : u"";
    call.Result()->vt = VT_BSTR;
    call.Result()->bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
    return S_OK;
  }
  static HRESULT GetCheck(void* self, pel::com::DispatchCall& call) {
    Item* item = ItemOf(static_cast<TestList*>(self)->items_, call);
    if (call.Result()) {
      call.Result()->vt = VT_BOOL;
      call.Result()->boolVal = item && item->checked ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return S_OK;
  }
  static HRESULT PutCheck(void* self, pel::com::DispatchCall& call) {
    Item* item = ItemOf(static_cast<TestList*>(self)->items_, call);
    VARIANT v;
    VariantInit(&v);
    HRESULT hr = call.GetPutValue(VT_BOOL, &v);
    if (FAILED(hr)) return hr;
    if (item) item->checked = v.boolVal != 0;
    return S_OK;
  }

  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    using pel::com::DispMethod;
    using pel::com::DispProperty;
    static const pel::com::DispatchEntry table[] = {
        DispProperty<&TestList::Mode, &TestList::SetMode>(u"SelectMode", kListSelectMode),
        DispProperty<&TestList::Search, &TestList::SetSearch>(u"IncrementalSearch", kListSearch),
        DispProperty<&TestList::Index, &TestList::SetIndex>(u"ListIndex", kListIndex),
        DispProperty<&TestList::Count>(u"ListCount", kListCount),
        DispMethod<&TestList::Clear>(u"Clear", kListClear),
        DispMethod<&TestList::Remove>(u"RemoveItem", kListRemove),
        {u"ItemText", kListItemText, pel::com::kDispProperty, &TestList::GetText, nullptr},
        {u"ItemCheck", kListItemCheck, pel::com::kDispProperty, &TestList::GetCheck, &TestList::PutCheck},
        DispMethod<&TestList::Add>(u"AddItem", kListAdd),
    };
    return table;
  }

 protected:
  bool AnswersIid(REFIID riid) override { return riid == DIID_DTestList; }

 private:
  std::vector<Item> items_;
  int32_t mode_ = 0;
  bool search_ = false;
  int32_t current_ = 0;
};

class TestCombo final : public TestItemsControl<TestCombo> {
 public:
  explicit TestCombo(pel::com::ServerModule& m) : TestItemsControl(m) {}
  static const pel::com::ControlClassInfo& ClassInfo() {
    static const pel::com::ControlClassInfo info{CLSID_TestCombo, DIID_DTestControlEvents, &kLibrary};
    return info;
  }
  int32_t Count() { return int32_t(items_.size()); }
  void Remove(int32_t n) {
    if (n >= 1 && n <= Count()) items_.erase(items_.begin() + (n - 1));
  }
  void Clear() { items_.clear(); }
  void SetText(std::u16string text) { text_ = std::move(text); }
  std::u16string Text() { return text_; }
  std::u16string Permit() { return permit_; }
  void SetPermit(std::u16string text) { permit_ = std::move(text); }
  void Add(std::u16string text) { items_.push_back(std::move(text)); }

  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    using pel::com::DispMethod;
    using pel::com::DispProperty;
    static const pel::com::DispatchEntry table[] = {
        DispMethod<&TestCombo::Remove>(u"RemoveItem", kComboRemove),
        DispMethod<&TestCombo::Clear>(u"Clear", kComboClear),
        DispProperty<&TestCombo::Count>(u"ListCount", kComboCount),
        DispMethod<&TestCombo::SetText>(u"SetText", kComboSetText),
        DispProperty<&TestCombo::Permit, &TestCombo::SetPermit>(u"PermitString", kComboPermit),
        DispProperty<&TestCombo::Text>(u"Text", kComboText),
        DispMethod<&TestCombo::Add>(u"AddItem", kComboAdd),
    };
    return table;
  }

 protected:
  bool AnswersIid(REFIID riid) override { return riid == DIID_DTestCombo; }

 private:
  std::vector<std::u16string> items_;
  std::u16string text_, permit_;
};

const pel::com::ServerClass kClasses[] = {
    {CLSID_TestControl, "PL.TestControl.1", "Test control", "Apartment",
     &pel::com::CreateControl<TestControl, g_module>},
    {CLSID_TestList, "PL.TestList.1", "Test list", "Apartment", &pel::com::CreateControl<TestList, g_module>},
    {CLSID_TestCombo, "PL.TestCombo.1", "Test combo", "Apartment", &pel::com::CreateControl<TestCombo, g_module>},
};

}  // namespace

PEL_CONTROL_SERVER(g_module, kClasses, kLibrary)
