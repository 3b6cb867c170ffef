// A Word97 document from its streams through the reader, the drawing tables, the pictures
// at every CP, the text target and the word-processor target. Input: u32 length of "WordDocument", its bytes, u32
// length of the table stream, its bytes, then the "Data" stream.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "converters.h"
#include "docfixture/docfixture.h"
#include "drawing.h"
#include "pel/testing.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "wordblock.h"
#include "wordreader.h"

namespace {

// One path per process: the id separates parallel fuzzers, and each input writes the same file
// anew.
std::string Scratch(const char* what) {
  return pel::testing::RunScratchFolder() + "/docconv-fuzz-" + std::to_string(getpid()) + what;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string word, table, extra;
  const uint8_t* p = data;
  size_t n = size;
  // The second chunk is tried only when the first was there, since p and n move past each one
  // taken. Whatever follows both becomes the "Data" stream.
  if (!docfixture::TakeChunk(p, n, &word) || !docfixture::TakeChunk(p, n, &table)) return 0;
  extra.assign(reinterpret_cast<const char*>(p), n);
  // A flag in the FIB chooses between the two table streams. Giving both names the same bytes lets
  // the table chunk be reached whichever way the fuzzer sets that flag.
  std::vector<docfixture::Node> streams = {docfixture::Node(u"WordDocument", false, word),
                                           docfixture::Node(u"1Table", false, table),
                                           docfixture::Node(u"0Table", false, table)};
  // Left out when no bytes remain, so the readers also meet a document without this stream.
  if (!extra.empty()) streams.emplace_back(u"Data", false, extra);
  const std::string path = Scratch(".doc");
  if (!docfixture::WriteCompound(path, GUID{}, 0, streams)) return 0;
  std::u16string wide = pel::cp932::ToUtf16(path).value_or(u"");
  VesselHandle source = VESSEL_NONE;
  if (VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), VESSEL_MODE_READ, &source) < 0) return 0;
  {
    docconv::CWordDocReader reader;
    if (reader.Open(source) >= 0) {
      // The total comes from the input and may be huge; the cap of 4096 positions bounds the time
      // of a run.
      for (uint32_t cp = 0; cp < reader.TotalCp() && cp < 4096; ++cp) {
        docconv::TextRun run{};
        if (!reader.FindRun(int32_t(cp), &run)) continue;
        uint32_t length = 0;
        void* bytes = nullptr;
        // A position of 0 counts as no property block. The buffer is the caller's after a
        // successful read, and both reads share the variable, so each frees its own before the
        // next begins.
        if (run.chpxPos && reader.ReadChpx(run.chpxPos, &length, &bytes) >= 0) docconv::Val_Free(bytes);
        if (run.papxPos && reader.ReadPapx(run.papxPos, &length, &bytes) >= 0) docconv::Val_Free(bytes);
      }
    }
    docconv::CShapeReader shapes;
    if (shapes.LoadDrawingTables(source) >= 0) {
      // The range does not depend on the text's length, so in a short document positions past its
      // end are asked for as well.
      for (int32_t cp = 0; cp < 256; ++cp) {
        // In Word text character 1 stands for an inline picture and character 8 for a drawn
        // object; the two are looked up with different third arguments, 0 and -1.
        for (int16_t ch : {int16_t(1), int16_t(8)}) {
          docconv::PictureDescriptor d;
          int32_t anchor = 0;
          shapes.FindPictureAtCp(ch, cp, ch == 1 ? 0 : -1, &d, &anchor, nullptr);
          // The call's result is not looked at; the descriptor's pointers say what was handed
          // over, and each is freed by itself because one can be set without the other.
          if (d.data) docconv::Val_Free(d.data);
          if (d.effectText) docconv::Val_Free(d.effectText);
        }
      }
    }
  }
  VesselHandle out = VESSEL_NONE;
  // The output storage is shared by every run of the process, so the stream "Out" is opened again
  // for each input.
  if (wordblock::Output() != VESSEL_NONE && docconv::Stg_OpenStreamMode1(wordblock::Output(), u"Out", &out) >= 0) {
    docconv::CTextConverter converter;
    converter.Run(source, out);
    VesselReleaseStream(out);
  }
  // Tested again apart from the stream, so the word-processor target still runs when "Out" could
  // not be opened.
  if (wordblock::Output() != VESSEL_NONE) {
    docconv::CWordConverter converter;
    converter.Run(source, wordblock::Output());
  }
  // The readers above have left their scope and both converters are gone by now, so nothing still
  // uses the source when it is released.
  VesselReleaseStorage(source);
  unlink(path.c_str());
  return 0;
}
