// Font holders over the layer's font objects.
#include "framekit/fontholder.h"

#include <cmath>

namespace framekit {

namespace {
// Moves fonts between font objects, FontSetting values and a control's persisted properties.
// Properties are read through IDispatch and converted to the expected type; a setting becomes a
// FONTDESC, from which OLE makes a new object. The holder keeps that object beside the setting it
// was made from, so storing never has to query the font.
bool Get(IDispatch* font, DISPID id, VARTYPE vt, pel::com::Variant* out) {
  return SUCCEEDED(pel::com::InvokeByDispid(font, id, DISPATCH_PROPERTYGET, nullptr, 0, out)) &&
         SUCCEEDED(VariantChangeType(out, out, 0, vt));
}
}  // namespace

bool FontHolder::SettingOf(IDispatch* font, FontSetting* out) {
  if (!font) return false;
  pel::com::Variant name, size, weight, charset, italic, underline, strike;
  if (!Get(font, DISPID_FONT_NAME, VT_BSTR, &name) || !Get(font, DISPID_FONT_SIZE, VT_R8, &size) ||
      !Get(font, DISPID_FONT_WEIGHT, VT_I2, &weight) || !Get(font, DISPID_FONT_CHARSET, VT_I2, &charset) ||
      !Get(font, DISPID_FONT_ITALIC, VT_BOOL, &italic) || !Get(font, DISPID_FONT_UNDER, VT_BOOL, &underline) ||
      !Get(font, DISPID_FONT_STRIKE, VT_BOOL, &strike))
    return false;
  // Reached only when all seven properties were read, so a failed read leaves *out untouched.
  out->name = std::u16string(pel::com::BstrView(name.bstrVal));
  // Points become ten-thousandths: 8.25 gives 82500. Rounding keeps a product just under the whole
  // number from losing a unit.
  out->size = int64_t(std::llround(size.dblVal * 10000));
  out->weight = weight.iVal;
  out->charset = charset.iVal;
  out->italic = italic.boolVal != 0;
  out->underline = underline.boolVal != 0;
  out->strikethrough = strike.boolVal != 0;
  return true;
}

FONTDESC DescOf(const FontSetting& setting) {
  FONTDESC fd{};
  fd.cbSizeofstruct = sizeof fd;
  fd.lpstrName = const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(setting.name.c_str()));
  fd.cySize.int64 = setting.size;
  fd.sWeight = SHORT(setting.weight);
  fd.sCharset = SHORT(setting.charset);
  fd.fItalic = setting.italic;
  fd.fUnderline = setting.underline;
  fd.fStrikethrough = setting.strikethrough;
  return fd;
}

bool FontHolder::InitFromSetting(const FontSetting& setting) {
  FONTDESC fd = DescOf(setting);
  IDispatch* made = nullptr;
  if (FAILED(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void**>(&made))) || !made) return false;
  // The old font goes only once the new one exists; on failure both font and setting stay as they
  // were.
  Release();
  font_ = made;
  setting_ = setting;
  return true;
}

bool FontHolder::InitFromFont(IDispatch* font) {
  FontSetting setting;
  return SettingOf(font, &setting) && InitFromSetting(setting);
}

// Leaves setting_ alone, so Setting() and a storing Exchange still give the last description
// afterwards.
void FontHolder::Release() {
  if (font_) font_->Release();
  font_ = nullptr;
}

IDispatch* FontHolder::Dispatch() const {
  if (font_) font_->AddRef();
  return font_;
}

bool FontHolder::LogFont(LOGFONTA* out) const { return font_ && pel::com::FontLogFont(font_, out); }

void FontHolder::Exchange(pel::com::PropertyExchange& px, const FontSetting& fallback) {
  FontSetting s = px.Loading() ? FontSetting{} : setting_;
  int32_t size = int32_t(s.size);
  px.Text(s.name, fallback.name);
  px.Int(size, int32_t(fallback.size));
  px.Int(s.weight, fallback.weight);
  px.Int(s.charset, fallback.charset);
  px.Bool(s.italic, fallback.italic);
  px.Bool(s.underline, fallback.underline);
  px.Bool(s.strikethrough, fallback.strikethrough);
  if (px.Loading()) {
    // A loaded size of 0 or less gives way to the fallback's size, while the other loaded values
    // are kept.
    s.size = size > 0 ? size : fallback.size;
    InitFromSetting(s);
  }
}

}  // namespace framekit
