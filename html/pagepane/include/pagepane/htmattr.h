// Reading a tag's attribute text and converting its values.
#pragma once

#include "pagepane/api.h"
#include "user/types.h"

// Attribute codes of the vocabulary that the tag actions read.
enum : DWORD {
  HTM_ATTR_NAME = 1,
  HTM_ATTR_ALIGN = 4,
  HTM_ATTR_SRC = 5,
  HTM_ATTR_COMPACT = 8,
  HTM_ATTR_WIDTH = 9,
  HTM_ATTR_HEIGHT = 10,
  HTM_ATTR_TYPE = 13,
  HTM_ATTR_VALUE = 14,
  HTM_ATTR_SIZE = 16,
  HTM_ATTR_COLOR = 62,
  HTM_ATTR_FACE = 63,
  HTM_ATTR_CLEAR = 52,
};

// Alignment codes of attribute values (not the vocabulary's value codes: top and middle differ).
enum : int {
  HTM_ALIGN_NONE = 0,
  HTM_ALIGN_BOTTOM = 1,
  HTM_ALIGN_TOP = 2,
  HTM_ALIGN_MIDDLE = 3,
  HTM_ALIGN_BASELINE = 4,
  HTM_ALIGN_LEFT = 5,
  HTM_ALIGN_RIGHT = 6,
  HTM_ALIGN_CENTER = 7,
  HTM_ALIGN_TEXTTOP = 10,
  HTM_ALIGN_ABSMIDDLE = 11,
  HTM_ALIGN_ABSBOTTOM = 12,
};

// The next attribute of the text at cursor: name and value (null without "=") cut in place.
// 1 when more may follow, 0 when the text ended with this attribute or held none (then both
// outputs are null).
PAGEPANE_API int HtmParseAttribute(char*& cursor, char*& name, char*& value);
// Lower-cases the value in place.
PAGEPANE_API int HtmAlignFromValue(char* text);
// Cut at the last "%" (percent 1); value = atoi of the rest, clamped to 32 bits. 1 when the
// value is not 0; an empty text changes nothing and gives 0.
PAGEPANE_API int HtmParseLength(char* text, LONG& value, int& percent);
// Palette-relative (0x2000000 added) unless plain.
PAGEPANE_API COLORREF HtmColorFromValue(char* text, int plain);
// The next item of a list separated by commas and blanks; 0 when none is left. The item is cut
// in place; rest moves past its separator.
PAGEPANE_API int HtmNextListItem(char*& rest, char*& item);
// atoi without its overflow: the value clamped to the 32-bit range.
PAGEPANE_API LONG HtmAtoi(const char* text);
