// The conversion set-up's readers (bookmarks, lists, fonts, the style sheet and the sections,
// revision authors, note references, subdocuments, annotations) over a FIB prefix and a table stream. Input: u32 length of the
// "WordDocument" prefix, its bytes, then the table stream.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "pel/testing.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "wordconverter.h"

namespace {

std::string Scratch() {
  return pel::testing::RunScratchFolder() + "/docconv-setup-fuzz-" + std::to_string(getpid()) + ".stg";
}

VesselHandle g_output = VESSEL_NONE;

void DropOutput() {
  if (g_output != VESSEL_NONE) VesselReleaseStorage(g_output);
  g_output = VESSEL_NONE;
  unlink(Scratch().c_str());
}

// One output storage for the run ("MarkTag" is rewritten each time), removed at exit.
VesselHandle Output() {
  static bool made = [] {
    std::u16string path = pel::cp932::ToUtf16(Scratch()).value_or(u"");
    VesselCreateStorageFile(reinterpret_cast<const WCHAR*>(path.c_str()), 0, &g_output);
    std::atexit(DropOutput);
    return true;
  }();
  (void)made;
  return g_output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t fibLength = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
  data += 4, size -= 4;
  if (fibLength > size) fibLength = uint32_t(size);
  // The prefix stands for the whole "WordDocument" stream too (the sections' SEPXs).
  const docconv::SetUpStreams s{docconv::Span(data, fibLength), docconv::Span(data + fibLength, size - fibLength),
                                docconv::Span(data, fibLength)};
  docconv::CWordConverter c;
  c.ConvertBookmarks(s, Output());
  c.ReadListTables(s);
  c.ConvertFontTable(s);
  c.ConvertSectionLayouts(s, Output());
  c.ReadRevisionAuthors(s);
  c.ReadNoteReferences(s);
  c.ReadSubdocuments(s);
  c.ReadAnnotations(s);
  return 0;
}
