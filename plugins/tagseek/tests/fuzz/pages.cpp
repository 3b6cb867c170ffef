// Arbitrary bytes as an HTML page through Open, NextBlock in every mode, Close and SearchOnce.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "pel/testing.h"
#include "tagseek.h"
#include "vessel/vessel.h"
#include "wordsplit/wordsplit.h"

namespace {

// Writes each input to one scratch page per process and runs the engine over it through vessel.
// After format detection the page is read in four passes, each with its own stream and mode, and
// then searched once with a small matcher. The results are not checked; the aim is to run the code
// on arbitrary bytes. The process id in the path keeps parallel runs from overwriting each other's
// page.
std::string ScratchFile() {
  static std::string path = [] {
    return pel::testing::RunScratchFolder() + "/tagseek-fuzz-" + std::to_string(getpid()) + ".html";
  }();
  return path;
}

// Visits the entries and discards them, so that a malformed block shows up while it is being read.
void Walk(const TextBlock* block) {
  TextBlockReader reader(block);
  std::u16string_view name;
  const char16_t* value = nullptr;
  uint16_t count = 0;
  while (reader.Next(&name, &value, &count)) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::testing::WriteFile(ScratchFile(), std::string(reinterpret_cast<const char*>(data), size));
  std::string path = ScratchFile();
  std::u16string wide(path.begin(), path.end());
  VesselHandle file = VESSEL_NONE;
  if (VesselOpenFile(VESSEL_NONE, 4, reinterpret_cast<const WCHAR*>(wide.c_str()), &file) < 0) return 0;
  ConvFileKind* format = nullptr;
  if (VesselDetectFormat(file, 0, nullptr, &format, 0) == 0) {
    ConvFileKind html{};
    html.kind = 32;
    std::char_traits<char16_t>::copy(html.name, u"HTML", 5);
    // The mode of each NextBlock comes from the first byte, so modes change between calls too.
    uint32_t modes = size ? data[0] : 3;
    for (uint32_t mode : {3u, 1u, 2u, modes}) {
      VesselHandle stream = VESSEL_NONE;
      ConvFileKind* chosen = nullptr;
      if (VesselOpenEngineStream(0x130001, file, nullptr, format, &stream, &chosen) != 0) break;
      VareParams p{};
      VareStatus st{};
      p.open.mode = mode;
      p.open.streamCount = 1;
      p.open.stream = &stream;
      p.open.format = &html;
      if (tagseek::Call(VARE_OPEN, &p, &st) == 0) {
        for (int n = 0; n < 20000; ++n) {
          // Slides a three-bit window over the first byte: 0x35 gives modes 5, 2, 5, 6 and so on.
          // A fixed pass whose mode equals that byte varies in the same way.
          p.next.mode = mode == modes ? (modes >> (n % 8)) & 7 : mode;
          int32_t r = tagseek::Call(VARE_NEXT_BLOCK, &p, &st);
          if (r != VARE_BLOCK_READY && r != VARE_BLOCK_CUT) {
            // With neither of the two low mode bits set, the end is not taken as final, because a
            // later call may use another mode; the call limit bounds the loop.
            if (r == VARE_NO_MORE_BLOCKS && p.next.mode & 3) break;
            if (r < 0) break;
            continue;
          }
          for (size_t i = 0; i < p.next.bufferCount; ++i) Walk(p.next.buffers[i]);
        }
        tagseek::Call(VARE_CLOSE, &p, &st);
      }
      // Runs even when the open command was refused, since the stream belongs to this loop.
      VesselCloseStream(stream);
      VesselFreeValue(chosen);
    }
    WsMatcher* m = WsCreateMatcher();
    int32_t rule = WsAddRule(m);
    WsAddCondition(m, rule, u"<x", nullptr, 0);
    // One condition without a tag and one bound to the title, so both kinds are present in the
    // search.
    WsAddCondition(m, rule, u"zz", u"<TITLE>", 0);
    VesselHandle stream = VESSEL_NONE;
    ConvFileKind* chosen = nullptr;
    if (VesselOpenEngineStream(0x130001, file, nullptr, format, &stream, &chosen) == 0) {
      VareParams p{};
      VareStatus st{};
      p.once.streamCount = 1;
      p.once.stream = &stream;
      p.once.format = &html;
      p.once.matcher = &m;
      p.once.rule = &rule;
      tagseek::Call(VARE_SEARCH_ONCE, &p, &st);
      VesselCloseStream(stream);
      VesselFreeValue(chosen);
    }
    WsDestroyMatcher(m);
  }
  VesselFreeValue(format);
  VesselCloseFile(file);
  return 0;
}
