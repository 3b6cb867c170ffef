// Pages read through vessel and the engine's entry, as a filter host reads them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docfixture/reading.h"
#include "pel/testing.h"
#include "tagseek.h"
#include "vessel/vessel.h"

namespace tst {

using docfixture::Entries;
using docfixture::Entry;

// Reads a page given as bytes through the engine and hands the result to tests as plain values.
// PageStream writes the page to a scratch file and opens a vessel stream on it; Read then opens
// the engine, collects blocks until it reports the end, and closes it. Body builds on Read and
// joins the text. A failed step is recorded as a test failure, not thrown.
struct Block {
  int32_t result = 0;
  uint32_t position = 0;
  uint16_t bodyCount = 0;
  std::vector<Entry> body, tags;
};

// Five units are copied so that the terminating zero comes along.
inline ConvFileKind Html() {
  ConvFileKind k{};
  k.kind = 32;
  std::char_traits<char16_t>::copy(k.name, u"HTML", 5);
  return k;
}

// An open stream over a page written to a scratch file.
struct PageStream {
  explicit PageStream(const std::string& bytes, const std::string& name = "page.html") {
    pel::testing::WriteFile(dir / name, bytes);
    std::string full = dir / name;  // ASCII scratch paths
    std::u16string path(full.begin(), full.end());
    EXPECT_EQ(VesselOpenFile(VESSEL_NONE, 4, reinterpret_cast<const WCHAR*>(path.c_str()), &file), 0);
    void* request = nullptr;
    VesselCreateValue(1, VESSEL_VII, 0, &request);
    *static_cast<uint32_t*>(request) = VESSEL_KEY_FORMAT;
    EXPECT_EQ(VesselDetectFormat(file, 0, request, &detected, 0), 0);
    VesselFreeValue(request);
    EXPECT_EQ(VesselOpenEngineStream(0x130001, file, nullptr, detected, &stream, &chosen), 0);
  }
  // Releases in the reverse order of opening: the stream goes before the file it was opened on.
  ~PageStream() {
    VesselCloseStream(stream);
    VesselFreeValue(chosen);
    VesselFreeValue(detected);
    VesselCloseFile(file);
  }
  // Declared first, so it exists when the constructor writes the page and is destroyed last, after
  // the handles are closed.
  pel::testing::ScratchDir dir;
  VesselHandle file = VESSEL_NONE, stream = VESSEL_NONE;
  ConvFileKind* detected = nullptr;
  ConvFileKind* chosen = nullptr;
};

// Every block of a page read with `mode`, until 2.
inline std::vector<Block> Read(const std::string& bytes, uint32_t mode) {
  PageStream page(bytes);
  ConvFileKind html = Html();
  VareParams p{};
  VareStatus st{};
  p.open.mode = mode;
  p.open.streamCount = 1;
  p.open.stream = &page.stream;
  p.open.format = &html;
  EXPECT_EQ(tagseek::Call(VARE_OPEN, &p, &st), 0);
  std::vector<Block> blocks;
  // The bound ends the test if the engine never reports the end. The same `p` goes through all
  // calls because it carries the engine's context.
  for (int guard = 0; guard < 100000; ++guard) {
    p.next.mode = mode;
    int32_t r = tagseek::Call(VARE_NEXT_BLOCK, &p, &st);
    if (r == VARE_NO_MORE_BLOCKS) {
      EXPECT_EQ(p.next.bufferCount, 0u);
      break;
    }
    EXPECT_GE(r, 0);
    if (r < 0) break;
    EXPECT_EQ(p.next.bufferCount, 2u);
    // Buffer 0 holds the body and buffer 1 the tags; the first unit of the body buffer is its
    // entry count.
    Block b{r, uint32_t(p.next.position), p.next.buffers[0][0], Entries(p.next.buffers[0]), Entries(p.next.buffers[1])};
    blocks.push_back(std::move(b));
  }
  EXPECT_EQ(tagseek::Call(VARE_CLOSE, &p, &st), 0);
  return blocks;
}

// The body text of all blocks run together.
inline std::u16string Body(const std::string& bytes) {
  std::u16string text;
  for (const Block& b : Read(bytes, VARE_MODE_BODY))
    for (const Entry& e : b.body)
      for (const std::u16string& v : e.values) text += v;
  return text;
}

}  // namespace tst
