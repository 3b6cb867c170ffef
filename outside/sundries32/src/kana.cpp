// The reading form of kana: what an input method hands back as a reading (half-width katakana
// from some, hiragana from others) is given to callers in one form, full-width katakana.
#include "sundries32/sundries32.h"

namespace {

// Full-width katakana for U+FF66..U+FF9D (ｦ..ﾝ); U+FF9E/U+FF9F are the sound marks.
constexpr char16_t kHalfToFull[] = u"ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";

bool TakesSemiVoiced(char16_t full) { return full >= u'ハ' && full <= u'ホ' && (full - u'ハ') % 3 == 0; }

bool TakesVoiced(char16_t full) {
  // カ..チ step by two; the small ッ shifts ツ, テ, ト by one.
  return (full >= u'カ' && full <= u'チ' && (full - u'カ') % 2 == 0) || full == u'ツ' || full == u'テ' || full == u'ト' ||
         TakesSemiVoiced(full) || full == u'ウ';
}

}  // namespace

int SunConvertKana(WCHAR* out, const WCHAR* text, int maxChars, DWORD flags) {
  if (!out) return 0;
  int n = 0;
  if (!text || maxChars <= 0) {
    out[0] = 0;
    return 0;
  }
  for (const WCHAR* p = text; *p && n < maxChars; ++p) {
    char16_t c = static_cast<char16_t>(*p);
    if (flags & SUN_KANA_READING) {
      if (c >= 0x3041 && c <= 0x3096) {
        c = static_cast<char16_t>(c + 0x60);  // hiragana to katakana
      } else if (c >= 0xFF66 && c <= 0xFF9D) {
        c = kHalfToFull[c - 0xFF66];
        char16_t mark = static_cast<char16_t>(p[1]);
        if (mark == 0xFF9E && TakesVoiced(c)) {
          c = c == u'ウ' ? u'ヴ' : static_cast<char16_t>(c + 1);
          ++p;
        } else if (mark == 0xFF9F && TakesSemiVoiced(c)) {
          c = static_cast<char16_t>(c + 2);
          ++p;
        }
      } else if (c == 0xFF61) {
        c = u'。';
      } else if (c == 0xFF62) {
        c = u'「';
      } else if (c == 0xFF63) {
        c = u'」';
      } else if (c == 0xFF64) {
        c = u'、';
      } else if (c == 0xFF65) {
        c = u'・';
      } else if (c == 0xFF9E) {
        c = u'゛';
      } else if (c == 0xFF9F) {
        c = u'゜';
      }
    }
    out[n++] = c;
  }
  out[n] = 0;
  return n;
}
