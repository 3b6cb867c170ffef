// docconv-cli --list
// docconv-cli [--target NAME] [--kind K] [--class C] [--version MAJOR.MINOR] SOURCE.doc OUTPUT
//   The source opens read-only through vessel; the target kind is the word-processor document
//   unless --target names another (then kind 0x20, class 0 and version 0.0 unless given), and
//   kinds of the text family go into a text file, others into a new compound file. Prints the
//   result code; exit 0 done, 1 refused or failed, 2 usage. --info PATH writes the
//   document-information block the conversion set on its output (the summary section) to PATH.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "docconv/docconv.h"
#include "convhost/convhost.h"
#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace {

using convhost::SaveInfo;
using convhost::Utf8;
using convhost::Wide;

std::string Describe(const ConvFileKind& k) {
  std::string text = Utf8(k.name);
  if (k.major || k.minor) {
    // Appended piece by piece: GCC 12 warns (-Wrestrict) on the chained form.
    text.append(1, ' ').append(std::to_string(k.major)).append(1, '.').append(std::to_string(k.minor));
  }
  return text;
}

// The arrow is the system's text (a CP932 literal) and reaches the terminal in UTF-8.
std::string Arrow() { return pel::cp932::ToUtf8("→").value_or("->"); }

int Usage() {
  std::fprintf(stderr,
               "usage: docconv-cli --list\n"
               "       docconv-cli [--target NAME] [--kind K] [--class C] [--version MAJOR.MINOR] [--info PATH]\n"
               "                   SOURCE.doc OUTPUT\n");
  return 2;
}

int Fail(const char* what, int32_t code) {
  std::fprintf(stderr, "docconv-cli: %s (0x%08X)\n", what, unsigned(code));
  return 1;
}

bool Number(const char* text, unsigned long limit, uint16_t* out) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 0);
  if (!*text || *end || v > limit) return false;
  *out = uint16_t(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const pel::win32::UniqueLibrary library(LoadLibraryA("docconv.dll"));
  HMODULE module = library.get();
  if (!module) return Fail("docconv.dll cannot be loaded", int32_t(GetLastError()));
  auto supported = reinterpret_cast<DocconvGetSupportedConvertProc>(
      GetProcAddress(module, "DOCCONV_Plfc_GetSupportedConvert"));
  auto convert = reinterpret_cast<DocconvConvertProc>(GetProcAddress(module, "DOCCONV_Plfc_Convert"));
  if (!supported || !convert) return Fail("the converter entries are missing", 0);
  VesselList *sources = nullptr, *targets = nullptr;
  if (int32_t r = supported(&sources, &targets); r < 0) return Fail("no supported conversions", r);
  const auto* word = static_cast<const ConvFileKind*>(VesselListItems(sources)[0]);

  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (uint32_t s = 0; s < sources->count; ++s)
      for (uint32_t t = 0; t < targets->count; ++t)
        std::printf("%s %s %s\n", Describe(*static_cast<const ConvFileKind*>(VesselListItems(sources)[s])).c_str(),
                    Arrow().c_str(), Describe(*static_cast<const ConvFileKind*>(VesselListItems(targets)[t])).c_str());
    return 0;
  }
  ConvFileKind target = *static_cast<const ConvFileKind*>(VesselListItems(targets)[0]);
  std::string infoPath;
  bool named = false, kindGiven = false, classGiven = false, versionGiven = false;
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    const char* value = argv[i + 1];
    if (std::strcmp(argv[i], "--target") == 0) {
      std::u16string name = Wide(value);
      if (name.empty() || name.size() > 31) return Usage();
      std::memset(target.name, 0, sizeof target.name);
      std::memcpy(target.name, name.data(), name.size() * sizeof(char16_t));
      named = true;
    } else if (std::strcmp(argv[i], "--info") == 0) {
      infoPath = pel::cp932::FromUtf8(value).value_or(value);
    } else if (std::strcmp(argv[i], "--kind") == 0) {
      if (!Number(value, 0xFFFF, &target.kind)) return Usage();
      kindGiven = true;
    } else if (std::strcmp(argv[i], "--class") == 0) {
      if (!Number(value, 0xFFFF, &target.cls)) return Usage();
      classGiven = true;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::string v = value;
      size_t dot = v.find('.');
      if (dot == std::string::npos || !Number(v.substr(0, dot).c_str(), 0xFFFF, &target.major) ||
          !Number(v.substr(dot + 1).c_str(), 0xFFFF, &target.minor))
        return Usage();
      versionGiven = true;
    } else {
      return Usage();
    }
  }
  if (argc - i != 2) return Usage();
  if (named) {
    if (!kindGiven) target.kind = CONV_KIND_TEXT;
    if (!classGiven) target.cls = CONV_CLASS_TEXT;
    if (!versionGiven) target.major = target.minor = 0;
  }
  std::string outPath = pel::cp932::FromUtf8(argv[i + 1]).value_or(argv[i + 1]);

  VesselHandle source = VESSEL_NONE, destination = VESSEL_NONE, tempFile = VESSEL_NONE;
  int32_t r = VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(Wide(argv[i]).c_str()), VESSEL_MODE_READ, &source);
  if (r < 0) return Fail("the source is no compound file that can be read", r);
  bool text = (target.kind & 0xF0) == CONV_KIND_TEXT;
  r = convhost::OpenOutput(text, argv[i + 1], u"dcv???.tmp", &destination, &tempFile);
  if (r < 0) return Fail("the output cannot be created", r);

  r = convert(source, destination, word, &target);
  std::printf("0x%08X\n", unsigned(r));
  int code = r < 0 ? 1 : 0;
  if (!infoPath.empty())
    if (int32_t s = SaveInfo(destination, infoPath); s < 0) code = Fail("the information block cannot be written", s);
  if (text) {
    if (int32_t s = convhost::FinishTextOutput(destination, tempFile, outPath); s < 0)
      code = Fail("the text file cannot be written", s);
  } else if (int32_t s = VesselReleaseStorage(destination); s < 0) {
    code = Fail("the output storage cannot be saved", s);
  }
  VesselReleaseStorage(source);
  VesselFreeValue(sources);
  VesselFreeValue(targets);
  if (r < 0) std::fprintf(stderr, "docconv-cli: the conversion failed (0x%08X)\n", unsigned(r));
  return code;
}
