// The embedded items read back by python3-olefile: item storages named by object number, the
// information entries, "Contents" and the presentation stream, and an "ObjectPool" object copied
// byte for byte (its class is not one the system knows, so it could not have been loaded).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "embedded.h"
#include "pel/testing.h"
#include "values.h"

namespace {

using namespace docconv;

// Each byte of the path becomes one UTF-16 unit, which gives the right name for ASCII paths only.
// A failed call is recorded by EXPECT and the handle is still returned, so the test runs on. The
// caller owns the handle and has to release it before the file is read back.
VesselHandle CreateFile(const std::string& path) {
  std::u16string w(path.begin(), path.end());
  VesselHandle root = VESSEL_NONE;
  EXPECT_EQ(VesselCreateStorageFile(reinterpret_cast<const WCHAR*>(w.c_str()), 0, &root), 0);
  return root;
}

VesselHandle OpenFile(const std::string& path) {
  std::u16string w(path.begin(), path.end());
  VesselHandle root = VESSEL_NONE;
  EXPECT_EQ(VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(w.c_str()), VESSEL_MODE_READ, &root), 0);
  return root;
}

// ASSERT leaves only this helper, not the test that called it: after a failure here the test runs
// on, already marked as failed.
void PutStream(VesselHandle storage, const char16_t* name, const std::string& bytes) {
  VesselHandle s = VESSEL_NONE;
  ASSERT_EQ(Stg_OpenStreamMode1(storage, name, &s), 0);
  ASSERT_EQ(Stg_Write(s, bytes.data(), uint32_t(bytes.size())), 0);
  Stg_ReleaseStream(s);
}

// The tests look for whole lines in this output: "storage", a tab and the path, or "stream", a
// tab, the path, a tab and the bytes in lower-case hex. Control characters in names are written
// out, so U+0001 appears as the four characters \x01.
std::string Olefile(const std::string& path, const pel::testing::ScratchDir& dir) {
  auto run = pel::testing::RunCaptured(
      {"/usr/bin/python3",
       std::filesystem::path(pel::testing::DataPath("../../../../outside-libs/vessel/tests/data/ole_bytes.py")).lexically_normal().string(),
       path},
      dir.path());
  EXPECT_EQ(run.code, 0) << run.err;
  return run.out;
}

// A separate call is needed because the storage lines of the listing end right after the path and
// carry no class. Python's print adds the newline that the expected strings end with.
std::string Clsid(const std::string& path, const std::string& entry, const pel::testing::ScratchDir& dir) {
  auto run = pel::testing::RunCaptured(
      {"/usr/bin/python3", "-c", "import sys, olefile; print(olefile.OleFileIO(sys.argv[1]).getclsid(sys.argv[2]))", path,
       entry},
      dir.path());
  EXPECT_EQ(run.code, 0) << run.err;
  return run.out;
}

// The loop variable has to be unsigned: a negative char would index in front of the digits. The
// high half comes first, so byte 0xE8 gives "e8".
std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) h += d[c >> 4], h += d[c & 15];
  return h;
}

// Copies the number as it lies in memory, so the result is little-endian on a little-endian host:
// 300 gives 2C 01 00 00.
std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST(DocconvEmbedded, ItemsAndEntriesAsOlefileReadsThem) {
  if (access("/usr/bin/python3", X_OK) != 0 || pel::testing::RunProgram({"/usr/bin/python3", "-c", "import olefile"}) != 0)
    GTEST_SKIP() << "python3-olefile is not installed";
  pel::testing::ScratchDir dir("embed");

  // The source document: an object storage in "ObjectPool" of a class nobody registered.
  const std::string source = dir / "source.doc";
  VesselHandle src = CreateFile(source);
  VesselHandle pool = VESSEL_NONE, object = VESSEL_NONE, inner = VESSEL_NONE;
  ASSERT_EQ(Stg_OpenStorageMode1(src, u"ObjectPool", &pool), 0);
  ASSERT_EQ(Stg_OpenStorageMode1(pool, u"_1234", &object), 0);
  // The length is passed explicitly because the literal holds NULs, at which the one-argument
  // string constructor would stop.
  PutStream(object, u"\u0001Ole", std::string("\1\0\0\2", 4) + std::string(16, '\0'));
  PutStream(object, u"\u0003ObjInfo", std::string("\0\0\3\0\4\0", 6));
  // 5000 bytes is above the 4096-byte limit below which a compound file keeps a stream in its mini
  // stream; the other streams are below it, so the copy meets both kinds.
  PutStream(object, u"CONTENTS", std::string(5000, 'q'));
  ASSERT_EQ(Stg_OpenStorageMode1(object, u"Nested", &inner), 0);
  // A stream one storage further down shows that the copy descends into nested storages.
  PutStream(inner, u"Deep", "deep bytes");
  IStorage* com = nullptr;
  ASSERT_EQ(Stg_GetStorageInterface(object, &com), 0);
  const GUID unknownClass = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_EQ(com->SetClass(unknownClass), 0);
  com->Release();
  Stg_ReleaseStorage(inner);
  Stg_ReleaseStorage(object);
  Stg_ReleaseStorage(pool);
  ASSERT_EQ(Stg_ReleaseStorage(src), 0);

  CEmbeddedObjects objects;
  const std::string picture = "PICTUREBYTES";
  // The expected entry further down holds 500 and 2000, which equal 2000 * 1000 / 4000 and 1000 *
  // 1000 / 500: the third value over the fifth and the fourth over the sixth, in thousandths.
  const EmbedFrame frame0{256, 2, 2000, 1000, 4000, 500, 7};
  // Items are numbered from 1 but AddInfo takes a frame counted from 0, so item 1 goes with frame
  // 0, item 5 with frame 4 and item 9 with frame 8. AddInfo hands back the item number.
  ASSERT_EQ(objects.SetPictureItem(1, picture.data(), uint32_t(picture.size()), 300, 200, "pic.bmp", nullptr, {}), 0);
  uint32_t n = 0;
  ASSERT_EQ(objects.AddInfo(0, frame0, u"Paint.Picture", 0, false, &n), 0);
  EXPECT_EQ(n, 1u);
  const std::string metafile(1000, 'm');
  // Little-endian numbers: D0 07 is 2000 and E8 03 is 1000. The presentation stream must repeat
  // these 16 bytes unchanged.
  const uint8_t header[16] = {8, 0, 0, 0, 0xD0, 7, 0, 0, 0xE8, 3, 0, 0, 0, 0, 0, 0};
  // "_1234" is the name of the storage in the source's "ObjectPool"; it is how Write finds what to
  // copy into item 5.
  ASSERT_EQ(objects.SetObjectItem(5, metafile.data(), uint32_t(metafile.size()), 3, header, u"_1234", false), 0);
  ASSERT_EQ(objects.AddInfo(4, {256, 1, 100, 100, 100, 100, 0}, u"", 3, true, &n), 0);
  EXPECT_EQ(n, 5u);
  // A picture item whose "Contents" holds no picture bytes.
  ASSERT_EQ(objects.SetPictureItem(9, nullptr, kContentsWithoutBytes, 10, 20, "", nullptr, {}), 0);
  ASSERT_EQ(objects.AddInfo(8, frame0, u"X", 0, false, &n), 0);

  const std::string output = dir / "out.stg";
  VesselHandle out = CreateFile(output);
  VesselHandle in = OpenFile(source);
  ASSERT_EQ(objects.Write(out, in), 0);
  Stg_ReleaseStorage(in);
  ASSERT_EQ(Stg_ReleaseStorage(out), 0);

  std::string listing = Olefile(output, dir);
  std::string sourceListing = Olefile(source, dir);
  EXPECT_NE(listing.find("storage\tEmbedItems/Embedding 1\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("storage\tEmbedItems/Embedding 5\n"), std::string::npos) << listing;
  // This class appears nowhere in the test's input, so it is the library that gives it to a
  // picture item. The object's class below comes from the source.
  EXPECT_EQ(Clsid(output, "EmbedItems/Embedding 1", dir), "C1D69033-0852-11CF-96E0-0020AFD806F4\n");
  EXPECT_EQ(Clsid(output, "EmbedItems/Embedding 5", dir), "12345678-9ABC-DEF0-0102-030405060708\n")
      << "the object's storage, class and all";

  // The copied object: every element of the source storage under the item, byte-identical.
  for (const char* element : {"\\x01Ole\t", "\\x03ObjInfo\t", "CONTENTS\t", "Nested/Deep\t"}) {
    // The tab at the end of each element closes the name, so a longer name cannot match and
    // neither can a storage line.
    std::string from = "ObjectPool/_1234/" + std::string(element), to = "EmbedItems/Embedding 5/" + std::string(element);
    size_t a = sourceListing.find(from), b = listing.find(to);
    ASSERT_NE(a, std::string::npos) << element;
    ASSERT_NE(b, std::string::npos) << element << listing;
    // Both sides are cut from behind the tab to the end of the line, which leaves just the hex of
    // the stream.
    EXPECT_EQ(sourceListing.substr(a + from.size(), sourceListing.find('\n', a) - a - from.size()),
              listing.substr(b + to.size(), listing.find('\n', b) - b - to.size()))
        << element;
  }

  // The presentation: "METAFILE", zeros to 32, the header, the bytes: 1048 bytes.
  std::string press = std::string("METAFILE") + std::string(24, '\0') + std::string(reinterpret_cast<const char*>(header), 16) + metafile;
  ASSERT_EQ(press.size(), 1048u);
  EXPECT_NE(listing.find("stream\tEmbedItems/Embedding 5/\\x03EmbeddedPress\t" + Hex(press) + "\n"), std::string::npos);

  // "Contents" of the picture item; the one without bytes ends after its header.
  std::string contents = Le32(0x00010004) + Le32(300) + Le32(200) + Le32(0) + "\7pic.bmp" + std::string(1, '\0') +
                         "\1" + Le32(0) + std::string("\0\1", 2) + Le32(300) + Le32(200) + std::string(1, '\0') +
                         Le32(0) + Le32(uint32_t(picture.size())) + picture;
  // The name has its length, 7, in one byte before it, and the picture has its 12 bytes counted
  // before it. The newline in the search makes the stream end exactly there.
  EXPECT_NE(listing.find("stream\tEmbedItems/Embedding 1/Contents\t" + Hex(contents) + "\n"), std::string::npos) << listing;
  // The two zero bytes are the length of the empty name and the zero that follows a name.
  // 0xFFFFFFFF stands where the other item has its byte count.
  std::string bare = Le32(0x00010004) + Le32(10) + Le32(20) + Le32(0) + std::string(2, '\0') + "\1" + Le32(0) +
                     std::string("\0\1", 2) + Le32(10) + Le32(20) + std::string(1, '\0') + Le32(0) + Le32(0xFFFFFFFF);
  EXPECT_NE(listing.find("stream\tEmbedItems/Embedding 9/Contents\t" + Hex(bare) + "\n"), std::string::npos);

  // "EmbeddingInfo": the count, 12 zero bytes, the entries by frame (126 bytes and the name).
  size_t at = listing.find("stream\tEmbedItems/EmbeddingInfo\t");
  ASSERT_NE(at, std::string::npos);
  // 32 is the length of the searched text with both tabs, so the hex starts there.
  std::string info = listing.substr(at + 32, listing.find('\n', at) - at - 32);
  // 13 letters and a NUL in UTF-16 make the 28 bytes that the entry states before the name.
  const std::string name = std::string("P\0a\0i\0n\0t\0.\0P\0i\0c\0t\0u\0r\0e\0\0\0", 28);
  std::string first = Le32(256) + Le32(2) + Le32(1) + std::string(2, '\0') + Le32(500) + Le32(2000) + Le32(25) +
                      Le32(0) + Le32(1) + Le32(0xFFFFFFFF) + Le32(1) + Le32(28) + name + Le32(0) + Le32(2000) +
                      Le32(1000) + Le32(0) + Le32(0) + Le32(7) + std::string(12, '\0') + Le32(1) + std::string(40, '\0');
  // With an empty name the length is 0 and not even a terminator follows. The arguments 3 and true
  // give 32 and 4 here, where 0 and false gave 1 and 0 in the first entry.
  std::string second = Le32(256) + Le32(1) + Le32(5) + std::string(2, '\0') + Le32(1000) + Le32(1000) + Le32(25) +
                       Le32(0) + Le32(1) + Le32(0xFFFFFFFF) + Le32(32) + Le32(0) + Le32(4) + Le32(100) + Le32(100) +
                       Le32(0) + Le32(0) + Le32(0) + std::string(12, '\0') + Le32(1) + std::string(40, '\0');
  EXPECT_EQ(second.size(), 126u);
  // Two hex digits per byte: 2 * (16 + 154 + 126) = 592 digits are compared. The third entry, of
  // frame 8, shows only in the count of 3.
  EXPECT_EQ(info.substr(0, 2 * (16 + first.size() + second.size())),
            Hex(Le32(3) + std::string(12, '\0') + first + second));
}

TEST(DocconvEmbedded, NothingWithoutEntriesAndNoCopyWithoutPool) {
  if (access("/usr/bin/python3", X_OK) != 0 || pel::testing::RunProgram({"/usr/bin/python3", "-c", "import olefile"}) != 0)
    GTEST_SKIP() << "python3-olefile is not installed";
  pel::testing::ScratchDir dir("embed2");
  CEmbeddedObjects none;
  VesselHandle out = CreateFile(dir / "empty.stg");
  // With no entries Write succeeds without a source storage and leaves the output without
  // "EmbedItems".
  ASSERT_EQ(none.Write(out, VESSEL_NONE), 0);
  ASSERT_EQ(Stg_ReleaseStorage(out), 0);
  EXPECT_EQ(Olefile(dir / "empty.stg", dir).find("EmbedItems"), std::string::npos);

  // A bitmap presentation has no header; a source without "ObjectPool" gives no copy.
  CEmbeddedObjects objects;
  ASSERT_EQ(objects.SetObjectItem(1, "BM", 2, 7, nullptr, u"_1", false), 0);
  // The pointer for the item number may be null when the caller has no use for it.
  ASSERT_EQ(objects.AddInfo(0, {256, 2, 1, 1, 1, 1, 0}, u"Pkg", 7, true, nullptr), 0);
  VesselHandle src = CreateFile(dir / "plain.doc");
  PutStream(src, u"WordDocument", "x");
  ASSERT_EQ(Stg_ReleaseStorage(src), 0);
  out = CreateFile(dir / "one.stg");
  VesselHandle in = OpenFile(dir / "plain.doc");
  // The missing pool is no error: Write returns 0 and the item still gets its presentation.
  ASSERT_EQ(objects.Write(out, in), 0);
  Stg_ReleaseStorage(in);
  ASSERT_EQ(Stg_ReleaseStorage(out), 0);
  std::string listing = Olefile(dir / "one.stg", dir);
  // "BITMAP" and 26 zeros fill the same 32 bytes as "METAFILE" and its 24. With no header the two
  // data bytes follow at once, 34 in all.
  EXPECT_NE(listing.find("stream\tEmbedItems/Embedding 1/\\x03EmbeddedPress\t" + Hex("BITMAP" + std::string(26, '\0') + "BM") + "\n"),
            std::string::npos)
      << listing;
}

}  // namespace
