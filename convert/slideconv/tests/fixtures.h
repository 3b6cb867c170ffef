// Files for the tests: compound files holding hand-built streams, unpacked LibreOffice decks,
// the library bound by name, conversions through vessel as a host runs them.
#pragma once

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "docfixture/docfixture.h"
#include "pel/testing.h"
#include "slideconv/slideconv.h"
#include "win32/codepage.h"
#include "win32/windows.h"

namespace slideconv::test {

// {EA7BAE70-FB3B-11CD-A903-00AA00510EA3} and {64818D10-4F9B-11CF-86EA-00AA00B929E8}.
inline const GUID kClass95 = {0xEA7BAE70, 0xFB3B, 0x11CD, {0xA9, 0x03, 0x00, 0xAA, 0x00, 0x51, 0x0E, 0xA3}};
inline const GUID kClass97 = {0x64818D10, 0x4F9B, 0x11CF, {0x86, 0xEA, 0x00, 0xAA, 0x00, 0xB9, 0x29, 0xE8}};
inline const GUID kNoClass = {};

struct Stream {
  std::u16string name;
  std::string bytes;
};

// Returns the path even when writing fails, so that a call can be nested in another. The failure
// is recorded by EXPECT_TRUE; a fatal ASSERT can't be used in a function that returns a value.
inline std::string WriteDeck(const std::string& path, const GUID& cls, const std::vector<Stream>& streams) {
  std::vector<docfixture::Node> nodes;
  for (const Stream& s : streams) nodes.emplace_back(s.name, false, s.bytes);
  EXPECT_TRUE(docfixture::WriteCompound(path, cls, 0, nodes)) << path;
  return path;
}

// Unpacks a test deck into the scratch folder and returns its path. A missing archive skips the
// read loop, and the empty result is then reported under the deck's name.
inline std::string Unpacked(const std::string& name, const pel::testing::ScratchDir& dir) {
  gzFile in = gzopen(pel::testing::DataPath(name + ".gz").c_str(), "rb");
  std::string bytes;
  char buf[65536];
  // Signed because gzread returns -1 on an error and 0 at the end; either one stops the loop.
  int n;
  while (in && (n = gzread(in, buf, sizeof buf)) > 0) bytes.append(buf, size_t(n));
  if (in) gzclose(in);
  EXPECT_FALSE(bytes.empty()) << name;
  std::string path = dir / name;
  pel::testing::WriteFile(path, bytes);
  return path;
}

// The path is read as code page 932. One that can't be converted becomes an empty string, and the
// open that follows has to report it.
inline std::u16string WidePath(const std::string& path) { return pel::cp932::ToUtf16(path).value_or(u""); }

inline ConvFileKind Kind(uint16_t kind, uint16_t cls, std::u16string_view name, uint16_t major, uint16_t minor) {
  ConvFileKind k{};
  k.kind = kind;
  k.cls = cls;
  // The length is in bytes, hence the doubling: u"Text" copies 8. Longer names are cut at 31
  // units, and the zeroed structure fills what a shorter name leaves.
  std::memcpy(k.name, name.data(), std::min<size_t>(name.size(), 31) * 2);
  k.major = major;
  k.minor = minor;
  return k;
}
inline ConvFileKind PowerPoint(uint16_t major, uint16_t minor = 0) { return Kind(0x10, 18, u"MS PowerPoint", major, minor); }
inline ConvFileKind TextKind() { return Kind(0x20, 0, u"Text", 0, 0); }

// Holds one load of the library, given back in the destructor, so the three pointers are usable
// only while the object lives. They stay null when the library or an export isn't found. Pass it
// by reference, as ConvertToText does.
struct Library {
  Library() : module(LoadLibraryA("slideconv.dll")) {
    if (module) {
      convert = reinterpret_cast<SlideconvConvertProc>(GetProcAddress(module, "SLIDECONV_Plfc_Convert"));
      supported = reinterpret_cast<SlideconvGetSupportedConvertProc>(
          GetProcAddress(module, "SLIDECONV_Plfc_GetSupportedConvert"));
      check = reinterpret_cast<SlideconvCheckFileKindProc>(GetProcAddress(module, "SLIDECONV_Plfc_CheckFileKind"));
    }
  }
  ~Library() {
    if (module) FreeLibrary(module);
  }
  HMODULE module;
  SlideconvConvertProc convert = nullptr;
  SlideconvGetSupportedConvertProc supported = nullptr;
  SlideconvCheckFileKindProc check = nullptr;
};

// A text conversion into a stream over a temporary file, as a host makes it; the text and the
// output's title (empty when it has none) are read back before the output goes.
struct TextRun {
  int32_t result = 0;
  std::string text;
  bool hasTitle = false;
  std::u16string title;
  std::string section;  // the summary section set on the output
};

// Setup steps are checked with EXPECT, so a failed one is recorded and the run goes on. The
// conversion's own result is only stored, which lets a caller expect an error code.
inline TextRun ConvertToText(const Library& lib, const std::string& path, const ConvFileKind& source,
                             const ConvFileKind& target = TextKind()) {
  TextRun run;
  VesselHandle storage = VESSEL_NONE, file = VESSEL_NONE, out = VESSEL_NONE;
  // The temporary wide string lives until the end of the full expression, so its pointer holds for
  // the whole call.
  EXPECT_GE(VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(WidePath(path).c_str()), VESSEL_MODE_READ, &storage), 0);
  EXPECT_GE(VesselCreateTempFile(reinterpret_cast<const WCHAR*>(u"sct???.tmp"), 0, &file), 0);
  ConvFileKind* format = nullptr;
  ConvFileKind* chosen = nullptr;
  EXPECT_GE(VesselDetectFormat(file, 0, nullptr, &format, 0), 0);
  EXPECT_GE(VesselOpenEngineStream(0x130001, file, nullptr, format, &out, &chosen), 0);
  VesselFreeValue(chosen);
  VesselFreeValue(format);
  run.result = lib.convert(storage, out, &source, &target);
  int64_t size = 0;
  VesselSeek(out, VESSEL_SEEK_END, 0, &size);
  run.text.resize(size_t(size));
  uint32_t got = 0;
  if (size) VesselRead(out, 0, run.text.data(), uint32_t(size), 0, &got);
  // Cuts the text to what was really read. For an empty output the read is skipped, got stays 0
  // and the text is empty.
  run.text.resize(got);
  for (uint32_t keyValue : {uint32_t(VESSEL_KEY_TITLE), uint32_t(VESSEL_KEY_DOCUMENT_INFO)}) {
    void* key = nullptr;
    // The key is passed as an allocated value holding a 32-bit number, made anew for each property
    // and freed at the end of the round.
    VesselCreateValue(1, VESSEL_VII, 0, &key);
    *static_cast<uint32_t*>(key) = keyValue;
    void* value = nullptr;
    uint32_t count = 0;
    if (VesselGetProperty(out, 0x10000, key, &value, &count) >= 0) {
      if (keyValue == VESSEL_KEY_TITLE) {
        // The count is in bytes, so 2 is the least that holds one UTF-16 unit. A title made of a
        // lone terminator therefore sets hasTitle but leaves title empty.
        run.hasTitle = count >= 2;
        run.title.assign(static_cast<const char16_t*>(value), count / 2);
        if (size_t end = run.title.find(u'\0'); end != std::u16string::npos) run.title.resize(end);
      } else {
        run.section.assign(static_cast<const char*>(value), count);
      }
    }
    VesselFreeValue(value);
    VesselFreeValue(key);
  }
  // The name has to be asked for while the file handle is still open; the file itself is deleted
  // after the stream and the handle are closed.
  void* tempPath = nullptr;
  VesselFilePath(file, 0, 0, &tempPath);
  VesselCloseStream(out);
  VesselCloseFile(file);
  if (tempPath) VesselDeleteFile(-1, 0, static_cast<WCHAR*>(tempPath));
  VesselFreeValue(tempPath);
  VesselReleaseStorage(storage);
  return run;
}

// Lines without their CR LF (or LF) ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A final line end adds no empty line, but blank lines inside the text are kept: "a\r\n\nb"
  // gives "a", "" and "b". Empty text gives no lines.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    // After a last line without a line end this is one past the size, which also ends the loop.
    start = end + 1;
  }
  return lines;
}

}  // namespace slideconv::test
