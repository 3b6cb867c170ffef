// The engine's fixed tables.
#pragma once

#include <string_view>

namespace tagseek {

// The break kind of a block tag (upper-cased name, "/" for an end tag): 0 = U+001B, 1 = U+000A,
// 2 = U+000A then U+001B; -1 when the tag does not end a block.
inline int BlockKind(std::u16string_view name) {
  // Names are compared exactly, so callers must pass them in upper case; "br" would give -1.
  struct Row {
    std::u16string_view name;
    int kind;
  };
  // Start and end tags are separate rows, and a form that is not listed does not break: "/TD" is
  // here but "TD" is not, so a table cell ends a block only at its end tag. The two forms may also
  // differ in kind, as "LEGEND" with 0 and "/LEGEND" with 2.
  static constexpr Row kRows[] = {
      {u"TITLE", 0},     {u"/TITLE", 0},     {u"LH", 0},          {u"/CAPTION", 0},    {u"/TH", 0},
      {u"/TD", 0},       {u"/THEAD", 0},     {u"/TFOOT", 0},      {u"INPUT", 0},       {u"IFRAME", 0},
      {u"/IFRAME", 0},   {u"BUTTON", 0},     {u"LEGEND", 0},      {u"DEL", 0},         {u"/DEL", 0},
      {u"S", 0},         {u"/S", 0},         {u"STRIKE", 0},      {u"/STRIKE", 0},     {u"SPACER", 0},
      {u"TAB", 0},       {u"RT", 0},         {u"/RT", 0},         {u"MARQUEE", 0},     {u"/MARQUEE", 0},
      {u"LAYER", 0},     {u"/LAYER", 0},     {u"ILAYER", 0},      {u"/ILAYER", 0},     {u"MULTICOL", 0},
      {u"/MULTICOL", 0}, {u"FIGTEXT", 0},    {u"/FIGTEXT", 0},    {u"FN", 0},          {u"/FN", 0},
      {u"FOOTNOTE", 0},  {u"/FOOTNOTE", 0},  {u"MARGIN", 0},      {u"/MARGIN", 0},     {u"H1", 1},
      {u"H2", 1},        {u"H3", 1},         {u"H4", 1},          {u"H5", 1},          {u"H6", 1},
      {u"H7", 1},        {u"/H1", 1},        {u"/H2", 1},         {u"/H3", 1},         {u"/H4", 1},
      {u"/H5", 1},       {u"/H6", 1},        {u"/H7", 1},         {u"BR", 1},          {u"WBR", 1},
      {u"P", 2},         {u"/P", 2},         {u"HR", 2},          {u"OL", 2},          {u"/OL", 2},
      {u"UL", 2},        {u"/UL", 2},        {u"MENU", 2},        {u"/MENU", 2},       {u"DIR", 2},
      {u"/DIR", 2},      {u"LI", 2},         {u"DL", 2},          {u"/DL", 2},         {u"DT", 2},
      {u"DD", 2},        {u"TABLE", 2},      {u"/TABLE", 2},      {u"OPTION", 2},      {u"SELECT", 2},
      {u"/SELECT", 2},   {u"TEXTAREA", 2},   {u"/TEXTAREA", 2},   {u"DIV", 2},         {u"/DIV", 2},
      {u"BLOCKQUOTE", 2}, {u"/BLOCKQUOTE", 2}, {u"ISINDEX", 2},   {u"FIELDSET", 2},    {u"/FIELDSET", 2},
      {u"/LEGEND", 2},   {u"BQ", 2},         {u"/BQ", 2},
  };
  // Adding or removing a row fails to compile until this number is changed with it.
  static_assert(std::size(kRows) == 88);
  // A linear search that runs once for each completed tag in Markup, where only the sign of the
  // result matters.
  for (const Row& r : kRows)
    if (r.name == name) return r.kind;
  return -1;
}

// The character of an entity name (upper-cased, without "&" and ";"), 0 when it has none.
inline char16_t EntityChar(std::u16string_view name) {
  // The comparison is exact, so "lt" gives 0 just like an unknown name. As 0 means none, no entity
  // can stand for U+0000 here.
  if (name == u"QUOT") return u'"';
  if (name == u"AMP") return u'&';
  if (name == u"LT") return u'<';
  if (name == u"GT") return u'>';
  return 0;
}

}  // namespace tagseek
