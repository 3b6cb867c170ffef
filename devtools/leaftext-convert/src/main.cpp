// leaftext-convert FILE.pdf: the converter's check and conversion of one file as a host runs
// them (leaftext loaded by name, the trio by name), printing the text and then the property
// block, in UTF-8. Exit 0 done, 1 refused or failed, 2 usage.
#include <cstdio>
#include <cstring>
#include <string>

#include "leaftext/leaftext.h"
#include "leaftext_core.h"
#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace {

int Fail(const char* what, int32_t code) {
  std::fprintf(stderr, "leaftext-convert: %s (0x%08X)\n", what, unsigned(code));
  return 1;
}

// A stream over a file handle (the file's own format, no conversion).
int32_t StreamOver(VesselHandle file, VesselHandle* stream) {
  void* request = nullptr;
  if (int32_t r = VesselCreateValue(1, VESSEL_VII, 0, &request); r < 0) return r;
  *static_cast<uint32_t*>(request) = VESSEL_KEY_FORMAT;
  ConvFileKind* format = nullptr;
  int32_t r = VesselDetectFormat(file, 0, request, &format, 0);
  ConvFileKind* chosen = nullptr;
  if (r == 0) r = VesselOpenEngineStream(0x130001, file, nullptr, format, stream, &chosen);
  VesselFreeValue(chosen);
  VesselFreeValue(format);
  VesselFreeValue(request);
  return r;
}

std::string Date(const FILETIME& utc) {
  FILETIME local{};
  SYSTEMTIME t{};
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToSystemTime(&local, &t);
  char text[48];  // room for every field at its widest
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs("usage: leaftext-convert FILE.pdf\n"
               "Converts one PDF (versions 1.0 to 1.2) through leaftext and prints its text and document\n"
               "information, as the builder indexes it.\n",
               stdout);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    if (argc == 2) std::fprintf(stderr, "leaftext-convert: unknown option %s\n", argv[1]);
    std::fprintf(stderr, "usage: leaftext-convert FILE.pdf\n");
    return 2;
  }
  const pel::win32::UniqueLibrary library(LoadLibraryA("leaftext.dll"));
  HMODULE module = library.get();
  if (!module) return Fail("leaftext.dll cannot be loaded", int32_t(GetLastError()));
  auto check = reinterpret_cast<LeaftextCheckFileKindProc>(GetProcAddress(module, "LEAFTEXT_Plfc_CheckFileKind"));
  auto convert = reinterpret_cast<LeaftextConvertProc>(GetProcAddress(module, "LEAFTEXT_Plfc_Convert"));
  auto supported =
      reinterpret_cast<LeaftextGetSupportedConvertProc>(GetProcAddress(module, "LEAFTEXT_Plfc_GetSupportedConvert"));
  if (!check || !convert || !supported) return Fail("the converter trio is missing", 0);

  std::string name = pel::cp932::FromUtf8(argv[1]).value_or(argv[1]);
  std::u16string wide = pel::cp932::ToUtf16(name).value_or(u"");
  VesselHandle file = VESSEL_NONE, source = VESSEL_NONE;
  int32_t r = VesselOpenFile(VESSEL_NONE, 4, reinterpret_cast<const WCHAR*>(wide.c_str()), &file);
  if (r < 0) return Fail("the file cannot be opened", r);
  if ((r = StreamOver(file, &source)) < 0) return Fail("no stream over the file", r);

  VesselList *sources = nullptr, *targets = nullptr;
  if ((r = supported(&sources, &targets)) < 0) return Fail("no supported conversions", r);
  auto* pdf = static_cast<ConvFileKind*>(VesselListItems(sources)[0]);
  auto* text = static_cast<ConvFileKind*>(VesselListItems(targets)[0]);
  void* title = nullptr;
  r = check(source, pdf, nullptr, &title);
  if (r < 0) return Fail("not a PDF of version 1.0 to 1.2", r);
  if (title) {
    std::printf("check title: %s\n",
                pel::cp932::ToUtf8(pel::cp932::FromUtf16(static_cast<char16_t*>(title)).value_or("")).value_or("").c_str());
    VesselFreeValue(title);
  }

  VesselHandle out = VESSEL_NONE, outFile = VESSEL_NONE;
  if ((r = VesselCreateTempFile(u"ltc???.tmp", 0, &outFile)) < 0) return Fail("no temporary file", r);
  void* outPath = nullptr;
  VesselFilePath(outFile, 0, 0, &outPath);
  if ((r = StreamOver(outFile, &out)) < 0) return Fail("no stream over the temporary file", r);
  r = convert(source, out, pdf, text, 0);
  int code = 0;
  if (r < 0) {
    code = Fail("the conversion failed", r);
  } else {
    int64_t size = 0;
    VesselSeek(out, VESSEL_SEEK_END, 0, &size);
    std::string bytes(size_t(size), '\0');
    VesselRead(out, 0, bytes.data(), uint32_t(bytes.size()), 0, nullptr);
    std::fputs(pel::cp932::ToUtf8Lossy(bytes).c_str(), stdout);
    void* key = nullptr;
    VesselCreateValue(1, VESSEL_VII, 0, &key);
    *static_cast<uint32_t*>(key) = VESSEL_KEY_DOCUMENT_INFO;
    void* block = nullptr;
    uint32_t count = 0;
    std::printf("--- properties\n");
    if (VesselGetProperty(out, 0x10000, key, &block, &count) == 0) {
      auto values = leaftext::ParseSummaryBlock(std::string_view(static_cast<char*>(block), count));
      const std::pair<uint32_t, const char*> names[] = {{2, "Title"},        {4, "Author"},  {5, "Keywords"},
                                                        {12, "CreationDate"}, {13, "ModDate"}};
      for (auto [id, label] : names)
        for (const auto& [vid, v] : values.value_or(std::vector<std::pair<uint32_t, leaftext::SummaryValue>>{}))
          if (vid == id)
            std::printf("%s: %s\n", label, v.type == 30 ? pel::cp932::ToUtf8Lossy(v.text).c_str() : Date(v.time).c_str());
      if (!values) std::printf("(malformed block)\n");
    }
    VesselFreeValue(block);
    VesselFreeValue(key);
  }
  VesselCloseStream(out);
  VesselCloseFile(outFile);
  if (outPath) VesselDeleteFile(-1, 0, static_cast<WCHAR*>(outPath));
  VesselFreeValue(outPath);
  VesselFreeValue(sources);
  VesselFreeValue(targets);
  VesselCloseStream(source);
  VesselCloseFile(file);
  return code;
}
