// framekit's font holder: the font object of a control's font property, its description and
// its exchange with the control's persisted properties.
#pragma once

#include <string>

#include "com/control.h"
#include "com/font.h"
#include "framekit/framekit.h"

namespace framekit {

struct FontSetting {
  std::u16string name;
  int64_t size = 0;  // points times 10000
  int32_t weight = FW_NORMAL;
  int32_t charset = DEFAULT_CHARSET;
  bool italic = false, underline = false, strikethrough = false;
};

// The description in OLE's form; the face name points into `setting`.
FRAMEKIT_API FONTDESC DescOf(const FontSetting& setting);

class FRAMEKIT_API FontHolder {
 public:
  FontHolder() = default;
  ~FontHolder() { Release(); }
  FontHolder(const FontHolder&) = delete;
  FontHolder& operator=(const FontHolder&) = delete;

  // A font object of its own made from the description (false when it cannot be made).
  bool InitFromSetting(const FontSetting& setting);
  // The description of another font object, then InitFromSetting (false for null or a non-font).
  bool InitFromFont(IDispatch* font);
  void Release();
  bool Empty() const { return font_ == nullptr; }
  FontSetting Setting() const { return setting_; }
  // The font object with a reference for the caller (null when empty).
  IDispatch* Dispatch() const;
  // A LOGFONT of the font at the screen's resolution.
  bool LogFont(LOGFONTA* out) const;
  // Both ways; `fallback` when loading finds nothing.
  void Exchange(pel::com::PropertyExchange& px, const FontSetting& fallback);

  static bool SettingOf(IDispatch* font, FontSetting* out);

 private:
  IDispatch* font_ = nullptr;
  FontSetting setting_;
};

}  // namespace framekit
