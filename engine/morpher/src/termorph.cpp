/*
 * Turns a word found by a lexicon into an index code, through a B-tree map from the pair of layer
 * and lexeme to the code. In mode 0 an unknown pair gets the next number of the counter; in other
 * modes the map is only searched. Words of the term lexicon bypass the map, as that lexicon holds
 * their codes itself. Since layer numbers are part of the keys, the names of the lexicons are
 * saved too and compared before the map is used. Saving writes map, version key, subclass part and
 * list, and opening reads them in that order.
 */
#include "morpher/termorph.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "morpher/normlex.h"
#include "morpher/termlex.h"
#include "ovkit/backingstore.h"
#include "ovkit/btreemap.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"
#include "recentslots.h"

namespace orvane {

namespace {

TraceModule gTrace("TERMORPH");

// The lexicon list is stored in what is left of the page the morpher's record starts in.
constexpr int32_t kLongestName = 255;

struct Key {
  int32_t layer;
  int32_t lexeme;
};

const void* KeyOfEntry(const void* entry) { return entry; }

// Orders by layer, then by lexeme, both as signed numbers. Saved trees are laid out in this order,
// so changing it would make their entries unfindable. The copies allow for unaligned entries.
int CompareKeys(const void* a, const void* b) {
  Key x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  if (x.layer != y.layer) return x.layer < y.layer ? -1 : 1;
  if (x.lexeme != y.lexeme) return x.lexeme < y.lexeme ? -1 : 1;
  return 0;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ' ';
    out += n;
  }
  return out;
}

// "C:\lex\english.clx" and "/lex/english.clx" are both stored as "english".
std::string FileTitle(const char* name) {
  std::string s = name ? name : "";
  size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s.erase(0, slash + 1);
  size_t dot = s.rfind('.');
  // A leading dot is kept, so ".clx" stays whole, and "a.b.clx" gives "a.b".
  if (dot != std::string::npos && dot > 0) s.erase(dot);
  return s;
}

[[noreturn]] void Damaged(BackingStore* store, const char* what) {
  errno = 0;
  ORV_RAISE(FileException, store->FileName(), what);
}

}  // namespace

LexiconListMismatch::LexiconListMismatch(const std::string& stored, const std::string& given)
    : Exception(nullptr, "LexiconListMismatch"), stored_(stored), given_(given) {
  text_ = "The database's words were coded with the lexicons \"" + stored_ +
          "\", but the option Lexicons now gives \"" + given_ +
          "\"; set Lexicons to the list the database was built with.";
  reason_ = text_.c_str();
}

LexiconListMismatch::LexiconListMismatch(const LexiconListMismatch& other)
    : Exception(other), stored_(other.stored_), given_(other.given_), text_(other.text_) {
  // The reason points into a string of its own object. Left as copied, it would point into the
  // other exception's text and dangle once that is gone.
  reason_ = text_.c_str();
}

TermMorpher::TermMorpher(LanguageSpec* language, LRUCache* lru, int32_t pageSize, OSFile* file, CodeCounter* counter)
    : IndexMorpher(language, counter) {
  // Holds the store until the map has adopted it, so that it is freed if making the map throws.
  std::unique_ptr<BackingStore> store(new BackingStore(file, pageSize, true));
  map_.reset(new BTreeMap(lru, store.get(), sizeof(Key), 4, KeyOfEntry, CompareKeys, nullptr));
  map_->AdoptStore();
  store.release();
}

TermMorpher::TermMorpher(LanguageSpec* language, LRUCache* lru, BackingStore* store, CodeCounter* counter)
    : TermMorpher(language, lru, store, counter, 0) {
  ReadLexiconList();
}

// The unnamed int marks the form that stops after the version key. A subclass can then read its
// own part before it calls ReadLexiconList.
TermMorpher::TermMorpher(LanguageSpec* language, LRUCache* lru, BackingStore* store, CodeCounter* counter, int)
    : IndexMorpher(language, counter) {
  std::unique_ptr<BackingStore> owned(store);
  map_.reset(new BTreeMap(lru, store, KeyOfEntry, CompareKeys, nullptr));
  map_->AdoptStore();
  owned.release();
  // Entries are copied as 8 bytes of key and 4 of code, so the file's sizes have to agree.
  if (map_->KeySize() != static_cast<int32_t>(sizeof(Key)) || map_->ValueSize() != 4)
    Damaged(store, "Damaged term morpher record in file");
  ReadKey();
  mode_ = 1;
}

// The codes of recent entries while building. An entry's code, once given, stays until the map
// is emptied: the map only grows (a merge into it adds entries and leaves the others).
class TermMorpher::RecentCodes {
 public:
  struct Slot {
    int32_t layerPlusOne;  // 0: an empty slot
    uint32_t value;
    uint32_t code;
  };
  // Picks a slot and no more; the caller still compares layer and value. The last step folds the
  // high bits down, where the table's mask looks.
  static uint32_t Hash(int32_t layer, uint32_t value) {
    uint32_t h = (value ^ (static_cast<uint32_t>(layer) << 27)) * 0x9E3779B1u;
    return h ^ (h >> 16);
  }
  RecentSlots<Slot> slots{1 << 10, 1 << 16};
};

TermMorpher::~TermMorpher() = default;

BackingStore* TermMorpher::Store() const { return map_->Store(); }

void TermMorpher::ReadKey() {
  uint32_t key = static_cast<uint32_t>(Store()->RetrieveInt());
  if (Version::CheckVersion(key, kTag) != kVersion) FatalError("Invalid TermMorpher version key.");
}

void TermMorpher::ReadLexiconList() {
  BackingStore* store = Store();
  // Files written before the list was stored end here.
  int32_t page = store->pageSize;
  // The end of the page the position lies in: at 5000 with pages of 4096, it is 8192.
  int32_t limit = (store->position / page + 1) * page;
  if (limit - store->position < 12) return;
  uint32_t key;
  try {
    key = static_cast<uint32_t>(store->RetrieveInt());
  } catch (const FileException&) {
    return;
  }
  if (!Version::MatchesKey(key, kListTag)) return;
  if (Version::KeyVersion(key) != kVersion) ORV_RAISE(UnhandledVersionNumber, " in TermMorpher::Read", store->FileName());
  int32_t count = store->RetrieveInt();
  // Each name takes at least the 4 bytes of its length, which bounds a believable count.
  if (count < 0 || count > (limit - store->position) / 4) Damaged(store, "Damaged term morpher lexicon list in file");
  std::vector<std::string> names;
  for (int32_t i = 0; i < count; ++i) {
    if (limit - store->position < 4) Damaged(store, "Damaged term morpher lexicon list in file");
    int32_t length = store->RetrieveInt();
    if (length < 0 || length > kLongestName) Damaged(store, "Damaged term morpher lexicon list in file");
    int32_t padded = (length + 3) & ~3;
    if (padded > limit - store->position) Damaged(store, "Damaged term morpher lexicon list in file");
    std::string name(static_cast<size_t>(padded), '\0');
    if (padded && store->RetrieveChars(name.data(), padded, false) != padded)
      Damaged(store, "Damaged term morpher lexicon list in file");
    name.resize(static_cast<size_t>(length));
    names.push_back(name);
  }
  // Set once the whole list has been read, so a damaged one leaves no partial list behind.
  storedList_ = std::move(names);
  hasStoredList_ = true;
}

void TermMorpher::SaveLexiconList() {
  BackingStore* store = Store();
  // The stored codes keep the meaning of the list they were made with, whatever is attached.
  std::vector<std::string> names = hasStoredList_ ? storedList_ : LexiconNames();
  // Starts with the 8 bytes of key and count. "english" adds 4 for its length and 8 for its 7
  // letters padded, making 20.
  int64_t need = 8;
  for (std::string& n : names) {
    if (n.size() > static_cast<size_t>(kLongestName)) n.resize(kLongestName);
    need += 4 + ((static_cast<int64_t>(n.size()) + 3) & ~3);
  }
  int32_t page = store->pageSize;
  int64_t limit = (static_cast<int64_t>(store->position) / page + 1) * page;
  // Tested before the first write, so a list that does not fit is not half stored.
  if (store->position + need > limit)
    ORV_RAISE(Exception, "The lexicon list is too long to be stored with the term morpher.", "TermMorpher");
  store->StoreInt(static_cast<int32_t>(Version::MakeKey(kListTag, kVersion)));
  store->StoreInt(static_cast<int32_t>(names.size()));
  for (const std::string& n : names) {
    int32_t length = static_cast<int32_t>(n.size());
    std::string padded = n;
    padded.resize(static_cast<size_t>((length + 3) & ~3), '\0');
    store->StoreInt(length);
    if (!padded.empty()) store->StoreChars(padded.data(), static_cast<int32_t>(padded.size()), false, false);
  }
}

// Gives the names in layer order, without the term lexicon and the norm lexicon.
std::vector<std::string> TermMorpher::LexiconNames() const {
  std::vector<std::string> names;
  for (int32_t i = 0; i < lexicons_.LayerCount(); ++i) {
    Lexicon* layer = lexicons_.Layer(i);
    if ((termLexicon_ && i == termLayer_) || layer == normLexicon_.get()) continue;
    names.push_back(FileTitle(layer->Name()));
  }
  return names;
}

void TermMorpher::CheckLexicons() {
  checked_ = true;
  if (!hasStoredList_) return;
  std::vector<std::string> now = LexiconNames();
  // Order counts as well as content: the same two lexicons swapped would give their words each
  // other's layer numbers, and so the wrong codes.
  if (now != storedList_) ORV_RAISE(LexiconListMismatch, Joined(storedList_), Joined(now));
}

void TermMorpher::SetMode(int32_t mode) {
  // Checked before the mode changes, so on a mismatch the exception leaves the old mode in force.
  if (mode == 0) CheckLexicons();
  IndexMorpher::SetMode(mode);
}

void TermMorpher::Reset() {
  if (mode_ != 0) return;
  map_->Clear();
  // Must go with the map, or codes from before the reset would be handed out again.
  if (recentCodes_) recentCodes_->slots.Clear();
  IndexMorpher::Reset();
}

// Sets the record's code from its layer and value. A word with layer -1, or one the map does not
// know outside mode 0, gets 0xFFFFFFFF. In mode 0 each word ends up with a code, and a counter is
// required.
void TermMorpher::VisitRecord(WordRecord* e) {
  if (e->layer == -1) {
    e->code = 0xFFFFFFFFu;
    return;
  }
  if (termLexicon_ && e->layer == termLayer_) {
    if (IsUncoded(e->code)) e->code = termLexicon_->GetCode(e->value);
    return;
  }
  if (!checked_) CheckLexicons();
  char entry[sizeof(Key) + 4];
  Key key{e->layer, static_cast<int32_t>(e->value)};
  std::memcpy(entry, &key, sizeof key);
  if (mode_ != 0) {
    char* found = map_->Find(entry);
    if (found) {
      std::memcpy(&e->code, found + sizeof(Key), 4);
    } else {
      e->code = 0xFFFFFFFFu;
    }
    return;
  }
  if (!counter_) FatalError("TermMorpher: a new entry met without a code counter.");
  if (!recentCodes_) recentCodes_ = std::make_unique<RecentCodes>();
  const uint32_t h = RecentCodes::Hash(e->layer, e->value);
  const RecentCodes::Slot* known = recentCodes_->slots.At(h);
  if (known && known->layerPlusOne == e->layer + 1 && known->value == e->value) {
    e->code = known->code;
    return;
  }
  MapEntry(e, entry);
  // MapEntry has set e->code by now. The old pointer into the table must not be used from here on,
  // as Miss may reallocate it.
  if (RecentCodes::Slot* slot = recentCodes_->slots.Miss(h)) *slot = {e->layer + 1, e->value, e->code};
}

void TermMorpher::MapEntry(WordRecord* e, char* entry) {
  // A known entry is only read: mapping it would take its leaf for writing, and a merge into a
  // box would write back every page of the known words it meets.
  if (const char* found = map_->Find(entry)) {
    std::memcpy(&e->code, found + sizeof(Key), 4);
    return;
  }
  uint32_t next;
  // The number is looked at first and taken from the counter after the entry proves new. If 41 is
  // next, the slot stores 41 and AssignNext then uses it up; a known entry uses up nothing.
  counter_->PeekNext(&next);
  std::memcpy(entry + sizeof(Key), &next, 4);
  char* slot;
  if (map_->MapSlot(entry, 1, &slot)) {
    std::memcpy(&e->code, slot + sizeof(Key), 4);
    return;
  }
  // MapSlot returned 0, so the slot is new and has to be filled with key and code here.
  std::memcpy(slot, entry, sizeof(Key) + 4);
  counter_->AssignNext(&e->code);
}

int TermMorpher::GetCreationStamp(CreationStamp* stamp) {
  *stamp = Store()->creationStamp;
  return 1;
}

int32_t TermMorpher::KnownWords() const { return map_->Count(); }
int64_t TermMorpher::Misses() const { return map_->PageReads(); }

void TermMorpher::PrintStatistics(std::ostream& out) {
  out << "TermMorpher word count:   " << KnownWords() << "\n            cache misses: " << Misses() << std::endl;
}

void TermMorpher::SaveIn(int restart) {
  map_->SaveIn(restart);
  Store()->StoreInt(static_cast<int32_t>(Version::MakeKey(kTag, kVersion)));
  if (std::ostream* out = gTrace->Stream(WriteMode))
    *out << "TIX>> Known words used: " << KnownWords() << "\tmisses: " << Misses() << std::endl;
  // The subclass part goes between the version key and the list, where the opening constructors
  // look for it.
  SaveOwnPart();
  SaveLexiconList();
}

uint32_t TermMorpher::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

// CountingTermMorpher

CountingTermMorpher::CountingTermMorpher(LanguageSpec* language, LRUCache* lru, int32_t pageSize, OSFile* file)
    : TermMorpher(language, lru, pageSize, file, &ownCounter) {}

// The base is built before ownCounter, so it may keep the address but not use the counter yet.
CountingTermMorpher::CountingTermMorpher(LanguageSpec* language, LRUCache* lru, BackingStore* store)
    : TermMorpher(language, lru, store, &ownCounter, 1) {
  BackingStore* s = Store();
  uint32_t key = static_cast<uint32_t>(s->RetrieveInt());
  if (Version::CheckVersion(key, kOwnTag) != kVersion) FatalError("Invalid TermMorpher version key.");
  int32_t count = s->RetrieveInt();
  if (count < 0) Damaged(s, "Damaged term morpher record in file");
  // Numbering goes on where the saved map stopped; starting afresh would give codes already in
  // use.
  ownCounter.SetCount(count);
  ReadLexiconList();
}

void CountingTermMorpher::Reset() {
  // Tested here as well as in the base: otherwise the counter would restart while the map kept its
  // codes.
  if (mode_ != 0) return;
  ownCounter.Reset();
  TermMorpher::Reset();
}

void CountingTermMorpher::SaveOwnPart() {
  Store()->StoreInt(static_cast<int32_t>(Version::MakeKey(kOwnTag, kVersion)));
  Store()->StoreInt(ownCounter.Count());
}

uint32_t CountingTermMorpher::VersionKey() const { return Version::MakeKey(kOwnTag, kVersion); }

}  // namespace orvane
