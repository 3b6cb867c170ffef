// The page background: the background shape read from its record, the gradient records and
// their preset stops, the "HtmlAdditionalData" stream, and LibreOffice's page colour.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "background.h"
#include "drawing.h"
#include "outputfile.h"
#include "pel/regfixture.h"
#include "pel/testing.h"
#include "wordconverter.h"
#include "win32/eventlog.h"
#include "win32/windows.h"
#include "wpdecode.h"

namespace {

using docconv::CBackgroundInfo;
using docconv::PageBackground;
using docconv::Span;
using wpdecode::BE16;
using wpdecode::BE32;

std::string Le16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16)); }
// The eight-byte head of a drawing record. The low four bits of the first word are the version,
// the rest the instance; the length counts only what follows the head.
std::string Header(uint16_t verInstance, uint16_t type, size_t length) {
  return Le16(verInstance) + Le16(type) + Le32(uint32_t(length));
}

// A background shape container: the shape record with its flags, then the properties.
std::string BackgroundRecord(uint32_t flags, const std::vector<std::pair<uint16_t, uint32_t>>& properties) {
  std::string props;
  for (const auto& [id, value] : properties) props += Le16(id) + Le32(value);
  std::string shape = Header(0x0012, 0xF00A, 8) + Le32(1025) + Le32(flags);
  // The instance of the property record holds the number of properties, six bytes each: three
  // properties give the word 0x0033 and a length of 18.
  std::string opt = Header(uint16_t(properties.size() << 4 | 3), 0xF00B, props.size()) + props;
  return Header(0x000F, 0xF004, shape.size() + opt.size()) + shape + opt;
}

// Attributes of a gradient record as (tag, value) pairs; the stop lists as their raw bytes.
std::vector<std::pair<uint16_t, std::string>> Attributes(const uint8_t* bytes, int32_t length) {
  std::string s(reinterpret_cast<const char*>(bytes), size_t(length));
  std::vector<std::pair<uint16_t, std::string>> out;
  // An attribute is a big-endian 16-bit tag, a 32-bit length and that many bytes. substr cuts a
  // value that runs past the end, so a length that is too large shows up as an unequal value.
  for (size_t at = 0; at + 6 <= s.size();) {
    const uint32_t n = BE32(s, at + 2);
    out.emplace_back(BE16(s, at), s.substr(at + 6, n));
    at += 6 + n;
  }
  return out;
}
std::string Be32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// 0x400 marks the page's background shape; the second case leaves it out, and its filled shape is
// then no background.
constexpr uint32_t kBackground = 0x400 | 0x800;
constexpr uint32_t kFill = 0x00336699, kBack = 0x00CCDDEE;

TEST(PageBackground, RecordsAndTheirAnswers) {
  using Attrs = std::vector<std::pair<uint16_t, std::string>>;
  // In the properties 0x0180 is the fill type, 0x0181 and 0x0183 the fill and back colour, 0x018B
  // the angle and 0x018C the focus. The angle is 16.16 fixed point: 0xFFA60000 is -90. 0x01BF
  // carries a flag bit with its validity bit 16 places higher, so 0x00100010 says filled; without
  // it, the first case finds no background. Kind and gradient count only where found is true.
  struct Case {
    const char* what;
    uint32_t flags;
    std::vector<std::pair<uint16_t, uint32_t>> properties;
    bool found;
    int16_t kind;
    Attrs gradient;
  } cases[] = {
      {"not filled, no picture", kBackground, {{0x0181, kFill}}, false, 0, {}},
      {"not the background shape", 0x800, {{0x0181, kFill}, {0x01BF, 0x00100010}}, false, 0, {}},
      {"solid fill", kBackground, {{0x0181, kFill}, {0x0183, kBack}, {0x01BF, 0x00100010}}, true, 2, {}},
      {"linear gradient at -90 degrees, focus 100",
       kBackground,
       {{0x0180, 7}, {0x0181, kFill}, {0x0183, kBack}, {0x018B, 0xFFA60000}, {0x018C, 100}, {0x01BF, 0x00100010}},
       true,
       3,
       {{19, Be32(100)}, {21, Be32(kFill)}, {22, Be32(kBack)}}},
      {"fill type 6, focus 0 turns to 100",
       kBackground,
       {{0x0180, 6}, {0x0181, kFill}, {0x0183, kBack}, {0x01BF, 0x00100010}},
       true,
       3,
       {{17, Be32(5)}, {18, Be32(90)}, {19, Be32(50)}, {20, Be32(50)}, {21, Be32(kFill)}, {22, Be32(kBack)}}},
      {"fill type 5 to all four sides",
       kBackground,
       {{0x0180, 5}, {0x0181, kFill}, {0x0183, kBack}, {0x018C, 50}, {0x018D, 0x10000}, {0x018E, 0x10000},
        {0x018F, 0x10000}, {0x0190, 0x10000}, {0x01BF, 0x00100010}},
       true,
       3,
       {{17, Be32(5)}, {19, Be32(100)}, {20, Be32(100)}, {21, Be32(kBack)}, {22, Be32(kFill)}}},
      {"other angle, focus 50 becomes -50: one back-colour stop",
       kBackground,
       {{0x0180, 7}, {0x0181, kFill}, {0x0183, kBack}, {0x018B, 0}, {0x018C, 50}, {0x01BF, 0x00100010}},
       true,
       3,
       {{18, Be32(90)}, {21, Be32(kFill)}, {22, Be32(kFill)}, {23, Be32(1)}, {24, "\x32"}, {25, Be32(kBack)}}},
  };
  // Tags 21 and 22 hold the two end colours. Fill type 5 towards all four sides exchanges them; a
  // gradient that turns back at its middle has the fill colour at both ends and a single stop of
  // the back colour at 50 (0x32).
  for (const Case& c : cases) {
    docconv::CShapeReader reader;
    const std::string record = BackgroundRecord(c.flags, c.properties);
    auto b = std::make_unique<PageBackground>();
    ASSERT_EQ(reader.ReadPageBackground(Span(record), b.get()), c.found) << c.what;
    if (!c.found) continue;
    EXPECT_EQ(b->kind, c.kind) << c.what;
    if (c.kind == 2) {
      EXPECT_EQ(uint32_t(b->colour), kFill);
      EXPECT_EQ(uint32_t(b->secondColour), kBack);
    } else {
      EXPECT_EQ(Attributes(b->gradient, b->gradientLength), c.gradient) << c.what;
    }
  }
  // The -90 degree gradient is three attributes long.
  docconv::CShapeReader reader;
  auto b = std::make_unique<PageBackground>();
  ASSERT_TRUE(reader.ReadPageBackground(Span(BackgroundRecord(kBackground, cases[3].properties)), b.get()));
  EXPECT_EQ(b->gradientLength, 30);
  // Records cut short anywhere are no background.
  const std::string whole = BackgroundRecord(kBackground, cases[2].properties);
  // The record is 50 bytes long: 8 for the container's head, 16 for the shape, 26 for three
  // properties. Each shorter length from 0 to 49 must be refused, also those that cut only the
  // last property.
  for (size_t n = 0; n < whole.size(); ++n)
    EXPECT_FALSE(reader.ReadPageBackground(Span(reinterpret_cast<const uint8_t*>(whole.data()), n), b.get())) << n;
}

TEST(PageBackground, PresetStops) {
  docconv::CShapeReader reader;
  docconv::PictureDescriptor d{};
  d.fillColour = int32_t(kFill);
  d.fillBackColour = int32_t(kBack);
  d.fillFocus = 50;
  reader.SetPresetGradient(12);
  uint8_t out[256];
  const uint32_t n = reader.BuildColourStops(out, sizeof out, d);
  // Three attribute heads of 6 bytes and the 4-byte stop count make 22; each stop adds one
  // position byte and a four-byte colour. Fourteen stops give 92.
  ASSERT_EQ(n, 22u + 5 * 14);
  auto attrs = Attributes(out, int32_t(n));
  ASSERT_EQ(attrs.size(), 3u);
  EXPECT_EQ(attrs[0], std::make_pair(uint16_t(23), Be32(14)));
  EXPECT_EQ(attrs[1].second, std::string("\x07\x0E\x15\x1C\x23\x2A\x31\x38\x3F\x46\x4E\x55\x5C\x63"));
  for (size_t i = 0; i < 14; ++i)
    EXPECT_EQ(BE32(attrs[2].second, 4 * i), i % 2 ? 0x00A8FFu : kFill) << i;
  // Every preset and focus gives stops that fit the record; the presets not in the table none.
  for (int32_t preset : {0, 1, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}) {
    reader.SetPresetGradient(preset);
    for (int32_t focus : {0, 100, 50, 7}) {
      d.fillFocus = focus;
      const uint32_t written = reader.BuildColourStops(out, sizeof out, d);
      EXPECT_GT(written, 22u) << preset << " " << focus;
      EXPECT_EQ((written - 22) % 5, 0u);
    }
  }
  for (int32_t preset : {2, 3, 7, 100}) {
    reader.SetPresetGradient(preset);
    d.fillFocus = 0;
    EXPECT_EQ(reader.BuildColourStops(out, sizeof out, d), 0u) << preset;
  }
  // One stop needs 22 + 5 = 27 bytes. At 26 the call must refuse before it reads the arrays, which
  // are null here.
  EXPECT_EQ(docconv::WriteColourStops(out, 26, nullptr, nullptr, 1), 0u) << "no room: nothing written";
}

TEST(PageBackground, StreamOfEachKind) {
  {
    wptest::Output out;
    CBackgroundInfo info;
    info.SetKind(7);
    EXPECT_EQ(info.Write(out.root()), 0);
    EXPECT_FALSE(out.Stream(u"HtmlAdditionalData")) << "kind 0 stays: nothing written";
  }
  // The expected parts have explicit lengths because they contain zero bytes. The two closing
  // marks have the tag and length form of the other records, with a length of 0.
  const std::string head("\0\0\0\2\0\0\0\1", 8), end("\xFF\xFF\0\0\0\0", 6), tail("\xFF\xFE\0\0\0\0", 6);
  const std::string kindTag("\0\x0C\0\0\0\4\0\0\0", 9);
  {
    wptest::Output out;
    CBackgroundInfo info;
    info.SetKind(1);
    info.SetColour(0x00CC6633);
    info.SetName(u"");
    ASSERT_EQ(info.Write(out.root()), 0);
    EXPECT_EQ(out.Stream(u"HtmlAdditionalData"),
              head + end + kindTag + "\1" + std::string("\0\x10\0\0\0\4\0\xCC\x66\x33", 10) + tail);
  }
  {
    wptest::Output out;
    CBackgroundInfo info;
    info.SetKind(3);
    info.SetName(u"a.bmp");
    info.SetPicture("BMxy", 4);
    ASSERT_EQ(info.Write(out.root()), 0);
    // The name's length counts characters, 5, although ten bytes follow; the picture's length of 4
    // counts bytes.
    const std::string name = std::string("\0\1\0\0\0\5\0a\0.\0b\0m\0p", 16);
    EXPECT_EQ(out.Stream(u"HtmlAdditionalData"),
              head + name + end + kindTag + "\3" + std::string("\0\x0D\0\0\0\4", 6) + "BMxy" + tail);
  }
}

TEST(PageBackground, BitmapFilesAndNames) {
  std::string bm = "BM" + std::string(60, 'x');
  // Data that already begins with the BM signature counts as a finished file: the answer is true
  // and no second header is added.
  const std::string kept = bm;
  ASSERT_TRUE(docconv::DibToBitmapFile(&bm));
  EXPECT_EQ(bm, kept);
  // An 8-bit DIB without a colour count: 256 palette entries lie before the pixels.
  std::string dib = Le32(40) + Le32(2) + Le32(2) + Le16(1) + Le16(8) + Le32(0) + Le32(0) + Le32(0) + Le32(0) +
                    Le32(0) + Le32(0) + std::string(1024 + 8, '\0');
  ASSERT_TRUE(docconv::DibToBitmapFile(&dib));
  EXPECT_EQ(dib.substr(0, 2), "BM");
  EXPECT_EQ(dib.substr(2, 4), Le32(uint32_t(dib.size())));
  // The pixels start after the 14-byte file header, the 40-byte bitmap header and 256 palette
  // entries of four bytes, at 1078. With a start 1024 too low, the palette would be shown as
  // pixels.
  EXPECT_EQ(dib.substr(10, 4), Le32(14 + 40 + 1024));
  std::string shortDib(20, '\0');
  EXPECT_FALSE(docconv::DibToBitmapFile(&shortDib));

  // The buffer is exactly full, 15 characters and the zero, and an extension of equal length still
  // fits. The dot in the directory name must stay untouched.
  char16_t name[16] = u"C:\\pic.s\\bg.wmf";
  docconv::ReplaceNameExtension(name, std::size(name), u"dib");
  EXPECT_EQ(std::u16string(name), u"C:\\pic.s\\bg.dib");
  char16_t tight[7] = u"abc.x";
  docconv::ReplaceNameExtension(tight, std::size(tight), u"bmp");
  EXPECT_EQ(std::u16string(tight), u"abc.x") << "a name that would not fit stays";
}

// background.doc: LibreOffice's page colour #3366CC as the Word background shape.
TEST(PageBackground, LibreOfficePageColour) {
  wptest::Conversion page("background.doc");
  ASSERT_EQ(page.result, 0);
  auto stream = page.out.Stream(u"HtmlAdditionalData");
  ASSERT_TRUE(stream);
  // 8 for the head, 6 for the first end mark, 10 each for kind and colour, 6 for the tail: the
  // kind's value lies at 20 and the colour's at 30.
  ASSERT_EQ(stream->size(), 40u);
  EXPECT_EQ(BE32(*stream, 20), 1u) << "a colour";
  // Red is the lowest byte: #3366CC becomes 0x00CC6633.
  EXPECT_EQ(BE32(*stream, 30), 0x00CC6633u);

  wptest::Conversion plain("plain.doc");
  ASSERT_EQ(plain.result, 0);
  EXPECT_FALSE(plain.out.Stream(u"HtmlAdditionalData"));
}

}  // namespace

namespace {

// background-picture.doc: LibreOffice's page picture (a 30 x 10 PNG) as a bitmap file.
TEST(PageBackground, LibreOfficePagePictureBecomesABitmapFile) {
  wptest::Conversion page("background-picture.doc");
  ASSERT_EQ(page.result, 0);
  auto stream = page.out.Stream(u"HtmlAdditionalData");
  ASSERT_TRUE(stream);
  // The name record: ".bmp" (the picture had no name), then the kind and the picture.
  ASSERT_GE(stream->size(), 8u + 6 + 8 + 6 + 10 + 6);
  EXPECT_EQ(stream->substr(8, 14), std::string("\0\1\0\0\0\4\0.\0b\0m\0p", 14));
  // Past the head, the name record (6 bytes and four UTF-16 characters) and the end mark; the
  // kind's value follows its own six-byte head.
  size_t at = 8 + 14 + 6;
  EXPECT_EQ(BE32(*stream, at + 6), 3u) << "a picture";
  at += 10;
  ASSERT_EQ(BE16(*stream, at), 13);
  const uint32_t length = BE32(*stream, at + 2);
  const std::string bmp = stream->substr(at + 6, length);
  // substr stops at the stream's end, so equal sizes prove that the stated length lies within the
  // stream.
  ASSERT_EQ(bmp.size(), length);
  ASSERT_EQ(bmp.substr(0, 2), "BM");
  uint32_t fileSize = 0, offset = 0, width = 0, height = 0;
  std::memcpy(&fileSize, bmp.data() + 2, 4);
  std::memcpy(&offset, bmp.data() + 10, 4);
  std::memcpy(&width, bmp.data() + 18, 4);
  std::memcpy(&height, bmp.data() + 22, 4);
  EXPECT_EQ(fileSize, length);
  EXPECT_EQ(width, 30u);
  EXPECT_EQ(height, 10u);
  // A row of 30 pixels has 90 bytes and is padded to 92, so ten rows take 920 bytes after the
  // offset.
  EXPECT_EQ(offset + 10 * ((30 * 3 + 3) / 4 * 4), length) << "24-bit rows after the header";
  EXPECT_EQ(stream->substr(stream->size() - 6), std::string("\xFF\xFE\0\0\0\0", 6));
  // netpbm reads the bitmap file as the PNG the source document embeds, pixel for pixel.
  pel::testing::ScratchDir dir;
  pel::testing::WriteFile(dir / "bg.bmp", bmp);
  const std::string source = pel::testing::ReadFile(pel::testing::DataPath("background-picture-source.fodt"));
  // iVBOR is how a PNG's signature begins in base64; the embedded data runs to the next tag.
  const size_t png = source.find("iVBOR"), end = source.find('<', png);
  ASSERT_NE(png, std::string::npos);
  pel::testing::WriteFile(dir / "src.b64", source.substr(png, end - png));
  auto decoded = pel::testing::RunCaptured({"/usr/bin/base64", "-d", dir / "src.b64"}, dir.path());
  ASSERT_EQ(decoded.code, 0);
  pel::testing::WriteFile(dir / "src.png", decoded.out);
  auto ours = pel::testing::RunCaptured({"bmptopnm", dir / "bg.bmp"}, dir.path());
  auto theirs = pel::testing::RunCaptured({"pngtopnm", dir / "src.png"}, dir.path());
  if (ours.code == -1 || theirs.code == -1) GTEST_SKIP() << "netpbm is not installed";
  ASSERT_EQ(ours.code, 0) << ours.err;
  ASSERT_EQ(theirs.code, 0) << theirs.err;
  EXPECT_EQ(ours.out, theirs.out);
}

}  // namespace

namespace {

// A metafile background that does not render is skipped as other objects are: no stream, a
// line in the event log, and the conversion's failure only when the setting asks for it.
TEST(PageBackground, AMetafileThatDoesNotRenderIsSkipped) {
  // The lenient pass comes first because the registry value set for the strict one is not taken
  // back in the loop.
  for (bool strict : {false, true}) {
    if (strict) {
      pel::testing::SetRegDword(HKEY_LOCAL_MACHINE, docconv::kConverterOptionsKey, docconv::kStrictObjectsValue, 1);
    }
    auto b = std::make_unique<PageBackground>();
    b->kind = 1;
    b->format = 2;  // an enhanced metafile, but not one
    // WritePictureBackground takes the bytes over and frees them on both passes, so they are
    // created as a value here and not freed by the test.
    ASSERT_EQ(docconv::Val_CreateBytes(16, &b->data), 0);
    std::memset(b->data, 0x5A, 16);
    b->dataSize = 16;
    wptest::Output out;
    docconv::CWordConverter c;
    const int32_t r = c.WritePictureBackground(b.get(), out.root());
    EXPECT_EQ(r < 0, strict) << r;
    EXPECT_EQ(b->data, nullptr) << "the bytes are freed";
    EXPECT_FALSE(out.Stream(u"HtmlAdditionalData"));
  }
  const std::string log = pel::testing::ReadFile(pel::win32::EventLogPath());
  EXPECT_NE(log.find("object skipped\t0\t"), std::string::npos) << log;
}

}  // namespace
