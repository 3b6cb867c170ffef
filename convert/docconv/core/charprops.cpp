// The character properties of one source run as the two attribute records of the output
// (single-byte and double-byte characters), on top of the paragraph style: toggles the style
// already sets show as the style's, and the style's font face decides bold and italic.
#include <cstring>

#include "grpprl.h"
#include "units.h"
#include "wordconverter.h"

namespace docconv {
namespace {

// Of the toggle operands only 1 and 0x81 count as on; 0 and 0x80 count as off.
bool On(uint8_t operand) { return operand == 1 || operand == 0x81; }

// Bit fields of the flag word (field 20).
constexpr uint32_t kUnderlineGiven = 1u << 4, kStrikeGiven = 1u << 6, kBorderGiven = 1u << 7;
constexpr uint32_t kSpacingMode = 3u << 8, kScript = 3u << 10, kBaselineGiven = 1u << 13, kKerning = 1u << 15;
constexpr uint32_t kEmphasis = 3u << 24, kBold = 3u << 26, kItalic = 3u << 28, kDiffers = 1u << 31;

// The value is given unshifted and moved to the mask's lowest bit: 2 for kBold sets bit 27 and
// clears bit 26.
void SetBits(uint32_t* word, uint32_t mask, uint32_t value) {
  *word = (*word & ~mask) | ((value << __builtin_ctz(mask)) & mask);
}

}  // namespace

// Expands a short modifier into a one-entry list: the low byte selects the code, the high byte is
// its operand. 0x01AA has low byte 170 and gives 35 08 01, code 0x0835 with operand 1. An unlisted
// low byte leaves the length at 0.
void PrmToGrpprl(uint16_t prm, uint32_t* length, uint8_t out[3]) {
  static const struct {
    uint8_t low;
    uint16_t sprm;
  } kTable[] = {{154, 0x2A0C}, {156, 0x0858}, {158, 0x2859}, {170, 0x0835}, {172, 0x0836},
                {174, 0x0837}, {176, 0x0838}, {178, 0x0839}, {180, 0x083A}, {182, 0x083B},
                {184, 0x083C}, {188, 0x2A3E}, {196, 0x2A42}, {208, 0x2A48}, {230, 0x2A53},
                {232, 0x0854}};
  *length = 0;
  for (const auto& e : kTable) {
    if (e.low != (prm & 0xFF)) continue;
    out[0] = uint8_t(e.sprm);
    out[1] = uint8_t(e.sprm >> 8);
    out[2] = uint8_t(prm >> 8);
    *length = 3;
    return;
  }
}

// Builds everything in the narrow record: the paragraph style first, then the run's own modifiers,
// then those of prm, so later ones win. Only after the final adjustments is it copied to the wide
// record, where font and spacing part. Modifiers come from bytes if the caller gives them,
// otherwise from chpxPos.
int32_t CWordConverter::ConvertCharacterProperties(uint32_t chpxPos, RunAttrs* narrow, RunAttrs* wide, uint8_t,
                                                   uint16_t prm, uint32_t count, const uint8_t* bytes) {
  RunAttrs& a = *narrow;
  InitRunAttributes(narrow);
  InitRunAttributes(wide);
  // 0xFFFF means that no modifier named a font, and goes into the record as it is.
  uint16_t narrowFont = 0xFFFF, wideFont = 0xFFFF;
  m_smallCaps = m_paraStyleSmallCaps;
  m_allCaps = m_paraStyleCaps;
  m_revisionKind = 0;
  m_overrideChar = 0;
  m_pictureLocation = 0xFFFFFFFFu;
  uint16_t relief = 0;
  bool boldAllowed = true, italicAllowed = true;
  StyleCharAttrs style{};
  StyleLineAttrs styleLine{};
  // The style's Far East face: bold (1, 3) or italic (2, 3) already.
  auto takeStyle = [&](uint16_t istd) {
    // Cleared first, because takeStyle can run again for a character style and nothing of the
    // paragraph style may remain.
    style = StyleCharAttrs{};
    styleLine = StyleLineAttrs{};
    m_styleAttrTables.GetCharAttrs(istd, &style);
    m_styleAttrTables.GetLineAttrs(istd, &styleLine);
    const uint32_t face = HasChar(style, kCharFarEast) ? GetChar(style, kCharFarEast) & 3 : 0;
    boldAllowed = !(face == 1 || face == 3);
    italicAllowed = !(face == 2 || face == 3);
  };
  if (m_paraStyle != 0) takeStyle(m_paraStyle);
  auto styleByte = [&](const CSortedPairArray<StyleByte, uint16_t>& table, uint16_t istd) {
    uint32_t i = 0;
    return table.Find(istd, &i) ? table[i].value : uint8_t(0);
  };

  void* chpx = nullptr;
  uint32_t chpxLength = 0;
  const uint8_t* pass1 = bytes;
  uint32_t pass1Length = count;
  if (!count && !bytes && chpxPos) {
    if (int32_t r = m_reader.ReadChpx(chpxPos, &chpxLength, &chpx); r < 0) {
      // The other fields keep their initial values when the read fails.
      narrow->font = wide->font = 0xFFFF;
      return r;
    }
    pass1 = static_cast<const uint8_t*>(chpx);
    pass1Length = chpxLength;
  }
  auto apply = [&](const Sprm& s) {
    const uint8_t b = OperandU8(s);
    switch (s.code) {
      case 0x0800:
        if (On(b)) {
          m_revisionKind = 1;
          a.decoration = uint16_t((a.decoration & ~0x0F00) | 0x0700);
          // Revision marks, shading, border and text colour share decorationColour, so the
          // modifier applied last decides it.
          a.decorationColour = 0x0000FF;
          a.flags |= kStrikeGiven;
        }
        break;
      case 0x0801:
        if (On(b)) {
          m_revisionKind = 2;
          a.colour = a.decorationColour = 0x0000FF;
          a.decoration |= 1;
          a.flags |= kUnderlineGiven;
        }
        break;
      // 2 asks for bold, 3 says that the style's face is bold already, 0 is off. Italic works the
      // same way.
      case 0x0835: SetBits(&a.flags, kBold, On(b) ? (boldAllowed ? 2 : 3) : 0); break;
      case 0x0836: SetBits(&a.flags, kItalic, On(b) ? (italicAllowed ? 2 : 3) : 0); break;
      case 0x0837:
        if (On(b) && !HasChar(style, kCharStrike))
          a.decoration |= 0x0100;
        else
          a.decoration &= uint16_t(~0x0F00);
        a.flags |= kStrikeGiven;
        break;
      case 0x0838: a.outline10 = a.outline11 = On(b) && !HasChar(style, kCharOutline) ? 50 : 255; break;
      case 0x0839: a.relief = On(b) && !HasChar(style, kCharEffect) ? 1 : 0; break;
      case 0x083A: m_smallCaps = On(b) && !styleByte(m_styleSmallCaps, m_paraStyle) ? 1 : 0; break;
      case 0x083B: m_allCaps = On(b) && !styleByte(m_styleCaps, m_paraStyle) ? 1 : 0; break;
      // Only noted here and settled after all modifiers, since the style it is compared with may
      // still change. This code and 0x0858 overwrite each other, also when off.
      case 0x0854: relief = On(b) ? 2 : 0; break;
      case 0x0858: relief = On(b) ? 1 : 0; break;
      case 0x2A0C:
        if (b) {
          a.shading = 100;
          a.decorationColour = ColorIndexToRGB(b);
        } else {
          a.shading = 255;
        }
        break;
      case 0x2A34: SetBits(&a.flags, kEmphasis, b == 1 ? 3 : b == 2 ? 2 : 1); break;
      case 0x2A3E:
        a.decoration &= uint16_t(~0x000F);
        if (b && !HasChar(style, kCharUnderline)) a.decoration |= uint16_t(MapUnderlineKind(b) & 0x0F);
        a.flags |= kUnderlineGiven;
        break;
      case 0x2A42:
        if (b) {
          a.colour = ColorIndexToRGB(b);
        } else {
          a.colour = a.field17 = 0xFFFFFFFFu;
        }
        // The decoration follows the text colour only while it has none of its own.
        if (a.decorationColour == 0xFFFFFFFFu) a.decorationColour = a.colour;
        break;
      case 0x2A48:
        if (b) {
          a.widthScale = a.heightScale = 50;
          SetBits(&a.flags, kScript, b == 1 ? 3 : 1);
        } else {
          a.widthScale = a.heightScale = 0;
          SetBits(&a.flags, kScript, 0);
        }
        break;
      case 0x2A53:
        if (b == 1 && !HasChar(style, kCharStrike)) a.decoration |= 0x0700;
        a.flags |= kStrikeGiven;
        break;
      case 0x4804:
      case 0x4863: m_revisionAuthor = OperandU16(s); break;
      case 0x4845: {
        const int16_t v = int16_t(OperandU16(s));
        if (v) {
          // The sign turns round. The factor is 50 here and 5 for the spacing because this operand
          // is in half-points and that one in twips, ten to a half-point.
          a.baseline = int16_t(-ConvUnits254Per720(50 * v));
          a.flags |= kBaselineGiven;
        } else {
          a.baseline = 0;
          a.flags &= ~kBaselineGiven;
        }
        break;
      }
      case 0x484B:
        if (OperandU16(s))
          a.flags |= kKerning;
        else
          a.flags &= ~kKerning;
        break;
      case 0x4852: {
        const uint16_t v = OperandU16(s);
        // Limited to 50 to 200: 30 becomes 50 and 250 becomes 200.
        a.widthScale = uint8_t(v < 50 ? 50 : v > 200 ? 200 : v);
        a.heightScale = 100;
        break;
      }
      case 0x4866: {
        const uint16_t v = OperandU16(s);
        if (v) {
          uint16_t code = 0;
          uint32_t colour = 0;
          DecodeColorWord(v, &code, &colour);
          a.shading = uint8_t(code);
          a.decorationColour = colour;
        } else {
          a.shading = 255;
        }
        break;
      }
      case 0x4A30: {
        const uint16_t istd = OperandU16(s);
        a.style = istd;
        uint32_t i = 0;
        if (m_styleSmallCaps.Find(istd, &i)) m_smallCaps = m_styleSmallCaps[i].value;
        if (m_styleCaps.Find(istd, &i)) m_allCaps = m_styleCaps[i].value;
        // The new style must be loaded before the checks below, which withdraw bold, italic,
        // strike and underline set by earlier modifiers when the style already has them. Modifiers
        // after this one are compared with the new style.
        if (istd != 0) takeStyle(istd);
        if (!boldAllowed) SetBits(&a.flags, kBold, 0);
        if (!italicAllowed) SetBits(&a.flags, kItalic, 0);
        if ((a.decoration & 0x0F00) && HasChar(style, kCharStrike)) {
          a.decoration &= uint16_t(~0x0F00);
          a.flags &= ~kStrikeGiven;
        }
        if ((a.decoration & 0x000F) && HasChar(style, kCharUnderline)) {
          a.decoration &= uint16_t(~0x000F);
          a.flags &= ~kUnderlineGiven;
        }
        if (styleLine.b[11] & 0x10) SetBits(&a.flags, kEmphasis, 0);
        break;
      }
      case 0x4A43: a.size = uint16_t(ConvUnits254Per720(50 * int32_t(OperandU16(s)))); break;
      // Four times the index leaves the low two bits clear, the bits in which takeStyle finds bold
      // and italic of a style's font.
      case 0x4A4F: narrowFont = uint16_t(4 * OperandU16(s)); break;
      case 0x4A50: wideFont = uint16_t(4 * OperandU16(s)); break;
      case 0x6865: {
        const uint32_t v = OperandU32(s);
        if (v) {
          const uint16_t code = MapStyleCodeBySize((v >> 8) & 0xFF, v & 0xFF);
          // The border code takes the top four bits of decoration; strike and underline keep the
          // lower bits.
          a.decoration = uint16_t((a.decoration & ~0xF000) | ((code & 0x0F) << 12));
          a.decorationColour = ColorIndexToRGB((v >> 16) & 0xFF);
          a.flags |= kBorderGiven;
        } else {
          a.decoration &= uint16_t(~0xF000);
          a.flags &= ~kBorderGiven;
        }
        break;
      }
      case 0x6877: a.decorationColour = OperandU32(s); break;
      case 0x6A03: m_pictureLocation = OperandU32(s); break;
      case 0x6A09:
        if (s.length >= 4) {
          narrowFont = uint16_t(4 * (s.operand[0] | s.operand[1] << 8));
          m_overrideChar = uint16_t(s.operand[2] | s.operand[3] << 8);
        }
        break;
      case 0x8840: {
        const int16_t v = int16_t(OperandU16(s));
        if (v) {
          a.spacing = int16_t(ConvUnits254Per720(5 * v));
          // Bit 9 marks a spacing given by the run. With neither bit 8 nor bit 9 set after all
          // modifiers, the spacing becomes 0 and bit 8 is set.
          a.flags |= 1u << 9;
        } else {
          a.spacing = 0;
          a.flags &= ~(1u << 9);
        }
        break;
      }
      case 0xCA78:
        // The operand starts with its length byte.
        if (s.length >= 2 && s.operand[1] == 1) {
          m_eastAsianLayoutFlags |= 1;
          if (s.length >= 3 && s.operand[2] == 16) m_eastAsianLayoutFlags |= 2;
          if (m_verticalText == 0) {
            a.flags |= 1u << 8;
            a.spacing = -1024;
          }
        }
        break;
      default: break;
    }
  };

  for (CGrpprlWalk walk(pass1, pass1Length);;) {
    Sprm s;
    if (!walk.Next(&s)) break;
    apply(s);
  }
  // apply has copied its values out of the buffer, so it can go before the second pass.
  if (chpx) Val_Free(chpx);
  if (prm) {
    uint32_t length = 0;
    const uint8_t* grpprl = nullptr;
    uint8_t single[3];
    m_reader.FindGrpprl(prm, &length, &grpprl);
    if (!grpprl || !length) {
      // Without a stored list for prm, prm itself is read as one modifier.
      PrmToGrpprl(prm, &length, single);
      grpprl = single;
    }
    for (CGrpprlWalk walk(grpprl, length);;) {
      Sprm s;
      if (!walk.Next(&s)) break;
      apply(s);
    }
  }

  if ((a.flags & kSpacingMode) == 0) {
    a.spacing = 0;
    a.flags |= 1u << 8;
  }
  if (relief) {
    // Compares with the run's own style, or the paragraph's when no modifier set one. The same
    // effect in the style needs no relief here.
    const uint16_t styleEffect = styleByte(m_styleEffect, a.style == 0xFFFF ? m_paraStyle : a.style);
    if (styleEffect == relief) {
      a.relief = 0;
    } else {
      a.relief = 1;
      // White text gets a grey decoration colour.
      if (a.colour == 0xFFFFFF) a.decorationColour = 0xC0C0C0;
    }
  }
  if (a.decoration && a.decorationColour == 0xFFFFFFFFu) a.decorationColour = 0;
  *wide = *narrow;
  // Has to follow the copy, which would otherwise give both records the same font.
  narrow->font = narrowFont;
  wide->font = wideFont;
  // Doubled for double-byte characters: 10 becomes 20. The narrow record is doubled too when East
  // Asian layout flags are set in horizontal text.
  wide->spacing = int16_t(wide->spacing * 2);
  if (m_eastAsianLayoutFlags && m_verticalText == 0) narrow->spacing = int16_t(narrow->spacing * 2);
  // Compared last, so that the final font and spacing count as differences from the defaults.
  if (!(*narrow == m_defaultRunAttrs)) narrow->flags |= kDiffers;
  if (!(*wide == m_defaultRunAttrs)) wide->flags |= kDiffers;
  return 0;
}

// Looks for code 0x2416 among the paragraph's modifiers. Position 0 counts as not in a table with
// status 0; a failed read returns its status and leaves the answer at 0.
int32_t CWordConverter::IsParagraphInTable(uint32_t papxPos, uint8_t* inTable) {
  *inTable = 0;
  if (!papxPos) return 0;
  void* papx = nullptr;
  uint32_t length = 0;
  if (int32_t r = m_reader.ReadPapx(papxPos, &length, &papx); r < 0) return r;
  // The style index comes first, the modifiers after it.
  if (length > 2) {
    CGrpprlWalk walk(static_cast<const uint8_t*>(papx) + 2, length - 2);
    for (Sprm s; walk.Next(&s);)
      if (s.code == 0x2416) {
        *inTable = 1;
        break;
      }
  }
  // Reached after an early break as well, so the buffer is freed on each path that read it.
  Val_Free(papx);
  return 0;
}

}  // namespace docconv
