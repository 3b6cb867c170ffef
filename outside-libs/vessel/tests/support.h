// Helpers of vessel's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pel/testing.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"

namespace vt {

// Opens a file through vessel and releases it by scope, so a test only has to check result. The
// base constructor opens and then detects the format, and the derived one opens a stream only if
// both steps succeeded. Destructors run in the opposite order, so the stream closes before the
// file under it.
inline std::u16string Wide(const std::string& path) { return *pel::cp932::ToUtf16(path); }

// An opened file with its detected format; closes both.
struct OpenedFile {
  explicit OpenedFile(const std::string& path) {
    result = VesselOpenFile(VESSEL_NONE, 4, Wide(path).c_str(), &file);
    if (result == 0) result = VesselDetectFormat(file, 0, nullptr, &format, 0);
  }
  ~OpenedFile() {
    // Still null when opening or detection failed, which VesselFreeValue accepts.
    VesselFreeValue(format);
    if (file != VESSEL_NONE) VesselCloseFile(file);
  }
  std::u16string Name() const { return format ? std::u16string(format->name) : u""; }
  int32_t result = 0;
  VesselHandle file = VESSEL_NONE;
  ConvFileKind* format = nullptr;
};

// An engine stream over a file, read as its own format.
struct OpenedStream : OpenedFile {
  explicit OpenedStream(const std::string& path) : OpenedFile(path) {
    if (result == 0) result = VesselOpenEngineStream(0x130001, file, nullptr, format, &stream, &chosen);
  }
  ~OpenedStream() {
    VesselFreeValue(chosen);
    if (stream != VESSEL_NONE) VesselCloseStream(stream);
  }
  std::string ReadAll() {
    std::string out;
    char buffer[1000];
    // A negative count ends the loop just as 0 does.
    int32_t n;
    while ((n = VesselRead(stream, VESSEL_AT_CURRENT, buffer, sizeof buffer, 0, nullptr)) > 0) out.append(buffer, n);
    return out;
  }
  VesselHandle stream = VESSEL_NONE;
  ConvFileKind* chosen = nullptr;
};

}  // namespace vt
