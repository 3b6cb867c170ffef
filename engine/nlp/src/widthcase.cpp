// Width and case normalisation of Shift-JIS text: ASCII and half-width katakana become their
// code page 932 full-width forms, capital letters small.
#include <cstdint>

#include "nlp/nlpenv.h"
#include "win32/codepage.h"

namespace orvane {

namespace {

// Code page 932 codes of U+FF01 to U+FF5E, the full-width forms of 0x21 to 0x7E.
constexpr uint16_t kFullWidthAscii[94] = {
    0x8149, 0xEEFC, 0x8194, 0x8190, 0x8193, 0x8195, 0xEEFB, 0x8169, 0x816A, 0x8196, 0x817B, 0x8143,
    0x817C, 0x8144, 0x815E, 0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256, 0x8257,
    0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148, 0x8197, 0x8260, 0x8261, 0x8262, 0x8263,
    0x8264, 0x8265, 0x8266, 0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E, 0x826F,
    0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276, 0x8277, 0x8278, 0x8279, 0x816D, 0x815F,
    0x816E, 0x814F, 0x8151, 0x814D, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287, 0x8288,
    0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F, 0x8290, 0x8291, 0x8292, 0x8293, 0x8294,
    0x8295, 0x8296, 0x8297, 0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8160,
};

// Code page 932 codes of the compatibility forms of 0xA1 to 0xDF (U+FF61 to U+FF9F); the
// two sound marks become the spacing marks 0x814A and 0x814B.
constexpr uint16_t kFullWidthKana[63] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8383,
    0x8385, 0x8387, 0x8362, 0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E,
    0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, 0x8360, 0x8363, 0x8365, 0x8367,
    0x8369, 0x836A, 0x836B, 0x836C, 0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E,
    0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A, 0x838B, 0x838C, 0x838D, 0x838F,
    0x8393, 0x814A, 0x814B,
};

constexpr unsigned char kVoicedMark = 0xDE;
constexpr unsigned char kSemiVoicedMark = 0xDF;

using pel::cp932::IsLeadByte;

// A double-byte character that the conversion leaves as it is (anything but a full-width
// capital letter).
bool StaysAsItIs(unsigned char lead, unsigned char trail) {
  if (lead == 0x82) return trail < 0x60 || trail > 0x79;
  return IsLeadByte(lead);
}

// Half-width katakana with a voiced full-width form: ｳ, ｶ to ｺ, ｻ to ｿ, ﾀ to ﾄ, ﾊ to ﾎ. In
// code page 932 the voiced form follows its plain form, except ヴ.
uint16_t VoicedForm(unsigned char c) {
  if (c == 0xB3) return 0x8394;
  if ((c >= 0xB6 && c <= 0xC4) || (c >= 0xCA && c <= 0xCE)) return static_cast<uint16_t>(kFullWidthKana[c - 0xA1] + 1);
  return 0;
}

// What a byte below 0x80 becomes under the two switches that bear on it, by
// EngCaseInsensitive * 2 + EngMBInsensitive: a two-byte code, else the byte to write (itself or
// its small letter).
struct AsciiForms {
  uint16_t of[0x80];
};
constexpr AsciiForms MakeAsciiForms(bool lowerLetters, bool wideAscii) {
  AsciiForms t{};
  for (int c = 0; c < 0x80; ++c) {
    const int folded = lowerLetters && c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    uint16_t form = static_cast<uint16_t>(c);  // controls and DEL are copied
    if (c == 0x20) {
      form = 0x8140;
    } else if (c > 0x20 && c < 0x7F) {
      if (!wideAscii) form = static_cast<uint16_t>(folded);
      else if (folded == 0x22) form = 0x8168;
      else if (folded == 0x27) form = 0x8166;
      else if (folded == 0x5C) form = 0x818F;
      else form = kFullWidthAscii[folded - 0x21];
    }
    t.of[c] = form;
  }
  return t;
}
constexpr AsciiForms kAsciiForms[4] = {MakeAsciiForms(false, false), MakeAsciiForms(false, true),
                                       MakeAsciiForms(true, false), MakeAsciiForms(true, true)};

char* PutCode(char* out, uint16_t code) {
  *out++ = static_cast<char>(code >> 8);
  *out++ = static_cast<char>(code & 0xFF);
  return out;
}

}  // namespace

uint32_t NormalizeWidthAndCase(const char* source, char* destination, uint32_t length) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(source);
  uint32_t i = 0;
  while (i + 1 < length && StaysAsItIs(in[i], in[i + 1])) i += 2;
  if (i == length) return (length & 0xFFFF0000u) | kTextUnchanged;

  char* out = destination;
  for (uint32_t k = 0; k < i; ++k) *out++ = static_cast<char>(in[k]);
  const bool lowerLetters = nlpenv::EngCaseInsensitive != 0;
  const bool wideAscii = nlpenv::EngMBInsensitive != 0;
  const bool wideKana = nlpenv::KanaMBInsensitive != 0;
  const uint16_t* const ascii = kAsciiForms[(lowerLetters ? 2 : 0) + (wideAscii ? 1 : 0)].of;
  while (i < length) {
    const unsigned char c = in[i];
    // A lead byte takes its trail byte with it; one at the very end stands alone.
    if (IsLeadByte(c) && i + 1 < length) {
      unsigned char trail = in[i + 1];
      if (lowerLetters && c == 0x82 && trail >= 0x60 && trail <= 0x79) trail = static_cast<unsigned char>(trail + 0x21);
      *out++ = static_cast<char>(c);
      *out++ = static_cast<char>(trail);
      i += 2;
    } else if (c < 0x80) {
      const uint16_t form = ascii[c];
      if (form >= 0x100)
        out = PutCode(out, form);
      else
        *out++ = static_cast<char>(form);
      ++i;
    } else if (c >= 0xA1 && c <= 0xDF && wideKana) {
      unsigned char next = i + 1 < length ? in[i + 1] : 0;
      uint16_t voiced = next == kVoicedMark ? VoicedForm(c) : 0;
      if (voiced) {
        out = PutCode(out, voiced);
        i += 2;
      } else if (next == kSemiVoicedMark && c >= 0xCA && c <= 0xCE) {
        out = PutCode(out, static_cast<uint16_t>(3 * c + 0x8112));
        i += 2;
      } else {
        out = PutCode(out, kFullWidthKana[c - 0xA1]);
        ++i;
      }
    } else {
      *out++ = static_cast<char>(c);
      ++i;
    }
  }
  return static_cast<uint32_t>(out - destination);
}

}  // namespace orvane
