// The reading form of kana: what an input method hands back as a reading (half-width katakana
// from some, hiragana from others) is given to callers in one form, full-width katakana. The
// same operation folds texts for comparisons (case, width, kana kind) under its mode bits.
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

// The one-to-one full-width form of a half-width katakana or mark (U+FF61..U+FF9F), for the
// folding that compares character by character; 0 for anything else.
char16_t HalfWidthToFull(char16_t c) {
  switch (c) {
    case 0xFF61: return u'。';
    case 0xFF62: return u'「';
    case 0xFF63: return u'」';
    case 0xFF64: return u'、';
    case 0xFF65: return u'・';
    case 0xFF9E: return u'゛';
    case 0xFF9F: return u'゜';
    default: return c >= 0xFF66 && c <= 0xFF9D ? kHalfToFull[c - 0xFF66] : 0;
  }
}

char16_t FoldWidth(char16_t c) {
  if (c >= 0xFF01 && c <= 0xFF5E) return static_cast<char16_t>(c - 0xFF01 + 0x21);
  if (c == 0x3000) return u' ';
  // The full-width signs of the Latin-1 block.
  static constexpr char16_t kSigns[] = {0x00A2, 0x00A3, 0x00AC, 0x00AF, 0x00A6, 0x00A5, 0x20A9};
  if (c >= 0xFFE0 && c <= 0xFFE6) return kSigns[c - 0xFFE0];
  const char16_t full = HalfWidthToFull(c);
  return full ? full : c;
}

char16_t FoldKanaKind(char16_t c) {
  if (c >= 0x3041 && c <= 0x3096) return static_cast<char16_t>(c + 0x60);
  if (c == 0x309D || c == 0x309E) return static_cast<char16_t>(c + 0x60);  // ゝゞ to ヽヾ
  return c;
}

char16_t FoldCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);
  if (c == 0x03C2) return 0x03A3;  // the final sigma
  if (c >= 0x03B1 && c <= 0x03C9) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 0x50);
  return c;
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
      } else if (const char16_t full = HalfWidthToFull(c)) {
        c = full;
      }
    }
    if (flags & SUN_FOLD_WIDTH) c = FoldWidth(c);
    if (flags & SUN_FOLD_KANA) c = FoldKanaKind(c);
    if (flags & SUN_FOLD_CASE) c = FoldCase(c);
    out[n++] = c;
  }
  out[n] = 0;
  return n;
}
