// A database folder for builder runs: the format definition of the generated sources, a
// preference file that finds it and the engine's language data, and the builder run as a
// process in that folder.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pel/testing.h"

namespace bldtest {

struct BuilderRun {
  int status = -1;
  std::string err;
};

class EngineFolder {
 public:
  explicit EngineFolder(const char* tag);
  const pel::testing::ScratchDir& dir() const { return dir_; }
  std::string operator/(const std::string& name) const { return dir_ / name; }
  std::string preferences() const { return dir_ / "ovprefs"; }
  // The builder (LWDBBLDJ unless another edition is named) with the arguments, run in the folder.
  BuilderRun Run(const std::vector<std::string>& args, const char* program = "LWDBBLDJ") const;

 private:
  pel::testing::ScratchDir dir_;
};

// A generated source of documents (url, title, body), as the builder writes them.
std::string SourceText(const std::vector<std::vector<std::string>>& docs);

// The documents of a built database: one field's text per document, in document order.
std::vector<std::string> DatabaseFieldTexts(const std::string& folder, const char* field);
// The titles of the documents a ranked query of the text finds in the database, best first,
// the database opened with its own lexicons and morpher as a search opens it.
std::vector<std::string> QueryTitles(const std::string& folder, const std::string& query);
// The documents a ranked query of the text reaches, best first, with the score that the
// weighting formula gives each from the database's stored quantities: per query term
// wq = (0.5 + 0.5 min(1, f / fmax)) x coefficient x idf and idf = ln(N / df) + 1; per posting
// d = 0.5 + 0.5 (c + 1) / 16 for its frequency code c; a subdocument sums d x wq x idf over the
// terms, damped by n / lambda when its term count n is below lambda = elements / documents;
// a document scores as its best subdocument other than its title, plus its title's sum s
// times 3 min(1, s / F) (F the sum of wq x idf over the terms) and, past four terms, times
// sqrt(4 / n). The query is parsed with the engine's parse settings, as the search server
// parses it.
std::vector<std::pair<std::string, double>> FormulaScores(const std::string& folder, const std::string& query);
// FormulaScores with the parts of each score: the document's best subdocument's sum before
// damping, the term count kept in its summary and the database's lambda.
struct FormulaScore {
  std::string title;
  double score;
  double undamped;
  uint32_t terms;
  double lambda;
  double fromTitle;  // of the score, what the document's title adds to its best passage
};
std::vector<FormulaScore> FormulaDetails(const std::string& folder, const std::string& query);
// What the statistics of a database hold: the element count they report, the elements with a
// document frequency and the highest of them, and the subdocument count beside them.
struct BoxCounts {
  int32_t elements = 0;
  int32_t counted = 0;
  int32_t highest = -1;
  int32_t subdocuments = 0;
};
BoxCounts CountBox(const std::string& folder);
// The titles of the documents a constraint text selects, in document order, the database
// opened as for QueryTitles.
std::vector<std::string> ConstraintTitles(const std::string& folder, const std::string& constraint);
// The value type and plan of a field in the database's field plan; -1 when unknown.
int DatabaseFieldInfo(const std::string& folder, const char* field);

// The live documents of a built database: URL and body, as the builder reads them.
std::map<std::string, std::string> LiveDocuments(const std::string& folder);
// The number of the document the builder's look-up by "_url" finds, or -1 (the engine set up
// from `preferences`).
int FindUrl(const std::string& folder, const std::string& url, const std::string& preferences);
inline bool FindsUrl(const std::string& folder, const std::string& url, const std::string& preferences) {
  return FindUrl(folder, url, preferences) >= 0;
}
// What a box holds, by document URL rather than by number: a box updated in place and one built
// afresh from the same files must picture alike.
struct BoxPicture {
  int32_t count = -1;
  double statisticsCount = -1;
  std::map<std::string, std::string> bodies;  // url -> body text
  // term text (CP932) -> frequency, and url -> the number of its postings in that document
  std::map<std::string, uint32_t> frequency;
  std::map<std::string, std::map<std::string, int>> postings;
  // field name -> each value's documents (by url); an atomized text's value is a word number
  // of the box's own, so it is left out and only its documents compared.
  std::map<std::string, std::set<std::pair<std::string, std::set<std::string>>>> values;
};
// The terms are those of the live documents' text, and those of the extra texts (words that
// may have left the box).
BoxPicture PictureOf(const std::string& folder, const std::vector<std::string>& extraTexts = {});

// Runs the work with the box opened as a search opens it; the work is handed a search that
// answers the number of documents a text's query finds (-1 when the search fails).
void WithOpenBox(const std::string& folder,
                 const std::function<void(const std::function<int(const std::string&)>&)>& work);

// Each stored object of a box's file table that lies in the box's folder: the stamp its entry
// records and the stamp the file carries (the four words of each).
struct StampedFile {
  std::string name;
  uint32_t recorded[4];
  uint32_t carried[4];
};
std::vector<StampedFile> BoxFileStamps(const std::string& folder);
// Makes every entry of the box's table record no stamp, as a table saved before the stamps of
// its files were kept.
void ForgetBoxFileStamps(const std::string& folder);
// One line per file of the box whose entry records no stamp or another than its file carries;
// empty when every file carries its recorded stamp.
std::string StampFaults(const std::string& folder);

// The total source size that the folder's "source.siz" holds; false when unreadable.
bool SizeFileTotal(const std::string& folder, uint64_t* total);

bool HaveDictionary();

// Registers the file storage provider and the search server, and has .txt files read as text:
// what a builder run over a folder of documents searched by vixquery needs. False on failure.
bool RegisterFolderSearch();

// Text converted between two iconv encodings ("CP932", "UTF-8").
std::string Convert(const char* to, const char* from, const std::string& text);

// For a test that looks at an update's own text files: while it lives, the builders it runs
// keep them (no update reclaims the replaced text).
struct KeepUpdateTexts {
  KeepUpdateTexts() { setenv("ORVANE_ReclaimTextPercent", "0", 1); }
  ~KeepUpdateTexts() { unsetenv("ORVANE_ReclaimTextPercent"); }
  KeepUpdateTexts(const KeepUpdateTexts&) = delete;
  KeepUpdateTexts& operator=(const KeepUpdateTexts&) = delete;
};
}  // namespace bldtest

#define REQUIRE_ENGINE_DATA() \
  if (!::bldtest::HaveDictionary()) GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)"
