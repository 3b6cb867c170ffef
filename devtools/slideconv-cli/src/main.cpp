// slideconv-cli --list
// slideconv-cli --kind FILE
// slideconv-cli [--info PATH] [--source-version MAJOR.MINOR] --to text|drawen SOURCE OUTPUT
//   --list prints the source kinds, then the target kinds, one a line. --kind prints the kind
//   CheckFileKind tells for FILE ("MS PowerPoint 8.0") or its result code. --to converts with
//   the source's own kind (or the one given); text goes into a text file, a figure document
//   into a new compound file. --info writes the summary section the conversion set on the
//   output to PATH. Prints the result code; exit 0 done, 1 refused or failed, 2 usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "slideconv/slideconv.h"
#include "convhost/convhost.h"
#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace {

using convhost::SaveInfo;
using convhost::Utf8;
using convhost::Wide;

struct Entries {
  SlideconvConvertProc convert = nullptr;
  SlideconvGetSupportedConvertProc supported = nullptr;
  SlideconvCheckFileKindProc check = nullptr;
};

std::string Describe(const ConvFileKind& k) {
  size_t n = 0;
  while (n < 32 && k.name[n]) ++n;
  std::string text = Utf8(std::u16string_view(k.name, n));
  text.append(1, ' ').append(std::to_string(k.major)).append(1, '.').append(std::to_string(k.minor));
  return text;
}

int Usage() {
  std::fprintf(stderr,
               "usage: slideconv-cli --list\n"
               "       slideconv-cli --kind FILE\n"
               "       slideconv-cli [--info PATH] [--source-version MAJOR.MINOR] --to text|drawen SOURCE OUTPUT\n");
  return 2;
}

int Fail(const char* what, int32_t code) {
  std::fprintf(stderr, "slideconv-cli: %s (0x%08X)\n", what, unsigned(code));
  return 1;
}

// The title the output carries after the conversion (the copied one, unless the filter
// cleared it), printed for checking by hand.
void PrintTitle(VesselHandle element) {
  void* key = nullptr;
  if (VesselCreateValue(1, VESSEL_VII, 0, &key) < 0) return;
  *static_cast<uint32_t*>(key) = VESSEL_KEY_TITLE;
  void* block = nullptr;
  uint32_t count = 0;
  if (VesselGetProperty(element, 0x10000, key, &block, &count) >= 0) {
    std::u16string title(static_cast<const char16_t*>(block), count / 2);
    if (size_t end = title.find(u'\0'); end != std::u16string::npos) title.resize(end);
    std::printf("title: %s\n", Utf8(title).c_str());
  }
  VesselFreeValue(block);
  VesselFreeValue(key);
}

int KindOf(const Entries& e, const char* path) {
  VesselHandle source = VESSEL_NONE;
  int32_t r = VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(Wide(path).c_str()), VESSEL_MODE_READ, &source);
  if (r < 0) return Fail("the file is no compound file that can be read", r);
  ConvFileKind kind{};
  kind.kind = CONV_KIND_FILE;
  kind.cls = CONV_CLASS_DOCUMENT;
  r = e.check(source, &kind, nullptr, nullptr);
  VesselReleaseStorage(source);
  if (r < 0) {
    std::printf("0x%08X\n", unsigned(r));
    return 1;
  }
  std::printf("%s\n", Describe(kind).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const pel::win32::UniqueLibrary library(LoadLibraryA("slideconv.dll"));
  HMODULE module = library.get();
  if (!module) return Fail("slideconv.dll cannot be loaded", int32_t(GetLastError()));
  Entries e;
  e.supported = reinterpret_cast<SlideconvGetSupportedConvertProc>(
      GetProcAddress(module, "SLIDECONV_Plfc_GetSupportedConvert"));
  e.convert = reinterpret_cast<SlideconvConvertProc>(GetProcAddress(module, "SLIDECONV_Plfc_Convert"));
  e.check = reinterpret_cast<SlideconvCheckFileKindProc>(GetProcAddress(module, "SLIDECONV_Plfc_CheckFileKind"));
  if (!e.supported || !e.convert || !e.check) return Fail("the converter entries are missing", 0);
  VesselList *sources = nullptr, *targets = nullptr;
  if (int32_t r = e.supported(&sources, &targets); r < 0) return Fail("no supported conversions", r);
  auto kindAt = [](const VesselList* list, uint32_t i) { return *static_cast<const ConvFileKind*>(VesselListItems(list)[i]); };

  int code = 2;
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (uint32_t s = 0; s < sources->count; ++s) std::printf("source %s\n", Describe(kindAt(sources, s)).c_str());
    for (uint32_t t = 0; t < targets->count; ++t) std::printf("target %s\n", Describe(kindAt(targets, t)).c_str());
    code = 0;
  } else if (argc == 3 && std::strcmp(argv[1], "--kind") == 0) {
    code = KindOf(e, argv[2]);
  } else {
    std::string infoPath, to, version;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
      if (std::strcmp(argv[i], "--info") == 0)
        infoPath = pel::cp932::FromUtf8(argv[i + 1]).value_or(argv[i + 1]);
      else if (std::strcmp(argv[i], "--to") == 0)
        to = argv[i + 1];
      else if (std::strcmp(argv[i], "--source-version") == 0)
        version = argv[i + 1];
      else
        break;
    }
    if (argc - i == 2 && (to == "text" || to == "drawen")) code = -1;
    if (code == -1) {
      bool text = to == "text";
      ConvFileKind target = kindAt(targets, text ? 1 : 0);
      VesselHandle source = VESSEL_NONE, destination = VESSEL_NONE, tempFile = VESSEL_NONE;
      int32_t r = VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(Wide(argv[i]).c_str()), VESSEL_MODE_READ, &source);
      if (r < 0) return Fail("the source is no compound file that can be read", r);
      ConvFileKind sourceKind{};
      sourceKind.kind = CONV_KIND_FILE;
      sourceKind.cls = CONV_CLASS_DOCUMENT;
      if (version.empty()) {
        if (r = e.check(source, &sourceKind, nullptr, nullptr); r < 0) return Fail("the source is no presentation", r);
      } else {
        sourceKind = kindAt(sources, 0);
        unsigned major = 0, minor = 0;
        if (std::sscanf(version.c_str(), "%u.%u", &major, &minor) != 2) return Usage();
        sourceKind.major = uint16_t(major);
        sourceKind.minor = uint16_t(minor);
      }
      std::string outPath = pel::cp932::FromUtf8(argv[i + 1]).value_or(argv[i + 1]);
      r = convhost::OpenOutput(text, argv[i + 1], u"scv???.tmp", &destination, &tempFile);
      if (r < 0) return Fail("the output cannot be created", r);
      r = e.convert(source, destination, &sourceKind, &target);
      std::printf("0x%08X\n", unsigned(r));
      code = r < 0 ? 1 : 0;
      if (!infoPath.empty())
        if (int32_t s = SaveInfo(destination, infoPath); s < 0) code = Fail("the information block cannot be written", s);
      if (text) {
        PrintTitle(destination);
        if (int32_t s = convhost::FinishTextOutput(destination, tempFile, outPath); s < 0)
          code = Fail("the text file cannot be written", s);
      } else if (int32_t s = VesselReleaseStorage(destination); s < 0) {
        code = Fail("the output storage cannot be saved", s);
      }
      VesselReleaseStorage(source);
      if (r < 0) std::fprintf(stderr, "slideconv-cli: the conversion failed (0x%08X)\n", unsigned(r));
    }
  }
  VesselFreeValue(sources);
  VesselFreeValue(targets);
  return code == 2 ? Usage() : code;
}
