// The conversion set-up's readers (bookmarks, lists, fonts, the style sheet and the sections,
// revision authors, note references, subdocuments, annotations) over a FIB prefix and a table stream. Input: u32 length of the
// "WordDocument" prefix, its bytes, then the table stream.
#include <cstdint>

#include "wordblock.h"
#include "wordconverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t fibLength = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
  data += 4, size -= 4;
  if (fibLength > size) fibLength = uint32_t(size);
  // The prefix stands for the whole "WordDocument" stream too (the sections' SEPXs).
  const docconv::SetUpStreams s{docconv::Span(data, fibLength), docconv::Span(data + fibLength, size - fibLength),
                                docconv::Span(data, fibLength)};
  docconv::CWordConverter c;
  c.ConvertBookmarks(s, wordblock::Output());
  c.ReadListTables(s);
  c.ConvertFontTable(s);
  c.ConvertSectionLayouts(s, wordblock::Output());
  c.ReadRevisionAuthors(s);
  c.ReadNoteReferences(s);
  c.ReadSubdocuments(s);
  c.ReadAnnotations(s);
  return 0;
}
