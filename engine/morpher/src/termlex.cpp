/*
 * Keeps a list of texts, each with a word number and a code, in a paged store. A slot is 8 bytes:
 * the text's reference, which serves as the word number, then its code. A new text starts uncoded
 * and gets its code from the counter in FindOrAdd or from the caller in AddWord. While the list
 * can still change, LookupString answers repeated words from a small table in front of the tree,
 * so the methods that change the list must drop the affected entries there. SaveIn and the opening
 * constructor agree on the order of what is stored.
 */
#include "morpher/termlex.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "morpher/codecounter.h"
#include "nlp/catset.h"
#include "nlp/fieldscan.h"
#include "nlp/preproc.h"
#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/strutil.h"
#include "ovkit/version.h"
#include "recentslots.h"
#include "win32/codepage.h"

namespace orvane {

namespace {

TraceModule gTrace("TERMLEX");

// Copied bytewise, so p need not be aligned.
inline uint32_t Word(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void SetWord(char* p, uint32_t v) { std::memcpy(p, &v, 4); }

void Uncoded(char* slot) { SetWord(slot + 4, TermLexicon::kNoCode); }

// The top three bits are ignored: 0xFFFFFFFF and 0x1FFFFFFF both count as no code.
bool HasNoCode(uint32_t code) { return (code & 0x1FFFFFFFu) == 0x1FFFFFFFu; }

}  // namespace

// The word numbers and codes of recent words while building: a build asks the list for the
// same words again and again, and each question went down the list's tree of texts. Only a
// word with a code is kept: its number and code stay until the list is emptied; a word the
// list enters or numbers is let go first.
class TermLexicon::RecentTexts {
 public:
  static constexpr int32_t kTextRoom = 30;
  struct Slot {
    uint32_t value;
    uint32_t code;
    uint8_t length;  // 0: an empty slot
    char text[kTextRoom];
  };

  // The length must be above 0, since a zero length would match an empty slot; the callers check
  // this first.
  Slot* Find(const char* text, int32_t length) {
    Slot* slot = length <= kTextRoom ? slots_.At(HashBytes(0, text, length)) : nullptr;
    return slot && slot->length == length && std::memcmp(slot->text, text, static_cast<size_t>(length)) == 0 ? slot
                                                                                                            : nullptr;
  }
  void Keep(const char* text, int32_t length, uint32_t value, uint32_t code) {
    if (length > kTextRoom) return;
    // The slot has to come from Miss and not from an earlier Find, because Miss may replace the
    // whole table. Whatever text held the slot is overwritten.
    if (Slot* slot = slots_.Miss(HashBytes(0, text, length))) {
      slot->value = value;
      slot->code = code;
      slot->length = static_cast<uint8_t>(length);
      std::memcpy(slot->text, text, static_cast<size_t>(length));
    }
  }
  void Forget(const char* text, int32_t length) {
    if (Slot* slot = Find(text, length)) slot->length = 0;
  }
  void Clear() { slots_.Clear(); }

 private:
  // Both sizes must be powers of two, as a slot is picked by masking the hash. The table starts
  // with 1024 slots; the 2049th miss doubles it to 2048, and it stops growing at 32768.
  RecentSlots<Slot> slots_{1 << 10, 1 << 15};
};

TermLexicon::TermLexicon(CategorySet* lang, LRUCache* lru, int32_t pageSize, OSFile* file)
    : Lexicon(lang, file->Name(), 1),
      AtomCache(lru, pageSize, file, kSlotSize, Uncoded, nullptr, nullptr, nullptr) {
  InitLanguage();
}

TermLexicon::TermLexicon(CategorySet* lang, LRUCache* lru, OSFile* file)
    : Lexicon(lang, file->Name(), 1), AtomCache(lru, file, Uncoded, nullptr, nullptr, nullptr) {
  uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  if (Version::CheckVersion(key, kTag) != kVersion) FatalError("Invalid TermLexicon version key.");
  // The code is read and written at offset 4 of a slot, so a file with another entry size cannot
  // be used.
  if (map_.EntrySize() != kSlotSize) {
    errno = 0;
    ORV_RAISE(FileException, store_->FileName(), "Damaged term lexicon record in file");
  }
  InitLanguage();
  Lexicon::readOnly = 1;
}

TermLexicon::~TermLexicon() = default;

void TermLexicon::InitLanguage() {
  if (language) {
    category_ = language->defaultCategory;
    tag_ = TagOf(category_);
  }
  const CreationStamp& s = store_->creationStamp;
  SetIdentifier(s.w0, s.w1, s.w2, s.w3);
}

void TermLexicon::SetReadOnly(int32_t flag) {
  Lexicon::SetReadOnly(flag);
  AtomMapping::SetReadOnly(flag);
  if (recent_) recent_->Clear();
}

int TermLexicon::LookupString(const char* text, int32_t length, WordRecord* record) {
  if (length <= 0) return 0;
  // Either read-only flag turns the recent table off; a saved list that was opened has the Lexicon
  // one set.
  const bool building = !ReadOnly() && !Lexicon::readOnly;
  if (building && !recent_) recent_ = std::make_unique<RecentTexts>();
  if (const RecentTexts::Slot* known = building ? recent_->Find(text, length) : nullptr) {
    record->code = known->code;
    record->value = known->value;
  } else {
    const char* slot = AtomCache::Lookup(text, length);
    if (!slot) return 0;
    record->code = Word(slot + 4);
    record->value = Word(slot);
    // An uncoded word is left out: its code changes once it is numbered, and the table would go on
    // giving the old one.
    if (building && !HasNoCode(record->code)) recent_->Keep(text, length, record->value, record->code);
  }
  record->category = category_;
  record->tag = tag_;
  record->wordCount = 1;
  return 1;
}

// The whole lexicon has one category and one tag, so a wrong one is refused without a search.
int TermLexicon::LookupStringAs(const char* text, int32_t length, int32_t wanted, int byTag, WordRecord* record) {
  if ((byTag ? tag_ : category_) != wanted) return 0;
  return LookupString(text, length, record);
}

// Returns the text's slot, or null for an empty text or one a read-only list does not hold. With a
// null coder a new text is entered but stays uncoded. The counter moves on just for a word without
// a code, so asking twice uses up one code.
char* TermLexicon::FindOrAdd(const char* text, int32_t length, CodeCounter* coder) {
  if (length <= 0) return nullptr;
  if (recent_) recent_->Forget(text, length);
  char* slot = ReadOnly() ? AtomCache::Lookup(text, length) : AtomCache::Map(text, length);
  if (!slot || !coder || ReadOnly() || !HasNoCode(Word(slot + 4))) return slot;
  // Numbered through a writable slot, so that the code is saved with the page.
  slot = FindByReference(static_cast<int32_t>(Word(slot)), 1);
  if (!slot) FatalError("TermLexicon::FindOrAdd: the word's slot vanished");
  uint32_t code;
  coder->AssignNext(&code);
  SetWord(slot + 4, code);
  return slot;
}

// Sets the given code even if the word had another. On a read-only list or an empty text, the
// record's code and value stay as the caller left them.
void TermLexicon::AddWord(const char* text, int32_t length, uint32_t code, WordRecord* record) {
  if (recent_ && length > 0) recent_->Forget(text, length);
  if (!ReadOnly() && length > 0) {
    char* slot = AtomCache::Map(text, length);
    if (slot) slot = FindByReference(static_cast<int32_t>(Word(slot)), 1);
    if (!slot) FatalError("TermLexicon::AddWord: the word's slot vanished");
    SetWord(slot + 4, code);
    record->code = code;
    record->value = Word(slot);
  }
  record->category = category_;
  record->tag = tag_;
  record->wordCount = 1;
}

// Brings a field value to the form it is stored under: "New York" and "NEW YORK" both become "new
// york". FindValue and LookupValue must share it, or stored values would not be found again.
std::string TermLexicon::ValueKey(const char* text, int32_t length) {
  if (!text || length <= 0) return std::string();
  std::string key(text, static_cast<size_t>(length));
  key.resize(StrUtil::CompressWhitespace(key.data(), key.data(), static_cast<uint32_t>(key.size()), 0));
  // A trail byte in 'A'..'Z' belongs to its double-byte character and stays.
  return pel::cp932::LowerAscii(key);
}

bool TermLexicon::FindValue(const char* text, int32_t length, uint32_t* wordNumber) {
  const std::string key = ValueKey(text, length);
  if (key.empty()) return false;
  const char* slot = AtomCache::Lookup(key.data(), static_cast<int32_t>(key.size()));
  if (!slot) return false;
  *wordNumber = Word(slot);
  return true;
}

uint32_t TermLexicon::GetCode(uint32_t wordNumber) {
  const char* slot = FindByReference(static_cast<int32_t>(wordNumber));
  return slot ? Word(slot + 4) : kNoCode;
}

bool TermLexicon::TextOf(uint32_t wordNumber, std::string* text) {
  const char* slot = FindByReference(static_cast<int32_t>(wordNumber));
  if (!slot) return false;
  const char* key = KeyOf(slot);
  if (!key) return false;
  text->assign(key);
  return true;
}

void TermLexicon::InsertString(uint32_t value, TxBuffer* buffer) {
  std::string text;
  if (TextOf(value, &text) && !text.empty()) buffer->Append(text.data(), static_cast<int32_t>(text.size()));
}

void TermLexicon::PrintMorpheme(std::ostream& out, uint32_t value) {
  std::string text;
  if (TextOf(value, &text)) out << text;
}

// Counts from the last Clear, as the page counters themselves run on: 40 reads at Clear and 55 now
// give 15.
int64_t TermLexicon::Misses() const { return PageReads() + map_.PageReads() - missBase_; }

void TermLexicon::PrintStatistics(std::ostream& out) { out << "TermLexicon cache misses: " << Misses() << std::endl; }

int TermLexicon::GetStoreStamp(CreationStamp::Record* stamp) {
  store_->GetCreationStamp(*stamp);
  return 1;
}

// Takes the whole field as one value and enters it in the list if it is new, without a code.
// Returns 0 when the field is empty or its text cannot be had.
int TermLexicon::LookupValue(Preprocessor* stream, uint32_t* value) {
  // Read the field to its end, so that its extent is known.
  const char* word;
  int32_t wordLength;
  for (;;) {
    while (stream->ReadWord(&word, &wordLength)) {
    }
    if (stream->NextSentence()) continue;
    if (!stream->NextParagraph()) break;
  }
  const Extent& field = stream->field;
  if (field.start < 0 || field.length <= 0) return 0;
  TxBuffer text(field.length + 1, SystemAllocator::Instance());
  if (!stream->Input()->ExtractText(field.start, field.length, &text)) return 0;
  int32_t length = 0;
  char* block = text.TakeText(&length);
  if (!block) return 0;
  std::string key = ValueKey(block, length);
  void* owned = block;
  // TakeText hands the block over, so it is freed here, through the allocator the buffer was made
  // with. The key is a copy and outlives it.
  SystemAllocator::Instance()->Free(&owned);
  char* slot = FindOrAdd(key.data(), static_cast<int32_t>(key.size()), nullptr);
  if (!slot) return 0;
  *value = Word(slot);
  return 1;
}

void TermLexicon::SaveIn(int restart) {
  if (recent_) recent_->Clear();
  AtomCache::SaveIn(restart);
  // The opening constructor reads this key straight after the map, so nothing may be stored
  // between them.
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(kTag, kVersion)));
  if (std::ostream* out = gTrace->Stream(WriteMode))
    *out << "TLX>> New words: " << map_.Count() << "\tBT misses: " << map_.PageReads()
         << "\tMC misses: " << PageReads() << std::endl;
}

uint32_t TermLexicon::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

void TermLexicon::Clear() {
  if (recent_) recent_->Clear();
  // A read-only list keeps its words; just the recent table is emptied.
  if (Lexicon::readOnly || ReadOnly()) return;
  AtomCache::Clear();
  missBase_ = PageReads() + map_.PageReads();
}

}  // namespace orvane
