// ovbuild: builds a database from one standard-format source file and reopens it.
//
//   ovbuild [--english] [--data DIRS] [--lng NAME] [--lexicons LIST] [--dic NAME] [--merge | --increment]
//           [--term TEXT]... [--quiet] [--root NAME] SOURCE DBDIR
//   ovbuild --open [--english] [--data DIRS] [--lng NAME] [--dic NAME] [--term TEXT]... [--root NAME] DBDIR
//
// The format definition (stdfscan.def) and the language file (.lng) are looked up on the
// data path: DIRS (';'-separated), else the source's folder and this program's folder. After
// the build the database is opened again and every document's fields are printed in UTF-8:
//   documents N
//   document I
//     FIELD<TAB>TEXT
//     value FIELDCODE VALUE          (fields that have a value: atomized numbers, dates...)
//   posted FIELDCODE VALUE documents D...   (the field postings)
// --lexicons names the core lexicons (default "ovbuild", the driver's own), --dic the
// morphology dictionary ("korimo.dic"; empty: none). --english runs as the English edition:
// single-byte rules and folding, language "en", lexicon "en" and no dictionary unless named. --term TEXT (UTF-8) prints the term's
// document frequency and the subdocuments of its postings: "term TEXT frequency F subdocs
// N...". --quiet prints nothing after the build. --increment adds the source's documents to
// the database in DBDIR, in one logged transaction. --merge builds in merge mode (root "merge"
// unless --root). Exit 0 on success, 1 on a build error (the engine's message on stderr), 2 on
// bad usage. --open only opens DBDIR and prints it, with NAME (default "ja") as the process's
// default language and the data path DIRS, else this program's folder.
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "corpus/dbinfo.h"
#include "corpus/docinfo.h"
#include "index/blddbaux.h"
#include "corpus/fldpost.h"
#include "index/ixcorpus.h"
#include "morpher/nuvautil.h"
#include "nlp/fieldscan.h"
#include "nlp/nlpenv.h"
#include "ovkit/edition.h"
#include "ovkit/environment.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"
#include "ovpol/corpusft.h"
#include "ovpol/lockpolicy.h"
#include "ovpol/policyoptions.h"
#include "win32/path.h"
#include "win32/stateroot.h"

using namespace orvane;

namespace {

std::string Convert(const char* to, const char* from, const std::string& cp932) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return cp932;
  std::string out(cp932.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(cp932.data());
  size_t inLeft = cp932.size(), outLeft = out.size();
  char* o = out.data();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) {
      if (outLeft == 0) break;
      *o++ = '?';
      --outLeft;
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

std::string Utf8(const std::string& cp932) { return Convert("UTF-8", "CP932", cp932); }

int Report(const Exception& e) {
  std::ostringstream out;
  e.Print(out);
  std::fprintf(stderr, "ovbuild: %s\n", Utf8(out.str()).c_str());
  return 1;
}

std::string Absolute(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  buffer[n] = '\0';
  return FolderOf(buffer);
}

// A term's document frequency and the subdocuments of its postings.
void PrintTerm(DatabaseCorpus* corpus, const std::string& utf8) {
  const std::string text = Convert("CP932", "UTF-8", utf8);
  uint32_t element = 0, frequency = 0;
  if (!corpus->FindTermFrequency(text.c_str(), &element, &frequency)) {
    std::printf("term %s unknown\n", utf8.c_str());
    return;
  }
  std::printf("term %s frequency %u subdocs", utf8.c_str(), frequency);
  std::unique_ptr<SubdocIterator> postings(corpus->StartPostingIteration(static_cast<int32_t>(element & 0x1FFFFFFFu)));
  if (auto* it = dynamic_cast<IndexedCorpus_PostingIterator*>(postings.get())) {
    uint32_t posting;
    while (it->NextPosting(&posting)) std::printf(" %u", posting & kSubdocNumberMask);
  }
  std::printf("\n");
}

// The engine maps the paths it is given itself: the terminal's Linux paths go to it in the
// system's form (each folder of a ';' list).
std::string SystemForm(const std::string& linuxPaths) {
  std::string out;
  for (size_t at = 0; at <= linuxPaths.size();) {
    size_t semi = linuxPaths.find(';', at);
    if (semi == std::string::npos) semi = linuxPaths.size();
    if (!out.empty() || at > 0) out += ';';
    out += pel::win32::FromLinuxPath(linuxPaths.substr(at, semi - at));
    at = semi + 1;
  }
  return out;
}

void PrintDatabase(PrivateDBPolicy& policy, const std::string& folder, const std::string& root,
                   const std::vector<std::string>& terms) {
  std::unique_ptr<DatabaseCorpus> corpus;
  if (root == GetBuildOptions().outputRoot) {
    corpus.reset(policy.OpenCorpus(folder.c_str(), 0));
  } else {
    // The policy's table set knows databases by their folder only: another root is opened
    // from its own table.
    CorpusFileTable* table = CorpusFileTable::Open(folder.c_str(), nullptr, root.c_str(), 0, nullptr);
    corpus.reset(new LocalIndexedCorpus(policy.RolePolicy(), folder.c_str(), table, 0, 1, nullptr));
  }
  const int32_t documents = corpus->DocumentCount();
  std::printf("documents %d\n", documents);
  // Live numbers only: deletions leave holes, so the highest can lie above the count.
  int32_t highest = -1;
  corpus->LastDocumentIndex(&highest);
  for (int32_t d = 0; d <= highest; ++d) {
    if (!corpus->IsDocumentValid(d)) continue;
    std::printf("document %d\n", d);
    for (int32_t tag = 0; tag < 256; ++tag) {
      const char* name = corpus->GetFieldName(tag);
      if (!name || !*name) continue;
      TxBuffer text(256, SystemAllocator::Instance());
      if (corpus->GetFieldText(d, tag, &text, " ") <= 0) continue;
      const char* s = text.CString();
      if (!s) continue;
      std::printf("  %s\t%s\n", Utf8(name).c_str(), Utf8(std::string(s, static_cast<size_t>(text.Length()))).c_str());
    }
    if (DBInfo* info = corpus->GetDBInfo()) {
      DocumentValues values(info);
      if (values.Load(d, 1)) {
        const ValuePosting* p = values.Postings();
        for (int32_t i = 0, n = values.PostingCount(); i < n; ++i)
          if (p[i].handlerValue != -1) std::printf("  value %d %d\n", p[i].fieldCode, p[i].handlerValue);
      }
    }
  }
  if (auto* indexed = dynamic_cast<LocalIndexedCorpus*>(corpus.get()); indexed && indexed->GetFieldPostings()) {
    std::unique_ptr<FieldPostings_Iterator> triples(indexed->GetFieldPostings()->NewIterator(0));
    int32_t field, value;
    ElementRangeSet* set;
    while (triples && triples->Next(&field, &value, &set)) {
      std::unique_ptr<ElementRangeSet> owned(set);
      std::printf("posted %d %d documents", field, value);
      int32_t start, end, v;
      if (set) set->Reset(0, 0);
      // Runs alternate between documents outside (value 0) and inside the set.
      while (set && set->Next(&start, &end, &v))
        if (v)
          for (int32_t doc = start; doc <= end && doc <= highest; ++doc) std::printf(" %d", doc);
      std::printf("\n");
    }
  }
  for (const std::string& t : terms) PrintTerm(corpus.get(), t);
}

int Usage() {
  std::fprintf(stderr, "usage: ovbuild [--english] [--data DIRS] [--lng NAME] [--lexicons LIST] [--dic NAME] [--merge | --increment] [--term TEXT] [--quiet] [--root NAME] SOURCE DBDIR\n       ovbuild --open [--english] [--data DIRS] [--lng NAME] [--dic NAME] [--term TEXT] [--root NAME] DBDIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  pel::RequireStateRoot("ovbuild");
  std::string data, language, lexicons, dictionary, root, source, folder;
  bool languageGiven = false, lexiconsGiven = false, dictionaryGiven = false, english = false;
  std::vector<std::string> terms;
  bool merge = false, increment = false, quiet = false, open = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--data" && more) data = argv[++i];
    else if (a == "--lng" && more) language = argv[++i], languageGiven = true;
    else if (a == "--english") english = true;
    else if (a == "--root" && more) root = argv[++i];
    else if (a == "--lexicons" && more) lexicons = argv[++i], lexiconsGiven = true;
    else if (a == "--dic" && more) dictionary = argv[++i], dictionaryGiven = true;
    else if (a == "--merge") merge = true;
    else if (a == "--increment") increment = true;
    else if (a == "--quiet") quiet = true;
    else if (a == "--open") open = true;
    else if (a == "--term" && more) terms.push_back(argv[++i]);
    else if (!a.empty() && a[0] == '-') return Usage();
    else if (source.empty()) source = a;
    else if (folder.empty()) folder = a;
    else return Usage();
  }
  if (english) SetEngineEdition(EngineEdition::kEnglish);
  if (!languageGiven) language = english ? "en" : "ja";
  if (!lexiconsGiven) lexicons = english ? "en" : "ovbuild";
  if (!dictionaryGiven) dictionary = english ? "" : "korimo.dic";
  // --open takes the database folder alone.
  if (open && folder.empty()) std::swap(source, folder);
  if ((source.empty() && !open) || folder.empty()) return Usage();
  if (open) {
    data = SystemForm(data.empty() ? ProgramFolder() : data);
    PolicyOptions::DataPath = data.c_str();
    Environment::SetValue("DataPath", data.c_str());
    nlpenv::Language = language.c_str();
    nlpenv::KorimoDic = dictionary.c_str();
    int rc = 0;
    try {
      PrivateBuildDBPolicy policy(nullptr, nullptr);
      PrintDatabase(*policy.DatabasePolicy(), SystemForm(Absolute(folder)), root.empty() ? GetBuildOptions().outputRoot : root,
                    terms);
    } catch (const Exception& e) {
      rc = Report(e);
    }
    while (NuvaUtil::ExitMorph()) {
    }
    return rc;
  }
  source = Absolute(source);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "ovbuild: cannot make %s\n", folder.c_str());
    return 1;
  }
  folder = Absolute(folder);
  data = SystemForm(data.empty() ? FolderOf(source) + ";" + ProgramFolder() : data);
  PolicyOptions::DataPath = data.c_str();
  Environment::SetValue("DataPath", data.c_str());
  nlpenv::Language = language.c_str();
  nlpenv::KorimoDic = dictionary.c_str();

  BuildOptions& options = GetBuildOptions();
  options.buildMode = merge ? kBuildMerge : increment ? kBuildIncrement : kBuildCreate;
  if (root.empty()) root = merge ? options.mergeRoot : options.outputRoot;

  int rc = 0;
  try {
    std::ifstream input(source, std::ios::binary);
    if (!input) {
      std::fprintf(stderr, "ovbuild: cannot read %s\n", source.c_str());
      return 1;
    }
    PrivateBuildDBPolicy policy(nullptr, nullptr);
    folder = SystemForm(folder);
    source = SystemForm(source);
    // An incremental build reads the fields by the database's own plan, which it extends.
    std::unique_ptr<DBInfoFile> stored;
    std::unique_ptr<DBInfo> plan;
    if (increment)
      stored = DBInfoFile::Open((folder + "/" + root + ".dbi").c_str(), 0);
    else
      plan.reset(policy.CreateDBFieldPlan(folder.c_str(), root.c_str()));
    DBInfo* fieldMap = stored ? &stored->Info() : plan.get();
    std::unique_ptr<FieldScan> scan(policy.CreateFieldScan(&input, options.buildSkipNumbers, fieldMap, source.c_str()));
    if (!scan) {
      std::fprintf(stderr, "ovbuild: no format definition fits %s\n", source.c_str());
      return 1;
    }
    std::unique_ptr<LocalXActLockPolicy> locks(LocalXActLockPolicy::Create(nullptr));
    std::unique_ptr<LocalIndexedCorpus> corpus(policy.BuildCorpus(scan.get(), locks.get(), plan.release(), 1, folder.c_str(),
                                                                  source.c_str(), options.buildMode, root.c_str(),
                                                                  lexicons.c_str(), language.c_str(), nullptr));
    if (!corpus) {
      std::fprintf(stderr, "ovbuild: the build did not finish\n");
      rc = 1;
    }
    corpus.reset();
    if (rc == 0 && !quiet) PrintDatabase(*policy.DatabasePolicy(), folder, root, terms);
  } catch (const Exception& e) {
    rc = Report(e);
  }
  while (NuvaUtil::ExitMorph()) {
  }
  return rc;
}
