/*
 * Sets up scratch folders for database builds, runs builder programs in them as child processes,
 * and reads the built databases back through the engine so that tests can compare contents, scores
 * and file stamps. The constructor of EngineFolder writes the format and preference files before a
 * run, and the readers then need only the folder's path. Readers that act as a search go through
 * WithSearchedDatabase, which sets engine options, opens the corpus and lends it to a callback;
 * the others open the corpus, a single file or the file table themselves. Engine options and the
 * morpher belong to the whole process, so corpora are closed before ExitMorph is called until it
 * returns false.
 */
#include "dbfixture.h"
#include "fixture.h"
#include "lwdbbld/providers.h"

#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <strings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "corpus/dbinfo.h"
#include "corpus/fldpost.h"
#include "corpus/nlpterm.h"
#include "corpus/textdoc.h"
#include "index/blddbaux.h"
#include "index/dbaux.h"
#include "index/qrytimer.h"
#include "index/querydb.h"
#include "index/querywts.h"
#include "nlp/nlpenv.h"
#include "ovkit/backingstore.h"
#include "ovkit/environment.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "ovpol/corpusft.h"
#include "ovpol/policyoptions.h"
#include "index/idfstats.h"
#include "index/ixcorpus.h"
#include "morpher/nuvautil.h"
#include "ovkit/memory.h"
#include "nlp/fields.h"
#include "lwdbbld/engine.h"
#include "lwdbbld/maintain.h"
#include "lwdbbld/runstate.h"
#include "lwdbbld/sizefiles.h"
#include "sourceformat.h"
#include "win32/windows.h"

// Run passes the whole environment on, so a variable a test sets with setenv, as KeepUpdateTexts
// does, reaches the builder.
extern char** environ;

namespace bldtest {

// The output buffer allows four bytes for each input byte plus 16, so 3 bytes of text get 28.
// iconv counts outLeft down as it writes, and the final resize cuts the string to the bytes
// written.
std::string Convert(const char* to, const char* from, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size(), outLeft = out.size();
  char* o = out.data();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// The first registration that exits with a nonzero status ends the function, before either
// registry text is set.
bool RegisterFolderSearch() {
  for (const char* module : {"filestore.so", "vixsession.so"})
    if (pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath(module)}) != 0)
      return false;
  SetText(std::string(lwdbbld::kStorageProvidersKey) + "file\\CLSID", "", "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}");
  SetText("SOFTWARE\\Pellucrane\\Common\\FILTERDESK\\AsText", "1", "txt");
  return true;
}

// An empty dictionary file counts as no dictionary, so tests guarded by REQUIRE_ENGINE_DATA are
// skipped for it too.
bool HaveDictionary() {
  struct stat st;
  return ::stat(pel::testing::BinPath("korimo.dic").c_str(), &st) == 0 && st.st_size > 0;
}

// DataPath lists two directories parted by a semicolon: the scratch folder first, then the
// directory of the built programs.
EngineFolder::EngineFolder(const char* tag) : dir_(tag) {
  pel::testing::WriteFile(dir_ / "stdfscan.def", kSourceFormat);
  pel::testing::WriteFile(dir_ / "ovprefs", "DataPath \"" + dir_.path() + ";" + pel::testing::BinPath("") +
                                                "\"\nLexicons ovbuild\n");
}

// Waits for the child to end, then returns its status with what it wrote to standard error.
// Standard output is not redirected. The status stays -1 when the process could not be started.
BuilderRun EngineFolder::Run(const std::vector<std::string>& args, const char* program) const {
  std::vector<std::string> argv = {pel::testing::BinPath(program)};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string errPath = dir_ / ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order they were added. The open precedes the change of directory, so
  // errPath is resolved against the caller's directory, just as the ReadFile after the run
  // resolves it. O_TRUNC drops the messages of an earlier run in the same folder.
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir_.path().c_str());
  // These pointers lead into the strings of argv, so argv must not change between here and the
  // spawn. The closing null ends the argument list.
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  BuilderRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports 128 plus the signal number, as a shell does: signal 11
    // gives 139. An ordinary exit keeps its own code.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.err = pel::testing::ReadFile(errPath);
  return run;
}

// Each inner vector must hold at least three strings, since url, title and body are taken by
// position. The texts go in without escaping, and _size is the body's length in bytes, so "abc"
// gives 3.
std::string SourceText(const std::vector<std::vector<std::string>>& docs) {
  std::string text = "<!DOCTYPE PLDATA>\n";
  for (const auto& d : docs)
    text += "<doc>\n<_url>" + d[0] + "\n<title>" + d[1] + "\n<body>" + d[2] + "\n<_size>" +
            std::to_string(d[2].size()) + "\n</doc>\n";
  return text;
}

// Yields one entry per live document, an empty string standing for one without the field, so
// positions in the result match the order of the live documents. An unknown field name therefore
// gives as many empty strings as there are live documents.
std::vector<std::string> DatabaseFieldTexts(const std::string& folder, const char* field) {
  std::vector<std::string> texts;
  {
    // The policy is declared before the corpus it opens, so the corpus is destroyed first. The
    // enclosing block ends both before the morpher is shut down below.
    orvane::PrivateDBPolicy policy(nullptr, nullptr);
    std::unique_ptr<orvane::DatabaseCorpus> corpus(policy.OpenCorpus(folder.c_str(), 0));
    if (!corpus) return texts;
    int32_t tag = orvane::kNoTag;
    // Names are compared without regard to case over tags 0 to 255. Should two tags match, the
    // higher one is kept, because the loop does not stop at a hit.
    for (int32_t t = 0; t < 256; ++t) {
      const char* name = corpus->GetFieldName(t);
      if (name && ::strcasecmp(name, field) == 0) tag = t;
    }
    // Deleted documents keep their numbers: the live ones are walked.
    int32_t d;
    // The walk ends when the engine sets d to a negative number, which also covers a database
    // without documents.
    for (corpus->FirstDocumentIndex(&d); d >= 0; corpus->NextDocumentIndex(&d, d, 1)) {
      if (!corpus->IsDocumentValid(d)) continue;
      orvane::TxBuffer text(256, orvane::SystemAllocator::Instance());
      if (tag == orvane::kNoTag || corpus->GetFieldText(d, tag, &text, " ") <= 0 || !text.CString()) {
        texts.emplace_back();
        continue;
      }
      std::string value(text.CString(), static_cast<size_t>(text.Length()));
      while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
      texts.push_back(value);
    }
  }
  // ExitMorph is repeated until it returns false, so one call is not taken to be enough.
  while (orvane::NuvaUtil::ExitMorph()) {
  }
  return texts;
}

namespace {

// A query's text, cut into terms by the database's own term store.
class StoreText : public orvane::TextDocument {
 public:
  // The store is borrowed from the corpus and must outlive this document.
  StoreText(const char* text, int32_t length, orvane::TermStore* store)
      : TextDocument(text, length, 1, 0xFFFFFFFFu, nullptr), store_(store) {}
  // Text() comes with a separate length, while the iteration takes a C string, so the text is
  // copied to gain a terminator. The copy is a member so that the pointer outlasts this call; a
  // second call on the same document rewrites it. Whatever options the caller passes, all term
  // types are added to them.
  orvane::TermIterator* StartTermIteration(int32_t options) override {
    text_.assign(Text(), static_cast<size_t>(Length()));
    return orvane::StartTextTermIteration(text_.c_str(), store_,
                                          static_cast<uint32_t>(options) | orvane::Text_TermIterator::kAllTermTypes);
  }

 private:
  orvane::TermStore* store_;
  std::string text_;
};

// Overrides how the engine makes a document from query text, so that the query's terms come from
// the corpus's own term store and carry the element numbers used in its postings. The corpus is
// borrowed and must outlive this object.
class StoreQueryDatabase : public orvane::CorpusQueryDatabase {
 public:
  explicit StoreQueryDatabase(orvane::DatabaseCorpus* corpus) : CorpusQueryDatabase(corpus), corpus_(corpus) {}
  // A length of zero or less means that the text is terminated by a null character and is measured
  // here. The new document is handed to the caller.
  orvane::Document* NewTextDocument(const char* text, int32_t length) override {
    if (!text) return nullptr;
    return new StoreText(text, length > 0 ? length : static_cast<int32_t>(std::strlen(text)), corpus_->GetTermStore());
  }

 private:
  orvane::DatabaseCorpus* corpus_;
};

// The title of a document, without the line end the source gave it; empty when it has none.
std::string TitleOf(orvane::DatabaseCorpus* corpus, int32_t d) {
  // A database without field information leaves the tag at kNoTag.
  const int32_t tag = corpus->GetDBInfo() ? corpus->GetDBInfo()->GetTag("title") : orvane::kNoTag;
  orvane::TxBuffer text(64, orvane::SystemAllocator::Instance());
  if (d < 0 || corpus->GetFieldText(d, tag, &text, " ") <= 0 || !text.CString()) return std::string();
  std::string title(text.CString(), static_cast<size_t>(text.Length()));
  while (!title.empty() && (title.back() == '\n' || title.back() == ' ')) title.pop_back();
  return title;
}

// Runs the work on the database opened with its lexicons and morpher, as a search opens it.
template <typename Work>
void WithSearchedDatabase(const std::string& folder, Work work) {
  // Static, so that the characters behind the process-wide DataPath option outlive this call. Both
  // the option and the environment value are set afresh on every call.
  static std::string data;
  data = pel::testing::BinPath("");
  orvane::PolicyOptions::DataPath = data.c_str();
  orvane::Environment::SetValue("DataPath", data.c_str());
  // Language and dictionary must be set before the corpus is opened below. They stay set after the
  // work is done.
  orvane::nlpenv::Language = "ja";
  orvane::nlpenv::KorimoDic = "korimo.dic";
  {
    orvane::PrivateBuildDBPolicy policy(nullptr, nullptr);
    std::unique_ptr<orvane::DatabaseCorpus> corpus(policy.OpenCorpus(folder.c_str(), 0));
    // When the database does not open, the work is skipped without an error, and callers return
    // their starting values: an empty list, zero counts, or a BoxPicture whose count is -1.
    if (corpus) work(corpus.get());
  }
  while (orvane::NuvaUtil::ExitMorph()) {
  }
}

}  // namespace

std::vector<std::string> ConstraintTitles(const std::string& folder, const std::string& constraint) {
  std::vector<std::string> titles;
  WithSearchedDatabase(folder, [&](orvane::DatabaseCorpus* corpus) {
    // When the engine makes no set of the constraint, the result is the same empty list as for a
    // constraint that selects nothing.
    std::unique_ptr<orvane::IndexedCorpus_ConstrainedSet> set(corpus->NewConstrainedSet(constraint.c_str()));
    if (!set) return;
    std::unique_ptr<orvane::ConstrainedSet_DocIterator> it(set->NewDocumentIterator());
    orvane::Document* doc;
    // NextDoc hands over a document that this loop must delete; its number is used before that.
    while (it->NextDoc(&doc)) {
      titles.push_back(TitleOf(corpus, static_cast<int32_t>(doc->DocumentNumber())));
      delete doc;
    }
  });
  return titles;
}

// Parses with the fixed settings given here, whereas FormulaDetails asks the engine for its own,
// so the two may cut or weigh the same query differently.
std::vector<std::string> QueryTitles(const std::string& folder, const std::string& query) {
  std::vector<std::string> titles;
  WithSearchedDatabase(folder, [&](orvane::DatabaseCorpus* corpus) {
    // Declared before the weights, which take its address, so that it is destroyed after them. The
    // functions below keep the same order.
    StoreQueryDatabase database(corpus);
    orvane::QueryWeights weights(orvane::ParseSettings{16, 2, 0, 0, nullptr, nullptr}, query.c_str(), &database, 0,
                                 nullptr, nullptr);
    orvane::QuerySettings settings{3, 2500, orvane::BestPerDocument, 1, 0, 0};
    std::unique_ptr<orvane::QueryResultList> list(weights.ComputeScores(settings));
    // A missing result list leaves the titles empty, and hits with a negative document number are
    // passed over. The titles keep the order of the list.
    for (int32_t i = 0; list && i < list->Length(); ++i)
      if (list->HitDocument(i) >= 0) titles.push_back(TitleOf(corpus, list->HitDocument(i)));
  });
  return titles;
}

std::vector<std::pair<std::string, double>> FormulaScores(const std::string& folder, const std::string& query) {
  std::vector<std::pair<std::string, double>> out;
  for (const FormulaScore& f : FormulaDetails(folder, query)) out.emplace_back(f.title, f.score);
  return out;
}

// Works in three stages: the query's postings are summed by subdocument, the subdocuments are
// folded into their documents with titles kept apart, and the title scores are then added to the
// passage scores. The engine's own ComputeScores is not called, so the result can be checked
// against it.
std::vector<FormulaScore> FormulaDetails(const std::string& folder, const std::string& query) {
  std::vector<FormulaScore> out;
  WithSearchedDatabase(folder, [&](orvane::DatabaseCorpus* corpus) {
    StoreQueryDatabase database(corpus);
    orvane::ParseSettings parse{};
    orvane::GetParseSettings(&parse);
    orvane::QueryWeights weights(parse, query.c_str(), &database, 0, nullptr, nullptr);
    orvane::IDFStatistics* statistics = database.Statistics();
    const double documents = weights.DatabaseSize();
    // Without statistics or documents there is no idf to compute, and the result stays empty.
    if (!statistics || documents <= 0) return;
    std::map<uint32_t, double> subdocuments;
    // The score of a subdocument that holds every term at full frequency, against which a
    // title counts by its share of the query.
    double full = 0.0;
    for (const orvane::QueryWeightsEntry* e : weights.Entries()) {
      // A term found in no document would divide by zero in the idf, so it is left out, also of
      // the full score.
      if (e->cachedFrequency <= 0) continue;
      // With 100 documents and a frequency of 10, idf is ln 10 + 1, about 3.30. A term in all 100
      // still counts, with idf 1.
      const double idf = std::log(documents / e->cachedFrequency) + 1.0;
      const int32_t most = weights.MaximumFrequency(e->group);
      // A term that occurs once, where the group's most frequent occurs twice, gets 0.5 + 0.5 x
      // 0.5 = 0.75 before its weight and idf. A maximum of zero is replaced by 1 to keep the
      // division defined.
      const double wq = (0.5 + 0.5 * std::min(1.0, static_cast<double>(e->count) / (most > 0 ? most : 1))) *
                        e->weight * idf;
      if (wq == 0.0) continue;
      full += wq * idf;
      std::unique_ptr<orvane::ElementIterator> postings(statistics->RecordPostings(e->statistics));
      char* at = nullptr;
      while (postings && postings->Next(&at)) {
        uint32_t posting;
        // The posting is copied out because the iterator gives a bare char pointer, which need not
        // be aligned for a 32-bit read.
        std::memcpy(&posting, at, 4);
        // The top four bits hold the frequency code and the low 28 the subdocument number. Code 0
        // gives 0.5 + 0.5 / 16 = 0.53125 and code 15 gives 1.0.
        const double d = 0.5 + 0.5 * static_cast<double>((posting >> 28) + 1) / 16.0;
        subdocuments[posting & 0x0FFFFFFFu] += d * wq * idf;
      }
    }
    const double elements = statistics->ElementCountAsReal();
    const double total = statistics->Documents() ? static_cast<double>(statistics->Documents()->DocumentTotal())
                                                 : static_cast<double>(statistics->DocumentCount());
    // Average number of elements per subdocument. Zero stands for unknown and turns the damping of
    // short passages off below.
    const double lambda = elements > 0 && total > 0 ? elements / total : 0.0;
    // Each document's best passage, damped when short, and its title's score added to it.
    std::map<int32_t, FormulaScore> best;
    std::map<int32_t, FormulaScore> titles;
    for (auto [subdocument, sum] : subdocuments) {
      int32_t document = -1;
      uint32_t terms = 0;
      int32_t tag = -1;
      if (!database.Subdocuments()->SubdocumentRecord(subdocument, &document, &terms, &tag) || document < 0) continue;
      if (tag == orvane::kTitleTag) {
        // A title whose sum is 2 against a full score of 4 has share 0.5. With 16 terms its length
        // factor is sqrt(4 / 16) = 0.5, so it adds 3 x 2 x 0.5 x 0.5 = 1.5.
        const double share = full > 0 ? std::min(1.0, sum / full) : 1.0;
        // A term count of UINT32_MAX is not treated as a length, so such a title is not damped.
        const double length = terms > 4 && terms != UINT32_MAX ? std::sqrt(4.0 / terms) : 1.0;
        // Emplace leaves an existing entry alone, so several title subdocuments of one document
        // add up, while the term count stays that of the first.
        auto [it, fresh] = titles.emplace(document, FormulaScore{std::string(), 0.0, 0.0, terms, lambda, 0.0});
        it->second.score += 3.0 * sum * share * length;
        it->second.undamped += sum;
        continue;
      }
      double score = sum;
      // A passage of 5 terms where lambda is 10 keeps half its sum; at or above lambda the sum
      // stands.
      if (lambda > 0 && terms < lambda) score *= terms / lambda;
      auto [it, fresh] = best.emplace(document, FormulaScore{std::string(), score, sum, terms, lambda, 0.0});
      // The whole record is replaced, so the undamped sum and term count belong to the passage
      // that gave the score. On a tie the lower subdocument number stays, as the map is walked in
      // ascending order.
      if (!fresh && score > it->second.score) it->second = FormulaScore{std::string(), score, sum, terms, lambda, 0.0};
    }
    for (auto& [document, t] : titles) {
      // A document reached through its title alone enters here with the title's record and score.
      // For the others the score is added, and their undamped sum stays that of the passage.
      auto [it, fresh] = best.emplace(document, t);
      it->second.fromTitle = t.score;
      if (!fresh) it->second.score += t.score;
    }
    for (auto& [document, f] : best) {
      f.title = TitleOf(corpus, document);
      out.push_back(f);
    }
  });
  // The records arrive in document-number order, and the stable sort keeps that order among equal
  // scores, which makes the result repeatable.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
  return out;
}

BoxCounts CountBox(const std::string& folder) {
  BoxCounts counts;
  WithSearchedDatabase(folder, [&](orvane::DatabaseCorpus* corpus) {
    StoreQueryDatabase database(corpus);
    orvane::IDFStatistics* statistics = database.Statistics();
    if (!statistics) return;
    counts.elements = statistics->ElementCount();
    counts.subdocuments = statistics->Documents() ? statistics->Documents()->DocumentTotal() : statistics->DocumentCount();
    for (int32_t e = 0; e < statistics->RecordCount(); ++e) {
      orvane::LRUPin pin;
      const uint32_t* r = statistics->Lookup(e, 0, &pin);
      // The frequency is the low 31 bits of the record's first word: 0x80000000 counts as none,
      // 0x80000002 as 2. It is read before the pin is released, because the record is reached
      // through the pinned memory.
      const bool counted = r && (r[0] & 0x7FFFFFFFu) > 0;
      pin.Release(1);
      if (!counted) continue;
      ++counts.counted;
      // Elements are visited in ascending order, so the last one assigned is the highest.
      counts.highest = e;
    }
  });
  return counts;
}

void WithOpenBox(const std::string& folder,
                 const std::function<void(const std::function<int(const std::string&)>&)>& work) {
  WithSearchedDatabase(folder, [&](orvane::DatabaseCorpus* corpus) {
    StoreQueryDatabase database(corpus);
    // The search function refers to the database by reference and must not be kept after the work
    // returns. All its queries share the one open database, each with weights and results of its
    // own.
    work([&](const std::string& query) {
      try {
        orvane::QueryWeights weights(orvane::ParseSettings{16, 2, 0, 0, nullptr, nullptr}, query.c_str(), &database, 0,
                                     nullptr, nullptr);
        orvane::QuerySettings settings{3, 2500, orvane::BestPerDocument, 1, 0, 0};
        std::unique_ptr<orvane::QueryResultList> list(weights.ComputeScores(settings));
        int n = 0;
        // Counts the hits that name a document; a missing list gives 0. Only an engine exception
        // becomes -1, so a failed search can be told from one that finds nothing.
        for (int32_t i = 0; list && i < list->Length(); ++i) n += list->HitDocument(i) >= 0;
        return n;
      } catch (const orvane::Exception&) {
        return -1;
      }
    });
  });
}

// Reads source.dbi directly, without opening the corpus. A file that does not open, an unknown
// field and a field without an entry all give -1.
int DatabaseFieldInfo(const std::string& folder, const char* field) {
  std::unique_ptr<orvane::DBInfoFile> file = orvane::DBInfoFile::Open((folder + "/source.dbi").c_str(), 0);
  if (!file) return -1;
  const int32_t tag = file->Info().GetTag(field);
  if (tag == orvane::kNoTag) return -1;
  const uint32_t* info = file->Info().GetTagInfo(tag);
  if (!info) return -1;
  return orvane::FieldMap::ValueType(info[0]) | orvane::FieldMap::FieldPlan(info[0]);
}

std::map<std::string, std::string> LiveDocuments(const std::string& folder) {
  std::map<std::string, std::string> docs;
  {
    orvane::PrivateDBPolicy policy(nullptr, nullptr);
    std::unique_ptr<orvane::DatabaseCorpus> corpus(policy.OpenCorpus(folder.c_str(), 0));
    if (!corpus) return docs;
    int32_t index = 0;
    corpus->FirstDocumentIndex(&index);
    // The walk is bounded by the document count as well as by the index turning negative.
    for (int32_t i = 0; i < corpus->DocumentCount() && index >= 0; ++i) {
      std::unique_ptr<orvane::Document> d(corpus->GetDocument(static_cast<uint32_t>(index)));
      // Documents are keyed by URL, so if two live ones share a URL, the later one's body remains.
      if (d) docs[lwdbbld::FieldTextOf(corpus.get(), d.get(), "_url")] = lwdbbld::FieldTextOf(corpus.get(), d.get(), "body");
      corpus->NextDocumentIndex(&index, index, 1);
    }
  }
  while (orvane::NuvaUtil::ExitMorph()) {
  }
  return docs;
}

namespace {

// The terms of a text as the box's term store cuts it: text and element.
void CollectTerms(orvane::TermIterator* terms, std::map<std::string, uint32_t>* out) {
  orvane::Term* found;
  // Each term becomes this loop's to delete. A null iterator simply yields no terms.
  while (terms && terms->Next(&found)) {
    std::unique_ptr<orvane::Term> term(found);
    uint32_t code = 0;
    term->GetTermCode(&code);
    orvane::TxBuffer text(64, orvane::SystemAllocator::Instance());
    term->StringRepresentation(&text);
    if (!text.CString() || orvane::IsNullElement(code)) continue;
    // The first element stored for a text is kept when the text recurs. The map is shared across
    // calls, so PictureOf gathers the terms of all its texts into one.
    out->emplace(std::string(text.CString(), static_cast<size_t>(text.Length())), code & orvane::kElementMask);
  }
}

}  // namespace

BoxPicture PictureOf(const std::string& folder, const std::vector<std::string>& extraTexts) {
  BoxPicture picture;
  WithSearchedDatabase(folder, [&](orvane::DatabaseCorpus* corpus) {
    picture.count = corpus->DocumentCount();
    picture.statisticsCount = corpus->StatisticsDocumentCount();
    std::map<uint32_t, std::string> subdocUrl;
    std::map<int32_t, std::string> documentUrl;
    std::map<std::string, uint32_t> terms;
    const uint32_t options = orvane::Text_TermIterator::kAllTermTypes;
    int32_t d;
    for (corpus->FirstDocumentIndex(&d); d >= 0; corpus->NextDocumentIndex(&d, d, 1)) {
      std::unique_ptr<orvane::Document> doc(corpus->GetDocument(static_cast<uint32_t>(d)));
      if (!doc) continue;
      const std::string url = lwdbbld::FieldTextOf(corpus, doc.get(), "_url");
      picture.bodies[url] = lwdbbld::FieldTextOf(corpus, doc.get(), "body");
      documentUrl[d] = url;
      uint32_t first = 0;
      int32_t n = 0;
      doc->GetSubdocRange(&first, &n);
      // Subdocument numbers are masked in the same way as the postings looked up below, or the two
      // would not match. A first number of 7 with a count of 3 maps 7, 8 and 9 to this URL.
      for (int32_t i = 0; i < n; ++i) subdocUrl[(first + static_cast<uint32_t>(i)) & orvane::kSubdocNumberMask] = url;
      std::unique_ptr<orvane::SubdocIterator> subdocs(corpus->NewSubdocIterator(doc.get()));
      orvane::SubdocRegion* region;
      while (subdocs->Next(&region)) {
        std::unique_ptr<orvane::SubdocRegion> subdoc(region);
        std::unique_ptr<orvane::TermIterator> it(subdoc->StartTermIteration(static_cast<int32_t>(options)));
        CollectTerms(it.get(), &terms);
      }
    }
    for (const std::string& text : extraTexts) {
      std::unique_ptr<orvane::TermIterator> it(orvane::StartTextTermIteration(text.c_str(), corpus->GetTermStore(), options));
      CollectTerms(it.get(), &terms);
    }
    for (const auto& [text, element] : terms) {
      uint32_t frequency = 0;
      // A term without a frequency is left out of both the frequencies and the postings.
      if (!corpus->GetTermFrequency(static_cast<int32_t>(element), &frequency)) continue;
      picture.frequency[text] = frequency;
      std::unique_ptr<orvane::SubdocIterator> postings(corpus->StartPostingIteration(static_cast<int32_t>(element)));
      auto& where = picture.postings[text];
      // The cast also gives null for a null iterator. Either way the term keeps an empty entry in
      // the postings.
      if (auto* it = dynamic_cast<orvane::IndexedCorpus_PostingIterator*>(postings.get())) {
        uint32_t posting;
        while (it->NextPosting(&posting)) {
          auto u = subdocUrl.find(posting & orvane::kSubdocNumberMask);
          // Postings whose subdocument belongs to no live document are gathered under one label,
          // so remains of replaced documents show up in a comparison.
          ++where[u == subdocUrl.end() ? "(no live document)" : u->second];
        }
      }
    }
    if (orvane::FieldPostings* fields = corpus->GetFieldPostings()) {
      std::unique_ptr<orvane::FieldPostings_Iterator> triples(fields->NewIterator(0));
      int32_t tag = 0, value = 0;
      orvane::ElementRangeSet* set = nullptr;
      // The highest live document number caps the ranges walked below. With no live documents it
      // is -1, and no value is recorded.
      const int64_t highest = documentUrl.empty() ? -1 : documentUrl.rbegin()->first;
      while (triples->Next(&tag, &value, &set)) {
        std::unique_ptr<orvane::ElementRangeSet> owned(set);
        std::set<std::string> urls;
        owned->Reset(0, 0);
        int32_t first, last, member;
        while (owned->Next(&first, &last, &member)) {
          // The counter is 64 bits wide, so a range that ends at the largest 32-bit number cannot
          // overflow it. Ranges whose member flag is zero are skipped.
          for (int64_t n = first; member && n <= last && n <= highest; ++n) {
            auto u = documentUrl.find(static_cast<int32_t>(n));
            urls.insert(u == documentUrl.end() ? "(no live document)" : u->second);
          }
        }
        if (urls.empty()) continue;
        const uint32_t* info = corpus->GetDBInfo() ? corpus->GetDBInfo()->GetTagInfo(tag) : nullptr;
        // Such values are stored as an empty string, so values with the same documents collapse
        // into one entry of the set.
        const bool wordNumber = info && (info[0] & 0xFF00u) == static_cast<uint32_t>(orvane::kAtomizeFields) &&
                                (info[0] & 0xFFu) == 0;
        const char* name = corpus->GetFieldName(tag);
        picture.values[name ? name : "?"].insert({wordNumber ? std::string() : std::to_string(value), urls});
      }
    }
  });
  return picture;
}

int FindUrl(const std::string& folder, const std::string& url, const std::string& preferences) {
  // The preference file must be named before the database is opened for manipulation. The setting
  // remains in the shared run state afterwards.
  lwdbbld::Run().preferencesFile = preferences;
  int number = -1;
  if (orvane::DatabaseCorpus* corpus = lwdbbld::OpenDatabaseForManipulation(folder)) {
    int looked = 0;
    number = lwdbbld::FindDocumentByValue(corpus, url, nullptr, true, &looked);
    // The corpus goes first, then the engine, then the morpher. A database that did not open still
    // passes through the last two and returns -1.
    delete corpus;
  }
  lwdbbld::ReleaseEngine();
  while (orvane::NuvaUtil::ExitMorph()) {
  }
  return number;
}

std::vector<StampedFile> BoxFileStamps(const std::string& folder) {
  // The cache is declared before the table that is given its address, so it outlives the table.
  // Each slot has room for one page and its CacheEntry.
  orvane::LRUCache lru(16, orvane::PolicyOptions::CachingPageSize + static_cast<int32_t>(sizeof(orvane::CacheEntry)));
  std::unique_ptr<orvane::CorpusFileTable> table(
      orvane::CorpusFileTable::Open(folder.c_str(), &lru, "source", 0, nullptr));
  std::vector<StampedFile> out;
  if (!table) return out;
  // Entries are copied out and the cursor is closed before any name is looked up or file opened.
  std::vector<orvane::ObjectSymbol> symbols;
  {
    std::unique_ptr<orvane::MapCursor> cursor(table->CreateCursor());
    char* slot;
    while (cursor->Next(&slot)) {
      orvane::ObjectSymbol s;
      std::memcpy(&s, slot, sizeof s);
      symbols.push_back(s);
    }
  }
  for (const orvane::ObjectSymbol& s : symbols) {
    const char* stored = table->FileNameOf(s.file.keyReference);
    struct stat st;
    // Source files name no object; found resources lie along the data path.
    if (s.objectIndex < 0 || !stored || ::stat((folder + "/" + stored).c_str(), &st) != 0) continue;
    // The recorded stamp comes from the table entry, the carried one from the file itself, opened
    // below through a BackingStore.
    StampedFile f{stored, {s.file.stamp.w0, s.file.stamp.w1, s.file.stamp.w2, s.file.stamp.w3}, {}};
    orvane::OSFile file((folder + "/" + stored).c_str(), 0, 0);
    orvane::BackingStore store(&file);
    const orvane::CreationStamp& c = store.creationStamp;
    std::copy_n(std::array<uint32_t, 4>{c.w0, c.w1, c.w2, c.w3}.begin(), 4, f.carried);
    out.push_back(f);
  }
  return out;
}

void ForgetBoxFileStamps(const std::string& folder) {
  orvane::LRUCache lru(16, orvane::PolicyOptions::CachingPageSize + static_cast<int32_t>(sizeof(orvane::CacheEntry)));
  std::unique_ptr<orvane::CorpusFileTable> table(
      orvane::CorpusFileTable::Open(folder.c_str(), &lru, "source", 1, nullptr));
  // Names and file words are collected first, because registering names while the cursor walks
  // would change the table under it.
  std::vector<std::pair<std::string, int32_t>> entries;
  {
    std::unique_ptr<orvane::MapCursor> cursor(table->CreateCursor());
    char* slot;
    while (cursor->Next(&slot)) {
      orvane::ObjectSymbol s;
      std::memcpy(&s, slot, sizeof s);
      if (const char* name = table->FileNameOf(s.file.keyReference)) entries.emplace_back(name, s.file.fileWord);
    }
  }
  // Each name is registered again with a null stamp and its former file word, and the table is
  // then saved.
  for (const auto& [name, word] : entries) table->RegisterFileName(name.c_str(), nullptr, word);
  table->SaveIn(1);
}

std::string StampFaults(const std::string& folder) {
  std::string faults;
  for (const StampedFile& f : BoxFileStamps(folder)) {
    // Three zero words followed by 0xFFFFFFFF mean that no stamp is recorded. This is tested
    // first, so such a file gets one line, whatever stamp it carries.
    if (f.recorded[0] == 0 && f.recorded[1] == 0 && f.recorded[2] == 0 && f.recorded[3] == 0xFFFFFFFFu)
      faults += f.name + " records no stamp\n";
    else if (!std::equal(f.recorded, f.recorded + 4, f.carried))
      faults += f.name + " carries another stamp than its entry records\n";
  }
  return faults;
}

bool SizeFileTotal(const std::string& folder, uint64_t* total) {
  HANDLE file = lwdbbld::OpenSizeFile(folder + "/source.siz");
  if (file == INVALID_HANDLE_VALUE) return false;
  // The header is checked before the total is read, and a failed check skips the read. The total
  // is stored only when both succeed, so on false the caller's value is unchanged.
  bool ok = lwdbbld::CheckSizeFileHeader(file) && lwdbbld::ReadSizeTotal(file);
  CloseHandle(file);
  if (ok) *total = lwdbbld::TotalSourceSize();
  return ok;
}

}  // namespace bldtest
