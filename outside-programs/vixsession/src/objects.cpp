// The automation objects of the session server. Everything runs on the caller's thread; the
// objects share plain state through shared pointers, so a document set outlives its session.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>
#include <set>

#include "vixsession/server.h"
#include "win32/codepage.h"
#include "win32/path.h"
#include "win32/windows.h"

namespace orvane::vix {

using pel::com::ComPtr;
using pel::com::DispatchEntry;
using pel::com::DispatchException;
using pel::com::DispMethod;
using pel::com::DispProperty;
using pel::com::ServerModule;
using pel::com::Variant;

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Folders compare in their one written form (either separator, no trailing one), and here
// without case as well.
std::string FolderKey(const std::string& folder) {
  const std::string form = pel::win32::FolderForm(folder);
  std::string k;
  for (size_t i = 0; i < form.size(); ++i) {
    unsigned char c = form[i];
    if (pel::cp932::IsLeadByte(c) && i + 1 < form.size()) {
      k += form[i];
      k += form[++i];
      continue;
    }
    k += c == '/' ? '\\' : (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c));
  }
  return k;
}

struct RunState;

// Input modes: the query's words must all be in a hit (1), or rank it as a text (2).
constexpr int32_t kAllWords = 1, kNaturalText = 2;
// Hits a search puts in order at once: a page or two of a result list, and the best hits that
// related words are taken from. Reading further ranks the rest, once.
constexpr size_t kRankedHead = 32;

bool IsBlankAt(const std::string& s, size_t i) {
  unsigned char c = s[i];
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return true;
  return c == 0x81 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x40;  // full-width blank
}

size_t CharLength(const std::string& s, size_t i) {
  return pel::cp932::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// The words of a text between blanks (half or full width).
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  std::string w;
  for (size_t i = 0; i < s.size();) {
    if (IsBlankAt(s, i)) {
      if (!w.empty()) out.push_back(std::move(w));
      w.clear();
      i += static_cast<unsigned char>(s[i]) == 0x81 ? 2 : 1;
      continue;
    }
    size_t n = CharLength(s, i);
    w.append(s, i, n);
    i += n;
  }
  if (!w.empty()) out.push_back(std::move(w));
  return out;
}

bool SameCharNoCase(char a, char b) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return fold(a) == fold(b);
}

// Whether the text holds the word, starting on a character and without regard to ASCII case.
bool HoldsWord(const std::string& text, const std::string& word) {
  if (word.empty()) return true;
  for (size_t i = 0; i + word.size() <= text.size(); i += CharLength(text, i)) {
    size_t k = 0;
    while (k < word.size() && SameCharNoCase(text[i + k], word[k])) ++k;
    if (k == word.size()) return true;
  }
  return false;
}

// "*" any characters, "?" one character; ASCII case ignored.
bool MatchesPattern(const std::string& name, size_t n, const std::string& pat, size_t p) {
  while (p < pat.size()) {
    if (pat[p] == '*') {
      while (p < pat.size() && pat[p] == '*') ++p;
      if (p == pat.size()) return true;
      for (size_t i = n; i <= name.size(); i += i < name.size() ? CharLength(name, i) : 1)
        if (MatchesPattern(name, i, pat, p)) return true;
      return false;
    }
    if (n >= name.size()) return false;
    size_t cn = CharLength(name, n), cp = CharLength(pat, p);
    if (pat[p] == '?') {
      n += cn;
      ++p;
      continue;
    }
    if (cn != cp) return false;
    for (size_t k = 0; k < cn; ++k)
      if (!SameCharNoCase(name[n + k], pat[p + k])) return false;
    n += cn;
    p += cp;
  }
  return n == name.size();
}

// The condition: every word must be in the document's text, "-word" must not, and
// "field:word" looks in that field only ("title:", "author:", "file:", "PubDate:"...).
bool MeetsCondition(const SearchDatabase& db, int32_t doc, const std::vector<std::string>& words) {
  std::string text;
  bool textRead = false;
  for (const std::string& raw : words) {
    std::string w = raw;
    bool negated = w.size() > 1 && w[0] == '-';
    if (negated) w.erase(0, 1);
    std::string haystack;
    size_t colon = w.find(':');
    bool fielded = colon != std::string::npos && colon > 0 && colon + 1 < w.size() &&
                   std::all_of(w.begin(), w.begin() + long(colon), [](char c) {
                     return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
                   });
    if (fielded) {
      haystack = db.Field(doc, w.substr(0, colon));
      w.erase(0, colon + 1);
    } else {
      if (!textRead) text = db.Text(doc) + "\n" + db.Field(doc, "title");
      textRead = true;
      haystack = text;
    }
    if (HoldsWord(haystack, w) == negated) return false;
  }
  return true;
}

// The filter: file patterns separated by ";", each matched against the document's file name
// (against the whole file when the pattern holds a separator); empty lets every document pass.
bool PassesFilter(const SearchDatabase& db, int32_t doc, const std::vector<std::string>& patterns) {
  if (patterns.empty()) return true;
  std::string file = db.Field(doc, "file");
  for (char& c : file)
    if (c == '/') c = '\\';
  size_t cut = file.find_last_of('\\');
  std::string name = cut == std::string::npos ? file : file.substr(cut + 1);
  for (std::string p : patterns) {
    for (char& c : p)
      if (c == '/') c = '\\';
    bool whole = p.find('\\') != std::string::npos;
    if (MatchesPattern(whole ? file : name, 0, p, 0)) return true;
  }
  return false;
}

std::vector<std::string> Patterns(const std::string& filter) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= filter.size()) {
    size_t end = filter.find(';', start);
    if (end == std::string::npos) end = filter.size();
    std::vector<std::string> w = Words(filter.substr(start, end - start));
    std::string p;
    for (auto& x : w) p += (p.empty() ? "" : " ") + x;
    if (!p.empty()) out.push_back(p);
    start = end + 1;
  }
  return out;
}

struct OpenDb {
  std::string folder;
  std::shared_ptr<SearchDatabase> db;
  bool open = true;
};

struct ResultEntry {
  const SearchDatabase* db;  // one of its result's boxes
  int32_t doc;
  double score;
};
// A hit while the boxes' hits are ranked: the box by its place in the session, so that no
// hit holds a reference of its box until the result is made.
struct Ranked {
  double score;
  int32_t doc;
  uint32_t dbIndex;
};
// Best first; ties in database order and then document order, so ranks are repeatable. Hits
// are unique by box and document: the order is total, and any way of sorting gives one result.
struct RanksBefore {
  static uint64_t Place(const Ranked& r) {
    return (uint64_t{r.dbIndex} << 32) | (static_cast<uint32_t>(r.doc) ^ 0x80000000u);
  }
  bool operator()(const Ranked& a, const Ranked& b) const {
    if (a.score != b.score) return a.score > b.score;
    return Place(a) < Place(b);
  }
};

// A search's hits, best first, and the boxes they name, kept open while the result lives: one
// reference per box, not one per hit. A search counts every hit but most callers read only the
// first page: hits past the ranked head wait unordered (each ranks after the head) until one
// of them is read.
struct Result {
  std::vector<std::shared_ptr<SearchDatabase>> boxes;
  mutable std::vector<ResultEntry> entries;
  mutable std::vector<Ranked> rest;
  size_t size() const { return entries.size() + rest.size(); }
  bool empty() const { return size() == 0; }
  const ResultEntry& operator[](size_t i) const {
    if (i >= entries.size() && !rest.empty()) RankRest();
    return entries[i];
  }

 private:
  void RankRest() const {
    std::sort(rest.begin(), rest.end(), RanksBefore{});
    entries.reserve(entries.size() + rest.size());
    for (const Ranked& r : rest) entries.push_back({boxes[r.dbIndex].get(), r.doc, r.score});
    rest.clear();
    rest.shrink_to_fit();
  }
};

struct SearchState {
  std::vector<std::shared_ptr<OpenDb>> open;
  std::string query;
  std::vector<std::string> terms;
  bool termsBuilt = false;
  bool relatedRun = false;
  std::string condition, filter;
  std::map<std::string, int32_t> options;
  int32_t inputMode = kNaturalText;
  bool inputModeOnce = false;  // the mode holds for the next search only
  std::shared_ptr<const Result> result, relatedResult, last;
};

struct RunState {
  Language language;
  std::shared_ptr<SearchBackend> backend;
  std::u16string source;
  std::string preferenceFile, saveTitle;
  bool interactive = true;
  std::map<std::string, std::shared_ptr<SearchState>> sessions;
  std::vector<std::shared_ptr<OpenDb>> known;  // every database opened in this run session
};

// An interactive session (the default) has no one but a person at its console to read a
// failure: the server shows it there as well; a program that drives it sets Interactive false
// and reports the raised failure itself.
[[noreturn]] void Raise(const RunState& run, const std::string& message) {
  if (run.interactive) std::fprintf(stderr, "vixsession: %s\n", pel::cp932::ToUtf8Lossy(message).c_str());
  throw DispatchException(run.source, pel::com::WideFromCp932(message));
}

// The server's own words in its language: the English server speaks English.
std::string InLanguage(const RunState& run, std::string english, std::string japanese) {
  return run.language == Language::kEnglish ? std::move(english) : std::move(japanese);
}

template <class T, class... A>
IDispatch* Make(ServerModule& module, A&&... args) {
  auto* o = new T(module, std::forward<A>(args)...);
  return static_cast<IDispatch*>(o);
}

// ---- W and WC
class Word : public pel::com::DispatchObject<Word> {
 public:
  Word(ServerModule& m, ScoredWord w) : DispatchObject(m), w_(std::move(w)) {}
  std::string GetWord() { return w_.word; }
  double GetScore() { return w_.score; }
  static std::span<const DispatchEntry> DispatchEntries() {
    static const DispatchEntry t[] = {
        DispProperty<&Word::GetWord>(u"Word", w::kWord),
        DispProperty<&Word::GetScore>(u"Score", w::kScore),
    };
    return t;
  }

 private:
  ScoredWord w_;
};

// The 1-based index of a collection item, or 0.
int32_t IndexOf(VARIANT* arg) {
  Variant v;
  if (FAILED(VariantChangeType(&v, pel::com::RefTarget(arg), 0, VT_I4))) return 0;
  return v.lVal;
}

class WordCollection : public pel::com::DispatchObject<WordCollection> {
 public:
  WordCollection(ServerModule& m, std::shared_ptr<RunState> run, std::vector<ScoredWord> words)
      : DispatchObject(m), run_(std::move(run)), words_(std::move(words)) {}
  int32_t Count() { return int32_t(words_.size()); }
  IDispatch* Item(VARIANT* index) {
    int32_t i = IndexOf(index);
    if (i < 1 || i > Count())
      Raise(*run_, InLanguage(*run_, "related word number out of range: " + std::to_string(i) + " (1 to " + std::to_string(Count()) + ")",
                              "関連語の番号が範囲外です: " + std::to_string(i) + " (1〜" + std::to_string(Count()) + ")"));
    return Make<Word>(module(), words_[size_t(i - 1)]);
  }
  static std::span<const DispatchEntry> DispatchEntries() {
    static const DispatchEntry t[] = {
        DispMethod<&WordCollection::Item>(u"Item", wc::kItem),
        DispProperty<&WordCollection::Count>(u"Count", wc::kCount),
    };
    return t;
  }

 private:
  std::shared_ptr<RunState> run_;
  std::vector<ScoredWord> words_;
};

// ---- DB and DC
class Database : public pel::com::DispatchObject<Database> {
 public:
  Database(ServerModule& m, std::shared_ptr<SearchState> ss, std::shared_ptr<OpenDb> db)
      : DispatchObject(m), ss_(std::move(ss)), db_(std::move(db)) {}
  std::string Folder() { return db_->folder; }
  std::string Name() { return db_->db ? db_->db->Name() : std::string(); }
  bool IsOpen() {
    if (!db_->open) return false;
    if (!ss_) return true;
    return std::find(ss_->open.begin(), ss_->open.end(), db_) != ss_->open.end();
  }
  void Close() {
    if (ss_) std::erase(ss_->open, db_);
    db_->open = false;
  }
  static std::span<const DispatchEntry> DispatchEntries() {
    static const DispatchEntry t[] = {
        DispProperty<&Database::Folder>(u"Folder", db::kFolder),
        DispProperty<&Database::Name>(u"Name", db::kName),
        DispProperty<&Database::IsOpen>(u"Open", db::kOpen),
        DispMethod<&Database::Close>(u"Close", db::kClose),
    };
    return t;
  }

 private:
  std::shared_ptr<SearchState> ss_;  // null: the database was listed by the run session
  std::shared_ptr<OpenDb> db_;
};

class DatabaseCollection : public pel::com::DispatchObject<DatabaseCollection> {
 public:
  DatabaseCollection(ServerModule& m, std::shared_ptr<RunState> run, std::shared_ptr<SearchState> ss,
                     std::vector<std::shared_ptr<OpenDb>> dbs)
      : DispatchObject(m), run_(std::move(run)), ss_(std::move(ss)), dbs_(std::move(dbs)) {}
  int32_t Count() { return int32_t(dbs_.size()); }
  IDispatch* Item(VARIANT* key) {
    VARIANT* k = pel::com::RefTarget(key);
    if (k && k->vt == VT_BSTR) {
      std::string folder = FolderKey(pel::com::Cp932FromBstr(k->bstrVal));
      for (auto& d : dbs_)
        if (FolderKey(d->folder) == folder) return Make<Database>(module(), ss_, d);
      Raise(*run_, InLanguage(*run_, "the database " + pel::com::Cp932FromBstr(k->bstrVal) + " is not in the list",
                              "データベース " + pel::com::Cp932FromBstr(k->bstrVal) + " は一覧にありません。"));
    }
    int32_t i = IndexOf(key);
    if (i < 1 || i > Count())
      Raise(*run_, InLanguage(*run_, "database number out of range: " + std::to_string(i) + " (1 to " + std::to_string(Count()) + ")",
                              "データベースの番号が範囲外です: " + std::to_string(i) + " (1〜" + std::to_string(Count()) + ")"));
    return Make<Database>(module(), ss_, dbs_[size_t(i - 1)]);
  }
  static std::span<const DispatchEntry> DispatchEntries() {
    static const DispatchEntry t[] = {
        DispMethod<&DatabaseCollection::Item>(u"Item", dc::kItem),
        DispProperty<&DatabaseCollection::Count>(u"Count", dc::kCount),
    };
    return t;
  }

 private:
  std::shared_ptr<RunState> run_;
  std::shared_ptr<SearchState> ss_;
  std::vector<std::shared_ptr<OpenDb>> dbs_;
};

// ---- DS
class DocumentSet : public pel::com::DispatchObject<DocumentSet> {
 public:
  DocumentSet(ServerModule& m, std::shared_ptr<RunState> run, std::shared_ptr<const Result> result,
              std::vector<std::string> terms = {})
      : DispatchObject(m),
        run_(std::move(run)),
        result_(result ? std::move(result) : std::make_shared<Result>()),
        terms_(std::move(terms)) {
    current_ = result_->empty() ? 0 : 1;
  }
  int32_t Count() { return int32_t(result_->size()); }
  int32_t GetCurrent() { return current_; }
  void SetCurrent(int32_t n) {
    if (n < 1 || n > Count())
      Raise(*run_, InLanguage(*run_, "document number " + std::to_string(n) + " is out of range (" + std::to_string(Count()) + " documents)",
                              "文書番号 " + std::to_string(n) + " は範囲外です (文書数 " + std::to_string(Count()) + ")"));
    current_ = n;
  }
  // A read that fails (a box changed since, a text file damaged) is raised with its message,
  // which is the system's text.
  std::string Text() {
    const ResultEntry& e = Current();
    try {
      return e.db->Text(e.doc);
    } catch (const BoxChanged&) {
      throw;
    } catch (const SearchFailure& f) {
      Raise(*run_, f.what());
    }
  }
  std::string FieldText(std::string name) {
    const ResultEntry& e = Current();
    try {
      ReadRowsFrom(name);
      return e.db->Field(e.doc, name);
    } catch (const BoxChanged&) {
      throw;
    } catch (const SearchFailure& f) {
      Raise(*run_, f.what());
    }
  }
  double Score() { return Current().score; }
  // The current document alone, for the viewer.
  IDispatch* Document() {
    auto one = std::make_shared<Result>(Result{result_->boxes, {Current()}, {}});
    return Make<DocumentSet>(module(), run_, one, terms_);
  }
  // The terms of the query that found the set, tab-separated (for the viewer's highlights).
  std::string QueryTerms() {
    std::string joined;
    for (const std::string& t : terms_) {
      if (!joined.empty()) joined += '\t';
      joined += t;
    }
    return joined;
  }
  // The server the set comes from, so that a host can tell its sets from others.
  std::string ProgId() { return run_->language == Language::kEnglish ? kEnglishProgId : kJapaneseProgId; }
  bool GetActive() { return active_; }
  void SetActive(bool b) { active_ = b; }
  static std::span<const DispatchEntry> DispatchEntries() {
    static const DispatchEntry t[] = {
        DispProperty<&DocumentSet::GetActive, &DocumentSet::SetActive>(u"Active", ds::kActive),
        DispProperty<&DocumentSet::Text>(u"Text", ds::kText),
        DispProperty<&DocumentSet::Count>(u"Count", ds::kCount),
        DispProperty<&DocumentSet::GetCurrent, &DocumentSet::SetCurrent>(u"Current", ds::kCurrent),
        DispProperty<&DocumentSet::Document>(u"Document", ds::kDocument),
        DispProperty<&DocumentSet::Score>(u"Score", ds::kScore),
        DispMethod<&DocumentSet::FieldText>(u"FieldText", ds::kFieldText),
        DispProperty<&DocumentSet::QueryTerms>(u"QueryTerms", ds::kQueryTerms),
        DispProperty<&DocumentSet::ProgId>(u"ProgID", ds::kProgId),
    };
    return t;
  }

 private:
  const ResultEntry& Current() {
    if (current_ < 1 || current_ > Count()) Raise(*run_, InLanguage(*run_, "there is no current document", "現在の文書がありません。"));
    return (*result_)[size_t(current_ - 1)];
  }
  // A list reads the rows of its hits in turn: the first row read past the ones read so far
  // has its box read the rows of the next hits with it, under one hold of each box. Only hits
  // ranked already are read so (the current one is): the rest are not ranked for it, and the
  // entries do not move under the caller's.
  static constexpr int32_t kRowsRead = 10;
  void ReadRowsFrom(const std::string& name) {
    if (!IsRowField(Lower(name))) return;
    if (current_ >= rowsFrom_ && current_ < rowsTo_) return;
    rowsFrom_ = current_;
    rowsTo_ = std::min(int32_t(result_->entries.size()) + 1, current_ + kRowsRead);
    std::vector<std::pair<const SearchDatabase*, std::vector<int32_t>>> byBox;
    for (int32_t n = rowsFrom_; n < rowsTo_; ++n) {
      const ResultEntry& e = result_->entries[size_t(n - 1)];
      auto it = std::find_if(byBox.begin(), byBox.end(), [&](const auto& b) { return b.first == e.db; });
      if (it == byBox.end()) it = byBox.insert(byBox.end(), {e.db, {}});
      it->second.push_back(e.doc);
    }
    for (const auto& [db, docs] : byBox) db->ReadRows(docs);
  }
  std::shared_ptr<RunState> run_;
  std::shared_ptr<const Result> result_;
  std::vector<std::string> terms_;
  int32_t current_;
  int32_t rowsFrom_ = 0, rowsTo_ = 0;  // the entries whose rows were read together last
  bool active_ = true;
};

// ---- SS
class SearchSession : public pel::com::DispatchObject<SearchSession> {
 public:
  SearchSession(ServerModule& m, std::shared_ptr<RunState> run, std::shared_ptr<SearchState> ss)
      : DispatchObject(m), run_(std::move(run)), ss_(std::move(ss)) {}

  // "InputMode": 1 every word of the query in a hit, 2 the query ranked as a text (the
  // default). The third argument 0 sets the mode for the next search only; 1 or none until set again.
  void SetOption(std::string name, int32_t value, std::optional<VARIANT*> scope) {
    std::string key = Lower(name);
    if (key != "inputmode")
      Raise(*run_, InLanguage(*run_, "there is no search setting " + name, "検索の設定 " + name + " はありません。"));
    if (value != kAllWords && value != kNaturalText)
      Raise(*run_, InLanguage(*run_, "input mode " + std::to_string(value) + " cannot be used (1: all words, 2: sentence)",
                              "入力モード " + std::to_string(value) + " は使えません (1: すべての語, 2: 文章)。"));
    ss_->inputMode = value;
    VARIANT* given = scope && *scope ? pel::com::RefTarget(*scope) : nullptr;
    ss_->inputModeOnce = given && given->vt != VT_ERROR && given->vt != VT_EMPTY && IndexOf(given) == 0;
    ss_->options[key] = value;
  }
  int32_t InputMode() { return ss_->inputMode; }
  IDispatch* Databases() { return Make<DatabaseCollection>(module(), run_, ss_, ss_->open); }
  IDispatch* AllDatabases() { return Make<DatabaseCollection>(module(), run_, ss_, run_->known); }
  IDispatch* ResultSet() { return Make<DocumentSet>(module(), run_, ss_->result, ss_->terms); }
  IDispatch* RelatedResultSet() { return Make<DocumentSet>(module(), run_, ss_->relatedResult, ss_->terms); }
  void SetRelatedRun(bool b) { ss_->relatedRun = b; }
  bool GetRelatedRun() { return ss_->relatedRun; }
  std::string GetQuery() { return ss_->query; }
  void SetQuery(std::string q) {
    if (q != ss_->query) ss_->termsBuilt = false;
    ss_->query = std::move(q);
  }
  std::string GetCondition() { return ss_->condition; }
  void SetCondition(std::string s) { ss_->condition = std::move(s); }
  std::string GetFilter() { return ss_->filter; }
  void SetFilter(std::string s) { ss_->filter = std::move(s); }

  int32_t BuildQuery() {
    try {
      ss_->terms = run_->backend->QueryTerms(ss_->query);
    } catch (const SearchFailure& e) {
      Raise(*run_, InLanguage(*run_, "the query cannot be parsed: ", "問い合わせを解析できません: ") + e.what());
    }
    ss_->termsBuilt = true;
    return int32_t(ss_->terms.size());
  }

  // One open box's hits that pass the query's word, condition and filter tests.
  void SearchOne(const std::shared_ptr<SearchDatabase>& db, size_t i, const std::vector<std::string>& condition,
                 const std::vector<std::string>& patterns, std::vector<Ranked>* ranked) {
    std::vector<Hit> hits;
    std::vector<std::set<int32_t>> holding;  // per query word, the documents that hold it
    try {
      hits = run_->backend->Search(*db, ss_->terms);
      if (ss_->inputMode == kAllWords && ss_->terms.size() > 1)
        for (const std::string& t : ss_->terms) {
          std::set<int32_t> docs;
          for (const Hit& h : run_->backend->Search(*db, {t})) docs.insert(h.doc);
          holding.push_back(std::move(docs));
        }
    } catch (const BoxChanged&) {
      throw;
    } catch (const SearchFailure& e) {
      Raise(*run_, InLanguage(*run_, "the database cannot be searched: ", "データベースを検索できません: ") + e.what());
    }
    std::vector<int32_t> docs;
    docs.reserve(hits.size());
    ranked->reserve(ranked->size() + hits.size());
    for (const Hit& h : hits) docs.push_back(h.doc);
    const std::vector<bool> live = db->HoldsEach(docs);
    // Most searches test no word, condition or file name: each hit costs a look at its state.
    const bool tested = !holding.empty() || !condition.empty() || !patterns.empty();
    for (size_t k = 0; k < hits.size(); ++k) {
      const Hit& h = hits[k];
      if (!live[k] || std::isnan(h.score)) continue;
      if (tested) {
        if (std::any_of(holding.begin(), holding.end(), [&](const std::set<int32_t>& d) { return !d.count(h.doc); }))
          continue;
        if (!condition.empty() && !MeetsCondition(*db, h.doc, condition)) continue;
        if (!PassesFilter(*db, h.doc, patterns)) continue;
      }
      ranked->push_back({h.score, h.doc, uint32_t(i)});
    }
  }

  bool Search() {
    if (ss_->open.empty()) return false;
    if (!ss_->termsBuilt) BuildQuery();
    std::vector<Ranked> ranked;
    const std::vector<std::string> condition = Words(ss_->condition), patterns = Patterns(ss_->filter);
    for (size_t i = 0; i < ss_->open.size(); ++i) {
      const auto& db = ss_->open[i]->db;
      // A commit between the search and the reads of its hits: the box is searched again.
      for (int attempt = 1;; ++attempt) {
        const size_t kept = ranked.size();
        try {
          SearchOne(db, i, condition, patterns, &ranked);
          break;
        } catch (const BoxChanged& e) {
          ranked.erase(ranked.begin() + std::ptrdiff_t(kept), ranked.end());
          if (attempt == 3) Raise(*run_, InLanguage(*run_, "the database cannot be searched: ", "データベースを検索できません: ") + e.what());
        }
      }
    }
    if (ss_->inputModeOnce) {
      ss_->inputMode = kNaturalText;
      ss_->inputModeOnce = false;
    }
    // The first page in order; the rest only once a caller reads past it.
    auto result = std::make_shared<Result>();
    for (const auto& open : ss_->open) result->boxes.push_back(open->db);
    const size_t head = std::min(ranked.size(), kRankedHead);
    const auto cut = ranked.begin() + std::ptrdiff_t(head);
    if (cut != ranked.end()) {
      // The head in one pass: a heap of the best so far, worst on top, that most hits do not
      // pass (the order is total, so the head is the one any selection finds).
      const RanksBefore before{};
      std::make_heap(ranked.begin(), cut, before);
      for (auto r = cut; r != ranked.end(); ++r) {
        if (!before(*r, ranked.front())) continue;
        // The worst of the head leaves for the rest; the new one sinks to its place.
        std::swap(ranked.front(), *r);
        for (size_t at = 0;;) {
          size_t child = 2 * at + 1;
          if (child >= head) break;
          if (child + 1 < head && before(ranked[child], ranked[child + 1])) ++child;
          if (!before(ranked[at], ranked[child])) break;
          std::swap(ranked[at], ranked[child]);
          at = child;
        }
      }
    }
    std::sort(ranked.begin(), cut, RanksBefore{});
    result->entries.reserve(head);
    for (auto r = ranked.begin(); r != cut; ++r)
      result->entries.push_back({result->boxes[r->dbIndex].get(), r->doc, r->score});
    // The rest waits unordered: the head's places are taken by the last hits, not by moving all.
    const size_t tail = std::min(head, ranked.size() - head);
    std::copy(ranked.end() - std::ptrdiff_t(tail), ranked.end(), ranked.begin());
    ranked.resize(ranked.size() - head);
    result->rest = std::move(ranked);
    (ss_->relatedRun ? ss_->relatedResult : ss_->result) = result;
    ss_->last = result;
    return true;
  }

  int32_t RelatedWords(VARIANT* out) {
    std::vector<ScoredWord> words;
    if (ss_->last && !ss_->last->empty()) {
      std::vector<DocumentRef> best;
      for (size_t i = 0; i < ss_->last->size() && i < 10; ++i) {
        const ResultEntry& e = (*ss_->last)[i];
        best.push_back({e.db, e.doc, e.score});
      }
      words = run_->backend->RelatedWords(ss_->terms, best);
      std::erase_if(words, [](const ScoredWord& w) { return std::isnan(w.score) || w.word.empty(); });
      std::stable_sort(words.begin(), words.end(),
                       [](const ScoredWord& a, const ScoredWord& b) { return a.score > b.score; });
      if (words.size() > kRelatedWordLimit) words.resize(kRelatedWordLimit);
    }
    int32_t count = int32_t(words.size());
    IDispatch* wcol = Make<WordCollection>(module(), run_, std::move(words));
    VARIANT* target = nullptr;
    if (out && out->vt == (VT_BYREF | VT_VARIANT) && out->pvarVal) target = out->pvarVal;
    if (target) {
      VariantClear(target);
      target->vt = VT_DISPATCH;
      target->pdispVal = wcol;
    } else if (out && out->vt == (VT_BYREF | VT_DISPATCH) && out->ppdispVal) {
      if (*out->ppdispVal) (*out->ppdispVal)->Release();
      *out->ppdispVal = wcol;
    } else {
      wcol->Release();
    }
    return count;
  }

  IDispatch* OpenDatabase(std::string folder) {
    std::string key = FolderKey(folder);
    for (auto& d : ss_->open)
      if (FolderKey(d->folder) == key) return Make<Database>(module(), ss_, d);
    std::string error;
    std::shared_ptr<SearchDatabase> db = folder.empty() ? nullptr : run_->backend->Open(folder, &error);
    if (!db) {
      if (run_->language == Language::kEnglish)
        Raise(*run_, "cannot open the database " + folder + (error.empty() ? "" : ": " + error));
      Raise(*run_, "データベース " + folder + " を開けません" + (error.empty() ? "。" : ": " + error));
    }
    auto od = std::make_shared<OpenDb>(OpenDb{folder, std::move(db), true});
    ss_->open.push_back(od);
    std::erase_if(run_->known, [&](const std::shared_ptr<OpenDb>& k) { return FolderKey(k->folder) == key; });
    run_->known.push_back(od);
    return Make<Database>(module(), ss_, od);
  }

  static std::span<const DispatchEntry> DispatchEntries() {
    using S = SearchSession;
    static const DispatchEntry t[] = {
        DispMethod<&S::SetOption>(u"SetOption", ss::kSetOption),
        DispProperty<&S::InputMode>(u"InputMode", ss::kInputMode),
        DispProperty<&S::Databases>(u"Databases", ss::kDatabases),
        DispProperty<&S::ResultSet>(u"Result", ss::kResult),
        DispProperty<&S::RelatedResultSet>(u"RelatedResult", ss::kRelatedResult),
        DispProperty<&S::GetRelatedRun, &S::SetRelatedRun>(u"RelatedRun", ss::kRelatedRun),
        DispProperty<&S::GetQuery, &S::SetQuery>(u"Query", ss::kQuery),
        DispProperty<&S::GetCondition, &S::SetCondition>(u"Condition", ss::kCondition),
        DispProperty<&S::GetFilter, &S::SetFilter>(u"Filter", ss::kFilter),
        DispMethod<&S::Search>(u"Search", ss::kSearch),
        DispMethod<&S::BuildQuery>(u"BuildQuery", ss::kBuildQuery),
        DispMethod<&S::RelatedWords>(u"RelatedWords", ss::kRelatedWords),
        DispMethod<&S::OpenDatabase>(u"OpenDatabase", ss::kOpenDatabase),
        DispMethod<&S::AllDatabases>(u"AllDatabases", ss::kAllDatabases),
    };
    return t;
  }

 private:
  std::shared_ptr<RunState> run_;
  std::shared_ptr<SearchState> ss_;
};

// ---- SSV
class ViewerSession : public pel::com::DispatchObject<ViewerSession> {
 public:
  ViewerSession(ServerModule& m, std::shared_ptr<RunState> run, std::string work)
      : DispatchObject(m), run_(std::move(run)), work_(std::move(work)) {}
  IDispatch* Documents() {
    if (closed_) Raise(*run_, InLanguage(*run_, "the viewer session is closed", "ビューアセッションは閉じられています。"));
    auto it = run_->sessions.find(Lower(work_));
    if (it == run_->sessions.end()) return Make<DocumentSet>(module(), run_, nullptr);
    return Make<DocumentSet>(module(), run_, it->second->result, it->second->terms);
  }
  void Close() { closed_ = true; }
  static std::span<const DispatchEntry> DispatchEntries() {
    static const DispatchEntry t[] = {
        DispProperty<&ViewerSession::Documents>(u"Documents", ssv::kDocuments),
        DispMethod<&ViewerSession::Close>(u"Close", ssv::kClose),
    };
    return t;
  }

 private:
  std::shared_ptr<RunState> run_;
  std::string work_;
  bool closed_ = false;
};

// ---- RS
std::string GetText(IDispatch* obj, DISPID id) {
  Variant r;
  if (FAILED(pel::com::InvokeByDispid(obj, id, DISPATCH_PROPERTYGET, nullptr, 0, &r)) || r.vt != VT_BSTR) return {};
  return pel::com::Cp932FromBstr(r.bstrVal);
}

ComPtr<IDispatch> GetObject(IDispatch* obj, DISPID id, VARIANT* args = nullptr, UINT n = 0,
                            WORD flags = DISPATCH_PROPERTYGET) {
  Variant r;
  if (FAILED(pel::com::InvokeByDispid(obj, id, flags, args, n, &r)) || r.vt != VT_DISPATCH || !r.pdispVal) return {};
  return ComPtr<IDispatch>(r.pdispVal);
}

// A bare name goes to the per-user temporary folder.
std::string HandOffPath(const std::string& file) {
  if (file.find_first_of("\\/:") != std::string::npos) return file;
  char temp[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) return file;
  std::string dir(temp, n);
  if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir + file;
}

// Line breaks inside a value would end it: they are written as \n (and a backslash as \\).
std::string Escape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    if (pel::cp932::IsLeadByte(c) && i + 1 < s.size()) {
      out += s[i];
      out += s[++i];
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += char(c);
    }
  }
  return out;
}

class RunSession : public pel::com::DispatchObject<RunSession> {
 public:
  RunSession(ServerModule& m, std::shared_ptr<RunState> run) : DispatchObject(m), run_(std::move(run)) {}

  std::string GetPreferenceFile() { return run_->preferenceFile; }
  void SetPreferenceFile(std::string f) {
    run_->preferenceFile = f;
    run_->backend->SetPreferenceFile(f);
  }
  bool GetInteractive() { return run_->interactive; }
  void SetInteractive(bool b) { run_->interactive = b; }
  std::string GetSaveTitle() { return run_->saveTitle; }
  void SetSaveTitle(std::string s) { run_->saveTitle = std::move(s); }

  IDispatch* CreateSearchSession(std::string work) {
    auto ss = std::make_shared<SearchState>();
    run_->sessions[Lower(work)] = ss;
    return Make<SearchSession>(module(), run_, ss);
  }
  IDispatch* CreateViewerSession(std::string work, std::optional<std::string>) {
    return Make<ViewerSession>(module(), run_, work);
  }

  // The hand-off file: CP932 lines "key=value" below a "[Query]" header.
  bool SaveQuery(std::string file, VARIANT* session) {
    VARIANT* s = pel::com::RefTarget(session);
    IDispatch* ss = s && s->vt == VT_DISPATCH ? s->pdispVal : nullptr;
    if (!ss || file.empty()) return false;
    std::string body = "[Query]\r\nTitle=" + Escape(run_->saveTitle) + "\r\nLanguage=" +
                       (run_->language == Language::kEnglish ? "English" : "Japanese") + "\r\nText=" +
                       Escape(GetText(ss, ss::kQuery)) + "\r\n";
    // How the text is read, and the condition and filter that narrow its hits.
    Variant mode;
    if (SUCCEEDED(pel::com::InvokeByDispid(ss, ss::kInputMode, DISPATCH_PROPERTYGET, nullptr, 0, &mode)) &&
        mode.vt == VT_I4)
      body += "InputMode=" + std::to_string(mode.lVal) + "\r\n";
    body += "Condition=" + Escape(GetText(ss, ss::kCondition)) + "\r\nFilter=" + Escape(GetText(ss, ss::kFilter)) +
            "\r\n";
    if (ComPtr<IDispatch> dbs = GetObject(ss, ss::kDatabases)) {
      Variant count;
      if (SUCCEEDED(pel::com::InvokeByDispid(dbs.Get(), dc::kCount, DISPATCH_PROPERTYGET, nullptr, 0, &count)) &&
          count.vt == VT_I4) {
        for (LONG i = 1; i <= count.lVal; ++i) {
          VARIANT arg;
          VariantInit(&arg);
          arg.vt = VT_I4;
          arg.lVal = i;
          if (ComPtr<IDispatch> d = GetObject(dbs.Get(), dc::kItem, &arg, 1, DISPATCH_METHOD | DISPATCH_PROPERTYGET))
            body += "Database" + std::to_string(i) + "=" + Escape(GetText(d.Get(), db::kFolder)) + "\r\n";
        }
      }
    }
    HANDLE h = CreateFileA(HandOffPath(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(h, body.data(), DWORD(body.size()), &written, nullptr) && written == body.size();
    CloseHandle(h);
    return ok;
  }

  // Lets go of every session's databases; the objects stay usable but hold nothing open.
  void Terminate() {
    for (auto& [name, ss] : run_->sessions) ss->open.clear();
    for (auto& d : run_->known) d->open = false;
  }

  static std::span<const DispatchEntry> DispatchEntries() {
    using R = RunSession;
    static const DispatchEntry t[] = {
        DispProperty<&R::GetPreferenceFile, &R::SetPreferenceFile>(u"PreferenceFile", rs::kPreferenceFile),
        DispProperty<&R::GetInteractive, &R::SetInteractive>(u"Interactive", rs::kInteractive),
        DispProperty<&R::GetSaveTitle, &R::SetSaveTitle>(u"SaveTitle", rs::kSaveTitle),
        DispMethod<&R::CreateSearchSession>(u"CreateSearchSession", rs::kCreateSearchSession),
        DispMethod<&R::CreateViewerSession>(u"CreateViewerSession", rs::kCreateViewerSession),
        DispMethod<&R::SaveQuery>(u"SaveQuery", rs::kSaveQuery),
        DispMethod<&R::Terminate>(u"Terminate", rs::kTerminate),
    };
    return t;
  }

 private:
  std::shared_ptr<RunState> run_;
};

}  // namespace

IDispatch* NewRunSession(ServerModule& module, Language language, std::shared_ptr<SearchBackend> backend) {
  auto run = std::make_shared<RunState>();
  run->language = language;
  run->backend = std::move(backend);
  run->source = pel::com::WideFromCp932(language == Language::kEnglish ? kEnglishProgId : kJapaneseProgId);
  return new RunSession(module, std::move(run));
}

}  // namespace orvane::vix
