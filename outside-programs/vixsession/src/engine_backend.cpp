// The engine behind the server: database folders opened read-only through the engine's database
// policy, queries weighted and scored by the engine over each database, related words taken
// from the terms of the best hits. Folders that hold no engine database go to the folder engine.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>

#include "com/server.h"
#include "corpus/dbinfo.h"
#include "corpus/nlpterm.h"
#include "index/blddbaux.h"
#include "index/ixcorpus.h"
#include "index/ixdoc.h"
#include "index/qrytimer.h"
#include "index/querydb.h"
#include "index/querywts.h"
#include "morpher/nuvautil.h"
#include "nlp/nlpenv.h"
#include "ovkit/creationstamp.h"
#include "ovkit/edition.h"
#include "ovkit/environment.h"
#include "ovkit/exception.h"
#include "ovkit/failuretext.h"
#include "ovkit/memory.h"
#include "ovkit/msgreg.h"
#include "ovkit/transact.h"
#include "ovpol/policyoptions.h"
#include "vixsession/backend.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/path.h"

namespace orvane::vix {
namespace {

std::string Message(const Exception& e, const std::string& folder);

constexpr int32_t kWorkingSet = 2500;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string Take(TxBuffer& buffer) {
  const char* s = buffer.CString();
  return s ? std::string(s, size_t(buffer.Length())) : std::string();
}

// The folder holds an engine database when it holds an object file table: the builder's
// "source.oft" is looked at first, any other one found by listing the folder.
bool HoldsEngineDatabase(const std::string& folder) {
  namespace fs = pel::win32::fs;
  if (fs::TargetKindOf(folder + "/source.oft") != fs::Kind::Missing) return true;
  std::optional<std::vector<fs::Entry>> entries = fs::ListFolder(folder);
  if (!entries) return false;
  for (const fs::Entry& e : *entries) {
    std::string n = Lower(e.name);
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".oft") == 0) return true;
  }
  return false;
}

// How long a reader waits for a commit or an unfinished one (PELLUCRANE_READ_WAIT seconds):
// a writer stopped in its commit must not hold a search for ever.
// Read once: every hold of a gate asks for it, a one-shot query about twenty times.
int ReaderWaitMs() {
  static const int ms = [] {
    const char* v = getenv("PELLUCRANE_READ_WAIT");
    if (!v || !*v) return 60 * 1000;
    const long seconds = std::strtol(v, nullptr, 10);
    return seconds <= 0 ? 0 : static_cast<int>(std::min(seconds, 24L * 3600) * 1000);
  }();
  return ms;
}

[[noreturn]] void RaiseStillUpdating(const std::string& folder, const char* what) {
  // The engine's exceptions keep the reason's pointer: the text outlives the raise.
  static thread_local std::string why;
  why = "the box " + folder + " is being updated: " + what + " did not end within " +
        std::to_string(ReaderWaitMs() / 1000) + " s (PELLUCRANE_READ_WAIT)";
  ORV_RAISE(FatalException, why.c_str(), "EngineBackend");
}

// The engine's text is compiled for the system's code page, where the clock library's unit
// names do not exist: the monotonic clock read directly.
int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A commit whose writer died part way: its files hold pages of two commits until it is settled.
// Its marker looked at below the folder's one mapping: the folder's Linux name, read as a path in
// the system's form, would miss a folder named beyond ASCII (and cost a search of the folder for a
// name that is not there).
bool CommitLeftUnfinished(const pel::win32::fs::MappedPath& marker) { return marker.Exists(); }

pel::win32::fs::MappedPath MarkerOf(const pel::win32::fs::MappedPath& folder) { return folder.Child("source.cmt"); }

// The gate held shared, within the reader's wait; false when the box has no gate file.
bool TakeShared(CommitGate& gate, const std::string& folder) {
  if (gate.Shared(ReaderWaitMs())) return true;
  if (gate.TimedOut()) RaiseStillUpdating(folder, "its commit");
  return false;
}

class EngineDatabase : public SearchDatabase {
 public:
  // `gate`: the box's gate as the open took it, kept open for every hold after.
  EngineDatabase(std::string name, std::string folder, const pel::win32::fs::MappedPath& mapped,
                 std::shared_ptr<PrivateBuildDBPolicy> policy, std::unique_ptr<DatabaseCorpus> corpus, CommitGate gate)
      : name_(std::move(name)),
        folder_(std::move(folder)),
        linux_(mapped.KernelText()),
        marker_(MarkerOf(mapped)),
        policy_(std::move(policy)),
        gate_(std::move(gate)) {
    Replace(std::move(corpus), gate_.Generation());
    gate_.Unlock();
  }

  // The box's gate held shared while it lives; holds within a hold share its lock. The gate
  // file stays open between holds: each takes the lock and looks that the path still names it.
  class Hold {
   public:
    Hold(Hold&& other) noexcept : db_(std::exchange(other.db_, nullptr)), held_(other.held_) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() {
      if (db_) db_->Let();
    }
    // false: the box has no gate file.
    bool Held() const { return held_; }

   private:
    friend class EngineDatabase;
    Hold(const EngineDatabase* db, bool held) : db_(db), held_(held) {}
    const EngineDatabase* db_;
    bool held_;
  };
  Hold Enter() const {
    std::unique_lock<std::recursive_mutex> lock(holding_);
    if (depth_ == 0) {
      held_ = gate_.SharedAgain(ReaderWaitMs());
      if (!held_ && gate_.TimedOut()) RaiseStillUpdating(folder_, "its commit");
    }
    ++depth_;
    lock.release();
    return Hold(this, held_);
  }
  // Under a hold: the number of the last commit.
  uint64_t GateGeneration() const { return held_ ? gate_.Generation() : 0; }
  // Under a hold, to open the box again after a commit: the gate as OpenCommitted takes it.
  CommitGate& HeldGate() { return gate_; }
  ~EngineDatabase() override {
    lastDocument_.reset();
    query_.reset();
    corpus_.reset();
  }

  const std::string& Folder() const { return folder_; }
  // The folder as the file system names it, taken once: each search looks at its gate.
  const std::string& LinuxFolder() const { return linux_; }
  const pel::win32::fs::MappedPath& Marker() const { return marker_; }
  // Under the gate, at its generation. A commit moves the number before it leaves its marker:
  // a number seen once without one needs no second look.
  bool LeftUnfinished(uint64_t generation) const {
    if (generation == settledAt_) return false;
    if (CommitLeftUnfinished(marker_)) return true;
    settledAt_ = generation;
    return false;
  }
  // Before the box is opened again: the engine shares the files of a folder it has open, so the
  // box before must be let go of first. Until a new open succeeds it holds no document.
  void Close() {
    lastDocument_.reset();
    query_.reset();
    corpus_.reset();
    tags_.clear();
    generation_ = ~uint64_t{0};
    settledAt_ = ~uint64_t{0};
    ForgetRow();
    searched_.clear();
    searchedGeneration_ = ~uint64_t{0};
  }
  uint64_t Generation() const { return generation_; }
  // The same box opened again after a commit: the pages read before belong to the box before.
  void Replace(std::unique_ptr<DatabaseCorpus> corpus, uint64_t generation,
               std::shared_ptr<PrivateBuildDBPolicy> policy = nullptr) {
    lastDocument_.reset();
    query_.reset();
    corpus_ = std::move(corpus);
    if (policy) policy_ = std::move(policy);
    query_ = std::make_unique<CorpusQueryDatabase>(corpus_.get());
    generation_ = generation;
    settledAt_ = ~uint64_t{0};
    ForgetRow();
    searched_.clear();
    searchedGeneration_ = ~uint64_t{0};
    tags_.clear();
    // Each tag's first name, as GetFieldName answers it, from one pass over the names rather
    // than a search of them all for each tag.
    const char* first[256] = {};
    if (FieldMap* names = corpus_->GetDBInfo()) {
      int32_t tag = 0;
      for (int32_t i = 0; const char* n = names->NameAt(i, &tag); ++i)
        if (tag >= 0 && tag < 256 && !first[tag]) first[tag] = n;
    }
    // In name order, the lowest tag kept where two names differ only in case.
    for (int32_t tag = 0; tag < 256; ++tag)
      if (first[tag] && *first[tag]) tags_.push_back({Lower(first[tag]), tag});
    std::sort(tags_.begin(), tags_.end(), [](const Tag& a, const Tag& b) {
      const int c = a.name.compare(b.name);
      return c != 0 ? c < 0 : a.tag < b.tag;
    });
    tags_.erase(std::unique(tags_.begin(), tags_.end(), [](const Tag& a, const Tag& b) { return a.name == b.name; }),
                tags_.end());
  }

  std::string Name() const override { return name_; }
  int32_t DocumentCount() const override { return corpus_ ? corpus_->DocumentCount() : 0; }
  // A document's fields are read under the gate, from the commit its search saw: a commit since
  // may have given its number to another document.
  Hold Reading() const {
    Hold hold = Enter();
    if (corpus_ && hold.Held() && (gate_.Generation() != generation_ || LeftUnfinished(generation_)))
      throw BoxChanged(name_ + ": the box was updated after the search; search again");
    return hold;
  }
  // The document's reading text: its text fields other than locations and the builder's own
  // ("_" names), title first; the stored raw text when it has none.
  std::string Text(int32_t doc) const override {
    Hold hold = Reading();
    if (!HoldsNow(doc)) return {};
    std::string out = FieldText(doc, "title");
    for (auto& [name, tag] : tags_) {
      if (name == "title" || name.empty() || name[0] == '_' || IsLocation(name)) continue;
      if (corpus_->GetFieldKind(tag) != 0x100) continue;
      std::string t = FieldText(doc, name);
      if (!t.empty()) out += (out.empty() ? "" : "\r\n") + t;
    }
    if (!out.empty()) return out;
    try {
      std::unique_ptr<Document> d(corpus_->GetDocument(uint32_t(doc)));
      TxBuffer text(256, SystemAllocator::Instance());
      if (d && d->GetRawText(&text)) return Take(text);
    } catch (const Exception&) {
    }
    return {};
  }
  // A hit's row, its title, its file and its scheme (what a list shows of a hit), is read under
  // one hold, from one commit: the row's other fields are answered from it (a commit since is
  // seen by the next document read), so a row costs one lock and one look at the gate, and the
  // lock is never kept for a client. Rows read together (ReadRows) are answered the same way.
  std::string Field(int32_t doc, std::string_view name) const override {
    const std::string f = Lower(name);
    const bool inRow = IsRowField(f);
    if (inRow) {
      std::lock_guard<std::mutex> guard(rowLock_);
      for (const Row& row : rows_)
        if (row.doc == doc && row.generation == generation_ && corpus_ && (f != "protocol" || row.schemeRead))
          return f == "title" ? row.title : f == "file" ? row.file : row.protocol;
    }
    Hold hold = Reading();
    if (!inRow) return FieldNow(doc, f);
    Row row = RowNow(doc, f == "protocol");
    std::string asked = f == "title" ? row.title : f == "file" ? row.file : row.protocol;
    std::lock_guard<std::mutex> guard(rowLock_);
    rows_.assign(1, std::move(row));
    return asked;
  }
  // The rows of the hits a list is about to show, under one hold: one commit for them all, and
  // a lock, a look at the gate and a look at the text file for the lot rather than for each. A
  // row that cannot be read is left to its own read, which raises.
  void ReadRows(const std::vector<int32_t>& docs) const override {
    if (docs.size() < 2) return;
    Hold hold = Reading();
    std::vector<Row> rows;
    rows.reserve(docs.size());
    for (int32_t doc : docs) {
      try {
        rows.push_back(RowNow(doc, false));
      } catch (const SearchFailure&) {
      } catch (const Exception&) {
      }
    }
    std::lock_guard<std::mutex> guard(rowLock_);
    rows_ = std::move(rows);
  }

  // A live record, wherever it lies: deletions leave holes below the highest number.
  bool Holds(int32_t doc) const override {
    Hold hold = Reading();
    return HoldsNow(doc);
  }
  // One pass under the gate: a lock and a look at the commit per search, not per hit. The
  // documents a search has just handed out were found live under its own hold, at the commit
  // it searched: they are answered from that state, as a commit that came just after them
  // would be seen by the reads that follow.
  std::vector<bool> HoldsEach(const std::vector<int32_t>& docs) const override {
    if (searchedGeneration_ == generation_ && docs == searched_) {
      searched_.clear();
      searchedGeneration_ = ~uint64_t{0};
      return std::vector<bool>(docs.size(), true);
    }
    Hold hold = Reading();
    std::vector<bool> live;
    live.reserve(docs.size());
    for (int32_t d : docs) live.push_back(HoldsNow(d));
    return live;
  }

  // Under the search's hold: the live documents it hands out, in its order.
  void NoteSearched(std::vector<int32_t> docs) const {
    ForgetRow();  // the rows read after it are its hits'
    searched_ = std::move(docs);
    searchedGeneration_ = generation_;
  }

  CorpusQueryDatabase* Query() const { return query_.get(); }
  double StatisticsCount() const { return corpus_ ? corpus_->StatisticsDocumentCount() : 0; }

 private:
  void Let() const {
    if (--depth_ == 0) gate_.Unlock();
    holding_.unlock();
  }
  void ForgetRow() const {
    std::lock_guard<std::mutex> guard(rowLock_);
    rows_.clear();
  }
  bool HoldsNow(int32_t doc) const { return corpus_ && doc >= 0 && corpus_->IsDocumentValid(doc); }
  std::string FieldNow(int32_t doc, std::string_view name) const {
    if (!HoldsNow(doc)) return {};
    std::string f = Lower(name);
    if (f == "protocol") return SchemeNow(doc, FieldNow(doc, "file"));
    if (f == "host") {
      // The builder stores it of a document whose provider gave it (a log, a mail store).
      if (std::string stored = FieldText(doc, f); !stored.empty()) return stored;
      std::string file = FieldNow(doc, "file");
      size_t colon = file.find("://");
      if (colon == std::string::npos) return "";
      std::string rest = file.substr(colon + 3);
      return rest.substr(0, rest.find_first_of("/\\"));
    }
    if (f == "file") {
      for (const char* n : {"file", "url", "path", "filename"}) {
        std::string t = FieldText(doc, n);
        if (!t.empty()) return t;
      }
      return {};
    }
    if (f == "pubdate") {
      std::string t = FieldText(doc, "pubdate");
      return t.empty() ? FieldText(doc, "date") : t;
    }
    return FieldText(doc, f);
  }

  // The document's scheme: the one stored of a document whose provider gave it (a log, a mail
  // store), else the scheme of its location, "file" for a path.
  std::string SchemeNow(int32_t doc, const std::string& file) const {
    if (!HoldsNow(doc)) return {};
    if (std::string stored = FieldText(doc, "protocol"); !stored.empty()) return stored;
    size_t colon = file.find("://");
    if (colon == std::string::npos) return file.empty() ? "" : "file";
    return Lower(file.substr(0, colon));
  }

  static bool IsLocation(const std::string& n) {
    return n == "file" || n == "url" || n == "path" || n == "filename" || n == "protocol" || n == "host";
  }
  std::string FieldText(int32_t doc, const std::string& lower) const {
    auto it = std::lower_bound(tags_.begin(), tags_.end(), lower,
                               [](const Tag& t, const std::string& name) { return t.name < name; });
    if (it == tags_.end() || it->name != lower) return {};
    std::string field;
    try {
      IndexedDocument* d = DocumentNow(doc);
      if (!d) return {};
      TxBuffer text(256, SystemAllocator::Instance());
      if (d->GetFieldText(it->tag, &text, " ") <= 0) return {};
      field = Trim(Take(text));
    } catch (const Exception& e) {
      // A text file that cannot be read answers no hit with an empty title.
      throw SearchFailure(name_ + ": " + Message(e, linux_));
    }
    // The builder writes every field as Shift-JIS text: bytes that are none are a text file
    // overwritten since, whose hits would show as "?????".
    if (!pel::cp932::ToUtf8(field))
      throw SearchFailure(IsEnglishEdition()
                              ? name_ + ": the document text is damaged (" + lower + "); build the box again"
                              : name_ + ": 文書のテキストが壊れています (" + lower + ")。ボックスを再作成してください");
    return field;
  }

  // Under a hold: the document as the corpus reads it, kept for the reads of its other fields (a
  // hit's row reads its title and its file; each read of the document takes its record and
  // values again). The box holds still while it is open: a commit opens it again.
  IndexedDocument* DocumentNow(int32_t doc) const {
    if (!lastDocument_ || lastNumber_ != doc) {
      lastDocument_.reset();
      lastDocument_.reset(corpus_->GetIndexedDocument(doc));
      // Without a gate nothing holds the box still between two reads.
      lastNumber_ = held_ ? doc : -1;
    }
    return lastDocument_.get();
  }

  std::string name_;
  std::string folder_;
  std::string linux_;
  pel::win32::fs::MappedPath marker_;
  uint64_t generation_ = 0;
  mutable uint64_t settledAt_ = ~uint64_t{0};  // the generation last seen with no unfinished commit
  mutable std::vector<int32_t> searched_;  // the documents of the last search, all live
  mutable uint64_t searchedGeneration_ = ~uint64_t{0};  // the commit it searched
  std::shared_ptr<PrivateBuildDBPolicy> policy_;  // its supports serve the corpus: goes last
  std::unique_ptr<DatabaseCorpus> corpus_;
  std::unique_ptr<CorpusQueryDatabase> query_;
  // Each field's lower-case name and tag, sorted by name: looked up by every field read.
  struct Tag {
    std::string name;
    int32_t tag;
  };
  std::vector<Tag> tags_;
  mutable std::unique_ptr<IndexedDocument> lastDocument_;  // goes before corpus_
  mutable int32_t lastNumber_ = -1;
  struct Row {
    int32_t doc = -1;
    uint64_t generation = ~uint64_t{0};
    std::string title, file, protocol;
    bool schemeRead = false;
  };
  mutable std::vector<Row> rows_;  // the last rows read (see Field)
  // Under a hold. A damaged scheme fails only a read that asks for it (schemeAsked).
  Row RowNow(int32_t doc, bool schemeAsked) const {
    Row row;
    row.doc = doc;
    row.generation = generation_;
    row.title = FieldNow(doc, "title");
    row.file = FieldNow(doc, "file");
    try {
      row.protocol = SchemeNow(doc, row.file);
      row.schemeRead = true;
    } catch (const SearchFailure&) {
      if (schemeAsked) throw;
    }
    return row;
  }
  mutable std::mutex rowLock_;
  mutable CommitGate gate_;
  mutable std::recursive_mutex holding_;
  mutable int depth_ = 0;     // holds alive, under holding_
  mutable bool held_ = false;  // the gate file's lock, taken by the first of them
};

// A box's file table, which records the stamps of the box's files.
bool IsFileTable(const std::string& name) { return name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".oft"; }

// An engine failure as the server tells it: in the edition's language, and a file of the box's
// folder that is linked as its "source" (a reclaimed text) named as "source", the file the user
// sees and damages.
std::string Message(const Exception& e, const std::string& folder) {
  std::string shown;
  if (const auto* f = dynamic_cast<const FileException*>(&e); f && f->FileName() && !folder.empty()) {
    const std::string file = f->FileName(), source = folder + "/source";
    const size_t slash = file.rfind('/');
    if (file != source && slash != std::string::npos && file.substr(0, slash) == folder &&
        pel::win32::fs::SameFile(file, source))
      shown = source;
  }
  return FailureText(e, !IsEnglishEdition(), shown.empty() ? nullptr : shown.c_str());
}

class EngineBackend : public SearchBackend {
 public:
  explicit EngineBackend(Language l) : lang_(l), folder_(MakeFolderBackend(l)) {
    data_ = pel::com::ModulePath(reinterpret_cast<const void*>(&MakeEngineBackend));
    size_t slash = data_.rfind('/');
    data_ = slash == std::string::npos ? std::string(".") : data_.substr(0, slash);
    if (const char* extra = getenv("PELLUCRANE_DATA_PATH"); extra && *extra) data_ = std::string(extra) + ";" + data_;
    // The engine's lines for the exceptions it catches and works around (a file table retried
    // read-only) are a developer's trace: the server tells a failure once, in its own words.
    // "TraceMode" or "TraceAll" still ask for them.
    Tracer::Initialize();
    if (!getenv("ORVANE_TraceMode") && !getenv("ORVANE_TraceAll")) Tracer::globalMode &= ~uint32_t{ExceptionMode};
  }

  void SetPreferenceFile(const std::string& file) override { folder_->SetPreferenceFile(file); }

  std::shared_ptr<SearchDatabase> Open(const std::string& folder, std::string* error) override {
    std::optional<pel::win32::fs::MappedPath> mapped = pel::win32::fs::MappedPath::Of(folder);
    if (!mapped || !HoldsEngineDatabase(folder)) return folder_->Open(folder, error);
    const std::string* linux = &mapped->KernelText();
    Settle();
    try {
      CommitGate gate = CommitGate::AtMapped(mapped->Child("source"));
      std::unique_ptr<DatabaseCorpus> corpus = OpenCommitted(folder, MarkerOf(*mapped), gate);
      if (!corpus) {
        *error = lang_ == Language::kEnglish ? "the database cannot be opened" : "データベースを開けません";
        return nullptr;
      }
      std::string base = folder;
      while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
      size_t cut = base.find_last_of("\\/:");
      auto db = std::make_shared<EngineDatabase>(cut == std::string::npos ? base : base.substr(cut + 1), folder,
                                                 *mapped, policy_, std::move(corpus), std::move(gate));
      open_.push_back(db);
      return db;
    } catch (const CreationStamp_Mismatch& e) {
      if (IsFileTable(e.RequiredBy())) {
        // A file of the box is not the one its table registered: put there from elsewhere.
        *error = Message(e, *linux) + " (ボックスのファイルが作られたときのものではありません。ボックスを作り直してください)";
      } else {
        // The box was made with other language data than the suite now has.
        *error = std::string("\"") + e.RequiredBy() + "\" は別の言語データ (\"" + e.FoundFile() +
                 "\") で作られています。ボックスを作り直してください";
      }
      return nullptr;
    } catch (const Exception& e) {
      *error = Message(e, *linux);
      return nullptr;
    }
  }

  std::vector<std::string> QueryTerms(const std::string& query) override {
    std::vector<std::string> out;
    std::set<std::string> seen;
    std::vector<Parsed> parsed;
    parsed_.clear();
    std::erase_if(open_, [](const std::weak_ptr<EngineDatabase>& w) { return w.expired(); });
    if (!open_.empty()) Settle();
    for (auto& w : open_) {
      auto db = w.lock();
      try {
        EngineDatabase::Hold gate = Current(*db);
        ParseSettings settings = Parse();
        auto q = std::make_unique<QueryWeights>(settings, query.c_str(), db->Query(), 0, nullptr, nullptr);
        for (const QueryWeightsEntry* e : q->Entries())
          if (!e->text.empty() && seen.insert(e->text).second) out.push_back(e->text);
        parsed.push_back({db, db->Query(), db->Generation(), query, settings, std::move(q)});
      } catch (const Exception& e) {
        throw SearchFailure(db->Name() + ": " + Message(e, db->LinuxFolder()));
      }
    }
    // Folder databases have terms of their own.
    for (auto& t : folder_->QueryTerms(query))
      if (seen.insert(t).second) out.push_back(t);
    lastQuery_ = query;
    lastTerms_ = out;
    parsed_ = std::move(parsed);
    return out;
  }

  std::vector<Hit> Search(const SearchDatabase& base, const std::vector<std::string>& terms) override {
    const auto* db = dynamic_cast<const EngineDatabase*>(&base);
    std::string text = QueryText(terms);
    if (!db) return folder_->Search(base, folder_->QueryTerms(text));
    std::vector<Hit> hits;
    std::optional<EngineDatabase::Hold> gate;
    try {
      Settle();
      gate.emplace(Current(*db));
    } catch (const Exception& e) {
      throw SearchFailure(db->Name() + ": " + Message(e, db->LinuxFolder()));
    }
    // An empty box answers nothing; one whose statistics count no documents while it holds
    // some is damaged, and says so rather than rank without its statistics.
    if (terms.empty() || db->DocumentCount() == 0) return hits;
    if (db->StatisticsCount() <= 0)
      throw SearchFailure(db->Name() + ": the statistics count no documents but the database holds " +
                          std::to_string(db->DocumentCount()));
    try {
      std::unique_ptr<QueryWeights> q = TakeParsed(*db, text);
      if (!q) q = std::make_unique<QueryWeights>(Parse(), text.c_str(), db->Query(), 0, nullptr, nullptr);
      // The session ranks the hits it keeps: the engine leaves them in document order. A
      // document's title counts beside its best passage, so that the document a query names
      // ranks above those that quote it.
      QuerySettings s{3, kWorkingSet, UnrankedBestWithTitle, 1, 0, 0};
      std::unique_ptr<QueryResultList> list(q->ComputeScores(s));
      // A hit whose document is no longer valid has none.
      std::vector<QueryResultList::Hit> found;
      if (list) list->AppendHits(&found);
      std::vector<int32_t> live;
      hits.reserve(found.size());
      live.reserve(found.size());
      for (const QueryResultList::Hit& h : found) {
        if (h.document < 0) continue;
        hits.push_back({h.document, h.score});
        live.push_back(h.document);
      }
      db->NoteSearched(std::move(live));
    } catch (const Exception& e) {
      throw SearchFailure(db->Name() + ": " + Message(e, db->LinuxFolder()));
    }
    return hits;
  }

  // English words relate a hit when they are words of three letters or more that are not
  // among the commonest ones.
  static bool EnglishCandidate(const std::string& word) {
    size_t letters = 0;
    for (char c : word) letters += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letters >= 3 && !IsEnglishStopWord(Lower(word));
  }

  // A word's score adds, over the best hits, the hit's score times its weight in the hit
  // (augmented count times IDF); the query's own terms are left out.
  std::vector<ScoredWord> RelatedWords(const std::vector<std::string>& terms,
                                       const std::vector<DocumentRef>& best) override {
    std::set<std::string> query(terms.begin(), terms.end());
    std::map<std::string, double> score;
    std::vector<DocumentRef> folderHits;
    bool settled = false;
    for (const DocumentRef& r : best) {
      const auto* db = dynamic_cast<const EngineDatabase*>(r.db);
      if (!db) {
        folderHits.push_back(r);
        continue;
      }
      std::string text = db->Text(r.doc);
      if (text.empty()) continue;
      double n = std::max(1, db->DocumentCount());  // the statistics' count may read 0
      try {
        if (!std::exchange(settled, true)) Settle();
        QueryWeights doc(Parse(), text.c_str(), db->Query(), int32_t(text.size()), nullptr, nullptr);
        for (const QueryWeightsEntry* e : doc.Entries()) {
          if (e->text.empty() || query.count(e->text) || e->frequency <= 0) continue;
          if (lang_ == Language::kEnglish && !EnglishCandidate(e->text)) continue;
          double idf = std::log(1.0 + n / double(e->frequency));
          score[e->text] += r.score * (1.0 + std::log(double(std::max(1, e->count)))) * idf;
        }
      } catch (const Exception&) {
      }
    }
    std::vector<ScoredWord> out;
    for (auto& [w, s] : score) out.push_back({w, s});
    if (!folderHits.empty())
      for (auto& w : folder_->RelatedWords(terms, folderHits)) out.push_back(std::move(w));
    return out;
  }

 private:
  // A query's weights as QueryTerms parsed them for one database, scored by the Search that
  // follows rather than parsed again; good only for the same text, settings and open box.
  struct Parsed {
    std::weak_ptr<EngineDatabase> db;  // a box closed since holds none
    const CorpusQueryDatabase* query;
    uint64_t generation;
    std::string text;
    ParseSettings settings;
    std::unique_ptr<QueryWeights> weights;
  };

  std::unique_ptr<QueryWeights> TakeParsed(const EngineDatabase& db, const std::string& text) {
    ParseSettings now = Parse();
    for (auto it = parsed_.begin(); it != parsed_.end(); ++it) {
      if (it->db.lock().get() != &db) continue;
      std::unique_ptr<QueryWeights> weights = std::move(it->weights);
      bool same = it->query == db.Query() && it->generation == db.Generation() && it->text == text &&
                  std::memcmp(&it->settings, &now, sizeof now) == 0;
      parsed_.erase(it);
      return same ? std::move(weights) : nullptr;
    }
    return nullptr;
  }

  // The build's settings: a query takes the term types and subterms its documents were indexed
  // with, so a compound the term space lacks is still searched by its words.
  static ParseSettings Parse() {
    ParseSettings s;
    GetParseSettings(&s);
    return s;
  }

  // The query's text for terms made from it; other terms are searched as a text of their own.
  std::string QueryText(const std::vector<std::string>& terms) const {
    if (terms == lastTerms_) return lastQuery_;
    std::string t;
    for (auto& s : terms) t += (t.empty() ? "" : " ") + s;
    return t;
  }

  // The box's files as one commit left them, with the gate held shared (released by the
  // caller): an unfinished commit a killed builder left is settled first, and a table and files
  // of two builds (a move in progress when the open began) are opened again.
  std::unique_ptr<DatabaseCorpus> OpenCommitted(const std::string& folder, const pel::win32::fs::MappedPath& marker,
                                                CommitGate& gate) {
    if (!policy_) policy_ = std::make_shared<PrivateBuildDBPolicy>(nullptr, nullptr);
    const int64_t deadline = NowMs() + ReaderWaitMs();
    int pause = 2;
    for (int attempt = 0;; ++attempt) {
      TakeShared(gate, folder);
      if (CommitLeftUnfinished(marker)) {
        // A commit whose builder was killed: carried out (or undone) before anything is read.
        // A builder at work settles it itself, under the gate: the reader waits for it, so long.
        gate.Release();
        int settled = 0;
        try {
          // The engine maps its paths itself: it takes the system form.
          std::string system = folder;
          while (system.size() > 1 && (system.back() == '\\' || system.back() == '/')) system.pop_back();
          settled = OrvaneTransaction::RecoverIncompleteCommit(32, PolicyOptions::CachingPageSize, system.c_str(),
                                                               "source", nullptr);
        } catch (const OrvaneTransaction_CannotAcquireLock&) {
          // A builder took the lock meanwhile: it settles the commit.
        }
        if (settled == 0 && CommitLeftUnfinished(marker)) {
          if (NowMs() >= deadline)
            RaiseStillUpdating(folder, "the unfinished commit its builder settles");
          usleep(static_cast<useconds_t>(pause) * 1000);
          pause = std::min(pause * 2, 50);
        }
        continue;
      }
      try {
        // Update mode 0: read-only, no lock taken. The engine maps its paths itself: it takes
        // the system form.
        return std::unique_ptr<DatabaseCorpus>(policy_->OpenCorpus(folder.c_str(), 0));
      } catch (const CreationStamp_Mismatch& e) {
        // A box whose folder was swapped while it was opened leaves the table of one and files
        // of the other: opened again, all are of the new box.
        gate.Release();
        if (!IsFileTable(e.RequiredBy()) || attempt >= 2) throw;
      }
    }
  }

  // The gate of the database's box, held shared; the database opened again first when a
  // commit came after it was opened. Never taken within another hold of the same box: opening
  // again lets go of the gate in between.
  EngineDatabase::Hold Current(const EngineDatabase& db) {
    EngineDatabase::Hold hold = db.Enter();
    if (!hold.Held() || (db.GateGeneration() == db.Generation() && !db.LeftUnfinished(db.Generation()))) return hold;
    auto& reopened = const_cast<EngineDatabase&>(db);
    reopened.Close();
    // A policy of its own: nothing the old one keeps of the box before is read again.
    policy_ = std::make_shared<PrivateBuildDBPolicy>(nullptr, nullptr);
    CommitGate& gate = reopened.HeldGate();
    std::unique_ptr<DatabaseCorpus> corpus = OpenCommitted(db.Folder(), db.Marker(), gate);
    if (!corpus) ORV_RAISE(FatalException, "the database cannot be opened again", "EngineBackend");
    reopened.Replace(std::move(corpus), gate.Generation(), policy_);
    return hold;
  }

  // The engine's language settings and its edition are process-wide: set before each use, so
  // both languages' servers can live in one process (once a call: nothing between its uses sets
  // them).
  void Settle() {
    SetEngineEdition(lang_ == Language::kEnglish ? EngineEdition::kEnglish : EngineEdition::kJapanese);
    nlpenv::Language = lang_ == Language::kEnglish ? "en" : "ja";
    nlpenv::KorimoDic = "korimo.dic";
    PolicyOptions::DataPath = data_.c_str();
    // A set copies the text: skipped where the environment holds this folder as set before.
    static const CFSymbol dataPath("DataPath");
    const VarData* held = Environment::FindVarDataMaybe(dataPath);
    if (!held || held->source != kSourceSetValue || held->state == Unset || held->value.IsNull() ||
        data_ != held->value.Text())
      Environment::SetValue("DataPath", data_.c_str());
  }

  Language lang_;
  std::shared_ptr<SearchBackend> folder_;
  std::string data_;
  std::shared_ptr<PrivateBuildDBPolicy> policy_;
  std::vector<std::weak_ptr<EngineDatabase>> open_;
  std::string lastQuery_;
  std::vector<std::string> lastTerms_;
  std::vector<Parsed> parsed_;
};

}  // namespace

std::shared_ptr<SearchBackend> MakeEngineBackend(Language language) {
  return std::make_shared<EngineBackend>(language);
}

}  // namespace orvane::vix
