// Arbitrary file contents through detection, the engine stream, the conversion to Shift-JIS
// and vessel's own text reader; as a compound file, its sub-storages and sub-streams opened
// with every mode word, sought, read and asked for their properties.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "com/com.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "pel/testing.h"

namespace {

// The path is built once per process and reused for each input. The process id keeps parallel
// fuzzing processes off each other's file.
std::string ScratchFile() {
  static std::string path = [] {
    return pel::testing::RunScratchFolder() + "/vessel-fuzz-" + std::to_string(getpid()) + ".txt";
  }();
  return path;
}

constexpr uint32_t kModes[] = {1, 0x10000, 0x10001, 0x10002, 0x10003, 0x10004, 0};

// Results are ignored: whatever the element answers is fine as long as the calls return and the
// blocks can be freed.
void Properties(VesselHandle element) {
  for (uint32_t k : {VESSEL_KEY_TITLE, VESSEL_KEY_DOCUMENT_INFO}) {
    void* key = nullptr;
    if (VesselCreateValue(1, VESSEL_VII, 0, &key) < 0) return;
    *static_cast<uint32_t*>(key) = k;
    void* block = nullptr;
    uint32_t count = 0;
    VesselGetProperty(element, 0x10000, key, &block, &count);
    VesselFreeValue(block);
    VesselFreeValue(key);
  }
}

// Every element below `storage` (a bounded number, a bounded depth).
void Elements(VesselHandle storage, int depth, int* budget) {
  IStorage* raw = nullptr;
  // Levels 0 to 4 are visited, which bounds the recursion whatever nesting the input claims.
  if (depth > 4 || VesselStorageInterface(storage, 0, &raw) < 0) return;
  IEnumSTATSTG* list = nullptr;
  std::vector<std::pair<std::u16string, DWORD>> names;
  if (SUCCEEDED(raw->EnumElements(0, nullptr, 0, &list))) {
    STATSTG st{};
    // Takes at most 16 names. They are collected, and the enumerator and interface released,
    // before any child is opened.
    while (names.size() < 16 && list->Next(1, &st, nullptr) == S_OK) {
      // The name is copied because the enumerator's string belongs to the caller and is freed on
      // the next line.
      if (st.pwcsName) names.emplace_back(reinterpret_cast<const char16_t*>(st.pwcsName), st.type);
      CoTaskMemFree(st.pwcsName);
    }
    list->Release();
  }
  raw->Release();
  Properties(storage);
  for (const auto& [name, type] : names) {
    void* value = nullptr;
    if (VesselCreateValue(1, VESSEL_VEI, 0, &value) < 0) return;
    auto* e = static_cast<VesselElementName*>(value);
    for (size_t i = 0; i < name.size() && i < 31; ++i) e->name[i] = name[i];
    for (uint32_t mode : kModes) {
      // Each attempt costs one, whether it succeeds or not, and the counter is shared by the whole
      // recursion. With 200 to spend and seven modes, 28 elements get every mode and the next gets
      // four. The break still reaches the free below.
      if (--*budget < 0) break;
      VesselHandle h = VESSEL_NONE;
      if (type == STGTY_STORAGE) {
        if (VesselOpenStorage(storage, mode, value, &h) == 0) {
          // Descends for one mode only; going down for each mode that opens would multiply the
          // work at every level.
          if (mode == 0x10003) Elements(h, depth + 1, budget);
          VesselReleaseStorage(h);
        }
      } else if (VesselOpenStream(storage, mode, value, &h) == 0) {
        char buffer[512];
        // For a stream shorter than 16 bytes the target lies before its start, so the read that
        // follows also covers a refused seek.
        VesselSeek(h, VESSEL_SEEK_END, -16, nullptr);
        VesselRead(h, VESSEL_AT_CURRENT, buffer, sizeof buffer, 0, nullptr);
        VesselRead(h, 0, buffer, sizeof buffer, 100, nullptr);
        Properties(h);
        VesselReleaseStream(h);
      }
    }
    VesselFreeValue(value);
  }
}

void DriveStorage(const std::string& path) {
  std::u16string wide = *pel::cp932::ToUtf16(path);
  VesselHandle root = VESSEL_NONE;
  // Input that is not a compound file normally ends here, and Drive goes on to treat it as a plain
  // file.
  if (VesselOpenStorageFile(wide.c_str(), VESSEL_MODE_READ, &root) < 0) return;
  int budget = 200;
  Elements(root, 0, &budget);
  VesselReleaseStorage(root);
}

void Drive(const std::string& path) {
  // The storage walk has released its root before the same path is opened as a file.
  DriveStorage(path);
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
          // Walking the entries is the point, as it makes the reader follow each length in the
          // block; the values are not used.
          while (reader.Next(&name, &value, &count)) {
          }
        }
        VesselTextSource(VARE_CLOSE, &p, &st);
      }
      void* automatic = nullptr;
      VesselCreateConversion("Auto", 0x130008, 0, &automatic);
      if (VesselAttachConversion(stream, 0, automatic, nullptr, nullptr, 0) == 0) {
        char buffer[4096];
        // Stops at the end of the stream (0) and on an error (negative) alike.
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

// Each input is written to a real file because the functions under test open by path. The file is
// removed afterwards, so no input sees the one before it.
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
