/*
 * Turns a query text into weighted terms and scores a database's postings against them. Parsing
 * walks fields, subdocuments and terms, and each term the statistics know becomes an entry keyed
 * by frequency and code; compound parts and unknown katakana runs are added with the part flag
 * set, so they don't count as whole words. Execute then takes the entries in order, computes an
 * IDF for each and lets Score add its postings to a result list, within an optional restriction on
 * subdocuments and a filter on documents. SetText swaps texts by counting the old one down before
 * parsing the new one.
 */
#include "index/querywts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>

#include "corpus/document.h"
#include "corpus/highlight.h"
#include "index/idfstats.h"
#include "index/ixcorpus.h"
#include "index/qrytimer.h"
#include "ixgoals.h"
#include "morpher/nuvautil.h"
#include "nlp/wordrecord.h"
#include "ovkit/edition.h"
#include "ovkit/backingstore.h"
#include "ovkit/lrucache.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/rangebtree.h"

namespace orvane {

namespace {

TraceModule& WeightsModule() {
  static TraceModule module("QUERYWTS");
  return module;
}
// Calling the function here creates the module during static initialisation, not at the first
// trace.
const bool kWeightsModuleReady = (WeightsModule(), true);

bool InRange(int32_t v, int32_t lo, int32_t hi) { return lo <= v && v <= hi; }

// Digits in either width, with the separators of a decimal number between them.
bool IsNumberText(const char* t) {
  // The bytes are compared unsigned: where plain char is signed, 0x82 and 0x81 would be negative
  // and never match.
  const auto* b = reinterpret_cast<const unsigned char*>(t);
  bool digit = false;
  for (size_t i = 0; b[i];) {
    if (b[i] >= '0' && b[i] <= '9') {
      digit = true;
      ++i;
    } else if (b[i] == '.' || b[i] == ',') {
      ++i;
    } else if (b[i] == 0x82 && b[i + 1] >= 0x4F && b[i + 1] <= 0x58) {
      digit = true;
      // Looking at the second byte cannot run past the end: after a lone lead byte it is the
      // terminating zero, which fails the range test.
      i += 2;
    } else if (b[i] == 0x81 && (b[i + 1] == 0x43 || b[i + 1] == 0x44)) {
      i += 2;
    } else {
      return false;
    }
  }
  // Separators alone are no number: "1,000" gives true, "," and the empty string give false.
  return digit;
}

// Posting d for frequency code c: c + 1 sixteenths, augmented.
double CodedFrequency(uint32_t posting) { return 0.5 + 0.5 * static_cast<double>((posting >> 28) + 1) / 16.0; }

// The part-of-speech codes of a term's first and last morphemes.
int32_t MorphemeCodes(Term* term, const int32_t* table, int32_t* first, int32_t* last) {
  // Returns the number of morphemes. With none, first and last keep what the caller put there,
  // which is why callers preset them to -1. Without a table the category number itself serves as
  // the code.
  int32_t count = 0;
  ComponentIterator* it = term->StartMorphemeIteration(&count);
  int32_t n = 0;
  WordRecord* w = nullptr;
  while (it && it->Next(&w)) {
    int32_t code = table ? table[w->category] : w->category;
    if (n == 0) *first = code;
    *last = code;
    ++n;
  }
  delete it;
  return n;
}

}  // namespace

constexpr int32_t kRangePage = 8192;

// The tree works through the cache and the cache's store through the file, so the order of members
// matters: the destructor deletes the tree first, then the members go in reverse order, the file
// last.
struct QueryWeights::RangeSet {
  OSFile file;  // temporary
  BackingStore store{&file, kRangePage, true};
  // A cache entry has to hold a whole page and its header, hence the sum.
  LRUCache lru{16, kRangePage + static_cast<int32_t>(sizeof(CacheEntry))};
  RangeSetBTree* set = new RangeSetBTree(&lru, kRangePage, &store, nullptr);
  ~RangeSet() { delete set; }
};

// What the parts of a known compound weigh together at most, as a share of the compound's own
// weight. Chosen on the Japanese known-item bench, tried with numbers as terms (MRR@10 0.4746
// at 1, 0.4829 at 0.5, 0.4872 at 0.25, 0.4909 at 0.1 but with success@10 0.7756 against 0.7797
// at 0.25); as the bench's terms are, 0.4673 at 1 and 0.4796 at 0.25, and on its held-out pages
// 0.5232 and 0.5272.
constexpr double kPartsShare = 0.25;
// What a verb, adjective or adverb weighs beside nouns, as a share of its own weight. Chosen on
// the Japanese known-item bench, tried with numbers as terms (MRR@10 0.4823 at 0.25, 0.4830 at
// 0.1); as the bench's terms are, 0.4756 at 0.1 and on its held-out pages 0.5301 (0.4796 and
// 0.5272 while such words were no terms).
constexpr double kInflectedShare = 0.1;

// p is the code of the first morpheme, q that of the last, and count how many there are. One
// morpheme and several are judged by different lists: 105 passes alone but not at the head of a
// compound, while 37 fails alone and passes in a compound whose last code lies in 59 to 92.
bool AcceptedPartOfSpeech(int32_t count, int32_t p, int32_t q) {
  if (InRange(p, 46, 54)) return false;
  if (count <= 1) {
    // A verb standing on its own (100-114) is a word a user asks for alone (曇り, 晴れる).
    if (p == 18 || InRange(p, 34, 40) || InRange(p, 43, 45) || p == 50 || InRange(p, 115, 154) || p == 161 ||
        p == 224 || p == 228 || p == 236 || p == 244 || p == 250 || p == 268 || p == 281 || InRange(p, 446, 457))
      return false;
    return true;
  }
  if (InRange(p, 100, 154) || InRange(p, 161, 274) || InRange(p, 446, 457) || p == 281) return false;
  if ((p == 37 || p == 38) && !InRange(q, 59, 92)) return false;
  return true;
}

BlockPool& QueryWeights::Pool() {
  static BlockPool& pool = NewPool("QueryWeights");
  return pool;
}

QueryWeights::QueryWeights(const ParseSettings& settings, const char* text, QueryDatabase* database, int32_t length,
                           const char* restriction, const char* filter)
    : settings_(settings), database_(database) {
  IX_TRACE("QueryWeights", "QueryWeights");
  IX_SUBGOAL(Msg8062);
  // Parse below ends in AddTermInfo, which indexes groups_ by the entry's group 0, so one group
  // must exist before any text is parsed.
  ResetGroups();
  restrictionText_ = restriction ? restriction : "";
  filterText_ = filter ? filter : "";
  QueryTermStoreSettings* store = database_->TermStoreSettings();
  // Compile copies this flag into the constraint it makes, so it must be set before the call and
  // cleared after it.
  if (store) store->constraintFlag = 1;
  restriction_ = Compile(restriction);
  if (store) store->constraintFlag = 0;
  filter_ = Compile(filter);
  if (IDFStatistics* s = database_->Statistics()) databaseSize_ = static_cast<double>(s->DocumentCount());
  if (text) {
    int32_t n = length > 0 ? length : static_cast<int32_t>(std::strlen(text));
    Parse(text, n);
    // The text is kept because SetText parses it again to take its counts back out.
    text_.assign(text, static_cast<size_t>(n));
    hasText_ = true;
  }
}

QueryWeights::~QueryWeights() { DropHighlight(); }

// One group is left in place, never zero: new entries belong to group 0 and Execute reads
// groups_[0] without a check.
void QueryWeights::ResetGroups() {
  groups_.clear();
  groups_.emplace_back();
}

// The highlight set is a cache of the entries' codes that HighlightText builds when it is needed.
// Code that adds or removes entries must call this, or marks would follow the old query.
void QueryWeights::DropHighlight() {
  delete highlight_;
  highlight_ = nullptr;
}

std::unique_ptr<CompiledConstraint> QueryWeights::Compile(const char* text) {
  // Null and empty texts both give a null constraint, which Execute and Score take as no
  // restriction and no filter.
  if (!text || !*text) return nullptr;
  QueryTermStoreSettings* store = database_->TermStoreSettings();
  // The English edition parses constraint texts with no morphological mode around them.
  const int32_t flag = store && !IsEnglishEdition() ? store->constraintFlag : 0;
  return std::make_unique<CompiledConstraint>(CompiledConstraint{text, flag});
}

void QueryWeights::Parse(const char* text, int32_t length) {
  // A text the analysis fails on leaves nothing behind.
  std::unique_ptr<Document> document(database_->NewTextDocument(text, length));
  if (!document) return;
  ComputeQueryWeightsOfSet(document.get(), 4);
}

void QueryWeights::ComputeQueryWeightsOfSet(Document* set, int32_t tag) {
  IX_TRACE("QueryWeights", "ComputeQueryWeights");
  IX_SUBGOAL(Msg8074);
  {
    // While the depth is above zero, the subdocument overload leaves the unknown runs waiting, so
    // they are added once for the whole set. The guard sits in a block of its own because its
    // destructor must lower the depth before the test that follows, and it does so on an exception
    // as well.
    ++setDepth_;
    struct Depth {
      int32_t& depth;
      ~Depth() { --depth; }
    } depth{setDepth_};
    std::unique_ptr<FieldIterator> fields(set->StartFieldIteration(tag));
    FieldRegion* next = nullptr;
    while (fields && fields->Next(&next)) {
      std::unique_ptr<FieldRegion> field(next);
      int32_t own = field->GetTag();
      std::unique_ptr<SubdocIterator> subdocs(field->StartSubdocIteration());
      SubdocRegion* subdoc = nullptr;
      while (subdocs && subdocs->Next(&subdoc)) {
        std::unique_ptr<SubdocRegion> owned(subdoc);
        ComputeQueryWeights(subdoc, own);
      }
    }
  }
  if (setDepth_ == 0) {
    // Adding the runs parses new text documents; by now the iterators over fields and subdocuments
    // have been destroyed.
    AddUnknownRunParts();
    WeighSecondaryWords();
  }
}

// Lowers numbers and inflected words only when the query also holds some other whole word. A
// number met once with weight 1 beside a noun ends at 0.25 and a verb at 0.1, while a query of
// nothing but a number keeps its full weight.
void QueryWeights::WeighSecondaryWords() {
  std::vector<Key> numbers, inflected;
  // Swapping empties the member lists even when the function returns early, so keys from this text
  // do not carry over to the next.
  numbers.swap(numbers_);
  inflected.swap(inflected_);
  bool words = false;
  for (const auto& [k, e] : entries_)
    words = words || (e.wholeCount > 0 && std::find(numbers.begin(), numbers.end(), k) == numbers.end() &&
                      std::find(inflected.begin(), inflected.end(), k) == inflected.end());
  if (!words) return;
  for (const Key& k : numbers) {
    // The keys are looked up afresh, since an entry may have been removed after its key was noted.
    auto it = entries_.find(k);
    if (it != entries_.end()) it->second.weight *= kPartsShare;
  }
  for (const Key& k : inflected) {
    auto it = entries_.find(k);
    if (it != entries_.end()) it->second.weight *= kInflectedShare;
  }
}

void QueryWeights::ComputeQueryWeights(Document* document) {
  IX_TRACE("QueryWeights", "ComputeQueryWeights");
  IX_SUBGOAL(Msg8073);
  ComputeQueryWeightsOfSet(document, 4);
}

bool QueryWeights::Inflected(Term* term) {
  QueryTermStoreSettings* store = database_->TermStoreSettings();
  int32_t p = -1, q = -1;
  // Only a term of exactly one morpheme can count as inflected; a compound that begins with a verb
  // is not lowered here.
  if (MorphemeCodes(term, store ? store->partOfSpeech : nullptr, &p, &q) != 1) return false;
  return InRange(p, 100, 114) || InRange(p, 200, 215) || p == 26;
}

bool QueryWeights::Accepts(Term* term) {
  // The English edition has no word classes: every term found is weighted.
  if (IsEnglishEdition()) return true;
  QueryTermStoreSettings* store = database_->TermStoreSettings();
  int32_t p = -1, q = -1;
  int32_t n = MorphemeCodes(term, store ? store->partOfSpeech : nullptr, &p, &q);
  // A term without morphemes has no part of speech to reject.
  return n == 0 || AcceptedPartOfSpeech(n, p, q);
}

// Each term is tried as a whole first, then its accepted subterms are gathered and added with the
// whole as their measure. A term can therefore give an entry for itself, entries for its parts,
// both or neither.
void QueryWeights::ComputeQueryWeights(SubdocRegion* subdoc, int32_t tag) {
  IX_TRACE("QueryWeights", "ComputeQueryWeights");
  IX_SUBGOAL(Msg8075);
  std::unique_ptr<TermIterator> terms(subdoc->StartTermIteration(static_cast<int32_t>(settings_.parseOptions)));
  Term* next = nullptr;
  TermRecord key;
  std::vector<Term*> parts;
  while (terms && terms->Next(&next)) {
    std::unique_ptr<Term> term(next);
    TermRecord own = kNoTermRecord;
    term->GetTermRecord(&own);
    std::unique_ptr<TermIterator> subterms(
        term->StartSubtermObjectIteration(settings_.parseKind, settings_.subtermCoefficient, nullptr));
    // This pointer into entries_ is used after further insertions, here and in AddParts, so the
    // container must be one that leaves its elements in place when it grows.
    const QueryWeightsEntry* whole = nullptr;
    if (!IsUnknownTermCode(own.code) && Accepts(term.get())) whole = AddParsedTerm(term.get(), tag, &key);
    // The keys are only noted here. The weights are lowered once the whole set has been read,
    // because whether another word stands beside them is not known before that.
    if (whole && !IsEnglishEdition() && IsNumberText(whole->text.c_str()))
      numbers_.push_back(Key{whole->frequency, whole->code & kTermIdMask});
    else if (whole && !IsEnglishEdition() && Inflected(term.get()))
      inflected_.push_back(Key{whole->frequency, whole->code & kTermIdMask});
    Term* subterm = nullptr;
    parts.clear();
    // The gathered subterms are owned by this loop pass. The guard is declared after the term and
    // its subterm iterator, so it deletes them before either of those goes.
    struct Owned {
      std::vector<Term*>& parts;
      ~Owned() {
        for (Term* t : parts) delete t;
        parts.clear();
      }
    } owned{parts};
    while (subterms && subterms->Next(&subterm)) {
      if (Accepts(subterm))
        parts.push_back(subterm);
      else
        delete subterm;
    }
    // The katakana fallback is for terms that gave nothing else: unknown to the store, and without
    // a single accepted part.
    if (!whole && parts.empty() && IsUnknownTermCode(own.code)) NoteUnknownRun(term.get());
    AddParts(parts, tag, whole);
  }
  // The iterator is ended before the runs are parsed as documents of their own.
  terms.reset();
  if (setDepth_ == 0) AddUnknownRunParts();
}

// The analyser joins a short katakana word to the next (ログデーモン is one term); where the
// database never met the whole, the documents that hold its words apart are what the query
// can find, so its words stand in for it as an unknown compound's parts do.
void QueryWeights::NoteUnknownRun(Term* term) {
  if (IsEnglishEdition()) return;
  // Its own text: the store renders no form of a term it does not hold.
  TxBuffer form(32, SystemAllocator::Instance());
  term->SurfaceRepresentation(&form);
  const char* s = form.CString();
  // Text with a space in it is more than one run and is left alone.
  if (!s || !*s || std::strchr(s, ' ')) return;
  int32_t kana = 0;
  if (NuvaUtil::RunClass(s, static_cast<int32_t>(std::strlen(s)), &kana) != '^') return;
  // Text and weight are copied, because the term itself is deleted before the runs are split.
  unknownRuns_.emplace_back(s, term->Weight());
}

void QueryWeights::AddUnknownRunParts() {
  if (unknownRuns_.empty()) return;
  std::vector<std::pair<std::string, double>> runs;
  // The list is taken over whole and left empty, so a later call cannot add the same runs twice.
  runs.swap(unknownRuns_);
  // With the flag set, AddTermInfo raises neither wholeCount nor the group's maximum. Each part
  // carries the full weight of its run, and a part the statistics do not know is dropped there.
  addingPart_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{addingPart_};
  for (const auto& [text, weight] : runs)
    for (const std::string& part : NuvaUtil::KatakanaParts(text.data(), static_cast<int32_t>(text.size())))
      AddTermInfo(part.c_str(), weight, 1, 0, nullptr, nullptr, nullptr);
}

// Reads the record of the first term the text parses to and ignores any that follow. False means
// that the text gave no term or one the store does not know.
bool QueryWeights::ParseTermKey(const char* text, TermRecord* key) {
  std::unique_ptr<Document> d(database_->NewTextDocument(text, 0));
  if (!d) return false;
  std::unique_ptr<TermIterator> it(d->StartTermIteration(static_cast<int32_t>(settings_.parseOptions)));
  Term* t = nullptr;
  if (!it || !it->Next(&t)) return false;
  std::unique_ptr<Term> owned(t);
  t->GetTermRecord(key);
  return !IsUnknownTermCode(key->code);
}

// Adds the parts of one compound and, where the compound itself has an entry, scales them down
// together. The scaling comes after all parts are in, as it needs the sum over them.
void QueryWeights::AddParts(const std::vector<Term*>& parts, int32_t tag, const QueryWeightsEntry* whole) {
  if (parts.empty()) return;
  TermRecord key;
  std::vector<std::pair<QueryWeightsEntry*, bool>> added;  // the part's entry, made by this part
  addingPart_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{addingPart_};
  for (Term* part : parts) {
    // Growth of entries_ is how a part that made a new entry is told from one that met an existing
    // entry.
    const size_t before = entries_.size();
    if (QueryWeightsEntry* e = AddParsedTerm(part, tag, &key)) added.emplace_back(e, entries_.size() > before);
  }
  // A document that holds the compound holds its parts too: were each part weighed as a word of
  // its own, a compound of common words would outweigh the rare word a query names. The parts
  // of a compound the database knows together weigh at most a share of what it weighs (score
  // increments go with the coefficient times the square of the IDF); the parts of an unknown
  // compound are all the query has of it and keep their weight.
  double scale = 1.0;
  double compound = 0.0;
  if (whole && ComputeTermIDF(*whole, &compound)) {
    double sum = 0.0;
    for (auto& [e, fresh] : added) {
      double idf = 0.0;
      if (ComputeTermIDF(*e, &idf)) sum += idf * idf;
    }
    // With a compound IDF of 5 the limit is 0.25 * 25 = 6.25. Parts with IDFs of 3 and 4 sum to 9
    // + 16 = 25, so the scale is 0.25. A sum already under the limit leaves the scale at 1: parts
    // are never raised.
    const double most = kPartsShare * compound * compound;
    if (sum > most) scale = most / sum;
  }
  for (auto& [e, fresh] : added) {
    // A word the query also holds on its own keeps a word's weight.
    if (e->wholeCount > 0) continue;
    const double weight = e->weight * scale;
    // An entry that was there before keeps the larger weight, and since the scale is at most 1
    // that is the one it had; a later compound cannot push down a part an earlier one brought in.
    e->weight = fresh ? weight : std::max(e->weight, weight);
  }
}

QueryWeightsEntry* QueryWeights::AddParsedTerm(Term* term, int32_t, TermRecord* key) {
  IX_TRACE("QueryWeights", "AddParsedTerm");
  IX_SUBGOAL(Msg8070);
  TxBuffer form(32, SystemAllocator::Instance());
  term->StringRepresentation(&form);
  term->GetTermRecord(key);
  const int32_t* span = nullptr;
  int32_t size = 0;
  // A span is used only when it has both of its numbers, which AddTermInfo copies into the entry.
  if (!term->GetTextSpan(&span, &size) || size < 2) span = nullptr;
  const char* s = form.CString();
  // A null string form is passed as "" because AddTermInfo takes a null one to mean that it must
  // parse the text argument, which is null here.
  return AddTermInfo(nullptr, term->Weight(), 1, 0, s ? s : "", key, span);
}

// Fetches the two-word statistics record of a term and its frequency. False covers missing
// statistics, an unknown code and an element with no record; callers take all three as a term that
// is not there.
bool QueryWeights::LookupStatistics(uint32_t code, uint32_t record[2], int32_t* frequency) {
  IDFStatistics* s = database_->Statistics();
  if (!s || IsUnknownTermCode(code)) return false;
  int32_t element = static_cast<int32_t>(code & kElementMask);
  LRUPin pin;
  const uint32_t* r = s->Find(element, &pin);
  if (!r) {
    pin.Release();
    return false;
  }
  // The record is copied out while the pin holds it, since the pointer is into cached storage and
  // must not be read after the release.
  record[0] = r[0];
  record[1] = r[1];
  pin.Release();
  *frequency = static_cast<int32_t>(s->GetFrequency(element, record) & ~kAwaitingPostings);
  return true;
}

// Every entry is made here. A caller gives either a text, which is parsed to find its term, or a
// string form along with a ready key. Null comes back when the term is unknown or has no
// statistics, so the query holds only terms the database can look up.
QueryWeightsEntry* QueryWeights::AddTermInfo(const char* text, double weight, int32_t count, int replaceWeight,
                                             const char* stringForm, const TermRecord* key, const int32_t* span) {
  IX_TRACE("QueryWeights", "AddTermInfo");
  IX_SUBGOAL(Msg8072);
  DropHighlight();
  TermRecord parsed = kNoTermRecord;
  if (!stringForm) {
    if (!text) return nullptr;
    // A string names its term by its store code: the database's text documents parse it.
    if (!ParseTermKey(text, &parsed)) return nullptr;
    key = &parsed;
    stringForm = text;
  }
  if (!key || IsUnknownTermCode(key->code)) return nullptr;
  uint32_t record[2];
  int32_t frequency = 0;
  if (!LookupStatistics(key->code, record, &frequency)) return nullptr;
  // Frequency is part of the key, so finding, counting down or removing a term means reading its
  // frequency from the statistics first and building the same pair.
  Key k{frequency, key->code & kTermIdMask};
  auto [it, fresh] = entries_.try_emplace(k);
  QueryWeightsEntry& e = it->second;
  if (fresh) {
    // The record is stored with the entry because Score opens the postings from it.
    e.statistics[0] = record[0];
    e.statistics[1] = record[1];
    e.frequency = frequency;
    e.code = key->code;
    e.group = 0;
    e.count = 0;
    e.wholeCount = 0;
    e.weight = weight;
    e.cachedFrequency = static_cast<double>(frequency);
    e.span[0] = span ? span[0] : 0;
    e.span[1] = span ? span[1] : 0;
    e.text = stringForm;
  } else if (replaceWeight || (!addingPart_ && e.wholeCount == 0)) {
    // A word met before only inside compounds takes a word's weight, whichever came first.
    e.weight = weight;
  }
  // Meeting a term again raises its count, and its weight normally stays as it was. The wholeCount
  // test above has to come before the increment below, or a first whole occurrence would not be
  // recognised.
  e.count += count;
  // A compound's parts raise no term's augmented frequency: the maximum is of the terms' own
  // occurrences, so that a query's rare word is not weighed down by its compounds' parts.
  if (!addingPart_) {
    e.wholeCount += count;
    Group& g = groups_[static_cast<size_t>(e.group)];
    g.maximum = std::max(g.maximum, e.wholeCount);
  }
  return &e;
}

bool QueryWeights::AddTermString(const char* text, double weight, int32_t count, int replaceWeight) {
  QueryWeightsEntry* e = AddTermInfo(text, weight, count, replaceWeight, nullptr, nullptr, nullptr);
  // True only if the count now equals what was passed in. Adding 2 to a term that stood at 1 makes
  // 3 and answers false, although the term was raised.
  return e && e->count == count;
}

int32_t QueryWeights::RemoveTerm(Term* term) {
  IX_TRACE("QueryWeights", "RemoveTerm");
  DropHighlight();
  TermRecord key = kNoTermRecord;
  term->GetTermRecord(&key);
  uint32_t record[2];
  int32_t frequency = 0;
  if (!LookupStatistics(key.code, record, &frequency)) return 0;
  return entries_.erase(Key{frequency, key.code & kTermIdMask}) ? 1 : 0;
}

const QueryWeightsEntry* QueryWeights::FindTerm(int32_t frequency, uint32_t code) const {
  // The code is masked just as it was on insertion; without that, bits outside the term id would
  // make the lookup miss.
  auto it = entries_.find(Key{frequency, code & kTermIdMask});
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<const QueryWeightsEntry*> QueryWeights::Entries() const {
  std::vector<const QueryWeightsEntry*> out;
  // The pointers lead into entries_ and hold only until the entry is erased, as by Clear,
  // RemoveTerm or SetText.
  for (auto& [k, e] : entries_) out.push_back(&e);
  return out;
}

void QueryWeights::Clear() {
  IX_TRACE("QueryWeights", "Clear");
  IX_SUBGOAL(Msg8065);
  entries_.clear();
  DropHighlight();
  ResetGroups();
  // The compiled constraints go with the terms, so a search after this is neither restricted nor
  // filtered until SetConstraints compiles new ones.
  restriction_.reset();
  filter_.reset();
}

// Verdicts remembered for the old filter need no clearing here, since Execute empties filterCache_
// at the start of each run.
void QueryWeights::SetConstraints(const char* restriction, const char* filter) {
  IX_TRACE("QueryWeights", "SetConstraints");
  restrictionText_ = restriction ? restriction : "";
  filterText_ = filter ? filter : "";
  restriction_.reset();
  filter_.reset();
  QueryTermStoreSettings* store = database_->TermStoreSettings();
  if (store) store->constraintFlag = 1;
  restriction_ = Compile(restriction);
  filter_ = Compile(filter);
  if (store) store->constraintFlag = 0;
}

// Parses the text again and takes its occurrences back out. Nothing is erased: entries fall to a
// count of 0 and wait, so that a new text holding the same word can raise them again.
void QueryWeights::Decrement(const char* text, int32_t length) {
  std::unique_ptr<Document> d(database_->NewTextDocument(text, length));
  if (!d) return;
  std::unique_ptr<TermIterator> terms(d->StartTermIteration(static_cast<int32_t>(settings_.parseOptions)));
  Term* next = nullptr;
  auto lower = [this](Term* t, bool whole) {
    TermRecord key = kNoTermRecord;
    t->GetTermRecord(&key);
    uint32_t record[2];
    int32_t frequency = 0;
    if (IsUnknownTermCode(key.code) || !LookupStatistics(key.code, record, &frequency)) return;
    auto it = entries_.find(Key{frequency, key.code & kTermIdMask});
    if (it == entries_.end()) return;
    // Counts stop at 0, which matters for terms that are looked up here but were counted fewer
    // times when the text was added.
    it->second.count = std::max(0, it->second.count - 1);
    // Only whole terms lower wholeCount, matching AddTermInfo, which raises it only outside parts.
    if (whole) it->second.wholeCount = std::max(0, it->second.wholeCount - 1);
  };
  while (terms && terms->Next(&next)) {
    std::unique_ptr<Term> term(next);
    lower(term.get(), true);
    std::unique_ptr<TermIterator> subterms(
        term->StartSubtermObjectIteration(settings_.parseKind, settings_.subtermCoefficient, nullptr));
    Term* subterm = nullptr;
    bool any = false;
    while (subterms && subterms->Next(&subterm)) {
      std::unique_ptr<Term> owned(subterm);
      lower(subterm, false);
      any = true;
    }
    TermRecord key = kNoTermRecord;
    term->GetTermRecord(&key);
    if (!any && IsUnknownTermCode(key.code)) NoteUnknownRun(term.get());
  }
  terms.reset();
  d.reset();
  // The words of unknown katakana runs, as they were added.
  std::vector<std::pair<std::string, double>> runs;
  // NoteUnknownRun served here just to collect the runs; they must be taken off the member list,
  // or the next parse would add them as query words.
  runs.swap(unknownRuns_);
  for (const auto& run : runs)
    for (const std::string& part : NuvaUtil::KatakanaParts(run.first.data(), static_cast<int32_t>(run.first.size()))) {
      TermRecord key = kNoTermRecord;
      uint32_t record[2];
      int32_t frequency = 0;
      if (!ParseTermKey(part.c_str(), &key) || !LookupStatistics(key.code, record, &frequency)) continue;
      auto it = entries_.find(Key{frequency, key.code & kTermIdMask});
      if (it != entries_.end()) it->second.count = std::max(0, it->second.count - 1);
    }
}

// The order is count down, parse, then erase. Going from "A B" to "B C", A falls to 0 and is
// erased, B falls to 0 and returns to 1, and C is new. Terms added by other calls keep a count
// above 0 and survive.
void QueryWeights::SetText(const char* text, int32_t length) {
  IX_TRACE("QueryWeights", "SetText");
  IX_SUBGOAL(Msg8066);
  DropHighlight();
  bool had = hasText_;
  if (had) Decrement(text_.data(), static_cast<int32_t>(text_.size()));
  int32_t n = text ? (length > 0 ? length : static_cast<int32_t>(std::strlen(text))) : 0;
  if (text) {
    ResetGroups();
    Parse(text, n);
  }
  if (had) {
    // The maximum is worked out again over all the entries left, because the parse alone has seen
    // only the new text. Starting at 1 keeps it usable as a divisor when no whole word remains.
    groups_[0].maximum = 1;
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second.count == 0) {
        it = entries_.erase(it);
      } else {
        groups_[0].maximum = std::max(groups_[0].maximum, it->second.wholeCount);
        ++it;
      }
    }
  }
  text_ = text ? std::string(text, static_cast<size_t>(n)) : std::string();
  hasText_ = text != nullptr;
}

// The IDF is the natural log of documents over frequency, plus 1: 1000 documents and a frequency
// of 10 give about 5.6, and a term found in every document gives 1. False tells the caller to
// leave the term out.
bool QueryWeights::ComputeTermIDF(const QueryWeightsEntry& entry, double* idf) {
  IX_TRACE("QueryWeights", "ComputeTermIDF");
  if (databaseSize_ <= 0.0) {
    IDFStatistics* s = database_->Statistics();
    if (!s) return false;
    // Without a known database size, the frequency is read now, from the source statistics if
    // there are any, and not from the entry.
    IDFStatistics* source = s->Source() ? s->Source() : s;
    int32_t element = static_cast<int32_t>(entry.code & kElementMask);
    LRUPin pin;
    const uint32_t* r = source->Find(element, &pin);
    uint32_t record[2] = {0, 0};
    if (r) {
      record[0] = r[0];
      record[1] = r[1];
    }
    pin.Release();
    if (!r) return false;
    double df = static_cast<double>(source->GetFrequency(element, record) & ~kAwaitingPostings);
    double d = s->Documents() ? static_cast<double>(s->Documents()->DocumentTotal())
                              : static_cast<double>(s->DocumentCount());
    double value = df > 0.0 ? std::log(d / df) + 1.0 : 0.0;
    *idf = value;
    return value != 0.0;
  }
  if (entry.cachedFrequency > 0.0) {
    *idf = std::log(databaseSize_ / entry.cachedFrequency) + 1.0;
    return true;
  }
  return false;
}

QueryResultList* QueryWeights::MakeResultList(int32_t workingSetSize) {
  return new QueryResultList(database_->Corpus(), workingSetSize);
}

QueryResultList* QueryWeights::ComputeScores(const QuerySettings& settings) {
  IX_TRACE("QueryWeights", "ComputeScores");
  IX_SUBGOAL(Msg8076);
  QueryTimerCallback timer(settings.timeOut, clock_);
  bool installed = false;
  // A callback that is already installed takes precedence, and no timer is set when the time-out
  // is 0 or less.
  if (!callback_ && settings.timeOut > 0) {
    timer.termEntries = EntryCount();
    timer.workingSetSize = settings.workingSetSize;
    callback_ = &timer;
    installed = true;
  }
  // The timer lives on this stack frame, so callback_ must not outlast it. Being declared after
  // the timer, the guard clears the pointer first, on an exception too.
  struct Uninstall {
    QueryWeights* q;
    bool on;
    ~Uninstall() {
      if (on) q->callback_ = nullptr;
    }
  } uninstall{this, installed};
  return Execute(settings);
}

QueryResultList* QueryWeights::Execute(const QuerySettings& settings) {
  IX_TRACE("QueryWeights", "Execute");
  IX_SUBGOAL(Msg8078);
  // The squares are summed up over a run, so a second run on the same query has to start again
  // from zero.
  for (Group& g : groups_) g.squares = 0.0;
  filterCache_.clear();
  std::unique_ptr<RangeSet> ranges;
  if (restriction_) ranges = ComputeRestriction();
  std::unique_ptr<QueryResultList> list(MakeResultList(settings.workingSetSize));
  int cosine = settings.scoringMode >= 4 && settings.scoringMode <= 7;
  int full = 0;
  int32_t stop = 0;
  double fullScore = 0.0;
  for (auto& [k, e] : entries_) {
    if (callback_) {
      callback_->termsTaken += 1;
      callback_->workTotal += e.statistics[0];
      int32_t answer = callback_->Callback();
      if (answer) {
        stop = answer;
        break;
      }
    }
    // Leaving the loop, not just skipping the term, relies on entries_ being walked by rising
    // frequency, the first part of its key: every later term is then too frequent as well.
    if (full && e.frequency > settings.workingSetSize) break;
    double idf = 0.0;
    if (!ComputeTermIDF(e, &idf)) continue;
    // Set after ComputeTermIDF on purpose: a term without a usable IDF is still skipped in this
    // mode.
    if (settings.avoidDocIDF) idf = 1.0;
    Group& g = groups_[static_cast<size_t>(e.group)];
    double maximum = g.maximum > 0 ? static_cast<double>(g.maximum) : 1.0;
    // A part's occurrences inside compounds may exceed the maximum of whole terms: at most 1.
    double wq = (0.5 + 0.5 * std::min(1.0, static_cast<double>(e.count) / maximum)) * e.weight * idf;
    // With a count of 1, a maximum of 2, weight 1 and IDF 3, wq is (0.5 + 0.25) * 3 = 2.25, which
    // adds 5.0625 here and 6.75 to the full score.
    g.squares += wq * wq;
    // This is what the term adds for a posting whose coded frequency is 1, so the total is the
    // score of a subdocument holding every term taken at that top frequency.
    fullScore += wq * idf;
    ScoreContext context{stop, &e, wq, idf, list.get(), settings.workingSetSize, cosine,
                         ranges ? ranges->set : nullptr};
    full |= Score(context);
    // The filter check can ask for a stop in the middle of a term's postings, so the context is
    // looked at after each term.
    if (context.stop) {
      stop = context.stop;
      break;
    }
  }
  // An answer of 2 discards the list. Any other stop finishes and returns what has been scored so
  // far.
  if (stop == 2) return nullptr;
  IX_SUBGOAL(Msg8080);
  double lambda = 0.0;
  if (IDFStatistics* s = database_->Statistics()) {
    double t = s->ElementCountAsReal();
    double n = s->Documents() ? static_cast<double>(s->Documents()->DocumentTotal())
                              : static_cast<double>(s->DocumentCount());
    // Lambda is the average number of elements per document, and stays 0 unless normalising is
    // asked for and both totals are known.
    if (settings.normalize && t > 0.0 && n > 0.0) lambda = t / n;
  }
  list->SetFullScore(fullScore);
  list->Finish(groups_[0].squares, database_->Subdocuments(), settings.resultOption, settings.scoringMode, lambda);
  // The caller owns the returned list.
  return list.release();
}

int QueryWeights::Score(ScoreContext& c) {
  IX_TRACE("QueryWeights", "Score");
  IX_SUBGOAL(Msg8079);
  IDFStatistics* s = database_->Statistics();
  if (!s) return 0;
  ElementIterator* postings = s->RecordPostings(c.entry->statistics);
  int result = 0;
  char* at = nullptr;
  int32_t stride = 0;
  // The postings a run at a time where they lie together, one call a run.
  for (int32_t run = 0, i = 0; c.stop == 0; ++i, at += stride) {
    // Both counters start at 0, so the first pass fetches a run straight away. A run of 3 is read
    // at i = 0, 1 and 2; at i = 3 the next one is fetched. Because the step is in the loop header,
    // a continue still moves on to the next posting.
    if (i == run) {
      run = postings->NextRun(&at, &stride);
      i = 0;
      if (run == 0) break;
    }
    uint32_t posting;
    // Copied byte by byte, as the address in the run need not be aligned for a 32-bit read.
    std::memcpy(&posting, at, 4);
    uint32_t subdoc = posting & kSubdocNumberMask;
    if (c.restriction && !c.restriction->IsMember(static_cast<int32_t>(subdoc))) continue;
    int32_t document = -1;
    if (filter_ && !CheckFilter(posting, &document, c)) continue;
    // The top four bits hold the frequency code: code 0 gives 0.53125 and code 15 gives 1.
    double d = CodedFrequency(posting);
    // A term of weight 0 adds nothing to a score, but in the cosine modes it still counts towards
    // the subdocument's squares.
    if (c.wq == 0.0) {
      if (c.cosine) {
        double wd = d * c.idf;
        c.list->AddSquares(posting, wd * wd);
      }
      continue;
    }
    double squares = c.cosine ? (d * c.idf) * (d * c.idf) : 0.0;
    if (c.list->Add(posting, d * c.wq * c.idf, c.workingSetSize, squares, document) == 1) result = 1;
  }
  delete postings;
  return result;
}

// Judges a posting by the document its subdocument belongs to. The verdict is remembered per
// document, because FilterAccepts goes through the constraint's runs from the start at each call.
bool QueryWeights::CheckFilter(uint32_t posting, int32_t* document, ScoreContext& c) {
  IX_TRACE("QueryWeights", "CheckFilter");
  int32_t d = -1;
  if (!database_->SubdocumentDocument(posting & kSubdocNumberMask, &d)) return false;
  *document = d;
  auto cached = filterCache_.find(d);
  if (cached != filterCache_.end()) return cached->second;
  bool verdict = database_->FilterAccepts(*filter_, d);
  filterCache_.emplace(d, verdict);
  if (callback_) {
    (verdict ? callback_->acceptances : callback_->rejections) += 1;
    // Remembered verdicts do not count, so the callback is asked once for every 100 documents
    // newly judged. Its answer ends the loop in Score after the current posting.
    if ((callback_->acceptances + callback_->rejections) % 100 == 0) c.stop = callback_->Callback();
  }
  return verdict;
}

std::unique_ptr<QueryWeights::RangeSet> QueryWeights::ComputeRestriction() {
  IX_TRACE("QueryWeights", "ComputeRestriction");
  IX_SUBGOAL(Msg8077);
  auto ranges = std::make_unique<RangeSet>();
  std::vector<std::pair<uint32_t, uint32_t>> out;
  const int32_t highest = database_->HighestDocument();
  std::unique_ptr<ConstraintResult> result(database_->EvaluateConstraint(*restriction_, highest));
  // An empty set is returned, not null: Execute would take null to mean that there is no
  // restriction and score everything.
  if (!result) return ranges;
  if (callback_) callback_->restrictionDocuments = result->DocumentCount();
  result->Rewind(0);
  int32_t first, last;
  int member;
  auto warn = [](const char* which, int32_t n) {
    if (std::ostream* o = WeightsModule()->Stream(WarningMode))
      *o << "QueryWeights::ComputeRestriction: " << which << ' ' << n << " is a deleted document!" << '\n';
  };
  while (result->NextRun(&first, &last, &member)) {
    if (!member) continue;
    // No document lies beyond the highest: a run past it is cut there.
    if (first < 0) first = 0;
    if (last > highest) last = highest;
    if (last < first) continue;
    uint32_t f0, f1;
    int32_t n0, n1;
    bool deleted;
    // A run is dropped whole if either of its end documents has no record; a deleted one only
    // brings a warning.
    if (!database_->DocumentSubdocuments(first, &f0, &n0, &deleted)) continue;
    if (deleted) warn("MIN", first);
    if (!database_->DocumentSubdocuments(last, &f1, &n1, &deleted)) continue;
    if (deleted) warn("MAX", last);
    uint32_t lo = f0 & kSubdocNumberMask;
    // The range goes from the first subdocument of the first document to the last one of the last.
    // If document 3 starts at 10 and document 5 starts at 17 with 4 subdocuments, it is 10 to 20.
    // Signed 64 bits let a document with none give an end below its start, which the next line
    // skips.
    int64_t hi = static_cast<int64_t>(f1 & kSubdocNumberMask) + n1 - 1;
    if (hi < lo) continue;
    out.emplace_back(lo, static_cast<uint32_t>(hi));
  }
  // The tree takes ranges in ascending order: overlapping or touching ones are joined first.
  std::sort(out.begin(), out.end());
  size_t n = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    // Ranges 1 to 4 and 5 to 9 touch and become 1 to 9. The sum is made in 64 bits so that adding
    // 1 to the highest 32-bit number does not wrap to 0.
    if (n > 0 && static_cast<uint64_t>(out[i].first) <= static_cast<uint64_t>(out[n - 1].second) + 1) {
      out[n - 1].second = std::max(out[n - 1].second, out[i].second);
    } else {
      out[n++] = out[i];
    }
  }
  out.resize(n);
  for (auto [first, last] : out) ranges->set->AddRange(static_cast<int32_t>(first), static_cast<int32_t>(last));
  return ranges;
}

void QueryWeights::HighlightText(MarkingTxBuffer* buffer, const ParseSettings& settings, int32_t matchMode) {
  IX_TRACE("QueryWeights", "HighlightText");
  if (!highlight_) {
    // Built at the first call and kept until the entries change. Terms of weight 0 or less are
    // left out and so never marked; the size is at least 1 even for a query without terms.
    highlight_ = new HighlightTermSet(std::max<int32_t>(1, EntryCount()));
    for (auto& [k, e] : entries_)
      if (e.weight > 0.0) highlight_->AddCode(e.code);
  }
  const char* text = buffer->CString();
  int32_t length = buffer->Length();
  if (!text || length <= 0) return;
  // The document is parsed from a copy, so that marking the buffer cannot change the text the
  // terms are being read from.
  std::string copy(text, static_cast<size_t>(length));
  std::unique_ptr<Document> d(database_->NewTextDocument(copy.c_str(), length));
  if (!d) return;
  std::unique_ptr<TermIterator> terms(d->StartTermIteration(static_cast<int32_t>(settings.parseOptions)));
  Term* next = nullptr;
  while (terms && terms->Next(&next)) {
    std::unique_ptr<Term> owned(next);
    Term* term = next;
    bool match;
    // Mode 0 compares store codes alone, so an unknown term never matches; the other modes hand
    // the whole term to the highlight set.
    if (matchMode == 0) {
      TermRecord key = kNoTermRecord;
      term->GetTermRecord(&key);
      match = !IsUnknownTermCode(key.code) && highlight_->IsHighlightedCode(key.code);
    } else {
      match = highlight_->IsHighlighted(term);
    }
    const int32_t* span = nullptr;
    int32_t size = 0;
    // A span is a start and a length, and it must lie wholly within the text: in a text of length
    // 10, a start of 8 with a length of 3 reaches 11 and is not marked.
    if (match && term->GetTextSpan(&span, &size) && size >= 2 && span[0] >= 0 && span[1] > 0 &&
        span[0] + span[1] <= length) {
      buffer->MoveCursor(span[0], 1);
      buffer->MarkText(MarkingTxBuffer::kQueryTermMark, span[1]);
    }
  }
}

}  // namespace orvane
