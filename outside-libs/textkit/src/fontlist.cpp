// The font list of ordinal 11 and the small set-up calls of the text context.
#include "textkit/fontlist.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The kinds are worked out once, when the list is built, so that enumerating only tests bits.
struct Listed {
  TKFONTDESC desc;
  DWORD kinds;
};

// A face is either Japanese or Western by its charset, so symbol faces count as Western; fixed
// pitch is added on top. With pitch and family 0x31 and the Japanese charset, 0x31 & 3 is 1 and
// the result is 0x1 | 0x4 = 0x5.
DWORD KindsOf(const LOGFONTW& f) {
  DWORD k = f.lfCharSet == SHIFTJIS_CHARSET ? TK_ENUM_JAPANESE : TK_ENUM_WESTERN;
  if ((f.lfPitchAndFamily & 3) == 1) k |= TK_ENUM_FIXED;
  return k;
}

void SetFace(WCHAR* to, const std::u16string& from) {
  size_t n = std::min(from.size(), size_t(LF_FACESIZE - 1));
  for (size_t i = 0; i < n; ++i) to[i] = from[i];
  to[n] = 0;
}

// The machine's families, each once, in name order (fontconfig's order varies with its cache).
void AddMachineFonts(std::vector<Listed>& list) {
  // This configuration belongs to the function and is destroyed below; without one, the list
  // simply keeps the library's own faces.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return;
  FcPattern* pattern = FcPatternCreate();
  // Only these properties come back in the patterns, so anything else read in the loop must be
  // added here.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_LANG, FC_SPACING, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  struct Family {
    std::u16string name;
    bool japanese = false, fixed = true;
  };
  std::vector<Family> families;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
    std::u16string name;
    {
      // UTF-8 to UTF-16 (the names fontconfig gives are UTF-8).
      const unsigned char* s = family;
      while (*s) {
        char32_t c = *s;
        // The lead byte tells how many continuation bytes follow. E6 98 8E gives more = 2, and 6,
        // then 0x198, then 0x660E.
        int more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        c &= more == 0 ? 0x7F : more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07;
        ++s;
        // The test for a continuation byte also stops at the terminator, so a cut-off sequence
        // cannot run past the string.
        for (int k = 0; k < more && (*s & 0xC0) == 0x80; ++k, ++s) c = (c << 6) | (*s & 0x3F);
        if (c < 0x10000) {
          name.push_back(char16_t(c));
        } else {
          // Beyond the basic plane a surrogate pair is needed: U+20000 leaves 0x10000, giving D840
          // DC00.
          c -= 0x10000;
          name.push_back(char16_t(0xD800 + (c >> 10)));
          name.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        }
      }
    }
    // A name must fit lfFaceName with its terminator. Longer ones are dropped, as a shortened name
    // would no longer be the family's.
    if (name.empty() || name.size() >= LF_FACESIZE) continue;
    FcLangSet* langs = nullptr;
    // `langs` still belongs to the pattern, so it is not freed here.
    bool japanese = FcPatternGetLangSet(set->fonts[i], FC_LANG, 0, &langs) == FcResultMatch && langs &&
                    FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
    int spacing = FC_PROPORTIONAL;
    // Dual-width spacing lies below FC_MONO and counts as proportional, as does a font that states
    // no spacing.
    bool fixed = FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_MONO;
    auto it = std::find_if(families.begin(), families.end(), [&](const Family& f) { return f.name == name; });
    if (it == families.end()) {
      families.push_back({name, japanese, fixed});
    } else {
      // A family can appear in several patterns. One Japanese member makes it Japanese, but a
      // single proportional member stops it being fixed.
      it->japanese = it->japanese || japanese;
      it->fixed = it->fixed && fixed;
    }
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  // Orders by UTF-16 code unit, independent of the locale.
  std::sort(families.begin(), families.end(), [](const Family& a, const Family& b) { return a.name < b.name; });
  for (const Family& f : families) {
    // A face already listed from the library's table keeps that description, and the machine's
    // copy is skipped.
    bool known = std::any_of(list.begin(), list.end(), [&](const Listed& l) {
      return std::u16string(reinterpret_cast<const char16_t*>(l.desc.font.lfFaceName)) == f.name;
    });
    if (known) continue;
    Listed l;
    std::memset(&l, 0, sizeof l);
    l.desc.font.lfHeight = -14;
    l.desc.font.lfWeight = FW_NORMAL;
    l.desc.font.lfCharSet = f.japanese ? SHIFTJIS_CHARSET : 0;
    l.desc.font.lfPitchAndFamily = f.fixed ? 1 : 2;
    SetFace(l.desc.font.lfFaceName, f.name);
    SetFace(l.desc.fullName, f.name);
    l.desc.pointSize = 105;
    // Machine faces all get these same proportions, which are not read from the font file.
    l.desc.ascent = 880;
    l.desc.descent = 120;
    l.kinds = KindsOf(l.desc.font);
    list.push_back(l);
  }
}

// Built on the first call, under call_once, and not changed afterwards, so readers need no lock
// and an index means the same face in later calls. Fonts installed later do not appear until the
// process restarts.
const std::vector<Listed>& List() {
  static std::once_flag once;
  static std::vector<Listed> list;
  std::call_once(once, [] {
    for (int i = 0; i < pel::textkit::OwnFaceCount(); ++i) {
      Listed l;
      if (!TkLookupFontDescription(TK_FONT_BYNAME, reinterpret_cast<const WCHAR*>(pel::textkit::OwnFaceName(i)),
                                   &l.desc))
        continue;
      l.kinds = KindsOf(l.desc.font);
      list.push_back(l);
    }
    AddMachineFonts(list);
  });
  return list;
}

std::atomic<int> g_outputKind{1};

}  // namespace

// Kinds widen the selection: Japanese with fixed also takes fixed Western faces. Without
// TK_ENUM_ALL or any known kind bit nothing matches and the answer is 0. When only counting,
// `first` and `count` are ignored.
TK_API int TkEnumFonts(DWORD kinds, DWORD first, DWORD count, TKFONTDESC* records) {
  const bool all = (kinds & TK_ENUM_ALL) != 0;
  const DWORD want = kinds & (TK_ENUM_JAPANESE | TK_ENUM_WESTERN | TK_ENUM_FIXED);
  int written = 0, index = 0;
  for (const Listed& l : List()) {
    if (!all && !(l.kinds & want)) continue;
    if (!records) {
      ++written;
      continue;
    }
    // The index counts matching faces only: with first = 2 and count = 3, matches 0 and 1 are
    // passed over and 2, 3 and 4 are written.
    if (DWORD(index++) < first) continue;
    if (DWORD(written) >= count) break;
    records[written++] = l.desc;
  }
  return written;
}

TK_API int TkDefaultSetup(TKSETUP* setup) { return TkInitSetup(setup); }

TK_API int TkSetOutputKind(int kind) {
  // An unknown kind leaves the setting alone. The 0 cannot be mistaken for an earlier value, as
  // only 1 or 2 is ever stored.
  if (kind != 1 && kind != 2) return 0;
  return g_outputKind.exchange(kind);
}
