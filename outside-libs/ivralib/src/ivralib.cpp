#include "ivralib/ivralib.h"

#include <cstring>

namespace {

// A part of the composition into its slot of the record; the length in characters.
DWORD Fill(HIMC context, DWORD index, WCHAR* slot) {
  LONG bytes = ImmGetCompositionStringW(context, index, slot, (IVR_RECORD_CHARS - 1) * sizeof(WCHAR));
  DWORD chars = bytes > 0 ? static_cast<DWORD>(bytes) / sizeof(WCHAR) : 0;
  slot[chars] = u'\0';
  return chars;
}

}  // namespace

int IvrGetCompositionRecord(HIMC context, LPARAM flags, IVRCOMPOSITION* record) {
  if (!record) return 0;
  memset(record, 0, sizeof *record);
  if (ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0) < 0) return 0;
  record->flags = static_cast<DWORD>(flags);
  if (flags & GCS_RESULTSTR) record->resultChars = Fill(context, GCS_RESULTSTR, record->result);
  if (flags & GCS_RESULTREADSTR) record->readingChars = Fill(context, GCS_RESULTREADSTR, record->reading);
  return 1;
}

namespace {

constexpr DWORD kRoman = IME_CMODE_ROMAN;
constexpr DWORD kHiragana = IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE;
constexpr DWORD kFullKatakana = IME_CMODE_NATIVE | IME_CMODE_KATAKANA | IME_CMODE_FULLSHAPE;
constexpr DWORD kHalfKatakana = IME_CMODE_NATIVE | IME_CMODE_KATAKANA;
constexpr DWORD kFullAlphanumeric = IME_CMODE_FULLSHAPE;
constexpr DWORD kHalfAlphanumeric = IME_CMODE_ALPHANUMERIC;

const IVRCONVERSIONFORM kForms[] = {
    {0x10001, kHiragana | kRoman, "hiragana"},
    {0x20001, kFullKatakana | kRoman, "full-width katakana"},
    {0x30001, kFullAlphanumeric | kRoman, "full-width alphanumeric"},
    {0x40001, kHalfKatakana | kRoman, "half-width katakana"},
    {0x50001, kHalfAlphanumeric | kRoman, "half-width alphanumeric"},
    {0x60001, kHiragana, "hiragana, kana typing"},
    {0x70001, kFullKatakana, "full-width katakana, kana typing"},
    {0x80001, kFullAlphanumeric, "full-width alphanumeric, kana typing"},
    {0x90001, kHalfKatakana, "half-width katakana, kana typing"},
    {0xA0001, kHalfAlphanumeric, "half-width alphanumeric, kana typing"},
};

}  // namespace

const IVRCONVERSIONFORM* IvrConversionForm(DWORD mode) {
  for (const auto& f : kForms)
    if (f.mode == mode) return &f;
  return nullptr;
}

int IvrFocusLost(HIMC context) { return ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0); }
int IvrGetOpenStatus(HIMC context) { return ImmGetOpenStatus(context); }
int IvrSetOpenStatus(HIMC context, int open) { return ImmSetOpenStatus(context, open ? TRUE : FALSE); }

DWORD IvrGetConversionMode(HIMC context) {
  DWORD conversion = 0;
  ImmGetConversionStatus(context, &conversion, nullptr);
  return conversion;
}

int IvrSetConversionMode(HIMC context, DWORD mode) {
  DWORD conversion = 0, sentence = 0;
  if (!ImmGetConversionStatus(context, &conversion, &sentence)) return 0;
  return ImmSetConversionStatus(context, mode, sentence);
}

HIMC IvrAssociateContext(HWND hwnd, HIMC context) { return ImmAssociateContext(hwnd, context); }
HIMC IvrGetContext(HWND hwnd) { return ImmGetContext(hwnd); }
int IvrReleaseContext(HWND hwnd, HIMC context) { return ImmReleaseContext(hwnd, context); }
int IvrSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form) { return ImmSetCompositionWindow(context, form); }
int IvrSetCompositionFont(HIMC context, const LOGFONTW* font) { return ImmSetCompositionFontW(context, font); }
int IvrEndDialog(HIMC context) { return ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0); }
