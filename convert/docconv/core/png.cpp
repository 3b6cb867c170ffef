/*
 * Decodes a PNG held in memory into a bottom-up DIB, inflating the image data with zlib.
 * DecodeToDib makes the working blocks and checks the signature, ReadHeaderChunks reads up to the
 * first IDAT, ReadImage unpacks and converts the rows, ReadTrailerChunks looks at what follows,
 * and BuildDib packs the result. The stages share one read position, pos_, and one PngReadState,
 * whose crc covers the chunk being read, so a chunk must be ended by FinishChunk before the next
 * ReadChunkHead. Failures come back as negative codes; those met after the image are dropped,
 * because the pixels are complete by then.
 */
#include "png.h"

#include <algorithm>
#include <cstring>

#include "values.h"

namespace docconv {

namespace {

enum : uint32_t { kHaveHeader = 1, kHavePalette = 2, kHaveData = 4, kAfterData = 8, kHaveEnd = 16 };
// One bit per chunk that may occur only once; HandleChunk refuses a second one by it.
enum : uint16_t {
  kSeenBkgd = 1, kSeenChrm = 2, kSeenGama = 4, kSeenHist = 8, kSeenOffs = 16, kSeenPcal = 32, kSeenPhys = 64,
  kSeenSbit = 128, kSeenTime = 256, kSeenTrns = 512
};
// The most compressed bytes handed to zlib at a time.
constexpr uint32_t kBufferSize = 8192;
constexpr uint32_t kRowBufferLimit = 65536;
// The row counters are 16-bit.
constexpr uint32_t kMaxDimension = 65535;

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
bool TypeIs(const uint8_t* t, const char* name) { return std::memcmp(t, name, 4) == 0; }

// The product is formed in 64 bits so that it can't wrap to a small size. Z_NULL makes zlib report
// Z_MEM_ERROR.
voidpf ValAlloc(voidpf, uInt items, uInt size) {
  uint64_t bytes = uint64_t(items) * size;
  void* p = nullptr;
  if (bytes > 0xFFFFFFFFu || Val_CreateBytes(uint32_t(bytes), &p) < 0) return Z_NULL;
  return p;
}
void ValRelease(voidpf, voidpf p) {
  if (p) Val_Free(p);
}

// Buffers of the decoder are storage-library values; they start zeroed.
template <typename T>
int32_t Create(uint32_t bytes, T** out) {
  void* p = nullptr;
  if (int32_t r = Val_CreateBytes(bytes, &p); r < 0) return r;
  // The zeros matter for clean-up: after a failure halfway through the rows, the row pointers not
  // yet filled are null and Release passes over them.
  std::memset(p, 0, bytes);
  *out = static_cast<T*>(p);
  return 0;
}
// Clears the pointer as well, so the clean-up methods can run more than once over the same
// members.
template <typename T>
void Release(T*& p) {
  if (p) Val_Free(p);
  p = nullptr;
}

}  // namespace

struct PngReadState {
  uint32_t mode;
  // streamDone is set once zlib has reported the end of the image stream; a row asked for after
  // that is a fault.
  bool rowsSetUp, streamDone;
  uint32_t transforms;
  uint32_t width, height;
  uint8_t depth, colour, interlace, channels, bpp;
  uint32_t rowBytes;
  uint8_t type[4];
  uint32_t crc;
  // Bytes of the current IDAT not yet read; its CRC is still unread when this reaches 0.
  uint32_t dataLeft;
  uint8_t* buffer;
  z_stream zs;
  // Set only after inflateInit succeeded; ReleaseReader calls inflateEnd by it.
  bool zReady;
  uint32_t paletteCount;
  // Points at the decoder's palette_ block and is not freed through this field.
  uint8_t* palette;
  uint8_t* rowBuffer;
  // The row before in the same pass, already unfiltered and with its filter byte in front, as in
  // rowBuffer.
  uint8_t* previous;
  // passBytes counts the filter byte, so the pixel bytes of a row are passBytes - 1.
  uint32_t pass, passPixels, passBytes;
};

struct PngImageInfo {
  uint32_t width, height;
  uint8_t depth, colour, interlace, channels, bpp;
  uint32_t rowBytes;
  uint16_t seen;
};

// Fills the Adam7 start and step tables. DecodeToDib doesn't fill them, so Init has to run first;
// Decode does both.
void CPngDecoder::Init() {
  static constexpr uint8_t kColStart[7] = {0, 4, 0, 2, 0, 1, 0}, kColStep[7] = {8, 8, 4, 4, 2, 2, 1};
  static constexpr uint8_t kRowStart[7] = {0, 0, 4, 0, 2, 0, 1}, kRowStep[7] = {8, 8, 8, 4, 4, 2, 2};
  std::memcpy(colStart_, kColStart, 7);
  std::memcpy(colStep_, kColStep, 7);
  std::memcpy(rowStart_, kRowStart, 7);
  std::memcpy(rowStep_, kRowStep, 7);
  FreeBuffers();
}

void CPngDecoder::FreeBuffers() {
  // Must come before state_ is released: ReleaseReader takes the zlib stream, the buffers and the
  // row count from it.
  if (state_) ReleaseReader();
  Release(state_);
  Release(info_);
  Release(palette_);
}

int32_t CPngDecoder::Decode(const uint8_t* png, uint32_t size, void** dib, uint32_t* dibSize) {
  Init();
  int32_t r = DecodeToDib(png, size, dib, dibSize);
  FreeBuffers();
  return r;
}

// Copies n bytes or fails without moving pos_. The sum is taken in 64 bits because a length from
// the data can be near 2^32.
int32_t CPngDecoder::ReadBytes(void* to, uint32_t n) {
  if (uint64_t(pos_) + n > size_) return kPngReadFault;
  if (n) std::memcpy(to, src_ + pos_, n);
  pos_ += n;
  return 0;
}

int32_t CPngDecoder::ReadChunkData(void* to, uint32_t n) {
  if (int32_t r = ReadBytes(to, n); r < 0) return r;
  state_->crc = uint32_t(crc32(state_->crc, static_cast<const Bytef*>(to), n));
  return 0;
}

// Ends a chunk: the `skip` bytes of data still unread go into the CRC, then the stored CRC is read
// and compared. A wrong CRC is not a failure here; it is reported through `mismatch`, and each
// caller decides what it means for its chunk.
int32_t CPngDecoder::FinishChunk(uint32_t skip, bool* mismatch) {
  *mismatch = false;
  if (uint64_t(pos_) + skip > size_) return kPngReadFault;
  state_->crc = uint32_t(crc32(state_->crc, src_ + pos_, skip));
  pos_ += skip;
  uint8_t stored[4];
  // ReadBytes rather than ReadChunkData, because the stored CRC doesn't cover itself.
  if (int32_t r = ReadBytes(stored, 4); r < 0) return r;
  *mismatch = Be32(stored) != state_->crc;
  return 0;
}

int32_t CPngDecoder::ReadChunkHead(uint32_t* length) {
  uint8_t b[4];
  if (int32_t r = ReadBytes(b, 4); r < 0) return r;
  *length = Be32(b);
  // The CRC starts here because it covers the type and the data but not the length.
  state_->crc = uint32_t(crc32(0, Z_NULL, 0));
  return ReadChunkData(state_->type, 4);
}

// Returns with the head of the first IDAT read and its data untouched; FeedCompressed goes on from
// there with dataLeft.
int32_t CPngDecoder::ReadHeaderChunks() {
  for (;;) {
    uint32_t length = 0;
    if (int32_t r = ReadChunkHead(&length); r < 0) return r;
    if (TypeIs(state_->type, "IDAT")) {
      // A palette picture can't be shown without its PLTE, which has to come before the data.
      if (!(state_->mode & kHaveHeader) || (state_->colour == 3 && !(state_->mode & kHavePalette))) return kPngNotPng;
      state_->dataLeft = length;
      state_->mode |= kHaveData;
      return 0;
    }
    // The flag needs no look here: before the first IDAT, IEND and unknown critical chunks both
    // return a negative code as well.
    bool stop = false;
    if (int32_t r = HandleChunk(length, false, &stop); r < 0) return r;
  }
}

void CPngDecoder::ReadTrailerChunks() {
  bool mismatch = false;
  // The image stream has ended inside the last IDAT, but that chunk's CRC is still to be read.
  if (FinishChunk(state_->dataLeft, &mismatch) < 0) return;
  state_->dataLeft = 0;
  for (;;) {
    uint32_t length = 0;
    if (ReadChunkHead(&length) < 0) return;
    if (TypeIs(state_->type, "IDAT")) {
      if (length != 0 || (state_->mode & kAfterData)) return;
      if (FinishChunk(0, &mismatch) < 0) return;
      continue;
    }
    bool stop = false;
    if (HandleChunk(length, true, &stop) < 0 || stop) return;
  }
}

// One chunk other than IDAT, after its head. Failures marked "past" read the rest of the chunk
// first, so that a later pass could go on from the next chunk.
int32_t CPngDecoder::HandleChunk(uint32_t length, bool trailer, bool* stop) {
  PngReadState& s = *state_;
  const uint8_t* t = s.type;
  const bool header = s.mode & kHaveHeader;
  bool mismatch = false;
  // Reads the rest of the chunk, then gives `code`; running out of data takes precedence.
  auto past = [&](int32_t code) {
    bool ignored = false;
    if (int32_t r = FinishChunk(length, &ignored); r < 0) return r;
    return code;
  };
  // Handles a chunk of fixed length that may occur once. `want` must not exceed the 32 bytes of
  // `data`; cHRM reaches that limit. The length is compared before anything is read, so the chunk
  // can't overrun the block. With crcFails false a wrong CRC is accepted.
  auto small = [&](uint32_t want, uint16_t seenBit, int32_t code, bool crcFails) -> int32_t {
    if (info_->seen & seenBit) return past(code);
    if (length != want) return past(code);
    uint8_t data[32];
    if (int32_t r = ReadChunkData(data, length); r < 0) return r;
    if (int32_t r = FinishChunk(0, &mismatch); r < 0) return r;
    if (mismatch && crcFails) return kPngReadFault;
    info_->seen |= seenBit;
    // A gamma of zero is refused even when the chunk is otherwise well formed.
    if (seenBit == kSeenGama && Be32(data) == 0) return kPngReadFault;
    return 0;
  };
  static const char* const kBeforeData[] = {"IHDR", "PLTE", "bKGD", "cHRM", "gAMA", "hIST",
                                            "pHYs", "sBIT", "tRNS", "oFFs", "pCAL"};
  // After the image data these chunks are out of place.
  if (trailer) {
    for (const char* name : kBeforeData)
      if (TypeIs(t, name)) return past(kPngReadFault);
    if (TypeIs(t, "tEXt") || TypeIs(t, "zTXt") || TypeIs(t, "tIME") || (!TypeIs(t, "IEND") && (t[0] & 0x20)))
      s.mode |= kAfterData;
  }
  if (TypeIs(t, "IHDR")) return HandleHeader(length);
  if (TypeIs(t, "PLTE")) return HandlePalette(length);
  if (TypeIs(t, "IEND")) {
    *stop = true;
    // IEND is valid only after a header and image data, and it must be empty.
    if (!header || !(s.mode & kHaveData) || length != 0) return kPngReadFault;
    if (int32_t r = FinishChunk(0, &mismatch); r < 0) return r;
    if (mismatch) return kPngReadFault;
    s.mode |= kHaveEnd | kAfterData;
    return 0;
  }
  if (TypeIs(t, "bKGD")) {
    if (!header) return kPngNotPng;
    if (s.colour == 3 && !(s.mode & kHavePalette)) return past(kPngNotPng);
    // One palette index, three 16-bit samples for truecolour, or one 16-bit grey sample.
    uint32_t want = s.colour == 3 ? 1 : (s.colour == 2 || s.colour == 6) ? 6 : 2;
    return small(want, kSeenBkgd, kPngNotPng, true);
  }
  if (TypeIs(t, "cHRM")) {
    // cHRM, like gAMA and sBIT below, has to stand before the palette.
    if (!header || (s.mode & kHavePalette)) return kPngReadFault;
    return small(32, kSeenChrm, kPngReadFault, false);
  }
  if (TypeIs(t, "gAMA")) {
    if (!header || (s.mode & kHavePalette)) return kPngReadFault;
    return small(4, kSeenGama, kPngReadFault, true);
  }
  if (TypeIs(t, "hIST")) {
    if (!header) return kPngReadFault;
    // The histogram has one 16-bit count per palette entry, so 16 entries need exactly 32 bytes.
    if (!(s.mode & kHavePalette) || (info_->seen & kSeenHist) || length != 2 * s.paletteCount)
      return past(kPngReadFault);
    if (int32_t r = FinishChunk(length, &mismatch); r < 0) return r;
    if (mismatch) return kPngReadFault;
    info_->seen |= kSeenHist;
    return 0;
  }
  if (TypeIs(t, "oFFs") || TypeIs(t, "pHYs")) {
    if (!header) return kPngReadFault;
    // Both chunks hold two 32-bit numbers and a unit byte, 9 bytes in all; the first letter picks
    // the seen bit.
    return small(9, t[0] == 'o' ? kSeenOffs : kSeenPhys, kPngReadFault, true);
  }
  if (TypeIs(t, "pCAL")) {
    if (!header) return kPngReadFault;
    if (info_->seen & kSeenPcal) return past(kPngReadFault);
    return HandlePcal(length);
  }
  if (TypeIs(t, "sBIT")) {
    if (!header || (s.mode & kHavePalette)) return kPngReadFault;
    // One byte per channel, but three for a palette picture, whose entries are RGB although a
    // pixel has one channel.
    return small(s.colour == 3 ? 3 : s.channels, kSeenSbit, kPngReadFault, true);
  }
  if (TypeIs(t, "tIME")) {
    if (!header) return kPngReadFault;
    return small(7, kSeenTime, kPngReadFault, true);
  }
  if (TypeIs(t, "tRNS")) {
    if (!header) return kPngNotPng;
    if (info_->seen & kSeenTrns) return past(kPngNotPng);
    if (s.colour == 3 && !(s.mode & kHavePalette)) return kPngNotPng;
    // A palette picture may give fewer alpha bytes than it has entries, but not more. Truecolour
    // needs three 16-bit samples and grey one; the types with an alpha channel may not have this
    // chunk. The values aren't kept, as the DIB carries no transparency.
    bool wrong = s.colour == 3 ? length > s.paletteCount : s.colour == 2 ? length != 6 : s.colour == 0 ? length != 2 : true;
    if (wrong) return past(kPngNotPng);
    if (int32_t r = FinishChunk(length, &mismatch); r < 0) return r;
    if (mismatch) return kPngReadFault;
    info_->seen |= kSeenTrns;
    return 0;
  }
  if (TypeIs(t, "tEXt") || TypeIs(t, "zTXt")) {
    if (!header) return kPngReadFault;
    return HandleText(length, t[0] == 'z');
  }
  // Bit 0x20 of the first letter is clear in capitals and marks a critical chunk: 'I' (0x49) lacks
  // it, 't' (0x74) has it. An unknown critical chunk can't be skipped, since the picture may
  // depend on it.
  if (!(t[0] & 0x20)) {
    *stop = true;
    return kPngReadFault;
  }
  // Unknown ancillary chunks are skipped whatever their CRC says.
  return FinishChunk(length, &mismatch);
}

int32_t CPngDecoder::HandleHeader(uint32_t length) {
  PngReadState& s = *state_;
  // mode gets its first bit from the header, so this refuses a second IHDR.
  if (s.mode != 0 || length != 13) return kPngNotPng;
  uint8_t h[13];
  if (int32_t r = ReadChunkData(h, 13); r < 0) return r;
  bool mismatch = false;
  if (int32_t r = FinishChunk(0, &mismatch); r < 0) return r;
  uint32_t width = Be32(h), height = Be32(h + 4);
  uint8_t depth = h[8], colour = h[9];
  bool depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
  bool colourOk = colour == 0 || colour == 2 || colour == 3 || colour == 4 || colour == 6;
  // Palette indexes have at most 8 bits, while truecolour and the alpha types have 8 or 16 bits
  // per sample. The last three bytes are compression, filter method and interlace.
  if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension || !depthOk || !colourOk ||
      (colour == 3 && depth > 8) || ((colour == 2 || colour == 4 || colour == 6) && depth < 8) || h[10] != 0 ||
      h[11] != 0 || h[12] > 1)
    return kPngReadFault;
  s.mode |= kHaveHeader;
  s.width = width;
  s.height = height;
  s.depth = depth;
  s.colour = colour;
  s.interlace = h[12];
  s.channels = colour == 4 ? 2 : colour == 2 ? 3 : colour == 6 ? 4 : 1;
  s.bpp = uint8_t(depth * s.channels);
  // Rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2.
  s.rowBytes = uint32_t((uint64_t(s.bpp) * width + 7) / 8);
  info_->width = width;
  info_->height = height;
  info_->depth = depth;
  info_->colour = colour;
  info_->interlace = s.interlace;
  info_->channels = s.channels;
  info_->bpp = s.bpp;
  info_->rowBytes = s.rowBytes;
  // Any failure in there, a lack of memory included, is given as a read fault.
  return SetUpOutput() < 0 ? kPngReadFault : 0;
}

int32_t CPngDecoder::HandlePalette(uint32_t length) {
  PngReadState& s = *state_;
  if (!(s.mode & kHaveHeader) || (s.mode & kHavePalette)) return kPngReadFault;
  bool mismatch = false;
  // Entries are RGB triples, so another length is malformed. Both branches fail; they differ in
  // the code and in whether the chunk is read to its end.
  if (length % 3) {
    if (s.colour == 3) return kPngReadFault;
    if (int32_t r = FinishChunk(length, &mismatch); r < 0) return r;
    return kPngNotPng;
  }
  // The palette block holds 256 entries; entries past them are read over and dropped.
  uint32_t entries = std::min<uint32_t>(length / 3, 256);
  if (int32_t r = ReadChunkData(palette_, entries * 3); r < 0) return r;
  if (int32_t r = FinishChunk(length - entries * 3, &mismatch); r < 0) return r;
  // A palette picture keeps going with a wrong CRC here; for the other colour types it is an
  // error.
  if (mismatch && s.colour != 3) return kPngNotPng;
  s.mode |= kHavePalette;
  s.paletteCount = entries;
  s.palette = palette_;
  // Indexes past the entries given stay black. table_ holds four bytes per entry in RGB order;
  // BuildDib swaps them.
  std::memset(table_, 0, 1024);
  for (uint32_t i = 0; i < entries; ++i) {
    table_[4 * i] = palette_[3 * i];
    table_[4 * i + 1] = palette_[3 * i + 1];
    table_[4 * i + 2] = palette_[3 * i + 2];
  }
  return 0;
}

// tEXt and zTXt are read whole (of any length the data holds) and only checked.
int32_t CPngDecoder::HandleText(uint32_t length, bool compressed) {
  if (uint64_t(pos_) + length > size_) return kPngReadFault;
  // Taken before FinishChunk moves pos_ past the text.
  const uint8_t* text = src_ + pos_;
  bool mismatch = false;
  if (int32_t r = FinishChunk(length, &mismatch); r < 0) return r;
  if (mismatch) return kPngReadFault;
  if (!compressed) return 0;
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(text, 0, length));
  // The keyword's zero must be followed by at least the method byte. With length 5 and the zero at
  // offset 4, 4 + 1 >= 5 is refused.
  if (!zero || uint32_t(zero - text) + 1 >= length) return kPngReadFault;
  // Method 0 is deflate; text packed by another method is accepted without a look inside.
  if (zero[1] != 0) return 0;
  z_stream zs{};
  zs.zalloc = ValAlloc;
  zs.zfree = ValRelease;
  if (int z = inflateInit(&zs); z != Z_OK) return z == Z_MEM_ERROR ? kPngNoMemory : kPngReadFault;
  zs.next_in = const_cast<Bytef*>(zero + 2);
  zs.avail_in = uInt(length - uint32_t(zero + 2 - text));
  // Each round overwrites this block, so memory stays constant however far the text expands.
  uint8_t out[1024];
  int32_t result = 0;
  for (;;) {
    zs.next_out = out;
    zs.avail_out = sizeof out;
    int z = inflate(&zs, Z_PARTIAL_FLUSH);
    if (z == Z_STREAM_END) break;
    if (z != Z_OK) {
      // zlib sets msg for broken data but not for Z_BUF_ERROR, so text that is merely cut short is
      // accepted.
      if (zs.msg) result = kPngReadFault;
      break;
    }
    // The input is used up and zlib left room in the output, so nothing more is pending.
    if (zs.avail_in == 0 && zs.avail_out != 0) break;
  }
  inflateEnd(&zs);
  return result;
}

// Only running past the end of the data fails. A malformed pCAL gives 0 and leaves its seen bit
// clear, so a later one is still looked at.
int32_t CPngDecoder::HandlePcal(uint32_t length) {
  if (uint64_t(pos_) + length > size_) return kPngReadFault;
  const uint8_t* p = src_ + pos_;
  bool mismatch = false;
  if (int32_t r = FinishChunk(length, &mismatch); r < 0) return r;
  if (mismatch) return 0;
  const uint8_t* end = p + length;
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(p, 0, length));
  // After the name come two 32-bit numbers, the equation type and the count (10 bytes), then at
  // least 2 bytes of unit and values.
  if (!zero || end - (zero + 1) < 12) return 0;
  const uint8_t* q = zero + 1 + 8;
  // The number of values that each equation type from 0 to 3 calls for.
  static constexpr uint8_t kValues[4] = {2, 3, 3, 4};
  uint8_t kind = q[0], count = q[1];
  if (kind > 3 || count != kValues[kind]) return 0;
  q += 2;
  // The unit text, then the values; each ends with a zero except the last, at the chunk's end.
  for (int i = 0; i < count; ++i) {
    // With a count of 2, two zeros are sought: the end of the unit and the end of the first value.
    // The second value runs to the end of the chunk.
    const uint8_t* z = static_cast<const uint8_t*>(std::memchr(q, 0, size_t(end - q)));
    if (!z) return 0;
    q = z + 1;
  }
  if (q > end) return 0;
  info_->seen |= kSeenPcal;
  return 0;
}

// Chooses the DIB format and makes the pixel block. Palette, grey up to 8 bits and 8-bit grey with
// alpha become 8-bit indexes; the rest, 16-bit grey included, becomes 24-bit. outRow_ is the row
// length without the DIB's padding.
int32_t CPngDecoder::SetUpOutput() {
  PngReadState& s = *state_;
  bool eight = s.colour == 3 || (s.colour == 0 && s.depth <= 8) || (s.colour == 4 && s.depth == 8);
  outBits_ = eight ? 8 : 24;
  outRow_ = eight ? s.width : 3 * s.width;
  // The rows are checked again before reading; refusing here keeps an impossible picture from
  // taking its pixel block first.
  uint64_t bufferSize = ((uint64_t(s.width) + 7) / 8 * 8 * s.bpp + 7) / 8 + (s.bpp + 7) / 8 + 1;
  // The size is the row rounded up to 8 pixels, plus one pixel, plus the filter byte. A width of
  // 10 at 24 bits gives 16 * 3 + 3 + 1 = 52.
  if (bufferSize > kRowBufferLimit) return kPngReadFault;
  uint64_t padded = (uint64_t(outRow_) + 3) / 4 * 4;
  // Header, full table and padded rows must stay below 2^31, which also lets BuildDib and the line
  // below multiply in 32 bits.
  if (40 + 1024 + padded * s.height > 0x7FFFFFFF) return kPngReadFault;
  return Create(outRow_ * s.height, &pixels_);
}

int32_t CPngDecoder::SetUpRows() {
  PngReadState& s = *state_;
  uint32_t size = uint32_t(((uint64_t(s.width) + 7) / 8 * 8 * s.bpp + 7) / 8 + (s.bpp + 7) / 8 + 1);
  if (size > kRowBufferLimit) return kPngReadFault;
  if (int32_t r = Create(size, &s.rowBuffer); r < 0) return r;
  if (int32_t r = Create(s.rowBytes + 1, &s.previous); r < 0) return r;
  s.pass = 0;
  StartPass();
  s.rowsSetUp = true;
  return 0;
}

void CPngDecoder::StartPass() {
  PngReadState& s = *state_;
  // Counts the columns of this pass, rounding up. In pass 1 (start 4, step 8) a width of 10 gives
  // (10 + 8 - 1 - 4) / 8 = 1, and a width of 3 gives 0.
  s.passPixels = s.interlace ? (s.width + colStep_[s.pass] - 1 - colStart_[s.pass]) / colStep_[s.pass] : s.width;
  s.passBytes = uint32_t((uint64_t(s.passPixels) * s.bpp + 7) / 8 + 1);
  // Each pass is filtered as a picture of its own, so its first row must see zeros above it.
  if (s.previous) std::memset(s.previous, 0, s.rowBytes + 1);
}

// Refills zlib's input, joining the IDAT chunks into one stream. Call it only when avail_in is 0,
// as the buffer is overwritten. Empty IDATs are passed over by the loop, and another chunk type
// before the stream's end is a fault.
int32_t CPngDecoder::FeedCompressed() {
  PngReadState& s = *state_;
  bool mismatch = false;
  while (s.dataLeft == 0) {
    if (int32_t r = FinishChunk(0, &mismatch); r < 0) return r;
    uint32_t length = 0;
    if (int32_t r = ReadChunkHead(&length); r < 0) return r;
    if (!TypeIs(s.type, "IDAT")) return kPngReadFault;
    s.dataLeft = length;
  }
  // An IDAT of 20000 bytes is fed as 8192, 8192 and 3616.
  uint32_t n = std::min(kBufferSize, s.dataLeft);
  if (int32_t r = ReadChunkData(s.buffer, n); r < 0) return r;
  s.dataLeft -= n;
  s.zs.next_in = s.buffer;
  s.zs.avail_in = n;
  return 0;
}

// Keeps all rows in PNG format until the last pass is done, because an interlaced row gets its
// pixels from several passes. Conversion to the DIB format follows in one go.
int32_t CPngDecoder::ReadImage() {
  PngReadState& s = *state_;
  if (int32_t r = Create(uint32_t(s.height * sizeof(uint8_t*)), &rows_); r < 0) return r;
  for (uint32_t y = 0; y < s.height; ++y)
    if (int32_t r = Create(s.rowBytes, &rows_[y]); r < 0) return r;
  if (int32_t r = SetUpRows(); r < 0) return r;
  if (s.colour == 0 || s.colour == 4) {
    std::memset(table_, 0, 1024);
    if (outBits_ == 8) {
      uint32_t top = (1u << s.depth) - 1;
      // Spreads the grey levels over 0 to 255: depth 2 gives 0, 85, 170 and 255. The three colour
      // bytes are equal, so their order doesn't matter.
      for (uint32_t v = 0; v <= top; ++v) std::memset(table_ + 4 * v, int(v * 255 / top), 3);
    }
  }
  uint32_t passes = s.interlace ? 7 : 1;
  for (; s.pass < passes;) {
    for (uint32_t y = 0; y < s.height; ++y)
      if (int32_t r = ReadRow(rows_[y], y); r < 0) return r;
    // The guard keeps StartPass from indexing the seven-entry tables with pass 7.
    if (++s.pass < passes) StartPass();
  }
  if (int32_t r = FinishStream(); r < 0) return r;
  for (uint32_t y = 0; y < s.height; ++y) ConvertRow(rows_[y], y);
  return 0;
}

// Inflates one row of the current pass, undoes its filter in place and places its pixels in the
// full-width `row`.
int32_t CPngDecoder::ReadRow(uint8_t* row, uint32_t y) {
  PngReadState& s = *state_;
  const uint32_t p = s.pass;
  // Rows outside the pass, and passes without columns, have no bytes in the stream, not even a
  // filter byte; reading for them would shift everything after.
  if (s.interlace && (s.passPixels == 0 || y % rowStep_[p] != rowStart_[p])) return 0;
  z_stream& zs = s.zs;
  zs.next_out = s.rowBuffer;
  zs.avail_out = s.passBytes;
  while (zs.avail_out > 0) {
    if (s.streamDone) return kPngReadFault;
    if (zs.avail_in == 0)
      if (int32_t r = FeedCompressed(); r < 0) return r;
    int z = inflate(&zs, Z_PARTIAL_FLUSH);
    if (z == Z_STREAM_END) {
      // The stream may end only on a full row with no compressed bytes left over. If it ends
      // before the last row, the next row fails on streamDone.
      if (zs.avail_out || zs.avail_in || s.dataLeft) return kPngReadFault;
      s.streamDone = true;
      s.mode |= kAfterData;
      break;
    }
    if (z != Z_OK) return kPngReadFault;
  }
  uint8_t* cur = s.rowBuffer + 1;
  const uint8_t* up = s.previous + 1;
  // Filters work on bytes, at the distance of one whole pixel but at least 1: 3 for 24 bits, 1 for
  // 1 bit.
  const uint32_t n = s.passBytes - 1, bpp = (s.bpp + 7u) / 8u;
  switch (s.rowBuffer[0]) {
    case 0: break;
    case 1:
      // Starts at the second pixel, since the left neighbour of the first counts as zero. Sums
      // wrap modulo 256.
      for (uint32_t i = bpp; i < n; ++i) cur[i] = uint8_t(cur[i] + cur[i - bpp]);
      break;
    case 2:
      for (uint32_t i = 0; i < n; ++i) cur[i] = uint8_t(cur[i] + up[i]);
      break;
    case 3:
      // The sum is an int, so it doesn't wrap before halving: 200 and 100 give 150.
      for (uint32_t i = 0; i < n; ++i) cur[i] = uint8_t(cur[i] + ((i >= bpp ? cur[i - bpp] : 0) + up[i]) / 2);
      break;
    case 4:
      for (uint32_t i = 0; i < n; ++i) {
        int a = i >= bpp ? cur[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
        // Paeth: picks the neighbour nearest to a + b - c, ties going to a, then b. With a = 10, b
        // = 20, c = 12 the distances are 8, 2 and 6, so b is taken.
        int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        cur[i] = uint8_t(cur[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
      }
      break;
    default:
      return kPngReadFault;
  }
  // Copied after unfiltering, because the next row's filter refers to finished bytes.
  std::memcpy(s.previous, s.rowBuffer, s.passBytes);
  PlaceRow(row);
  return 0;
}

void CPngDecoder::PlaceRow(uint8_t* row) {
  PngReadState& s = *state_;
  const uint8_t* from = s.rowBuffer + 1;
  // Pass 6 starts at column 0 with step 1, so its rows are complete and need no spreading.
  if (!s.interlace || s.pass == 6) {
    std::memcpy(row, from, s.passBytes - 1);
    return;
  }
  const uint32_t start = colStart_[s.pass], step = colStep_[s.pass];
  if (s.bpp >= 8) {
    const uint32_t b = s.bpp / 8u;
    for (uint32_t i = 0; i < s.passPixels; ++i) std::memcpy(row + (start + i * step) * b, from + i * b, b);
    return;
  }
  const uint32_t d = s.bpp, mask = (1u << d) - 1;
  for (uint32_t i = 0; i < s.passPixels; ++i) {
    // The leftmost pixel sits in the high bits. With d = 2, pixel 5 starts at bit 10: byte 1,
    // shift 8 - 2 - 2 = 4.
    uint32_t v = (from[i * d / 8] >> (8 - d - i * d % 8)) & mask;
    uint32_t x = start + i * step, shift = 8 - d - x * d % 8;
    uint8_t& o = row[x * d / 8];
    // Clears only this pixel's bits, keeping neighbours that earlier passes put in the same byte.
    o = uint8_t((o & ~(mask << shift)) | (v << shift));
  }
}

// Reads on to the end of the stream when the last row was filled before zlib reported it. One
// spare byte gives inflate room to work; if it gets written, the stream holds more than the
// picture and is refused.
int32_t CPngDecoder::FinishStream() {
  PngReadState& s = *state_;
  if (!s.streamDone) {
    z_stream& zs = s.zs;
    for (;;) {
      uint8_t spare = 0;
      zs.next_out = &spare;
      zs.avail_out = 1;
      if (zs.avail_in == 0)
        if (int32_t r = FeedCompressed(); r < 0) return r;
      int z = inflate(&zs, Z_PARTIAL_FLUSH);
      if (zs.avail_out == 0) return kPngReadFault;
      if (z == Z_STREAM_END) {
        if (zs.avail_in || s.dataLeft) return kPngReadFault;
        break;
      }
      if (z != Z_OK) return kPngReadFault;
    }
    inflateReset(&zs);
    s.streamDone = true;
  }
  s.mode |= kAfterData;
  return 0;
}

void CPngDecoder::ConvertRow(const uint8_t* row, uint32_t index) {
  const PngReadState& s = *state_;
  uint8_t* out = pixels_ + uint64_t(index) * outRow_;
  const uint32_t w = s.width;
  if (s.depth < 8) {
    const uint32_t d = s.depth, mask = (1u << d) - 1;
    // Gives each pixel a byte of its own; the value stays an index into table_.
    for (uint32_t x = 0; x < w; ++x) out[x] = uint8_t((row[x * d / 8] >> (8 - d - x * d % 8)) & mask);
    return;
  }
  // Bytes per sample and per pixel; the high byte of a 16-bit sample comes first.
  const uint32_t sb = s.depth / 8u, pb = sb * s.channels;
  if (outBits_ == 8) {
    // With grey and alpha pb is 2, so the alpha byte is dropped.
    for (uint32_t x = 0; x < w; ++x) out[x] = row[x * pb];
    return;
  }
  for (uint32_t x = 0; x < w; ++x) {
    const uint8_t* px = row + uint64_t(x) * pb;
    uint8_t r = px[0], g = px[0], b = px[0];
    // Grey keeps its high byte in all three channels. For 16-bit RGB sb is 2, so green is at 2 and
    // blue at 4; low bytes and alpha are left out.
    if (s.colour == 2 || s.colour == 6) {
      g = px[sb];
      b = px[2 * sb];
    }
    out[3 * x] = b;
    out[3 * x + 1] = g;
    out[3 * x + 2] = r;
  }
}

// Packs header, colour table and rows into one block, which passes to the caller through `dib`.
int32_t CPngDecoder::BuildDib(void** dib, uint32_t* dibSize) {
  const PngReadState& s = *state_;
  // DIB rows end on a multiple of 4 bytes: 10 becomes 12. The padding is zero because Create
  // clears the block.
  const uint32_t padded = (outRow_ + 3) / 4 * 4, colours = outBits_ == 8 ? 256 : 0;
  const uint32_t image = padded * s.height, total = 40 + colours * 4 + image;
  uint8_t* d = nullptr;
  if (int32_t r = Create(total, &d); r < 0) return r;
  PutLe32(d, 40);
  PutLe32(d + 4, s.width);
  PutLe32(d + 8, s.height);
  d[12] = 1;
  d[14] = uint8_t(outBits_);
  PutLe32(d + 20, image);
  PutLe32(d + 32, colours);
  uint8_t* at = d + 40;
  for (uint32_t i = 0; i < colours; ++i, at += 4) {
    // The DIB's table wants blue first; the fourth byte stays 0.
    at[0] = table_[4 * i + 2];
    at[1] = table_[4 * i + 1];
    at[2] = table_[4 * i];
  }
  // The positive height in the header means bottom-up, so the last row is written first.
  for (uint32_t y = s.height; y-- > 0; at += padded) std::memcpy(at, pixels_ + uint64_t(y) * outRow_, outRow_);
  *dib = d;
  *dibSize = total;
  return 0;
}

// Frees what only reading needs. It copes with a half-built reader and with a second call, and
// leaves state_ itself, whose sizes BuildDib still uses.
void CPngDecoder::ReleaseReader() {
  PngReadState& s = *state_;
  if (s.zReady) inflateEnd(&s.zs);
  s.zReady = false;
  Release(s.buffer);
  Release(s.rowBuffer);
  Release(s.previous);
  if (rows_)
    for (uint32_t y = 0; y < s.height; ++y) Release(rows_[y]);
  Release(rows_);
}

int32_t CPngDecoder::DecodeToDib(const uint8_t* png, uint32_t size, void** dib, uint32_t* dibSize) {
  *dib = nullptr;
  *dibSize = 0;
  // Drops what an earlier call left in state_, info_ and palette_.
  if (state_) FreeBuffers();
  if (int32_t r = Create(sizeof(PngReadState), &state_); r < 0) return r;
  if (int32_t r = Create(sizeof(PngImageInfo), &info_); r < 0) return r;
  if (int32_t r = Create(768, &palette_); r < 0) return r;
  src_ = png;
  size_ = size;
  pos_ = 0;
  // From here on errors are gathered in `result` instead of returned, so every path reaches the
  // releases at the end.
  int32_t result = Create(1024, &table_);
  if (result >= 0) result = Create(kBufferSize, &state_->buffer);
  if (result >= 0) {
    state_->zs.zalloc = ValAlloc;
    state_->zs.zfree = ValRelease;
    int z = inflateInit(&state_->zs);
    if (z == Z_MEM_ERROR || z == Z_STREAM_ERROR)
      result = kPngNoMemory;
    else if (z != Z_OK)
      result = kPngReadFault;
    state_->zReady = z == Z_OK;
  }
  if (result >= 0) {
    // The byte with its high bit set and the line-end bytes around 26 reveal files damaged by
    // text-mode transfer.
    static constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    uint8_t head[8];
    result = ReadBytes(head, 8);
    if (result >= 0 && std::memcmp(head, kSignature, 8) != 0) result = kPngNotPng;
  }
  if (result >= 0) result = ReadHeaderChunks();
  if (result >= 0) result = ReadImage();
  if (result >= 0) ReadTrailerChunks();
  // Done before BuildDib, so the row buffers and the DIB don't take memory at the same time.
  ReleaseReader();
  if (result >= 0) result = BuildDib(dib, dibSize);
  Release(pixels_);
  Release(table_);
  return result;
}

}  // namespace docconv
