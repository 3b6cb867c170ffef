// wpout-selftest OUT.stg: a compound file with "DocumentText" (one text block under key 0),
// "LayoutBoxText" (boxes 2, 1, 3 and 4, inserted in that order), "MarkTag" (names "A" and
// "Seventh") and "Note" (one comment of three characters), each written through the
// writers' own operations. Exit 0 done, 1 failed, 2 usage.
#include <cstdio>
#include <cstring>
#include <string>

#include "byteorder.h"
#include "marktag.h"
#include "tagged.h"
#include "textstream.h"
#include "win32/codepage.h"

using namespace docconv;

namespace {

std::u16string BigEndian(std::u16string s) {
  SwapWideStringBytes(s.data());
  return s;
}

int32_t WriteDocumentText(VesselHandle root) {
  CTaggedTableStream table;
  std::u16string text = BigEndian(u"本文の一行目\r二行目\r");
  int32_t r = AppendTextBlock(&table, 0, text.data(), uint32_t(text.size()), "\x1c\x01\x1f", 3);
  VesselHandle stream = VESSEL_NONE;
  if (r >= 0) r = Stg_OpenStreamMode1(root, u"DocumentText", &stream);
  if (r >= 0) r = table.Write(stream);
  if (stream != VESSEL_NONE) Stg_ReleaseStream(stream);
  return r;
}

// Box 2 (inserted first) is empty: a 12-byte block; box 1's 122 characters fill one block;
// box 3 takes 257 bytes (two blocks), so box 4 starts 512 bytes after it.
int32_t WriteLayoutBoxes(VesselHandle root) {
  CVesselItemList boxes;
  std::u16string full = BigEndian(std::u16string(122, u'枠')), last = BigEndian(u"末");
  int32_t r = boxes.Insert(2, nullptr, 0, nullptr, 0);
  if (r >= 0) r = boxes.Insert(1, full.data(), uint32_t(full.size()), nullptr, 0);
  if (r >= 0) r = boxes.Insert(3, full.data(), uint32_t(full.size()), "\x01", 1);
  if (r >= 0) r = boxes.Insert(4, last.data(), uint32_t(last.size()), nullptr, 0);
  return r < 0 ? r : boxes.WriteLayoutBoxText(root);
}

int32_t WriteMarkTag(VesselHandle root) {
  CMarkTagTable tags;
  int32_t r = tags.Add(0, u"A");
  if (r >= 0) r = tags.Add(1, u"Seventh");
  return r < 0 ? r : tags.Write(root);
}

int32_t WriteNote(VesselHandle root) {
  uint8_t descriptor[138] = {};
  CVesselItemArray2 notes;
  int32_t r = notes.Insert(MakeNoteRecord(0, descriptor, 3), u"abc", 3);
  return r < 0 ? r : notes.WriteNote(root);
}

}  // namespace

int main(int argc, char** argv) {
  // An option is no file name: "--help" asks for the usage, never for a file of that name.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: wpout-selftest OUT.stg\n");
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: wpout-selftest OUT.stg\n");
    return 2;
  }
  std::string name = pel::cp932::FromUtf8(argv[1]).value_or(argv[1]);
  std::u16string path = pel::cp932::ToUtf16(name).value_or(u"");
  VesselHandle root = VESSEL_NONE;
  int32_t r = VesselCreateStorageFile(reinterpret_cast<const WCHAR*>(path.c_str()), 0, &root);
  struct {
    const char* stream;
    int32_t (*write)(VesselHandle);
  } steps[] = {{"DocumentText", WriteDocumentText},
               {"LayoutBoxText", WriteLayoutBoxes},
               {"MarkTag", WriteMarkTag},
               {"Note", WriteNote}};
  for (const auto& step : steps) {
    if (r < 0) break;
    if ((r = step.write(root)) < 0) std::fprintf(stderr, "wpout-selftest: %s (0x%08X)\n", step.stream, unsigned(r));
  }
  if (root != VESSEL_NONE) {
    int32_t saved = VesselReleaseStorage(root);
    if (r >= 0) r = saved;
  }
  if (r < 0) {
    std::fprintf(stderr, "wpout-selftest: failed (0x%08X)\n", unsigned(r));
    return 1;
  }
  return 0;
}
