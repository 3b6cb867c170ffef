// vare-dump [--mode N] [--engine LIB] [--command N] FILE
// Loads the sub-engine that vessel names for FILE's format (or LIB), lists its formats, opens
// FILE with mode N (default 3) and prints every block: the result, the position and each
// buffer's entries with their values (UTF-8; LF as \n, U+001B as \e, other controls as \xHH).
// --command N sends only that command with a zeroed record and prints the result and status.
// Exit status: 0, 2 for bad usage, 3 when the engine or the file failed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "win32/process.h"
#include "win32/stateroot.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace {

int Usage() {
  fprintf(stderr, "usage: vare-dump [--mode N] [--engine LIB] [--command N] FILE\n");
  return 2;
}

int Failed(const char* what, int32_t code) {
  fprintf(stderr, "vare-dump: %s failed (%d, 0x%08X)\n", what, code, uint32_t(code));
  return 3;
}

std::string Printable(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    char esc[8];
    if (c == u'\n') {
      out += "\\n";
    } else if (c == 0x1B) {
      out += "\\e";
    } else if (c < 0x20) {
      snprintf(esc, sizeof esc, "\\x%02X", unsigned(c));
      out += esc;
    } else if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | c >> 6)), out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | c >> 12)), out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | c >> 18)), out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F))), out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

void PrintBuffer(size_t index, const TextBlock* block) {
  printf("  buffer %zu: %u entries\n", index, unsigned(block[0]));
  TextBlockReader reader(block);
  std::u16string_view name;
  const char16_t* value = nullptr;
  uint16_t count = 0;
  while (reader.Next(&name, &value, &count)) {
    printf("    %s\n", Printable(name).c_str());
    for (uint16_t i = 0; i < count; ++i) {
      std::u16string_view v(value);
      printf("      = %s\n", Printable(v).c_str());
      value += v.size() + 1;
    }
  }
}

}  // namespace

int main() {
  pel::RequireStateRoot("vare-dump");
  const std::vector<std::string>& args = pel::win32::ProgramArguments();
  std::string file, engine;
  uint32_t mode = VARE_MODE_BODY | VARE_MODE_TAGS;
  bool commandGiven = false;
  int32_t command = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool more = i + 1 < args.size();
    if (a == "--mode" && more) {
      mode = uint32_t(strtoul(args[++i].c_str(), nullptr, 0));
    } else if (a == "--engine" && more) {
      engine = args[++i];
    } else if (a == "--command" && more) {
      command = int32_t(strtol(args[++i].c_str(), nullptr, 0));
      commandGiven = true;
    } else if (a.empty() || a[0] == '-' || !file.empty()) {
      return Usage();
    } else {
      file = a;
    }
  }
  if (file.empty() && !(commandGiven && !engine.empty())) return Usage();

  VesselSessionBegin(nullptr);
  VareFunction entry = nullptr;
  VesselHandle module = VESSEL_NONE, handle = VESSEL_NONE;
  ConvFileKind* format = nullptr;
  pel::win32::UniqueLibrary library;
  if (!file.empty()) {
    std::optional<std::u16string> path = pel::cp932::ToUtf16(file);
    if (!path) return Usage();
    if (int32_t r = VesselOpenFile(VESSEL_NONE, 4, reinterpret_cast<const WCHAR*>(path->c_str()), &handle); r < 0)
      return Failed("opening the file", r);
    void* request = nullptr;
    VesselCreateValue(1, VESSEL_VII, 0, &request);
    if (!request) return Failed("a value", VESSEL_E_MEMORY);
    *static_cast<uint32_t*>(request) = VESSEL_KEY_FORMAT;
    int32_t r = VesselDetectFormat(handle, 0, request, &format, 0);
    VesselFreeValue(request);
    if (r < 0) return Failed("detecting the format", r);
    printf("format: %s %u.%u (kind 0x%X class %u)\n", Printable(format->name).c_str(), format->major,
           format->minor, format->kind, format->cls);
  }
  if (engine.empty()) {
    if (int32_t r = VesselLoadEngine(format, "RetrieveSubEngine", &module); r < 0) return Failed("loading the engine", r);
    if (int32_t r = VesselResolveEntry(module, "VARE_Function", &entry); r < 0) return Failed("resolving the entry", r);
  } else {
    library.reset(LoadLibraryA(engine.c_str()));
    std::string base = engine.substr(engine.find_last_of("\\/") + 1);
    base = pel::cp932::UpperAscii(base.substr(0, base.find('.'))) + "_VARE_Function";
    entry = library ? reinterpret_cast<VareFunction>(GetProcAddress(library.get(), base.c_str())) : nullptr;
    if (!entry) return Failed("loading the engine", -1);
  }

  VareParams params{};
  VareStatus status{};
  if (commandGiven) {
    int32_t r = entry(command, &params, &status);
    printf("command %d: result %d status {%d, %d}\n", command, r, status.cls, status.code);
    return 0;
  }

  VesselList* formats = nullptr;
  params.list.fileFormat = format;
  params.list.formatList = &formats;
  if (int32_t r = entry(VARE_LIST_FORMATS, &params, &status); r < 0) return Failed("ListFormats", r);
  for (uint32_t i = 0; formats && i < formats->count; ++i) {
    auto* k = static_cast<ConvFileKind*>(VesselListItems(formats)[i]);
    printf("engine format %u: %s %u.%u (kind 0x%X class %u)\n", i, Printable(k->name).c_str(), k->major, k->minor,
           k->kind, k->cls);
  }
  VesselHandle stream = VESSEL_NONE;
  ConvFileKind* chosen = nullptr;
  int32_t r = VesselOpenEngineStream(0x130001, handle, formats, format, &stream, &chosen);
  VesselFreeValue(formats);
  if (r < 0) return Failed("opening the engine stream", r);

  params = VareParams{};
  params.open.mode = mode;
  params.open.streamCount = 1;
  params.open.stream = &stream;
  params.open.format = chosen;
  r = entry(VARE_OPEN, &params, &status);
  if (r < 0) {
    printf("Open: result %d status {%d, %d}\n", r, status.cls, status.code);
    return 3;
  }
  int exitCode = 0;
  for (int n = 0;; ++n) {
    params.next.mode = mode;
    r = entry(VARE_NEXT_BLOCK, &params, &status);
    if (r == VARE_NO_MORE_BLOCKS) break;
    if (r < 0) {
      printf("NextBlock: result %d status {%d, %d}\n", r, status.cls, status.code);
      exitCode = 3;
      break;
    }
    printf("block %d: result %d position %u\n", n, r, unsigned(params.next.position));
    for (size_t i = 0; i < params.next.bufferCount; ++i) PrintBuffer(i, params.next.buffers[i]);
  }
  entry(VARE_CLOSE, &params, &status);
  VesselCloseStream(stream);
  VesselFreeValue(chosen);
  VesselFreeValue(format);
  VesselCloseFile(handle);
  if (module != VESSEL_NONE) VesselUnloadEngine(module);
  library.reset();
  VesselSessionEnd(nullptr);
  fflush(stdout);
  return exitCode;
}
