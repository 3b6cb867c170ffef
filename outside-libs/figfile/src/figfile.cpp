/*
 * Saves the pages of a figure document into one stream of a compound storage and reads them back.
 * Saving collects the pages from the model, builds the whole image in memory and hands it to the
 * stream in a single write. Reading checks the stream's size, loads it whole and passes it to the
 * parser, which works on plain bytes and needs no storage. The image is a 16-byte header, then for
 * each page its number, its record count and its records back to back.
 */
#include "figfile/figfile.h"

#include <cstring>

#include "com/unknown.h"
#include "figmodel/records.h"

namespace {

constexpr char kMagic[8] = {'P', 'F', 'I', 'G', 'D', 'O', 'C', '1'};
constexpr uint32_t kMostPages = 100000;

void Put(std::vector<uint8_t>* out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

uint16_t FIGFILE_SaveFIGMODEL(IStorage* storage, uint32_t model, const uint32_t* block, int32_t format,
                              uint32_t* written) {
  // Cleared first, so that a failed save reports 0 bytes.
  if (written) *written = 0;
  if (!storage || !block) return FIGFILE_FAILED;
  std::vector<FigModelPage> pages;
  if (!FigModelCollect(model, block, &pages)) return FIGFILE_FAILED;
  std::vector<uint8_t> bytes(kMagic, kMagic + 8);
  // Two bytes hold the format, so it reads back as 0 to 65535.
  Put(&bytes, static_cast<uint32_t>(format), 2);
  // Fills offsets 10 and 11, which puts the page count at 12, where the parser looks for it.
  Put(&bytes, 0, 2);
  Put(&bytes, static_cast<uint32_t>(pages.size()), 4);
  for (const auto& p : pages) {
    Put(&bytes, static_cast<uint32_t>(p.number), 4);
    Put(&bytes, static_cast<uint32_t>(p.records.size()), 4);
    for (const auto& r : p.records) bytes.insert(bytes.end(), r.begin(), r.end());
  }
  if (bytes.size() > 0xFFFFFFFFu) return FIGFILE_FAILED;
  pel::com::ComPtr<IStream> stream;
  // STGM_CREATE replaces a stream of the same name, so a second save overwrites the first.
  if (FAILED(storage->CreateStream(reinterpret_cast<const WCHAR*>(FIGFILE_STREAM),
                                   STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.Out())))
    return FIGFILE_FAILED;
  ULONG put = 0;
  if (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &put)) || put != bytes.size())
    return FIGFILE_FAILED;
  if (written) *written = put;
  return 0;
}

// `format` and `error` may be null. On failure `pages` can still hold the pages read before the
// fault, so use it only after true.
bool FigFileParse(const uint8_t* data, size_t size, std::vector<FigModelPage>* pages, int32_t* format,
                  std::string* error) {
  pages->clear();
  if (size < 16 || std::memcmp(data, kMagic, 8) != 0) return Fail(error, "not a figure document");
  if (format) *format = figrec::U16(data + 8);
  uint32_t count = figrec::U32(data + 12);
  if (count > kMostPages) return Fail(error, "page count out of range");
  size_t at = 16;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < 8) return Fail(error, "page header cut short");
    FigModelPage page;
    page.number = figrec::I32(data + at);
    uint32_t records = figrec::U32(data + at + 4);
    at += 8;
    // A record takes at least 6 bytes: with 104 bytes left, no count above 17 can be honest.
    if (records > (size - at) / 6) return Fail(error, "record count larger than the stream");
    for (uint32_t k = 0; k < records; ++k) {
      if (size - at < 6) return Fail(error, "record header cut short");
      uint32_t len = figrec::Length(data + at, size - at);
      if (len < 6 || len > size - at) return Fail(error, "record length out of range");
      // Given the record's own length, not the rest of the stream, so its counts are read from
      // inside the record.
      uint32_t need = figrec::NeededLength(data + at, len);
      if (need == 0 || need > len) return Fail(error, "record shorter than its counts need");
      page.records.emplace_back(data + at, data + at + len);
      at += len;
    }
    pages->push_back(std::move(page));
  }
  if (at != size) return Fail(error, "bytes after the last page");
  return true;
}

bool FigFileRead(IStorage* storage, std::vector<FigModelPage>* pages, int32_t* format, std::string* error) {
  if (!storage || !pages) return Fail(error, "no storage");
  pel::com::ComPtr<IStream> stream;
  if (FAILED(storage->OpenStream(reinterpret_cast<const WCHAR*>(FIGFILE_STREAM), nullptr,
                                 STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.Out())))
    return Fail(error, "no figure stream");
  STATSTG st{};
  if (FAILED(stream->Stat(&st, STATFLAG_NONAME))) return Fail(error, "figure stream cannot be read");
  // The limit comes before the allocation and also keeps the size within ULONG for Read.
  if (st.cbSize.QuadPart > 64u * 1024 * 1024) return Fail(error, "figure stream too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(st.cbSize.QuadPart));
  ULONG got = 0;
  // An empty stream skips the read and is refused by the parser's 16-byte minimum.
  if (!bytes.empty() && (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got)) ||
                         got != bytes.size()))
    return Fail(error, "figure stream cut short");
  return FigFileParse(bytes.data(), bytes.size(), pages, format, error);
}
