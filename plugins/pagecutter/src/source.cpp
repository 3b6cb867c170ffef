#include "source.h"

#include <cstring>

#include "win32/codepage.h"

namespace pagecutter {

bool CutSource::OpenDocument(const std::string& path) {
  Close();
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(path);
  if (!wide) return false;
  if (VesselOpenFile(VESSEL_NONE, 4, wide->c_str(), &file_) < 0) {
    file_ = VESSEL_NONE;
    return false;
  }
  ConvFileKind* format = nullptr;
  bool ok = VesselDetectFormat(file_, 0, nullptr, &format, 0) >= 0 && format &&
            (format->kind & 0xF0) == CONV_KIND_TEXT;
  ConvFileKind* chosen = nullptr;
  if (ok) ok = VesselOpenEngineStream(0x130001, file_, nullptr, format, &stream_, &chosen) >= 0;
  VesselFreeValue(chosen);
  VesselFreeValue(format);
  if (!ok) {
    stream_ = VESSEL_NONE;
    Close();
    return false;
  }
  // From whatever code the text is in to Shift-JIS.
  if (VesselAttachConversion(stream_, 0, nullptr, nullptr, nullptr, 0) < 0) {
    Close();
    return false;
  }
  position_ = 0;
  windowStart_ = 0;
  windowLength_ = 0;
  return true;
}

void CutSource::OpenText(const char* text) {
  Close();
  memory_ = true;
  text_ = text ? text : "";
  position_ = 0;
}

void CutSource::Close() {
  if (stream_ != VESSEL_NONE) VesselCloseStream(stream_);
  if (file_ != VESSEL_NONE) VesselCloseFile(file_);
  stream_ = file_ = VESSEL_NONE;
  memory_ = false;
  text_.clear();
  windowStart_ = 0;
  windowLength_ = 0;
  position_ = 0;
}

bool CutSource::ByteAt(uint64_t at, unsigned char* c) {
  if (memory_) {
    if (at >= text_.size()) return false;
    *c = static_cast<unsigned char>(text_[at]);
    return true;
  }
  if (stream_ == VESSEL_NONE) return false;
  if (at < windowStart_ || at >= windowStart_ + windowLength_) {
    uint32_t read = 0;
    int32_t r = VesselRead(stream_, 0, window_, sizeof window_, int64_t(at), &read);
    windowStart_ = at;
    windowLength_ = r < 0 ? 0 : read;
    if (windowLength_ == 0) return false;
  }
  *c = window_[at - windowStart_];
  return true;
}

bool CutSource::ReadLine(std::string* line) {
  line->clear();
  unsigned char c = 0;
  uint64_t at = position_;
  if (!ByteAt(at, &c)) return false;
  for (;;) {
    if (!ByteAt(at, &c)) break;
    if (c == '\n' || c == '\r') {
      ++at;
      unsigned char next = 0;
      // CR LF and LF CR are one line end.
      if (ByteAt(at, &next) && (next == '\n' || next == '\r') && next != c) ++at;
      break;
    }
    if (c == 0 || c == 26) {
      ++at;
      break;
    }
    line->push_back(char(c));
    ++at;
  }
  position_ = at;
  return true;
}

}  // namespace pagecutter
