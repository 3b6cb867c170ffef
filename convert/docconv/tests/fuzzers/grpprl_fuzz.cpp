// Property modifier lists through the shared walk, the character conversion and the paragraph
// conversion with its table rows. Input: u16 prm, then the modifiers. For the paragraph the
// modifiers stand in a document's piece table (and its data stream, for a huge PAPX); the prm's
// high byte is the number of cells already output, its bit 1 the vertical-text flag.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "docfixture/word97.h"
#include "grpprl.h"
#include "pel/testing.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "wordconverter.h"

namespace {

void ParagraphOf(const uint8_t* data, uint32_t n, uint16_t prm) {
  const std::string path = pel::testing::RunScratchFolder() + "/docconv-grpprl-" + std::to_string(getpid()) + ".doc";
  docfixture::Word97 d;
  d.pieces = {{u"a\rb\r", false}};
  const std::string bytes(reinterpret_cast<const char*>(data), n < 0xFFF0 ? n : 0xFFF0);
  d.grpprls = {bytes};
  d.data = bytes;
  d.papxCuts = {0, 4};
  if (!docfixture::WriteWord97(path, d)) return;
  std::u16string wide = pel::cp932::ToUtf16(path).value_or(u"");
  VesselHandle doc = VESSEL_NONE;
  if (VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), VESSEL_MODE_READ, &doc) >= 0) {
    docconv::CWordConverter c;
    if (c.m_reader.Open(doc) >= 0 && c.m_data.OpenDataStream(doc) >= 0) {
      c.m_cellCounter = uint16_t(prm >> 8);
      c.m_verticalText = (prm >> 1) & 1;
      c.m_paraEndCp = 4;
      docconv::CCellValueList aligns, styles;
      uint8_t mark = 0;
      for (int32_t line : {0, 3}) c.ConvertParagraphProperties(0, line, 1, &mark, 1, &aligns, &styles);
      uint8_t plain = 0;
      c.IsPlainParagraphBoundary(0, &plain);
    }
    VesselReleaseStorage(doc);
  }
  unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint16_t prm = uint16_t(data[0] | data[1] << 8);
  data += 2, size -= 2;
  const uint32_t n = uint32_t(size);
  uint32_t total = 0;
  docconv::CGrpprlWalk walk(data, n);
  for (docconv::Sprm s; walk.Next(&s);) {
    if (s.operand < data || s.operand + s.length > data + n) std::abort();
    total += s.length + 2;
  }
  if (total > n) std::abort();
  static const uint8_t kNone = 0;
  docconv::CWordConverter c;
  docconv::RunAttrs narrow, wide;
  // Without a document the reader knows no complex prm: only simple ones apply.
  c.ConvertCharacterProperties(0, &narrow, &wide, 0, uint16_t(prm & 0xFFFE), n, n ? data : &kNone);
  uint8_t inTable = 0;
  c.IsParagraphInTable(0, &inTable);
  ParagraphOf(data, n, prm);
  return 0;
}
