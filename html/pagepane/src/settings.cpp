// The control's preferences in the registry and the operations the property pages and the
// font-size hot keys run on every live control.
#include <cstring>

#include "gdi/owned.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmsettings.h"
#include "win32/owned.h"

namespace {

// The trailing backslash lets SectionKey append a section name directly, so "FONT" becomes a
// subkey of this path under HKEY_CURRENT_USER.
constexpr const char* kRoot = "Software\\Pellucrane\\pagepane\\";

std::string SectionKey(const char* section) {
  std::string key(kRoot);
  key.append(section);
  return key;
}

// Sizes are in tenths of a point (105 is 10.5 pt). The steps must stay in ascending order:
// HtmStepFontSize takes the first and last entries as the limits and stops at the first larger
// step.
constexpr LONG kSizeSteps[] = {70, 80, 90, 100, 110, 120, 140, 160, 180, 200, 220, 240, 260, 280, 360, 480, 720};

}  // namespace

// The order is shared with the switch arrays in Load and WriteColor, which pair entries by index,
// so a name moved here alone would read and write another switch's value. The spellings are the
// stored value names; changing one loses what users have saved under it.
const char* const kHtmColorSwitchNames[10] = {"B2_TableTop", "B_Ancer1",     "B_Ancer2",     "B_Ancer3",
                                              "B_Back",      "B_Font",       "B_TableDark",  "B_TableLight",
                                              "B_TableTop",  "NonDocColor"};

// Returns the fallback when the key or value is missing, and also when the value has another type
// or size, so a string stored under the same name is never read as a number.
DWORD HtmReadSettingInt(const char* section, const char* name, DWORD fallback) {
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
    return fallback;
  DWORD type = 0, value = 0, size = sizeof value;
  const LONG rc = RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : fallback;
}

std::string HtmReadSettingString(const char* section, const char* name, const char* fallback) {
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
    return fallback;
  // The query is told one byte less than the buffer holds, so the zeroed last byte stays a
  // terminator. A value that does not fit makes the query fail, and the caller gets the fallback,
  // not a cut string.
  char buffer[512] = {};
  DWORD type = 0, size = sizeof buffer - 1;
  const LONG rc = RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return fallback;
  // Registry strings may be stored without a terminator, so the length is bounded by the size the
  // query returned. An empty stored string is returned as empty and does not turn into the
  // fallback.
  return std::string(buffer, strnlen(buffer, size));
}

// Creates the section's key on first use. Failures are not reported: the setting then lasts only
// as long as the copies in memory.
static void WriteValue(const char* section, const char* name, DWORD type, const void* data, DWORD size) {
  pel::win32::UniqueKey key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                      nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(data), size);
}

void HtmWriteSettingInt(const char* section, const char* name, DWORD value) {
  WriteValue(section, name, REG_DWORD, &value, sizeof value);
}

// The value must not be null, since its length is measured here. The stored size counts the
// terminator, as REG_SZ expects.
void HtmWriteSettingString(const char* section, const char* name, const char* value) {
  WriteValue(section, name, REG_SZ, value, static_cast<DWORD>(std::strlen(value) + 1));
}

// One record shared by all controls, built on the first call. Each control's Load writes to it, so
// the module-wide fields hold what was loaded or set last.
HtmModuleSettings& HtmModule() {
  static HtmModuleSettings module;
  return module;
}

// ---- colours

uint32_t HtmLinkColourOf(const HtmColorSettings& c, int state) {
  // State 1 is a visited link and 2 an active one; every other value counts as an unvisited link.
  // The user's colour applies only while its own switch is on, otherwise the built-in one does.
  switch (state) {
    case 1: return c.bAncer2 ? c.anchor2 : kHtmVisitedColour;
    case 2: return c.bAncer3 ? c.anchor3 : kHtmActiveColour;
    default: return c.bAncer1 ? c.anchor1 : kHtmLinkColour;
  }
}
uint32_t HtmTextColourOf(const HtmColorSettings& c) { return c.bFont ? c.font : 0; }
uint32_t HtmBackColourOf(const HtmColorSettings& c) { return c.bBack ? c.back : 0xFFFFFF; }
uint32_t HtmLightEdgeOf(const HtmColorSettings& c) { return c.bTableLight ? c.tableLight : kHtmLightEdgeColour; }
uint32_t HtmDarkEdgeOf(const HtmColorSettings& c) { return c.bTableDark ? c.tableDark : kHtmDarkEdgeColour; }

// ---- fonts

void HtmFontSettings::Set(int32_t tenths, const char* japanese, const char* western, const char* fixedPitch) {
  // The size is in tenths of a point and is not checked here; HtmCheckSizeText does that for typed
  // text.
  size = tenths;
  // Cut at the field's size: a 128-byte name keeps no terminator, as stored records do.
  std::strncpy(wabun, japanese ? japanese : "", sizeof wabun);
  // strncpy fills the rest of the field with zeros, so no tail of a longer previous name remains.
  // The source must not be this same field, because overlapping copies are undefined.
  std::strncpy(oubun, western ? western : "", sizeof oubun);
  std::strncpy(fixed, fixedPitch ? fixedPitch : "", sizeof fixed);
}

// Reads a name that may fill all 128 bytes with no terminator. Go through this rather than passing
// the field on as a C string, which could run into the next field.
std::string HtmFontSettings::Face(const char (&field)[128]) { return std::string(field, strnlen(field, sizeof field)); }

// Yields tenths of a point, or -1 for null and for text with anything but digits and dots. Only
// the first decimal counts and nothing is rounded: "10.58" gives 105, "12" gives 120. Empty text
// gives 0, which HtmCheckSizeText then rejects as out of range.
LONG HtmParseSizeText(const char* text) {
  if (!text) return -1;
  for (const char* p = text; *p; ++p)
    if (!((*p >= '0' && *p <= '9') || *p == '.')) return -1;
  LONG whole = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; ++p) {
    whole = whole * 10 + (*p - '0');
    if (whole > 100000) return 1000001;  // far out of range; no overflow
  }
  LONG tenths = 0;
  if (*p == '.' && p[1] >= '0' && p[1] <= '9') tenths = p[1] - '0';
  return whole * 10 + tenths;
}

// Returns null when the size is acceptable, otherwise the message to show. The limits 50 and 1000
// are tenths, so 5 pt and 100 pt are both still allowed.
const char* HtmCheckSizeText(const char* text) {
  const LONG v = HtmParseSizeText(text);
  if (v < 0) return "サイズは数字で指定してください";
  if (v < 50 || v > 1000) return "指定できるフォントサイズの範囲は５ｐ～１００ｐです";
  return nullptr;
}

// The reverse of HtmParseSizeText for sizes of zero or more: 105 gives "10.5" and 100 gives "10",
// without a decimal.
std::string HtmFormatSizeText(LONG tenths) {
  std::string s = std::to_string(tenths / 10);
  if (tenths % 10) {
    s.push_back('.');
    s.push_back(static_cast<char>('0' + tenths % 10));
  }
  return s;
}

// Moves to the neighbouring step, also from a size between two steps: 105 goes up to 110 and down
// to 100. Beyond the table, 800 steps down to 720 but stays 800 when enlarged, and 60 steps up to
// 70 but stays 60 when reduced. An unchanged result tells StepFontSize there is nothing to do.
LONG HtmStepFontSize(LONG size, bool larger) {
  constexpr LONG first = kSizeSteps[0];
  constexpr LONG last = kSizeSteps[std::size(kSizeSteps) - 1];
  if (larger) {
    if (size < first) return first;
    for (LONG step : kSizeSteps)
      if (step > size) return step;
    return size;
  }
  if (size <= first) return size;
  if (size > last) return last;
  LONG below = size;
  for (LONG step : kSizeSteps)
    if (step < size) below = step;
  return below;
}

// ---- one control's record

void HtmControlSettings::Load() {
  // Part of what is read goes to the shared module record, so creating another control refreshes
  // those fields for all of them.
  HtmModuleSettings& m = HtmModule();
  color.back = HtmReadSettingInt("COLOR", "Back", 0x00FFFFFF);
  font.Set(0, HtmReadSettingString("FONT", "wabun", "ＭＳ Ｐゴシック").c_str(),
           HtmReadSettingString("FONT", "oubun", "Times New Roman").c_str(),
           HtmReadSettingString("FONT", "fixed", "ＭＳ ゴシック").c_str());
  font.size = static_cast<int32_t>(HtmReadSettingInt("FONT", "Point", 100));
  // Also catches stored values of 0x80000000 and above, which turn negative in the cast.
  if (font.size < 1) font.size = 1;
  delay = static_cast<LONG>(HtmReadSettingInt("Image", "Delay", 0));
  aync = static_cast<LONG>(HtmReadSettingInt("Image", "Aync", 1));
  m.delay = delay;
  // Only the stored value 1 selects asynchronous work; any other number counts as synchronous.
  m.synchronous = aync != 1;
  m.intelliMouse = static_cast<LONG>(HtmReadSettingInt("Image", "IntelliMouse", 1));
  m.scriptMinTimeout = static_cast<LONG>(HtmReadSettingInt("Image", "JavaScriptMinTimeout", 25));
  m.plugin = static_cast<LONG>(HtmReadSettingInt("Image", "Plugin", 1));
  m.javaScript = static_cast<LONG>(HtmReadSettingInt("Image", "JavaScript", 1));
  // The stored number is inverted: 0, the default, means frames may exchange. SetSwitchSettings
  // applies the same inversion.
  framesMayExchange = HtmReadSettingInt("Image", "InterFrameExchange", 0) == 0;
  m.java = 0;
  color.tableTop = HtmReadSettingInt("COLOR", "TableTop", 0x02808080);
  color.tableLight = HtmReadSettingInt("COLOR", "TableLight", 0x029B9B9B);
  color.tableDark = HtmReadSettingInt("COLOR", "TableDark", 0x023D3D3D);
  color.font = HtmReadSettingInt("COLOR", "Font", 0);
  color.anchor1 = HtmReadSettingInt("COLOR", "Anchor1", 0x000000FF);
  color.anchor2 = HtmReadSettingInt("COLOR", "Anchor2", 0x00FF00FF);
  color.anchor3 = HtmReadSettingInt("COLOR", "Anchor3", 0x00FF00FF);
  uint32_t* switches[10] = {&color.b2TableTop, &color.bAncer1,     &color.bAncer2,     &color.bAncer3,
                            &color.bBack,      &color.bFont,       &color.bTableDark,  &color.bTableLight,
                            &color.bTableTop,  &color.nonDocColor};
  // Only the first switch, B2_TableTop, is on by default.
  for (int i = 0; i < 10; ++i) *switches[i] = HtmReadSettingInt("COLOR", kHtmColorSwitchNames[i], i == 0 ? 1 : 0);
}

void HtmControlSettings::WriteColor() const {
  const char* names[8] = {"Anchor1", "Anchor2", "Anchor3", "Back", "Font", "TableDark", "TableLight", "TableTop"};
  const uint32_t colours[8] = {color.anchor1,  color.anchor2,   color.anchor3, color.back,
                               color.font,     color.tableDark, color.tableLight, color.tableTop};
  // Names and colours are paired by index, so the two arrays above must keep the same order. The
  // names must also match those Load reads.
  for (int i = 0; i < 8; ++i) HtmWriteSettingInt("COLOR", names[i], colours[i]);
  const uint32_t switches[10] = {color.b2TableTop, color.bAncer1,     color.bAncer2,     color.bAncer3,
                                 color.bBack,      color.bFont,       color.bTableDark,  color.bTableLight,
                                 color.bTableTop,  color.nonDocColor};
  for (int i = 0; i < 10; ++i) HtmWriteSettingInt("COLOR", kHtmColorSwitchNames[i], switches[i]);
}

void HtmControlSettings::WriteFont() const {
  // Face supplies the terminator that HtmWriteSettingString needs, since a full field has none.
  HtmWriteSettingString("FONT", "wabun", HtmFontSettings::Face(font.wabun).c_str());
  HtmWriteSettingString("FONT", "oubun", HtmFontSettings::Face(font.oubun).c_str());
  HtmWriteSettingString("FONT", "fixed", HtmFontSettings::Face(font.fixed).c_str());
  HtmWriteSettingInt("FONT", "Point", static_cast<DWORD>(font.size));
}

void HtmControlSettings::WriteImage() const {
  HtmWriteSettingInt("Image", "Delay", static_cast<DWORD>(delay));
  HtmWriteSettingInt("Image", "Aync", static_cast<DWORD>(aync));
}

// Any output may be null and is then skipped.
void HtmGetSwitchSettings(LONG* plugin, LONG* java, LONG* javaScript, LONG* interFrameExchange) {
  if (plugin) *plugin = HtmModule().plugin;
  if (java) *java = HtmModule().java;
  // Read from the registry because SetSwitchSettings stores a new script choice there and leaves
  // the module record's javaScript as it was loaded.
  if (javaScript) *javaScript = static_cast<LONG>(HtmReadSettingInt("Image", "JavaScript", 1));
  if (interFrameExchange) *interFrameExchange = static_cast<LONG>(HtmReadSettingInt("Image", "InterFrameExchange", 0));
}

// ---- the control's operations

CRURUrizareCtrl::Registration::Registration(CRURUrizareCtrl* c) : control(c) {
  // The control is only pointed to, so it must outlive this object, whose destructor takes it off
  // the register again.
  HtmRegisterControl(c);
  c->m_settings.Load();
}

CRURUrizareCtrl::Registration::~Registration() { HtmUnregisterControl(control); }

void CRURUrizareCtrl::Relayout() {
  if (!m_pTop) return;
  const HWND wnd = m_pTop->GetSafeHwnd();
  // This only marks the window for repainting. The paint message comes later, so the base font set
  // below is already in place when drawing starts.
  if (wnd) InvalidateRect(wnd, nullptr, TRUE);
  CHtmBlockStore& store = m_pTop->m_document.m_store;
  const HtmFontSettings& f = m_settings.font;
  // The store keeps its own bounded copy; a stored size below 5 pt lays out at 5 pt.
  store.SetBaseFont(f.size, HtmFontSettings::Face(f.oubun).c_str(), HtmFontSettings::Face(f.wabun).c_str(),
                    HtmFontSettings::Face(f.fixed).c_str());
}

void CRURUrizareCtrl::SetColorSettings(const HtmColorSettings& record) {
  m_settings.color = record;
  m_settings.WriteColor();
  Relayout();
}

// Without a top frame the outputs are left untouched, so callers should initialise them or check
// m_pTop first, as StepFontSize does.
void CRURUrizareCtrl::GetFontSettings(LONG* size, std::string* wabun, std::string* oubun, std::string* fixed) {
  if (!m_pTop) return;
  const HtmFontSettings& f = m_settings.font;
  if (size) *size = f.size;
  if (wabun) *wabun = HtmFontSettings::Face(f.wabun);
  if (oubun) *oubun = HtmFontSettings::Face(f.oubun);
  if (fixed) *fixed = HtmFontSettings::Face(f.fixed);
}

bool CRURUrizareCtrl::SetFontSettings(LONG size, const char* wabun, const char* oubun, const char* fixed) {
  // A control with no document layout refuses the change: neither its record nor the registry is
  // touched.
  if (!m_pTop || !m_pTop->m_document.m_pLayout) return false;
  m_settings.font.Set(size, wabun, oubun, fixed);
  m_settings.WriteFont();
  Relayout();
  return true;
}

LONG CRURUrizareCtrl::GetImageSettings(LONG* aync) const {
  if (aync) *aync = m_settings.aync;
  return m_settings.delay;
}

void CRURUrizareCtrl::SetImageSettings(LONG delay, LONG aync) {
  m_settings.delay = delay;
  m_settings.aync = aync;
  // The control's record and the registry keep the exact delay, while the module record gets just
  // 0 or 1. With a non-zero delay the module's synchronous flag keeps its earlier value.
  if (delay == 0) {
    HtmModule().delay = 0;
    HtmModule().synchronous = aync != 1;
  } else {
    HtmModule().delay = 1;
  }
  m_settings.WriteImage();
  Relayout();
}

void CRURUrizareCtrl::SetSwitchSettings(LONG plugin, LONG java, LONG javaScript, LONG interFrameExchange) {
  HtmModuleSettings& m = HtmModule();
  m.java = java;
  m.plugin = plugin;
  m_settings.framesMayExchange = interFrameExchange == 0;
  // What the extension page does to the script controller when it closes: only a change.
  const DWORD mode = m_scriptHost.SuspendFlags();
  // 1 asks for scripts to be resumed, -1 for them to be suspended, and 0 means they are already as
  // wanted. With javaScript on and mode 0 the result is 0; with it off and mode 0 it is -1.
  m.scriptChange = javaScript && (mode & 1) ? 1 : !javaScript && mode == 0 ? -1 : 0;
  HtmWriteSettingInt("Image", "Plugin", static_cast<DWORD>(plugin));
  HtmWriteSettingInt("Image", "Java", static_cast<DWORD>(java));
  HtmWriteSettingInt("Image", "JavaScript", static_cast<DWORD>(javaScript));
  HtmWriteSettingInt("Image", "InterFrameExchange", static_cast<DWORD>(interFrameExchange));
}

void CRURUrizareCtrl::StepFontSize(bool larger) {
  LONG size = 0;
  std::string wabun, oubun, fixed;
  if (!m_pTop) return;
  GetFontSettings(&size, &wabun, &oubun, &fixed);
  const LONG next = HtmStepFontSize(size, larger);
  // At either end of the table the size does not change, which saves a registry write and a
  // relayout. The names passed are copies, so Set never copies a field onto itself.
  if (next != size) SetFontSettings(next, wabun.c_str(), oubun.c_str(), fixed.c_str());
}

void CRURUrizareCtrl::OnDraw(HDC dc, const RECT& invalid) const {
  // The mask drops the top byte, which stored colours may use as a flag (0x02808080 is a default),
  // leaving a plain RGB value for the brush.
  pel::gdi::UniqueBrush brush(CreateSolidBrush(HtmBackColourOf(m_settings.color) & 0x00FFFFFF));
  if (!brush) return;
  FillRect(dc, &invalid, brush.get());
}

// ---- the pages' apply

template <typename F>
static void ForEachControl(F f) {
  // Visits every slot and skips the empty ones, so controls need not sit next to each other.
  for (int i = 0; i < kHtmMaxControls; ++i)
    if (CRURUrizareCtrl* c = HtmGetControlAt(i)) f(c);
}

void HtmApplyColorPage(const HtmColorSettings& record) {
  ForEachControl([&](CRURUrizareCtrl* c) { c->SetColorSettings(record); });
}

void HtmApplyFontPage(LONG size, const char* wabun, const char* oubun, const char* fixed) {
  // "和文フォント" in the Western list means the Japanese face for both.
  const char* western = oubun && std::strcmp(oubun, "和文フォント") == 0 ? wabun : oubun;
  // Controls that refuse because they have no layout are passed over, and the others still get the
  // font.
  ForEachControl([&](CRURUrizareCtrl* c) { c->SetFontSettings(size, wabun, western, fixed); });
}

void HtmApplyImagePage(LONG delay, LONG aync) {
  ForEachControl([&](CRURUrizareCtrl* c) { c->SetImageSettings(delay, aync); });
}

void HtmApplyExtensionPage(LONG plugin, LONG javaScript, LONG interFrameExchange) {
  // Java is stored as 0 whatever the page's box shows.
  ForEachControl([&](CRURUrizareCtrl* c) { c->SetSwitchSettings(plugin, 0, javaScript, interFrameExchange); });
}
