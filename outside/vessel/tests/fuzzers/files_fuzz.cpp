// Arbitrary file contents through detection, the engine stream, the conversion to Shift-JIS
// and vessel's own text reader.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "pel/testing.h"

namespace {

std::string ScratchFile() {
  static std::string path = [] {
    return pel::testing::RunScratchFolder() + "/vessel-fuzz-" + std::to_string(getpid()) + ".txt";
  }();
  return path;
}

void Drive(const std::string& path) {
  std::u16string wide = *pel::cp932::ToUtf16(path);
  VesselHandle file = VESSEL_NONE;
  if (VesselOpenFile(VESSEL_NONE, 4, wide.c_str(), &file) < 0) return;
  ConvFileKind* format = nullptr;
  if (VesselDetectFormat(file, 0, nullptr, &format, 0) == 0) {
    VesselHandle stream = VESSEL_NONE;
    ConvFileKind* chosen = nullptr;
    if (VesselOpenEngineStream(0x130001, file, nullptr, format, &stream, &chosen) == 0) {
      VareParams p{};
      VareStatus st{};
      p.open.streamCount = 1;
      p.open.stream = &stream;
      p.open.format = chosen;
      if (VesselTextSource(VARE_OPEN, &p, &st) == 0) {
        while (VesselTextSource(VARE_NEXT_BLOCK, &p, &st) == VARE_BLOCK_READY) {
          TextBlockReader reader(p.next.buffers[0]);
          std::u16string_view name;
          const char16_t* value = nullptr;
          uint16_t count = 0;
          while (reader.Next(&name, &value, &count)) {
          }
        }
        VesselTextSource(VARE_CLOSE, &p, &st);
      }
      void* automatic = nullptr;
      VesselCreateConversion("Auto", 0x130008, 0, &automatic);
      if (VesselAttachConversion(stream, 0, automatic, nullptr, nullptr, 0) == 0) {
        char buffer[4096];
        while (VesselRead(stream, VESSEL_AT_CURRENT, buffer, sizeof buffer, 0, nullptr) > 0) {
        }
      }
      VesselFreeValue(automatic);
      VesselFreeValue(chosen);
      VesselCloseStream(stream);
    }
    VesselFreeValue(format);
  }
  VesselCloseFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = ScratchFile();
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  Drive(path);
  unlink(path.c_str());
  return 0;
}
