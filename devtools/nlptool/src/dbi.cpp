// nlptool build-dbi: a document file (its format deduced, a format-definition input read
// through --def or the definition file of the data path) through the field-wise NLP manager
// into a new database information file, with the integer and date recognisers valuing the
// atomized fields of the standard field table. Every subdocument counts as one term, its
// number the value, as a database build numbers them.
//
// nlptool dump-dbi: the header, fields, document records with their value postings and the
// holes of a database information file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "command.h"
#include "langfiles.h"
#include "corpus/dbinfo.h"
#include "corpus/fieldnlp.h"
#include "lexicon/langspec.h"
#include "morpher/morpher.h"
#include "morpher/nuvautil.h"
#include "nlp/nlpenv.h"
#include "nlp/preproc.h"
#include "nlp/scansel.h"
#include "ovkit/environment.h"
#include "ovkit/exception.h"
#include "ovkit/osfile.h"

namespace nlptool {

using namespace orvane;

namespace {

struct BuildArgs {
  std::string lng, dic, def, document, out;
};

std::string ToolDirectory() {
  std::vector<char> path(4096);
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return ".";
  std::string full(path.data(), static_cast<size_t>(n));
  const size_t slash = full.rfind('/');
  return slash == std::string::npos ? "." : full.substr(0, slash);
}

bool Exists(const std::string& path) {
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return true;
  }
  return false;
}

int Build(const BuildArgs& a) {
  std::ifstream in(a.document, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "nlptool build-dbi: cannot read %s\n", a.document.c_str());
    return 1;
  }
  // Kept for the whole run: the option names it, the scanner reads it later.
  static std::string defName;
  if (!a.def.empty()) {
    const size_t slash = a.def.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : a.def.substr(0, slash);
    defName = slash == std::string::npos ? a.def : a.def.substr(slash + 1);
    Environment::SetValue("DataPath", dir.c_str());
    nlpenv::FormatDefFile = defName.c_str();
  }

  LanguageFiles languageFiles(a.lng, a.dic);
  LanguageSpec& languageSpec = languageFiles.Language();
  Morpher morpher(&languageSpec);

  std::unique_ptr<DBInfoFile> out = DBInfoFile::Create(a.out.c_str());
  DBInfo& info = out->Info();
  DeclareStandardTags(&info);
  std::unique_ptr<FieldScan> scan(NLPUtil::CreateFieldScan(&in, a.document.c_str(), 0, &info, 1));
  Preprocessor pp(scan.get());
  {
    FieldNLP nlp(scan.get(), &pp, &morpher, &info, 1);
    nlp.fieldLexicons[kIntegerValue] = NLPUtil::MakeIntegerLexicon(&languageSpec);
    nlp.fieldLexicons[kDateValue] = NLPUtil::MakeDateLexicon(&languageSpec);
    int32_t subdocument = 0;
    while (nlp.NextDocument()) {
      while (nlp.NextSentenceAcrossFields()) {
        nlp.CountTerm(subdocument++);
        while (nlp.NextSentence()) {
          TermDescription term;
          int32_t type;
          while (nlp.NextTerm(&term, &type)) {
          }
        }
      }
    }
  }
  out->Save();
  std::printf("%d documents\n", info.Info().documentCount);
  out.reset();
  NuvaUtil::ExitMorph();
  return 0;
}

}  // namespace

int RunBuildDbi(const std::vector<std::string>& args) {
  BuildArgs a;
  std::vector<std::string> plain;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    const bool more = i + 1 < args.size();
    if (s == "--lng" && more) a.lng = args[++i];
    else if (s == "--dic" && more) a.dic = args[++i];
    else if (s == "--def" && more) a.def = args[++i];
    else plain.push_back(s);
  }
  if (plain.size() != 2) {
    std::fprintf(stderr, "usage: nlptool %s\n", kBuildDbiUsage);
    return 2;
  }
  a.document = plain[0];
  a.out = plain[1];
  // The resources the build put beside the tool, unless told otherwise.
  const std::string dir = ToolDirectory();
  if (a.lng.empty()) a.lng = dir + "/ja.lng";
  if (a.dic.empty() && Exists(dir + "/korimo.dic")) a.dic = dir + "/korimo.dic";
  try {
    return Build(a);
  } catch (const Exception& e) {
    return Fail(e);
  }
}

int RunDumpDbi(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: nlptool %s\n", kDumpDbiUsage);
    return 2;
  }
  try {
    std::unique_ptr<DBInfoFile> file = DBInfoFile::Open(args[0].c_str(), 0);
    std::ostringstream out;
    DumpDBInfo(file->Info(), out);
    std::fputs(ToTerminal(out.str()).c_str(), stdout);
    return 0;
  } catch (const Exception& e) {
    return Fail(e);
  }
}

const char* const kBuildDbiUsage = "build-dbi [--lng FILE] [--dic FILE] [--def FILE] DOCUMENT OUT.dbi";
const char* const kDumpDbiUsage = "dump-dbi FILE.dbi";

}  // namespace nlptool
