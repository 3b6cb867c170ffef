// The Word97 style sheet: every style's paragraph and character modifiers into its work
// records, then each style resolved along its base chain and registered in the style attribute
// tables; the Normal style gives the document defaults.
#include <cstring>

#include "docconv/docconv.h"
#include "normalise.h"
#include "positions.h"
#include "units.h"
#include "wordconverter.h"

namespace docconv {

namespace {

// The base index is 12 bits wide; all of them set marks a style without a base and ends the chain.
constexpr uint16_t kNoBase = 0xFFF;
// Also the size of the chain array in ResolveStyleAttrs. Of a deeper chain, the levels nearest the
// root are left out.
constexpr uint32_t kMaxStyleDepth = 64;
// A style with exactly this name also sets the document's default fonts, in
// StyleCharacterModifiers.
const char16_t kNormalName[] = u"標準";

int16_t I16(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }

// A toggle of a style: 0x81 inverts the base style's value, 0x80 keeps it, 1 and 0 set it.
enum : uint8_t { kToggleKeep = 0, kToggleOn = 1, kToggleOff = 2, kToggleInvert = 3 };
// Any other operand counts as keep. That is also the state of a style that never mentions the
// toggle, because kToggleKeep is 0 and the work record starts zeroed.
uint8_t ToggleMode(uint8_t operand) {
  return operand == 0x81 ? kToggleInvert : operand == 1 ? kToggleOn : operand == 0 ? kToggleOff : kToggleKeep;
}
// Applied once per chain level, root first: on in the base and inverted in the derived style gives
// 0, and inverted once more a level down gives 1.
uint8_t Toggled(uint8_t inherited, uint8_t mode) {
  return mode == kToggleOn ? 1 : mode == kToggleOff ? 0 : mode == kToggleInvert ? !inherited : inherited;
}
// Takes 0x81 as on without looking at the base style, for places where no inherited value is at
// hand.
bool On(uint8_t operand) { return operand == 1 || operand == 0x81; }

bool SameName(const char16_t* a, const char16_t* b) {
  // A null name matches nothing, not even another null.
  if (!a || !b) return false;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}


}  // namespace


void ClearStyleRecords(StyleRecords* r) {
  std::memset(r, 0, sizeof *r);
  // The general mode byte is always 2.
  r->modes.b[2] = 2;
  // Marks b2 as present, so every style carries the byte through ResolveStyleAttrs and its mode
  // codes never come out empty.
  r->modes.b[10] = 0x02;
}

// Applies the modifiers in their order, so a later one overwrites an earlier one. ReadStyle may
// call this twice on the same work record, and met gathers its bits over both runs. A negative
// result stops halfway; what w owns by then is left for the caller to free.
int32_t CWordConverter::StyleParagraphModifiers(const uint8_t* bytes, uint32_t length, StyleWork* w,
                                                uint8_t* listLevel, uint8_t* met) {
  StyleRecords& r = w->records;
  auto border = [&](const Sprm& s, uint32_t side) {
    // Byte 0 is the size, byte 1 the style and byte 2 the colour index: 0x00060108 is size 8,
    // style 1, colour 6. An operand with all bits set keeps line code 1 and colour 0.
    const uint32_t code = OperandU32(s);
    uint16_t line = 1;
    uint32_t colour = 0;
    if (code != 0xFFFFFFFFu) {
      colour = ColorIndexToRGB((code >> 16) & 0xFF);
      line = MapStyleCodeBySize((code >> 8) & 0xFF, code & 0xFF);
    }
    uint8_t* b = r.borders.b;
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(b + at, &v, 2); };
    put16(0, 1);
    put16(98, 1);
    // The side's line code and percentage, then its colour: presence words 2·side + 2, + 3.
    const size_t presence = 2 + 4 * side, at = 100 + 8 * side;
    // Side 2, for example, has its presence words at bytes 10 and 12 and its values at bytes 116
    // to 123.
    put16(presence, 1);
    put16(presence + 2, 1);
    put16(at, line);
    put16(at + 2, 100);
    std::memcpy(b + at + 4, &colour, 4);
  };
  for (CGrpprlWalk walk(bytes, length);;) {
    Sprm s;
    if (!walk.Next(&s)) break;
    const uint8_t op = OperandU8(s);
    switch (s.code) {
      case 0x2403: SetPara(&r.para, kParaAlignment, MapKindCodeTo123(op)); break;
      case 0x2405:
        r.line.b[8] = 1;
        r.line.b[11] |= 0x08;
        break;
      case 0x2406: SetField(BlockType::kAttrs10, r.extra.b, 3, 5, 1); break;
      case 0x2407:
        if (int32_t e = m_stylePageBreakBefore.InsertOrReplace({w->istd, 1}); e < 0) return e;
        break;
      // Held for a list reference that follows in the run, which stores the level next to its list
      // index.
      case 0x260A: *listLevel = op; break;
      case 0x442D: {
        uint16_t pattern = 0;
        uint32_t fore = 0, back = 0;
        DecodeColorWord2(OperandU16(s), &pattern, &fore, &back);
        uint8_t* b = r.borders.b;
        const uint16_t one = 1;
        const uint32_t p = pattern;
        std::memcpy(b + 32, &one, 2);  // presence word 17: pattern and foreground
        std::memcpy(b + 160, &p, 4);
        std::memcpy(b + 164, &fore, 4);
        std::memcpy(b + 24, &one, 2);  // presence word 13: background
        std::memcpy(b + 148, &back, 4);
        break;
      }
      case 0x4439: SetChar(&r.chars, kCharVAlign, MapFontAlignment(OperandU16(s)) & 0xFF); break;
      // The met bit makes ReadStyle apply the modifiers of the referenced list level as well.
      case 0x460B:
        if (int32_t e = m_styleListRef.InsertOrReplace({w->istd, OperandU16(s), *listLevel}); e < 0) return e;
        *met |= kStyleListMet;
        break;
      case 0x6412: {
        if (s.length < 4) break;
        // Two signed 16-bit parts. A negative first part is an absolute spacing with its sign
        // dropped; otherwise a nonzero second part makes the first a proportion, and a zero one
        // leaves it absolute.
        const int16_t dya = I16(s.operand), mult = I16(s.operand + 2);
        uint8_t kind = 8;
        uint32_t value = 0;
        if (dya < 0) {
          value = uint32_t(ConvUnits254Per720(5 * -int32_t(dya)));
        } else if (mult != 0) {
          kind = 9;
          // A first part of 240 becomes 1000 and 360 becomes 1500; from 480 upwards the result is
          // held at 2000. The value cannot be negative in this branch, so the cast keeps it.
          value = uint32_t(dya) * 1000 / 240;
          if (value > 2000) value = 2000;
        } else {
          value = uint32_t(ConvUnits254Per720(5 * int32_t(dya)));
        }
        const uint16_t v = uint16_t(value);
        // Both kind and value pairs get the same content, and 0x06 marks the two as present. Mode
        // byte b6 then tells absolute (0) from proportional (4) and has presence bit 5.
        r.line.b[2] = r.line.b[5] = kind;
        std::memcpy(r.line.b + 3, &v, 2);
        std::memcpy(r.line.b + 6, &v, 2);
        r.line.b[11] |= 0x06;
        r.modes.b[6] = kind == 8 ? 0 : 4;
        r.modes.b[10] |= 1u << 5;
        break;
      }
      case 0x6424: border(s, 0); break;
      // The record's order of sides is not the numeric order of the codes: 0x6426 is side 1 and
      // 0x6425 is side 2.
      case 0x6426: border(s, 1); break;
      case 0x6425: border(s, 2); break;
      case 0x6427: border(s, 3); break;
      case 0x840E: {
        const uint32_t v = uint32_t(ConvTwipsToHundredthMm(I16(s.operand)));
        // The right indent is held in two fields that are kept equal; NormalizeStyleIndents sets
        // both as well.
        SetPara(&r.para, kParaRight, v);
        SetPara(&r.para, kParaRight2, v);
        *met |= kStyleRightMet;
        break;
      }
      case 0x840F:
        SetPara(&r.para, kParaLeft, uint32_t(ConvTwipsToHundredthMm(I16(s.operand))));
        *met |= kStyleLeftMet;
        break;
      case 0x8411:
        SetPara(&r.para, kParaFirst, uint32_t(ConvTwipsToHundredthMm(I16(s.operand))));
        *met |= kStyleFirstMet;
        break;
      case 0xA413:
      case 0xA414: {
        int32_t v = ConvUnits254Per720(5 * int32_t(I16(s.operand)));
        // Negative spacing is stored as 0. Each of the two codes sets a flag field and a value
        // field, and both share mode byte b7.
        if (v < 0) v = 0;
        const bool before = s.code == 0xA413;
        SetPara(&r.para, before ? kParaSpaceBeforeSet : kParaSpaceAfterSet, 1);
        SetPara(&r.para, before ? kParaSpaceBefore : kParaSpaceAfter, uint32_t(v));
        r.modes.b[7] = 2;
        r.modes.b[10] |= 1u << 6;
        break;
      }
      case 0xC60D: {
        // Length byte, the deletion list, the addition list: all within the operand.
        const uint8_t* p = s.operand;
        uint32_t at = 1;
        if (at >= s.length) break;
        // Byte 1 counts the deletions, 2 bytes each, which are skipped. With one deletion this
        // gives 1 + 1 + 2 = 4, so byte 4 holds the number of additions and their positions start
        // at byte 5.
        at += 1 + 2u * p[at];
        if (at >= s.length) break;
        uint32_t count = p[at++];
        // A count larger than the operand can hold is cut down: with 4 bytes left, 2 positions are
        // read.
        if (at + 2 * count > s.length) count = (s.length - at) / 2;
        // A later tab list in the same style replaces the earlier one. The pointers are nulled
        // before the new allocations because the caller frees whatever w still holds after a
        // failure.
        if (w->tabPositions) Val_Free(w->tabPositions);
        if (w->tabKinds) Val_Free(w->tabKinds);
        w->tabPositions = nullptr;
        w->tabKinds = nullptr;
        w->tabCount = 0;
        void* positions = nullptr;
        void* kinds = nullptr;
        // One item more than count is allocated, so an empty list still asks for a nonzero size.
        if (int32_t e = Val_CreateBytes(4 * count + 4, &positions); e < 0) return e;
        if (int32_t e = Val_CreateBytes(count + 1, &kinds); e < 0) {
          // w does not own this block yet, so the caller's clean-up would not reach it.
          Val_Free(positions);
          return e;
        }
        w->tabPositions = static_cast<uint32_t*>(positions);
        w->tabKinds = static_cast<uint8_t*>(kinds);
        for (uint32_t i = 0; i < count; ++i) {
          w->tabPositions[i] = uint32_t(ConvTwipsToHundredthMm(I16(p + at + 2 * i)));
          w->tabKinds[i] = 0;
        }
        w->tabCount = count;
        SetPara(&r.para, kParaTabCount, count & 0xFF);
        SetPara(&r.para, kParaTabs, 1);
        r.modes.b[8] = 0;
        r.modes.b[10] |= 1u << 7;
        break;
      }
      default: break;
    }
  }
  return 0;
}

// Applies the character modifiers in their order. w->name must be set beforehand, since the name
// decides whether the fonts met here also become the document defaults. Bold, italic and the
// capitals are only noted as toggle modes, because their result depends on the base chain.
int32_t CWordConverter::StyleCharacterModifiers(const uint8_t* bytes, uint32_t length, StyleWork* w) {
  StyleRecords& r = w->records;
  StyleCharAttrs& c = r.chars;
  const bool normal = SameName(w->name, kNormalName);
  auto asciiFont = [&](uint16_t ftc) {
    // A font index is stored times 4, which leaves the two low bits free for the face that
    // ConvertStyleSheet adds: index 5 is stored as 20 and becomes 23 in bold italic.
    SetChar(&c, kCharAscii, 4u * ftc);
    SetChar(&c, kCharAscii2, 4u * ftc);
    if (normal) m_defaultAsciiFont = uint16_t(4 * ftc);
  };
  for (CGrpprlWalk walk(bytes, length);;) {
    Sprm s;
    if (!walk.Next(&s)) break;
    const uint8_t op = OperandU8(s);
    const bool on = On(op);
    switch (s.code) {
      case 0x0835: w->bold = ToggleMode(op); break;
      case 0x0836: w->italic = ToggleMode(op); break;
      case 0x0837:
        if (on) SetChar(&c, kCharStrike, 1);
        break;
      // The value 255 means switched off, and ResolveStyleAttrs clears the field when it meets it.
      // Leaving the field unset instead would let an inherited value through.
      case 0x0838: SetChar(&c, kCharOutline, on ? 50 : 255); break;
      // Codes 0x0854 and 0x0858 write the same field, so the last one that writes decides.
      case 0x0839: SetChar(&c, kCharEffect, on ? 1 : 255); break;
      case 0x083A:
        // The has flag tells a given toggle from an absent one. The entry stored here ignores the
        // base style; ConvertStyleSheet later stores the resolved value for the style.
        w->hasSmallCaps = 1;
        w->smallCaps = ToggleMode(op);
        if (int32_t e = m_styleSmallCaps.InsertOrReplace({w->istd, uint8_t(on)}); e < 0) return e;
        break;
      case 0x083B:
        w->hasCaps = 1;
        w->caps = ToggleMode(op);
        if (int32_t e = m_styleCaps.InsertOrReplace({w->istd, uint8_t(on)}); e < 0) return e;
        break;
      case 0x0854:
        if (on) SetChar(&c, kCharEffect, 2);
        break;
      case 0x0858:
        if (on) SetChar(&c, kCharEffect, 1);
        break;
      case 0x0868:
        if (op == 0 || op == 0x81)
          ClearPara(&r.para, kParaGrid);
        else
          SetPara(&r.para, kParaGrid, 0);
        break;
      case 0x2A34:
        // Operand 0 withdraws the mark together with its presence bit, 1 is stored as 2, and any
        // other value as 1.
        r.line.b[9] = op == 0 ? 0 : op == 1 ? 2 : 1;
        if (op == 0)
          r.line.b[11] &= uint8_t(~0x10);
        else
          r.line.b[11] |= 0x10;
        break;
      case 0x2A3E: SetChar(&c, kCharUnderline, op == 0 ? 255 : MapUnderlineKind(op) & 0xFF); break;
      case 0x2A42:
        if (op == 0) {
          ClearChar(&c, kCharColour);
          ClearChar(&c, kCharColour2);
        } else {
          SetChar(&c, kCharColour, ColorIndexToRGB(op));
          // A second colour set by an earlier modifier of the run is kept, so the order of the
          // modifiers matters here.
          if (!HasChar(c, kCharColour2)) SetChar(&c, kCharColour2, ColorIndexToRGB(op));
        }
        break;
      case 0x2A48:
        // Operands 1 and 2 become alignment 2 and 0, both at a scale of 50 in each direction. Any
        // other operand stores the off value 255 and drops both scales, including a horizontal one
        // set earlier in the run.
        SetChar(&c, kCharVAlign, op == 1 ? 2 : op == 2 ? 0 : 255);
        if (op == 1 || op == 2) {
          SetChar(&c, kCharHScale, 50);
          SetChar(&c, kCharVScale, 50);
        } else {
          ClearChar(&c, kCharHScale);
          ClearChar(&c, kCharVScale);
        }
        break;
      case 0x2A53:
        if (op == 1) SetChar(&c, kCharStrike, 7);
        break;
      case 0x4845: {
        const int16_t v = I16(s.operand);
        if (v == 0) {
          ClearChar(&c, kCharPosition);
        } else {
          // The sign is turned round and the result cut to 16 bits: a converted value of 106 is
          // stored as 0xFF96.
          SetChar(&c, kCharPosition, uint16_t(-ConvUnits254Per720(50 * int32_t(v))));
          SetChar(&c, kCharPositionSet, 1);
          r.modes.b[4] = 2;
          r.modes.b[10] |= 1u << 3;
        }
        break;
      }
      case 0x484B:
        // The field is a single switch, so all that is kept of the operand is whether it is zero.
        if (OperandU16(s))
          SetChar(&c, kCharKerning, 1);
        else
          ClearChar(&c, kCharKerning);
        break;
      case 0x4852: {
        const uint16_t v = OperandU16(s);
        // Held between 50 and 200: 33 is stored as 50 and 250 as 200.
        SetChar(&c, kCharHScale, v < 50 ? 50 : v > 200 ? 200 : v);
        break;
      }
      case 0x4866: {
        const uint16_t v = OperandU16(s);
        if (v == 0) {
          // ClearField leaves the value bytes in place, so they are zeroed before the presence
          // bits go.
          SetChar(&c, kCharShading, 0);
          SetChar(&c, kCharColour2, 0);
          ClearChar(&c, kCharShading);
          ClearChar(&c, kCharColour2);
        } else {
          uint16_t pattern = 0;
          uint32_t colour = 0;
          DecodeColorWord(v, &pattern, &colour);
          SetChar(&c, kCharShading, pattern);
          SetChar(&c, kCharColour2, colour);
        }
        break;
      }
      case 0x4A43: SetChar(&c, kCharSize, uint32_t(ConvUnits254Per720(50 * int32_t(OperandU16(s))))); break;
      case 0x4A4F: asciiFont(OperandU16(s)); break;
      case 0x4A50:
        SetChar(&c, kCharFarEast, 4u * OperandU16(s));
        SetChar(&c, kCharFarEast2, 4u * OperandU16(s));
        if (normal) m_defaultFarEastFont = uint16_t(4 * OperandU16(s));
        break;
      case 0x6865: {
        const uint32_t v = OperandU32(s);
        // A zero operand leaves a border set earlier as it is.
        if (!v) break;
        SetChar(&c, kCharBorder, MapStyleCodeBySize((v >> 8) & 0xFF, v & 0xFF) & 0xFF);
        SetChar(&c, kCharBorderPresent, 1);
        SetChar(&c, kCharColour2, ColorIndexToRGB((v >> 16) & 0xFF));
        break;
      }
      case 0x6877: SetChar(&c, kCharColour2, OperandU32(s)); break;
      case 0x6A09:
        // The font index needs two bytes, so a shorter operand is ignored.
        if (s.length >= 2) asciiFont(OperandU16(s));
        break;
      default: break;
    }
  }
  return 0;
}

// ResolveStyleAttrs reads the tab arrays, so it has to run before this. The pointers are nulled,
// which makes a second call harmless.
void CWordConverter::FreeStyleWork() {
  for (uint32_t i = 0; i < m_styles.count; ++i) {
    StyleWork& w = m_styles[i];
    if (w.name) Val_Free(w.name);
    if (w.tabPositions) Val_Free(w.tabPositions);
    if (w.tabKinds) Val_Free(w.tabKinds);
    w.name = nullptr;
    w.tabPositions = nullptr;
    w.tabKinds = nullptr;
  }
}

// Fills w from one STD and returns 0 for a style to keep, 1 for one to drop and a negative code
// for a failure. In the last two cases w may already own a name and tab arrays, which the caller
// frees.
int32_t CWordConverter::ReadStyle(const Span& std, StyleWork* w) {
  // The name: its length at 10, its characters from 12, all within the STD.
  uint16_t cch = 0;
  if (!std.U16(10, &cch) || !std.Has(12, 2ull * cch)) return DOCCONV_E_INCONSISTENT;
  if (int32_t r = Val_CreateWideString(uint32_t(cch) + 1, &w->name); r < 0) return r;
  for (uint32_t i = 0; i < cch; ++i) w->name[i] = char16_t(std.p[12 + 2 * i] | std.p[13 + 2 * i] << 8);
  w->name[cch] = 0;
  // The last 2 skip the terminator after the name: with 6 characters the next part starts at 12 +
  // 12 + 2 = 26.
  uint64_t at = 12 + 2ull * cch + 2;
  uint16_t third = 0;
  std.U16(4, &third);
  uint16_t cbUpx = 0;
  if ((third & 1) == 0) {
    // A paragraph style: its paragraph UPX (the style index, then the modifiers) first.
    if (!std.U16(at, &cbUpx)) return DOCCONV_E_INCONSISTENT;
    if (cbUpx == 0) return 1;  // dropped
    // The 2 bytes of the style index are required, which also keeps cbUpx - 2u below from
    // wrapping.
    if (cbUpx < 2 || !std.Has(at + 2, cbUpx)) return DOCCONV_E_INCONSISTENT;
    uint8_t level = 0, met = 0;
    if (int32_t r = StyleParagraphModifiers(std.p + at + 4, cbUpx - 2u, w, &level, &met); r < 0) return r;
    // The list level's modifiers run after the style's own, so a property given in both ends up
    // with the list level's value. m_listLevels has to be filled before this point, since a lookup
    // that finds nothing just skips the step.
    if (met & kStyleListMet) {
      const StyleListRef* ref = m_styleListRef.Lookup(w->istd);
      if (const ListLevelItem* item = ref ? m_listLevels.Lookup(CListLevels::KeyFor(ref->ilfo, ref->ilvl)) : nullptr)
        if (int32_t r = StyleParagraphModifiers(item->record.grpprl, item->record.grpprlLength, w, &level, &met); r < 0)
          return r;
    }
    w->indentMet = met & (kStyleLeftMet | kStyleRightMet | kStyleFirstMet);
    at += 2ull + cbUpx;
    // From 26 with 5 bytes of content, at becomes 26 + 7 = 33 and is then moved to 34.
    at += at & 1;  // UPXs are padded to an even length
    if (!std.Has(at, 2)) return 0;
  }
  // Missing character modifiers are no error, but a length that runs past the STD is.
  if (!std.U16(at, &cbUpx)) return 0;
  if (cbUpx && !std.Has(at + 2, cbUpx)) return DOCCONV_E_INCONSISTENT;
  return cbUpx ? StyleCharacterModifiers(std.p + at + 2, cbUpx, w) : 0;
}

// Indents as absolute values with every side present, once any indent was given.
void CWordConverter::NormalizeStyleIndents(StyleWork* w) {
  // Must run only once for a style: the first-line value changes from relative to the left indent
  // to absolute, and a second run would add the left indent again.
  const uint8_t met = w->indentMet;
  if (!met) return;
  StyleRecords& r = w->records;
  r.modes.b[5] = 0;
  r.modes.b[10] |= 1u << 4;
  // Left 1000 with first -500 gives an absolute first line of 500; the unsigned sum wraps to the
  // right result. With only a left indent the first line takes the same value, and with only a
  // first line the left indent is 0.
  const bool left = met & kStyleLeftMet, first = met & kStyleFirstMet;
  if (left && first)
    SetPara(&r.para, kParaFirst, GetPara(r.para, kParaFirst) + GetPara(r.para, kParaLeft));
  else if (first)
    SetPara(&r.para, kParaLeft, 0);
  else if (left)
    SetPara(&r.para, kParaFirst, GetPara(r.para, kParaLeft));
  else {
    SetPara(&r.para, kParaLeft, 0);
    SetPara(&r.para, kParaFirst, 0);
  }
  if (!(met & kStyleRightMet)) {
    SetPara(&r.para, kParaRight, 0);
    SetPara(&r.para, kParaRight2, 0);
  }
  SetPara(&r.para, kParaIndents, 1);
}

// out must arrive zeroed, because every level is merged onto what it already holds, the tab count
// and toggles included.
int32_t CWordConverter::ResolveStyleAttrs(uint16_t istd, ResolvedStyle* out) const {
  // The chain from the root down; a style met twice (a loop) ends it, and so does a chain
  // deeper than any real style sheet nests (each style resolves its whole chain).
  uint16_t chain[kMaxStyleDepth];
  uint32_t n = 0;
  for (uint16_t at = istd; n < kMaxStyleDepth;) {
    bool seen = false;
    for (uint32_t k = 0; k < n; ++k) seen = seen || chain[k] == at;
    if (seen) break;
    chain[n++] = at;
    uint32_t i = 0;
    // A base index that is not in m_styles still enters the chain; the loop below passes over it.
    if (!m_styles.Find(at, &i) || (m_styles[i].baseWord >> 4) == kNoBase) break;
    const StyleWork* w = &m_styles[i];
    at = uint16_t(w->baseWord >> 4);
  }
  // Goes from the last entry, the root, to the style itself, so that nearer styles overrule
  // farther ones.
  for (uint32_t k = n; k-- > 0;) {
    uint32_t i = 0;
    if (!m_styles.Find(chain[k], &i)) continue;
    const StyleWork* w = &m_styles[i];
    const StyleRecords& own = w->records;
    StyleRecords& r = out->records;
    OverlayFields(BlockType::kAttrs15, r.para.b, own.para.b);
    OverlayFields(BlockType::kAttrs10, r.extra.b, own.extra.b);
    // Character attributes: the plain fields, then those with their own rule.
    const StyleCharAttrs inherited = r.chars;
    // The copy above is taken before this overlay because the rules below compare the earlier
    // value with the style's own.
    OverlayFields(BlockType::kAttrs24, r.chars.b, own.chars.b);
    for (uint32_t f : {kCharVAlign, kCharUnderline}) {
      if (!HasChar(own.chars, f)) continue;
      // The off value ends here: the field becomes absent instead of passing 255 on to the tables.
      if (GetChar(own.chars, f) == 255) ClearChar(&r.chars, f);
    }
    for (uint32_t f : {kCharOutline, kCharEffect}) {
      if (!HasChar(own.chars, f)) continue;
      // These two behave as toggles: a field that is inherited and given again is cleared, so on
      // in both base and derived style means off.
      if (HasChar(inherited, f) || GetChar(own.chars, f) == 255) ClearChar(&r.chars, f);
    }
    // The same value on both levels cancels out, while an inherited 1 and an own 7 leave 7.
    if (HasChar(own.chars, kCharStrike) && HasChar(inherited, kCharStrike) &&
        GetChar(inherited, kCharStrike) == GetChar(own.chars, kCharStrike))
      ClearChar(&r.chars, kCharStrike);
    // Colours are not inherited: a level without its own clears what the base gave.
    for (uint32_t f : {kCharColour, kCharColour2}) {
      if (HasChar(own.chars, f)) SetChar(&r.chars, f, GetChar(own.chars, f)); else ClearChar(&r.chars, f);
    }
    // Line attributes and mode codes: each present byte group.
    const uint8_t lp = own.line.b[11];
    if (lp & 1) r.line.b[1] = own.line.b[1];
    if (lp & 2) std::memcpy(r.line.b + 2, own.line.b + 2, 3);
    if (lp & 4) std::memcpy(r.line.b + 5, own.line.b + 5, 3);
    if (lp & 8) r.line.b[8] = own.line.b[8];
    if (lp & 16) r.line.b[9] = own.line.b[9];
    r.line.b[11] |= lp & 0x1F;
    // Byte b10 says which flag bits of b0 the style gives: inherited 0x03 with own mask 0x01 and
    // own value 0 becomes 0x02.
    r.line.b[0] = uint8_t((r.line.b[0] & ~own.line.b[10]) | (own.line.b[0] & own.line.b[10]));
    r.line.b[10] |= own.line.b[10] & 0x1F;
    const uint8_t mp = own.modes.b[10];
    if (mp & 1) std::memcpy(r.modes.b, own.modes.b, 2);
    for (int i = 1; i < 8; ++i)
      if (mp >> i & 1) r.modes.b[1 + i] = own.modes.b[1 + i];
    if (own.modes.b[11] & 1) r.modes.b[9] = own.modes.b[9];
    r.modes.b[10] |= mp;
    r.modes.b[11] |= own.modes.b[11] & 1;
    // Tab stops add up; toggles invert; small capitals and capitals as their own entry says.
    for (uint32_t t = 0; t < w->tabCount && out->tabCount < kMaxStyleTabs; ++t) {
      // Stops of the base styles come first. The bound in the loop protects the fixed arrays, and
      // any stops beyond it are left out.
      out->tabPositions[out->tabCount] = w->tabPositions[t];
      out->tabKinds[out->tabCount++] = w->tabKinds[t];
    }
    out->bold = Toggled(out->bold, w->bold);
    out->italic = Toggled(out->italic, w->italic);
    if (w->hasSmallCaps) out->smallCaps = Toggled(out->smallCaps, w->smallCaps);
    if (w->hasCaps) out->caps = Toggled(out->caps, w->caps);
    // Borders: a side equal to the inherited one is dropped again.
    uint8_t* b = r.borders.b;
    const uint8_t* o = own.borders.b;
    for (const BorderSubItem& item : kBorderSubItems) {
      if (!(o[item.presence] | o[item.presence + 1])) continue;
      const bool present = b[item.presence] | b[item.presence + 1];
      // The shading pair compares its foreground colour only.
      const size_t from = item.presence == 32 ? item.at + 4 : item.at;
      const size_t bytes = item.presence == 32 ? 4 : 2u * item.words;
      if (present && std::memcmp(b + from, o + from, bytes) == 0) {
        // The dropped side counts as absent for the next level, so a third style with the same
        // border sets it again.
        b[item.presence] = b[item.presence + 1] = 0;
      } else {
        std::memcpy(b + item.at, o + item.at, 2u * item.words);
        b[item.presence] = 1;
        b[item.presence + 1] = 0;
      }
    }
  }
  return 0;
}

int32_t CWordConverter::SetStyleEffect(uint16_t istd, uint8_t effect) {
  return m_styleEffect.InsertOrReplace({istd, effect});
}

// Works in two passes. A base style may stand later in the sheet than a style built on it, and a
// style's fonts can still change the document defaults, so nothing is resolved until every style
// has been read. A document without a style sheet returns 0 and changes nothing.
int32_t CWordConverter::ConvertStyleSheet(const SetUpStreams& s, VesselHandle destination) {
  uint32_t fc = 0, lcb = 0;
  if (!s.fib.U32(0xA2, &fc) || !s.fib.U32(0xA6, &lcb) || lcb == 0) return 0;
  Span stsh;
  if (!s.table.Sub(fc, lcb, &stsh)) return DOCCONV_E_INCONSISTENT;
  uint16_t cbStshi = 0, cstd = 0, ascii = 0, farEast = 0;
  if (!stsh.U16(0, &cbStshi) || !stsh.U16(2, &cstd)) return DOCCONV_E_INCONSISTENT;
  // A header of 16 bytes behind its 2-byte length reaches up to byte 17, so only then do the font
  // words at 14 and 16 belong to it. They are stored times 4 like every other font index.
  if (stsh.U16(14, &ascii) && stsh.U16(16, &farEast) && cbStshi >= 16) {
    m_defaultAsciiFont = uint16_t(4 * ascii);
    m_defaultFarEastFont = uint16_t(4 * farEast);
  }
  if (cstd == 0) return 0;
  int32_t r = 0;
  uint64_t at = 2ull + cbStshi;
  for (uint32_t istd = 0; istd < cstd && r >= 0; ++istd) {
    uint16_t cbStd = 0;
    if (!stsh.U16(at, &cbStd)) {
      r = DOCCONV_E_INCONSISTENT;
      break;
    }
    Span std;
    if (cbStd && !stsh.Sub(at + 2, cbStd, &std)) {
      r = DOCCONV_E_INCONSISTENT;
      break;
    }
    // With a header of 18 bytes the first length word is at 20, and an STD of 50 bytes puts the
    // next at 72. This step comes before the test for an empty slot, which still uses up its style
    // index.
    at += 2ull + cbStd;
    if (cbStd == 0) continue;
    StyleWork w;
    std::memset(&w, 0, sizeof w);
    w.istd = uint16_t(istd);
    ClearStyleRecords(&w.records);
    std.U16(2, &w.baseWord);
    r = ReadStyle(std, &w);
    if (r == 0) {
      NormalizeStyleIndents(&w);
      // Once stored, the name and tab arrays of w belong to m_styles, and FreeStyleWork releases
      // them.
      r = m_styles.InsertOrReplace(w);
    }
    if (r != 0) {
      // A dropped style (1) or a failure: its values go with it.
      if (w.name) Val_Free(w.name);
      if (w.tabPositions) Val_Free(w.tabPositions);
      if (w.tabKinds) Val_Free(w.tabKinds);
      if (r > 0) r = 0;
    }
  }

  for (uint32_t i = 0; r >= 0 && i < m_styles.count; ++i) {
    const StyleWork& w = m_styles[i];
    if (!w.name) continue;
    ResolvedStyle res;
    std::memset(&res, 0, sizeof res);
    if (r = ResolveStyleAttrs(w.istd, &res); r < 0) break;
    StyleCharAttrs& c = res.records.chars;
    // The default fonts have to go in before the face is added below, so that they get the bold
    // and italic bits too.
    if (!HasChar(c, kCharFarEast)) {
      SetChar(&c, kCharFarEast, m_defaultFarEastFont);
      SetChar(&c, kCharFarEast2, m_defaultFarEastFont);
    }
    if (!HasChar(c, kCharAscii)) {
      SetChar(&c, kCharAscii, m_defaultAsciiFont);
      SetChar(&c, kCharAscii2, m_defaultAsciiFont);
    }
    if (r = m_styleBold.InsertOrReplace({w.istd, res.bold}); r < 0) break;
    if (r = m_styleItalic.InsertOrReplace({w.istd, res.italic}); r < 0) break;
    const uint32_t face = (res.bold ? 1u : 0u) | (res.italic ? 2u : 0u);
    // Bold adds 1 and italic 2 to a multiple of 4, so 20 with both becomes 23. The resolved record
    // is built afresh for each style, which keeps the face from being added twice.
    for (uint32_t f : {kCharFarEast, kCharFarEast2, kCharAscii, kCharAscii2}) SetChar(&c, f, GetChar(c, f) + face);
    // The overlay left only the count of the nearest level that has tabs. With 2 inherited stops
    // and 3 own ones it says 3, and this makes it 5.
    if (res.tabCount) SetPara(&res.records.para, kParaTabCount, res.tabCount);
    if (r = m_styleSmallCaps.InsertOrReplace({w.istd, res.smallCaps}); r < 0) break;
    if (r = m_styleCaps.InsertOrReplace({w.istd, res.caps}); r < 0) break;
    if (HasChar(c, kCharEffect)) {
      // The actual effect value is kept in m_styleEffect, because the record's own field is
      // reduced to a plain 1 in the next step.
      if (r = SetStyleEffect(w.istd, uint8_t(GetChar(c, kCharEffect))); r < 0) break;
      SetChar(&c, kCharEffect, 1);
      // White text with an effect gets a light grey second colour.
      if (HasChar(c, kCharColour) && GetChar(c, kCharColour) == 0xFFFFFF) SetChar(&c, kCharColour2, 0xC0C0C0);
    }
    if (w.istd == 0) {
      // The Normal style: the document defaults, its line spacing less the font size.
      if (res.records.line.b[11] & 0x06) {
        // 370 serves when the chain gives no font size; a stored spacing of 529 then becomes 159.
        // The values at bytes 3 and 6 are changed alike.
        const uint32_t size = HasChar(c, kCharSize) ? GetChar(c, kCharSize) : 370;
        for (size_t v : {3, 6}) {
          uint16_t x = 0;
          std::memcpy(&x, res.records.line.b + v, 2);
          x = uint16_t(x - size);
          std::memcpy(res.records.line.b + v, &x, 2);
        }
      }
      // Style 0 is kept as a resolved copy and, because of the continue below, is not registered
      // in the attribute tables.
      m_normalStyle = res;
      m_hasNormalStyle = 1;
      continue;
    }
    NormaliseAttrs15Text(res.records.para.b);
    NormaliseAttrs24Text(c.b);
    uint16_t id = w.istd;
    // The setters below must use id, not the style index: styles whose first 31 characters agree
    // share one record, where the later one overwrites the earlier. The call also cuts w.name in
    // place.
    if (r = m_styleAttrTables.AddStyle(w.name, &id); r < 0) break;
    const bool paragraph = (w.baseWord & 1) == 1;
    r = m_styleAttrTables.SetParaLayout(id, res.records.para);
    if (r >= 0 && paragraph) {
      r = m_styleAttrTables.SetTabPositions(id, res.tabPositions, res.tabCount);
      if (r >= 0) r = m_styleAttrTables.SetTabKinds(id, res.tabKinds, res.tabCount);
    } else if (r >= 0) {
      // A character style gets the marker b1 with its presence bit, and neither tab stops nor
      // borders.
      res.records.line.b[1] = 1;
      res.records.line.b[11] |= 1;
    }
    if (r >= 0) r = m_styleAttrTables.SetCharAttrs(id, c);
    if (r >= 0) r = m_styleAttrTables.SetParaExtra(id, res.records.extra);
    if (r >= 0) r = m_styleAttrTables.SetLineAttrs(id, res.records.line);
    if (r >= 0) r = m_styleAttrTables.SetModeCodes(id, res.records.modes);
    if (r >= 0 && paragraph) r = m_styleAttrTables.SetBorderShade(id, res.records.borders);
  }
  if (r >= 0) {
    r = m_styleAttrTables.WriteStyles(destination);
    // The result 1 only says that no style was registered, which is not a failure.
    if (r == 1) r = 0;
  }
  // Reached after a failure in either pass as well, so the names and tab arrays held by m_styles
  // are released in every case.
  FreeStyleWork();
  return r;
}

}  // namespace docconv
