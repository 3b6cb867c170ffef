// The text-in-shape layout of the presentation build: a shape's text laid out in its text
// rectangle as one kind-22 text object through the writer. Lines break where the text has CR or
// VT (one paragraph each, one run of the default font); the figure model wraps lines within the
// frame when the wrap flag asks for it. Styles map as: the size in points into the character
// attributes, a centred flag (bit 0 of the flags) into the paragraph alignment; the ruler values
// go to the record as they are. The run colour is the character attributes' third word.
#pragma once

#include <cstdint>
#include <string_view>

#include "figbuild/figbuilder.h"
#include "figdocwriter.h"

namespace slideconv {

struct TextFrame {
  figbuild::FigPoint topLeft{}, bottomRight{};  // figure units
  std::u16string_view text;
  int32_t size = 24;
  uint16_t flags = 0;
  const int32_t* ruler = nullptr;  // ten values, or null for zeros
  uint16_t frameFlags = 0;         // bit 0 no wrap, bit 1 vertical flow
  uint32_t colour = 0;
  const char16_t* face = nullptr;  // null: the default font
};

// 1 when the text object was added (or dropped at a writer limit), 0 when the writer failed.
int LayoutTextFrame(CFigureDocWriter& w, const TextFrame& frame);

}  // namespace slideconv
