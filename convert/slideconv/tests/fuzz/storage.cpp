// A compound file made of three streams from the input (u32 length and bytes each: "PP40",
// "PowerPoint Document", then the summary information) through the file-kind check, every
// text conversion and the summary copy with the title filter.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "docfixture/docfixture.h"
#include "entries.h"
#include "pel/testing.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"

namespace {

// The process id keeps fuzzers running side by side apart. Within one process the same path serves
// each input in turn.
std::string Scratch(const char* what) {
  return pel::testing::RunScratchFolder() + "/slideconv-fuzz-" + std::to_string(getpid()) + what;
}

// The name is copied without a length limit, so it must be shorter than k.name; the zeroed rest
// then terminates it.
ConvFileKind Kind(uint16_t kind, uint16_t cls, std::u16string_view name, uint16_t major) {
  ConvFileKind k{};
  k.kind = kind;
  k.cls = cls;
  for (size_t i = 0; i < name.size(); ++i) k.name[i] = name[i];
  k.major = major;
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string pp40, document, summary;
  const uint8_t* p = data;
  size_t n = size;
  if (!docfixture::TakeChunk(p, n, &pp40) || !docfixture::TakeChunk(p, n, &document)) return 0;
  // The summary takes whatever follows the two chunks and has no length of its own.
  summary.assign(reinterpret_cast<const char*>(p), n);
  std::vector<docfixture::Node> streams;
  // An empty part leaves its stream out altogether, so the conversions also meet files that lack
  // the stream they look for.
  if (!pp40.empty()) streams.emplace_back(u"PP40", false, pp40);
  if (!document.empty()) streams.emplace_back(u"PowerPoint Document", false, document);
  // The hex escape ends before the S because S is no hex digit.
  if (!summary.empty()) streams.emplace_back(u"\x05SummaryInformation", false, summary);
  const std::string path = Scratch(".ppt");
  if (!docfixture::WriteCompound(path, GUID{}, 0, streams)) return 0;
  std::u16string wide = pel::cp932::ToUtf16(path).value_or(u"");
  VesselHandle source = VESSEL_NONE;
  if (VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), VESSEL_MODE_READ, &source) < 0) return 0;
  ConvFileKind kind = Kind(0x10, 18, u"", 0);
  ConvFileKind* out = nullptr;
  void* property = nullptr;
  slideconv::CheckFileKind(source, &kind, &out, &property);
  VesselFreeValue(property);
  VesselHandle file = VESSEL_NONE, text = VESSEL_NONE;
  ConvFileKind* format = nullptr;
  ConvFileKind* chosen = nullptr;
  // Each step needs the handle or format from the one before. If one fails, the conversions are
  // skipped and the cleanup below still runs, testing the handles first.
  if (VesselCreateTempFile(reinterpret_cast<const WCHAR*>(u"scf???.tmp"), 0, &file) >= 0 &&
      VesselDetectFormat(file, 0, nullptr, &format, 0) >= 0 &&
      VesselOpenEngineStream(0x130001, file, nullptr, format, &text, &chosen) >= 0) {
    ConvFileKind target = Kind(0x20, 0, u"Text", 0);
    // Each version runs on the same source whichever streams it holds, and all three write to the
    // same output stream, which isn't reset in between.
    for (uint16_t major : {4, 7, 8}) {
      ConvFileKind from = Kind(0x10, 18, u"MS PowerPoint", major);
      slideconv::Convert(source, text, &from, &target);
    }
  }
  VesselFreeValue(chosen);
  VesselFreeValue(format);
  void* tempPath = nullptr;
  if (file != VESSEL_NONE) VesselFilePath(file, 0, 0, &tempPath);
  if (text != VESSEL_NONE) VesselCloseStream(text);
  if (file != VESSEL_NONE) VesselCloseFile(file);
  if (tempPath) VesselDeleteFile(-1, 0, static_cast<WCHAR*>(tempPath));
  VesselFreeValue(tempPath);
  VesselReleaseStorage(source);
  // Removed only after the storage opened on it has been released, and before the next input
  // reuses the path.
  unlink(path.c_str());
  return 0;
}
