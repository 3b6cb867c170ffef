// The control's user preferences: the run-time records each control keeps, the values every
// control of the process shares, and their registry home under HKCU
// "Software\Pellucrane\pagepane" (sections "COLOR", "FONT", "Image").
#pragma once

#include <cstdint>
#include <string>

#include "pagepane/api.h"
#include "win32/windows.h"

// The colour record in its stored order (B_Ancer1 follows B_Ancer3).
struct HtmColorSettings {
  uint32_t anchor1 = 0x000000FF, anchor2 = 0x00FF00FF, anchor3 = 0x00FF00FF;
  uint32_t back = 0x00FFFFFF, font = 0;
  uint32_t tableDark = 0x023D3D3D, tableLight = 0x029B9B9B, tableTop = 0x02808080;
  uint32_t b2TableTop = 1, bAncer2 = 0, bAncer3 = 0, bAncer1 = 0, bBack = 0, bFont = 0;
  uint32_t bTableDark = 0, bTableLight = 0, bTableTop = 0, nonDocColor = 0;
};
static_assert(sizeof(HtmColorSettings) == 18 * 4);

// Face names fill their fields and may lack a terminator: read them through Face().
struct HtmFontSettings {
  int32_t size = 100;  // tenths of a point
  char wabun[128] = {};
  char oubun[128] = {};
  char fixed[128] = {};
  void Set(int32_t tenths, const char* japanese, const char* western, const char* fixedPitch);
  static std::string Face(const char (&field)[128]);
};

// The built-in colours used while a switch is off.
constexpr uint32_t kHtmLinkColour = 0xFF0000;      // blue
constexpr uint32_t kHtmVisitedColour = 0x800080;   // purple
constexpr uint32_t kHtmActiveColour = 0x0000FF;    // red
constexpr uint32_t kHtmLightEdgeColour = 0x02DDDDDD;
constexpr uint32_t kHtmDarkEdgeColour = 0x02606060;

// The colours the painter uses for a record: each user colour only while its switch is on.
PAGEPANE_API uint32_t HtmLinkColourOf(const HtmColorSettings& c, int state);  // 0 link, 1 visited, 2 active
PAGEPANE_API uint32_t HtmTextColourOf(const HtmColorSettings& c);
PAGEPANE_API uint32_t HtmBackColourOf(const HtmColorSettings& c);
PAGEPANE_API uint32_t HtmLightEdgeOf(const HtmColorSettings& c);
PAGEPANE_API uint32_t HtmDarkEdgeOf(const HtmColorSettings& c);

// The values every control of the process shares; the last constructed control's win.
struct HtmModuleSettings {
  LONG delay = 0;
  LONG synchronous = 0;  // images drawn as they come: "Aync" is not 1
  LONG intelliMouse = 1;
  LONG scriptMinTimeout = 25;
  LONG plugin = 1;
  LONG java = 0;
  LONG javaScript = 1;
  LONG scriptChange = 0;  // what the extension page does to the script controller when it closes
};
PAGEPANE_API HtmModuleSettings& HtmModule();

// One control's copy, read from the registry at construction.
struct PAGEPANE_API HtmControlSettings {
  HtmColorSettings color;
  HtmFontSettings font;
  LONG delay = 0;
  LONG aync = 1;
  bool framesMayExchange = true;
  // Reads every section in the fixed order and sets the module values from it.
  void Load();
  void WriteColor() const;
  void WriteFont() const;
  void WriteImage() const;
};

// The registry reads and writes of the settings (silent: a missing value gives the default).
PAGEPANE_API DWORD HtmReadSettingInt(const char* section, const char* name, DWORD fallback);
PAGEPANE_API std::string HtmReadSettingString(const char* section, const char* name, const char* fallback);
PAGEPANE_API void HtmWriteSettingInt(const char* section, const char* name, DWORD value);
PAGEPANE_API void HtmWriteSettingString(const char* section, const char* name, const char* value);

// Switch and colour names of section "COLOR", in the string table's order.
PAGEPANE_API extern const char* const kHtmColorSwitchNames[10];

// Plugin and Java from the module, JavaScript and InterFrameExchange from the registry.
PAGEPANE_API void HtmGetSwitchSettings(LONG* plugin, LONG* java, LONG* javaScript, LONG* interFrameExchange);

// The font page's size texts: digits and points only, whole part and one tenths digit.
// -1 when the text holds anything else.
PAGEPANE_API LONG HtmParseSizeText(const char* text);
// 0 when the text is a size from 5 to 100 points; else the message the page shows.
PAGEPANE_API const char* HtmCheckSizeText(const char* text);
// The base size shown in the size box ("10", "12.5", "0.1").
PAGEPANE_API std::string HtmFormatSizeText(LONG tenths);
// The next step size (larger or smaller) from a size; the size itself when there is none.
PAGEPANE_API LONG HtmStepFontSize(LONG tenths, bool larger);

// The property pages' apply: every live control of the table gets the values.
PAGEPANE_API void HtmApplyColorPage(const HtmColorSettings& record);
PAGEPANE_API void HtmApplyFontPage(LONG size, const char* wabun, const char* oubun, const char* fixed);
PAGEPANE_API void HtmApplyImagePage(LONG delay, LONG aync);
PAGEPANE_API void HtmApplyExtensionPage(LONG plugin, LONG javaScript, LONG interFrameExchange);

// The property frame: the general, font, colour and extension pages over the last live
// control. Modal: IDOK, IDCANCEL, or -1 when it cannot be shown. Modeless: the frame's window
// (it goes when the user closes it), or null.
PAGEPANE_API INT_PTR HtmShowPropertyFrame(HWND owner);
PAGEPANE_API HWND HtmCreatePropertyFrame(HWND owner);
