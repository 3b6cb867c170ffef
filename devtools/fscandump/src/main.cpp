// For each input file: the scanner kind deduced from its first tokens (or the one the Format
// option names) and the documents and fields that scanner reads, with the start of each
// field's text. Unknown formats and malformed documents are reported; the other files are
// still shown.
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "nlp/fieldmap.h"
#include "nlp/fieldscan.h"
#include "nlp/nlpenv.h"
#include "nlp/preproc.h"
#include "nlp/scansel.h"
#include "ovkit/msgreg.h"
#include "ovpol/options.h"
#include "win32/path.h"
#include "win32/stateroot.h"

using namespace orvane;

namespace {

const char* gDataPath = ".";
StringProgramOption gDataPathOption('d', "DataPath", ".", &gDataPath);

// The null entry ends the list.
ProgramOption* const kProgramOptions[] = {&gDataPathOption, &nlpenv::FormatDefFileOption, &NLPUtil::FormatOption,
                                          &NLPUtil::StringValOption, nullptr};
ProgramOption* const kCachingOptions[] = {nullptr};

constexpr int kUsageExitCode = 2;
constexpr size_t kShownText = 72;

// Tag 1 with the name title gives "title 1", an unnamed tag 300 gives "# 300", and tag 0 gives
// "(none)". A null map is allowed and leaves the tags unnamed.
std::string FieldName(FieldMap* map, int32_t tag) {
  if (tag == 0) return "(none)";
  const char* name = map ? map->GetName(tag) : nullptr;
  return (name && *name ? std::string(name) : std::string("#")) + " " + std::to_string(tag);
}

// The words of the current field, paragraphs separated by " | ", cut to a line.
std::string FieldText(Preprocessor& pp) {
  std::string text;
  const char* word;
  int32_t length;
  bool firstParagraph = true;
  while (pp.NextParagraph()) {
    // Only the bar is added here; the space after it comes from the next word, as the text is no
    // longer empty.
    if (!firstParagraph) text += " |";
    firstParagraph = false;
    while (pp.NextSentence())
      while (pp.ReadWord(&word, &length)) {
        if (!text.empty()) text += ' ';
        // The word is taken by its length, with no reliance on a terminator.
        text.append(word, static_cast<size_t>(length));
      }
  }
  // The dots count towards the limit: 80 bytes are cut to 69 and three dots, 72 in all. The cut is
  // made only after the field has been read to its end.
  if (text.size() > kShownText) text = text.substr(0, kShownText - 3) + "...";
  return text;
}

// Drives the scanner through the preprocessor in nested steps: documents, then fields, then the
// words in FieldText.
void Dump(FieldScan& scan, FieldMap* map) {
  Preprocessor pp(&scan);
  int documents = 0;
  while (pp.NextDocument()) {
    std::cout << "  document " << ++documents << " at " << pp.document.start << '\n';
    int32_t start;
    while (pp.NextField(&start)) {
      // The tag and the markup flag are copied before FieldText reads on, so they describe the
      // field as it began.
      int32_t tag = scan.fieldCode;
      bool implicit = pp.implicitField != 0;
      std::string text = FieldText(pp);
      std::cout << "    field " << FieldName(map, tag) << (implicit ? " (no markup)" : "") << " at " << start << ": "
                << text << '\n';
    }
    std::cout << "  end of document " << documents << ", " << pp.document.length << " bytes\n";
  }
  std::cout << "  " << documents << (documents == 1 ? " document\n" : " documents\n");
}

// 0 when the file was read to its end.
int DumpFile(const char* name, FieldMap* map) {
  auto linuxPath = pel::win32::ToLinuxPath(name);
  std::ifstream in;
  if (linuxPath) in.open(*linuxPath, std::ios::in | std::ios::binary);
  if (!in) {
    std::cerr << "fscandump: cannot open \"" << name << "\"\n";
    return 1;
  }
  int32_t kind = NLPUtil::Format;
  // Deduction looks at the content of the same stream that the scanner then reads. A kind set by
  // the option skips it, even when the content is of another format.
  if (kind == NLPUtil::kPick) kind = NLPUtil::DeduceFieldScanType(&in, name);
  std::cout << name << ": kind " << kind << " (" << NLPUtil::KindName(kind) << ")\n";
  try {
    // The scanner reads from the stream declared above, which therefore has to outlive it.
    // Construction stands inside the try, so errors it throws are reported like those met while
    // reading.
    std::unique_ptr<FieldScan> scan(NLPUtil::MakeScanner(kind, &in, name, map, 0, 1));
    Dump(*scan, map);
  } catch (const NLPUtil::BadDataFormatException& e) {
    // Documents printed before the error stay on standard output; only the message goes to
    // standard error.
    e.PrintOn(std::cerr);
    std::cerr << '\n';
    return 1;
  } catch (const Preproc_BadFormat& e) {
    e.Print(std::cerr);
    std::cerr << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  pel::RequireStateRoot("fscandump");
  try {
    // Takes argc and argv by address; what is left in them afterwards is treated as file names, so
    // the count is checked only after this call.
    OrvaneSupport::SetupProgram(&argc, &argv, "fscandump", kProgramOptions, kCachingOptions, std::cout,
                                kUsageExitCode);
  } catch (const OrvaneSupport_Exit& e) {
    // Setup asks for the program's end by throwing, and the exception carries the exit code.
    return e.ExitCode();
  }
  if (argc < 2) {
    std::cerr << "usage: fscandump [--DataPath=dirs] [--FormatDefFile=name] [--Format=kind] file...\n";
    return kUsageExitCode;
  }
  FieldMap* map = GetDefaultFieldMap();
  int failed = 0;
  // The result is or-ed in, so one failed file makes the exit code 1 while the files after it are
  // still dumped.
  for (int i = 1; i < argc; ++i) failed |= DumpFile(argv[i], map);
  return failed;
}
