// Dialog templates read and written byte by byte, in the short (DLGTEMPLATE) and the extended
// (DLGTEMPLATEEX) form. Every read is bounded by the end of the template's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win32/types.h"

struct QvDlgTemplateHeader {
  const BYTE* tmpl = nullptr;
  DWORD style = 0, exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD count = 0;
  WORD version = 0, signature = 0;  // extended form only
  DWORD helpId = 0;
  const BYTE* menu = nullptr;  // each entry 0xFFFF + ordinal, or a terminated UTF-16 text
  const BYTE* cls = nullptr;
  const BYTE* title = nullptr;
  const BYTE* font = nullptr;  // with DS_SETFONT only: the point size (and, extended, more)
  const BYTE* face = nullptr;
  DWORD size = 0;  // rounded up to a multiple of 4
  const BYTE* firstItem = nullptr;
  bool extended = false;
  const BYTE* end = nullptr;  // the bound every read keeps to
};

struct QvDlgTemplateItem {
  const BYTE* source = nullptr;
  DWORD id = 0;
  DWORD style = 0, exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD helpId = 0;
  const BYTE* cls = nullptr;
  const BYTE* title = nullptr;
  WORD dataLength = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;  // 0: the item leaves the rewritten template
  DWORD padding = 0;
  BOOL extended = FALSE;
  // A class replaced by the kit (a resolved CLSID) points into this.
  std::u16string ownClass;
};

// An entry's length in bytes (4 for an ordinal, the text and its terminator otherwise), 0
// when it does not end before `end`.
size_t QvTemplateEntrySize(const BYTE* entry, const BYTE* end);
// The entry as text ("#n" style is not made: ordinal entries give an empty text) and ordinal.
std::u16string QvTemplateEntryText(const BYTE* entry);
WORD QvTemplateEntryOrdinal(const BYTE* entry);  // 0 for a text

bool QvReadTemplateHeader(const void* tmpl, size_t size, QvDlgTemplateHeader* out);
// Reads the item at `at`; false when it does not fit before the header's end.
bool QvReadTemplateItem(const QvDlgTemplateHeader& header, const BYTE* at, QvDlgTemplateItem* out);
// All items in order; false when any does not fit.
bool QvReadTemplateItems(const QvDlgTemplateHeader& header, std::vector<QvDlgTemplateItem>* out);
// The bytes the whole template takes (header and items as read).
size_t QvTemplateSize(const QvDlgTemplateHeader& header, const std::vector<QvDlgTemplateItem>& items);

// Appends the header in its own form and returns the header size that was read; the entries
// and the font are copied as they stand, then padding to a multiple of 4.
DWORD QvWriteTemplateHeader(const QvDlgTemplateHeader& header, std::vector<BYTE>* out);
// Appends the item (nothing for size 0) and returns the bytes written, a multiple of 4.
DWORD QvWriteTemplateItem(const QvDlgTemplateItem& item, std::vector<BYTE>* out);
// A copy of the template with DS_SETFONT and this face and point size (0: the default size).
std::vector<BYTE> QvTemplateWithFont(const QvDlgTemplateHeader& header, const std::vector<QvDlgTemplateItem>& items,
                                     const std::u16string& face, WORD points);
