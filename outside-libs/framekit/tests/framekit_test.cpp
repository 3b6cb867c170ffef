// The archive reader over a storage stream: little-endian values across its buffer, skips and
// the end of the stream.
#include <gtest/gtest.h>

#include "com/com.h"
#include "framekit/framekit.h"
#include "pel/testing.h"
#include "win32/codepage.h"

namespace {

// Writes 109 bytes to a stream in a new compound file, then opens the same file through the Vessel
// calls and reads it back with ArchiveReader. The storage is opened for exclusive use, so the
// writing side releases its stream and root before the reading side starts. Both readers work on
// one stream handle and share its position.
TEST(FramekitArchive, ValuesSkipsAndTheEnd) {
  pel::testing::ScratchDir dir;
  std::string path = dir / "archive.bin";
  std::u16string wide(path.begin(), path.end());
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(reinterpret_cast<const WCHAR*>(wide.c_str()),
                             STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root),
            S_OK);
  IStream* s = nullptr;
  ASSERT_EQ(root->CreateStream(u"Data", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s), S_OK);
  std::string bytes = "\x01\x02\x03\x04\x05\x06\x07";
  bytes += std::string(100, 'x') + "\xAA\xBB";
  ULONG written = 0;
  s->Write(bytes.data(), ULONG(bytes.size()), &written);
  s->Release();
  root->Commit(0);
  root->Release();

  VesselHandle file = VESSEL_NONE, stream = VESSEL_NONE;
  ASSERT_EQ(VesselOpenFile(VESSEL_NONE, 4, reinterpret_cast<const WCHAR*>(wide.c_str()), &file), 0);
  void* name = nullptr;
  VesselCreateValue(1, VESSEL_VFI, 0, &name);
  static_cast<VesselElementName*>(name)->kind = 3;
  // Five characters: the four letters and the terminating zero.
  std::char_traits<char16_t>::copy(static_cast<VesselElementName*>(name)->name, u"Data", 5);
  ASSERT_EQ(VesselOpenStream(file, 0x10003, name, &stream), 0);
  VesselFreeValue(name);
  {
    // With a buffer of 3, the U32 covers bytes 2 to 5 and so crosses the boundary at 3.
    framekit::ArchiveReader in(stream, 3);  // values straddle the buffer
    EXPECT_EQ(in.U16(), 0x0201);
    EXPECT_EQ(in.U32(), 0x06050403u);
    EXPECT_EQ(in.U8(), 7);
    in.Skip(100);
    // 2 + 4 + 1 + 100 bytes consumed, which leaves just the final pair.
    EXPECT_EQ(in.offset(), 107u);
    EXPECT_EQ(in.U16(), 0xBBAA);
    try {
      in.U8();
      ADD_FAILURE() << "read past the end";
    } catch (const framekit::Exception& e) {
      EXPECT_EQ(e.kind(), framekit::Exception::kEndOfArchive);
    }
  }
  // The first reader left the shared handle at the end; rewinding measures the 1000-byte skip
  // against all 109 bytes.
  VesselSeek(stream, VESSEL_SEEK_SET, 0, nullptr);
  framekit::ArchiveReader again(stream);
  EXPECT_THROW(again.Skip(1000), framekit::Exception);
  VesselCloseStream(stream);
  VesselCloseFile(file);

  EXPECT_THROW(framekit::Check(-5), framekit::Exception);
  EXPECT_EQ(framekit::WideName("Embedding 12"), u"Embedding 12");
  // Two Shift-JIS bytes must become one character, not two.
  EXPECT_EQ(framekit::WideName("\x93\xFA"), u"日");
}

}  // namespace
